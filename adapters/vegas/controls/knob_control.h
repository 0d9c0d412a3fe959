// The rotary knob of a slider parameter: a 45-frame filmstrip, a value edit
// below it and the parameter's name below that. The pointer turns it either
// by vertical travel (200 pixels span the range) or by the angle around its
// centre (270 degrees from lower left over the top to lower right).
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/vegas/controls/control_events.h"

namespace tw {

class KnobControl {
 public:
  static constexpr const char* kClassName = "Veltrane Knob";

  // Binds the page's child `knobId` and sizes it to one frame of `filmstrip`;
  // places the edit `editId`, when there is one, below it and the name label
  // below that. Without filmstrip or window nothing is bound.
  void Attach(IKnobEvents* owner, HWND page, int32_t knobId, int32_t editId, HBITMAP filmstrip, int32_t frames,
              bool dragVertical);
  // Takes `value` clamped to 0..1; false when it equals the value held. A
  // change repaints and tells the owner (not by the user).
  bool SetValue(float value);
  void SetDragVertical(bool dragVertical) { dragVertical_ = dragVertical; }
  // Destroys the name label.
  void Destroy();

  float Value() const { return value_; }
  int32_t Id() const { return id_; }
  HWND Window() const { return window_; }
  HWND NameLabel() const { return nameLabel_; }
  // The filmstrip frame that shows the value.
  int32_t Frame() const;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();
  void OnLButtonDown(LPARAM point);
  // Turns the knob to the pointer; true when the value changed.
  bool MapPointer(LPARAM point);

  int32_t id_ = 0;
  HBITMAP filmstrip_ = nullptr;
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
  HWND nameLabel_ = nullptr;
  RECT client_ = {};
  int32_t frames_ = 45;
  // Below the range, so that the first SetValue always counts as a change.
  float value_ = -1;
  bool dragging_ = false;
  int32_t dragStartY_ = 0;
  float dragStartValue_ = 0;
  IKnobEvents* owner_ = nullptr;
  bool dragVertical_ = false;
};

}  // namespace tw
