// The two-axis pad of a point parameter: a handle dragged over a pad, with
// the X and Y edits beside it, their letters and the parameter's name below.
// x runs left to right and y top to bottom, each 0..1 over the travel.
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/vegas/controls/control_events.h"

namespace tw {

class XYControl {
 public:
  static constexpr const char* kClassName = "Veltrane XYControl";

  // Binds the page's child `padId` and sizes it to the pad bitmap; places the
  // edits, when there are any, to the right with their letters, and the name
  // below. The pad needs both bitmaps: without either, or without the
  // window, nothing is bound and the window paints nothing of its own.
  void Attach(IXYEvents* owner, HWND page, HBITMAP pad, HBITMAP handle, int32_t padId, int32_t xEditId,
              int32_t yEditId);
  // Takes x and y clamped to 0..1 and places the handle; false when neither
  // changed. A change repaints and tells the owner (not by the user).
  bool SetValue(float x, float y);
  // Destroys the name label and the two letters.
  void Destroy();

  float X() const { return x_; }
  float Y() const { return y_; }
  int32_t Id() const { return id_; }
  HWND Window() const { return window_; }
  const RECT& HandleRect() const { return handle_; }
  int32_t State() const { return state_; }
  HWND NameLabel() const { return nameLabel_; }
  HWND XLetter() const { return xLetter_; }
  HWND YLetter() const { return yLetter_; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();
  void OnLButtonDown(LPARAM point);
  void OnMouseMove(LPARAM point);
  void OnLButtonUp();

  int32_t id_ = 0;
  HWND window_ = nullptr;
  HWND nameLabel_ = nullptr;
  HWND xLetter_ = nullptr;
  HWND yLetter_ = nullptr;
  RECT client_ = {};
  RECT travel_ = {};
  RECT handle_ = {};
  int32_t handleWidth_ = 0;
  int32_t handleHeight_ = 0;
  int32_t travelWidth_ = 0;
  int32_t travelHeight_ = 0;
  POINT grab_ = {};
  HBITMAP padBitmap_ = nullptr;
  HBITMAP handleBitmap_ = nullptr;
  // Outside the range, so that the first SetValue always counts as a change.
  float x_ = -1;
  float y_ = -1;
  bool dragging_ = false;
  int32_t state_ = 0;
  IXYEvents* owner_ = nullptr;
};

}  // namespace tw
