/*
 * Turns a page child into a rotary knob drawn from a vertical filmstrip, with an edit field and a
 * name label placed beneath it. The value stays within 0..1 and selects a filmstrip frame. Every
 * value change goes through SetValue, which tells the owner with byUser false. Pointer input,
 * through MapPointer and WindowProc, repaints and then tells the owner a second time with byUser
 * true. A drag maps pointer motion either vertically, relative to the press, or by angle around
 * the knob's centre.
 */
#include "adapters/vegas/controls/knob_control.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "adapters/vegas/controls/control_window.h"

namespace tw {

namespace {

constexpr double kVerticalTravel = 200;    // pixels for the whole range
constexpr double kLowestAngle = 2.356194;  // 135 degrees left of straight up
constexpr double kAngleSpan = 4.712388;    // 270 degrees

}  // namespace

void KnobControl::Attach(IKnobEvents* owner, HWND page, int32_t knobId, int32_t editId, HBITMAP filmstrip,
                         int32_t frames, bool dragVertical) {
  id_ = knobId;
  owner_ = owner;
  dragVertical_ = dragVertical;
  window_ = GetDlgItem(page, knobId);
  edit_ = GetDlgItem(page, editId);
  BITMAP info;
  // If any of these is missing, the knob stays unbound and WindowProc passes every message to the
  // default handler; id, owner and window handles are stored either way.
  if (filmstrip == nullptr || window_ == nullptr || frames <= 0 || GetObjectA(filmstrip, sizeof(info), &info) == 0) {
    return;
  }
  filmstrip_ = filmstrip;
  frames_ = frames;
  // A 64 x 6400 strip with 100 frames gives a 64 x 64 knob, and the window is resized to one
  // frame.
  const int width = info.bmWidth, frameHeight = info.bmHeight / frames;
  SetWindowPos(window_, nullptr, 0, 0, width, frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(window_, &client_);
  BindControl(window_, this);
  if (edit_ == nullptr) return;
  const RECT at = RectOnPage(window_, page);
  // The edit sits directly under the frame, inset 3 pixels on each side and 17 pixels high; the
  // label starts 2 pixels below the edit.
  MoveWindow(edit_, at.left + 3, at.top + frameHeight, width - 6, 17, TRUE);
  WindowText<1024> name(window_);
  nameLabel_ = CreatePageLabel(page, name.text, SS_CENTER, at.left - 6, at.top + frameHeight + 19, width + 14, 16);
}

bool KnobControl::SetValue(float value) {
  value = ClampUnit(value);
  // An unchanged value returns false, so pointer callers skip the repaint and the byUser
  // notification.
  if (value == value_) return false;
  value_ = value;
  // The owner hears byUser false even for pointer changes; the pointer paths then add their own
  // byUser true call.
  if (owner_ != nullptr) owner_->OnKnobChanged(this, false);
  if (window_ != nullptr) InvalidateRect(window_, &client_, TRUE);
  return true;
}

void KnobControl::Destroy() {
  if (nameLabel_ != nullptr) DestroyWindow(nameLabel_);
  nameLabel_ = nullptr;
}

// A value of 1.0 with 100 frames gives 100, clamped to 99; 0.5 gives frame 50.
int32_t KnobControl::Frame() const { return std::clamp(static_cast<int32_t>(value_ * frames_), 0, frames_ - 1); }

void KnobControl::Paint() {
  SkinPainter painter(window_, client_);
  painter.Blend(filmstrip_, client_, 0, Frame() * (client_.bottom - client_.top));
}

void KnobControl::OnLButtonDown(LPARAM point) {
  // The value and y at the press are recorded so that vertical drags move relative to them, not to
  // an absolute position.
  dragStartValue_ = value_;
  dragStartY_ = GET_Y_LPARAM(point);
  SetCapture(window_);
  dragging_ = true;
  // For a circular knob the press itself jumps to the pointer's angle; for a vertical knob y
  // equals dragStartY_ here, so the value does not change.
  if (MapPointer(point)) {
    // UpdateWindow paints at once, so the owner is told after the new frame is on screen.
    UpdateWindow(window_);
    if (owner_ != nullptr) owner_->OnKnobChanged(this, true);
  }
}

bool KnobControl::MapPointer(LPARAM point) {
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  double value;
  if (dragVertical_) {
    // Moving 200 pixels up adds 1.0; 50 pixels up from 0.2 gives 0.45. Upward motion raises the
    // value because screen y grows downwards.
    value = (dragStartY_ - y) / kVerticalTravel + dragStartValue_;
  } else {
    const int16_t dx = static_cast<int16_t>(x - (client_.right >> 1));
    const int16_t dy = static_cast<int16_t>((client_.bottom >> 1) - y);
    // 0 straight up, growing clockwise.
    value = (std::atan2(static_cast<double>(dx), static_cast<double>(dy)) + kLowestAngle) / kAngleSpan;
  }
  // Straight up gives 2.356 / 4.712 = 0.5, and 135 degrees to either side reaches 0 or 1; angles
  // in the gap at the bottom fall outside 0..1 and SetValue clamps them to the nearer end.
  return SetValue(static_cast<float>(value));
}

LRESULT CALLBACK KnobControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  KnobControl* knob = BoundControl<KnobControl>(window);
  if (knob == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      knob->Paint();
      return 0;
    case WM_ERASEBKGND:
      return 0;
    case WM_MOUSEMOVE:
      // Moves without a press are ignored.
      if (knob->dragging_ && knob->MapPointer(lParam)) {
        UpdateWindow(window);
        if (knob->owner_ != nullptr) knob->owner_->OnKnobChanged(knob, true);
      }
      return 0;
    case WM_LBUTTONDOWN:
      knob->OnLButtonDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      // Ends the drag; later moves no longer change the value.
      ReleaseCapture();
      knob->dragging_ = false;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tw
