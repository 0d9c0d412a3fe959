// A push button drawn from a three-frame strip, and the button state machine
// that the check box, the colour swatch and the dropper share with it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/vegas/controls/control_window.h"

namespace tw {

class BitButton {
 public:
  static constexpr const char* kClassName = "Veltrane BitButton";
  // Size of a button without bitmap.
  static constexpr int kDefaultWidth = 74;
  static constexpr int kDefaultHeight = 32;

  // Creates the window of a page header button (10 x 10 at (x, y), no text)
  // and attaches it.
  void Create(HWND parent, int32_t id, HBITMAP bitmap, int x, int y);
  // Binds the page's child `id` to this object and sizes it to one frame of
  // `bitmap` (or the default size without one), keeping its position.
  void Attach(HWND parent, int32_t id, HBITMAP bitmap);
  // Destroys the window.
  void Destroy();

  HWND Window() const { return window_; }
  int32_t Id() const { return id_; }
  int32_t State() const { return state_; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Binds `control` (this object or the one that contains it) to the window.
  void Bind(HWND parent, int32_t id, HBITMAP bitmap, void* control);

  // The state machine; points are client coordinates in lParam.
  void OnMouseMove(LPARAM point);
  void OnLButtonDown();
  // A release after a real press (state 2) posts WM_COMMAND with the control
  // id to the parent and returns true.
  bool OnLButtonUp();
  void OnMouseLeave();
  void OnCaptureChanged(HWND gaining);

  void SetState(int32_t state);
  void Paint();

  HWND parent_ = nullptr;
  int32_t id_ = 0;
  HBITMAP bitmap_ = nullptr;
  RECT client_ = {};
  HWND window_ = nullptr;
  int32_t state_ = kStateNormal;
};

}  // namespace tw
