/*
 * Binds, paints and drives the horizontal slider. MoveTo is the only place the value changes: it
 * maps a pointer x through the travel (the width less 20) to 0..1, repaints and tells the owner. A
 * drag runs from a press on the control until the button goes up or capture is lost.
 */
#include "adapters/vegas/controls/slider_control.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "adapters/vegas/controls/control_window.h"

namespace tw {

namespace {

constexpr int kBand = 32;  // height of each band and of the control
constexpr int kThumbWidth = 28;
constexpr int kGripInset = 4;   // the grip starts 4 pixels into the thumb
constexpr int kGripWidth = 20;  // also the travel the thumb loses at the ends

}  // namespace

void SliderControl::Attach(ISliderEvents* owner, HWND page, int32_t id, HBITMAP bitmap) {
  window_ = GetDlgItem(page, id);
  if (window_ == nullptr) return;
  owner_ = owner;
  bitmap_ = bitmap;
  RECT client;
  GetClientRect(window_, &client);
  // The width is read once here; Paint and the pointer mapping use this stored value rather than
  // the current client.
  width_ = client.right;
  BindControl(window_, this);
}

void SliderControl::Paint() {
  const RECT client = {0, 0, width_, kBand};
  SkinPainter painter(window_, client);
  const int travel = width_ - kGripWidth;
  // split lies under the thumb's centre. With width 120 and value 0.5, travel is 100 and split is
  // 50 + 10 = 60. The thumb spans 46..74, centred at 60.
  const int split = static_cast<int>(std::lround(travel * static_cast<double>(value_))) + kGripWidth / 2;
  painter.Blend(bitmap_, {0, 0, split, kBand}, 0, kBand);
  painter.Blend(bitmap_, {split, 0, width_, kBand}, split, 2 * kBand);
  const int thumb = static_cast<int>(travel * static_cast<double>(value_)) - kGripInset;
  painter.Blend(bitmap_, {thumb, 0, thumb + kThumbWidth, kBand}, 0, 0);
}

void SliderControl::OnLButtonDown(LPARAM point) {
  const POINT p = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  const int grip = static_cast<int>((width_ - kGripWidth) * static_cast<double>(value_));
  const RECT gripRect = {grip, 0, grip + kGripWidth, kBand};
  const RECT all = {0, 0, width_, kBand};
  const bool onGrip = PtInRect(&gripRect, p) != FALSE;
  if (!onGrip && !PtInRect(&all, p)) return;
  // On the grip, the pointer's offset into it is kept so the thumb does not jump. Elsewhere the
  // offset is the thumb's centre, 14, so a press at x 80 with travel 100 gives (80 - 14) / 100 =
  // 0.66.
  grab_ = onGrip ? POINT{p.x - grip, p.y} : POINT{kThumbWidth / 2, kBand / 2};
  SetCapture(window_);
  dragging_ = true;
  // A press beside the thumb makes it jump there.
  if (!onGrip) MoveTo(p.x);
}

void SliderControl::OnMouseMove(LPARAM point) {
  if (dragging_) MoveTo(GET_X_LPARAM(point));
}

void SliderControl::MoveTo(int x) {
  const int travel = width_ - kGripWidth;
  const float value = travel > 0 ? std::clamp(static_cast<float>(double(x - grab_.x) / travel), 0.0f, 1.0f) : 0.0f;
  // An unchanged value neither repaints nor notifies the owner.
  if (value == value_) return;
  value_ = value;
  InvalidateRect(window_, nullptr, TRUE);
  if (owner_ != nullptr) owner_->OnSliderChanged(this);
}

LRESULT CALLBACK SliderControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SliderControl* slider = BoundControl<SliderControl>(window);
  if (slider == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      slider->Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint draws the track bands across the full width, so no erase is done.
      return 0;
    case WM_MOUSEMOVE:
      slider->OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      slider->OnLButtonDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window) ReleaseCapture();
      slider->dragging_ = false;
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken by another window ends the drag as well, so later moves do nothing.
      slider->dragging_ = false;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tw
