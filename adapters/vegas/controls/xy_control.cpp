/*
 * Drives the two-axis pad. Attach binds the pad, sizes it to its bitmap, derives the handle's
 * travel and lays out the edits and labels around it. SetValue turns x and y into the handle's
 * rectangle, and Paint draws the pad and then the handle. A drag from a press on the handle maps
 * the pointer back through SetValue, and the owner hears of the press and of each changed value.
 */
#include "adapters/vegas/controls/xy_control.h"

#include <windowsx.h>

#include <initializer_list>

#include "adapters/vegas/controls/control_window.h"

namespace tw {

void XYControl::Attach(IXYEvents* owner, HWND page, HBITMAP pad, HBITMAP handle, int32_t padId, int32_t xEditId,
                       int32_t yEditId) {
  // The id and owner are kept even when binding fails below.
  id_ = padId;
  owner_ = owner;
  window_ = GetDlgItem(page, padId);
  BITMAP padInfo, handleInfo;
  if (window_ == nullptr || pad == nullptr || handle == nullptr || GetObjectA(pad, sizeof(padInfo), &padInfo) == 0 ||
      GetObjectA(handle, sizeof(handleInfo), &handleInfo) == 0) {
    return;
  }
  padBitmap_ = pad;
  handleBitmap_ = handle;
  SetWindowPos(window_, nullptr, 0, 0, padInfo.bmWidth, padInfo.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(window_, &client_);
  // With the 112 x 69 pad and an 18 x 18 handle frame, travel_ is (4, 3)-(108, 64) and the travel
  // sizes are 104 and 61. The handle's left then runs 4..90 and its top 3..46, which keeps it
  // inside travel_.
  travel_ = {client_.left + 4, client_.top + 3, client_.right - 4, client_.bottom - 5};
  handleWidth_ = handleInfo.bmWidth;
  // The handle strip holds three frames, one above the other.
  handleHeight_ = handleInfo.bmHeight / 3;
  travelWidth_ = client_.right - client_.left - 8;
  travelHeight_ = client_.bottom - client_.top - 8;
  BindControl(window_, this);

  const RECT at = RectOnPage(window_, page);
  const int right = at.left + (client_.right - client_.left);
  const int middle = at.top + travelHeight_ / 2, bottom = at.top + travel_.bottom;
  HWND xEdit = GetDlgItem(page, xEditId);
  // Without the X edit the layout stops here, and no letters or name label are made.
  if (xEdit == nullptr) return;
  MoveWindow(xEdit, right + 22, middle - 14, 42, 17, TRUE);
  xLetter_ = CreatePageLabel(page, "X", 0, right + 10, middle - 12, 10, 16);
  if (HWND yEdit = GetDlgItem(page, yEditId)) {
    MoveWindow(yEdit, right + 22, bottom - 16, 42, 17, TRUE);
    yLetter_ = CreatePageLabel(page, "Y", 0, right + 10, bottom - 14, 10, 16);
  }
  WindowText<1024> name(window_);
  nameLabel_ = CreatePageLabel(page, name.text, SS_CENTER, at.left, bottom + 3, right - at.left, 16);
}

bool XYControl::SetValue(float x, float y) {
  x = ClampUnit(x);
  y = ClampUnit(y);
  const bool changed = x != x_ || y != y_;
  x_ = x;
  y_ = y;
  // The handle is placed even when the values are unchanged, so every call lays it out for the
  // current sizes.
  handle_.left = static_cast<LONG>(x * (travelWidth_ - handleWidth_)) + travel_.left;
  handle_.top = static_cast<LONG>(y * (travelHeight_ - handleHeight_)) + travel_.top;
  handle_.right = handle_.left + handleWidth_;
  handle_.bottom = handle_.top + handleHeight_;
  if (changed) {
    if (window_ != nullptr) InvalidateRect(window_, nullptr, TRUE);
    if (owner_ != nullptr) owner_->OnXYChanged(this, false);
  }
  return changed;
}

void XYControl::Destroy() {
  // The pad window itself is left in place.
  for (HWND* label : {&nameLabel_, &xLetter_, &yLetter_}) {
    if (*label != nullptr) DestroyWindow(*label);
    *label = nullptr;
  }
}

void XYControl::Paint() {
  SkinPainter painter(window_, client_);
  painter.Blend(padBitmap_, client_, 0, 0);
  painter.Blend(handleBitmap_, handle_, 0, FrameForState(state_) * handleHeight_);
}

void XYControl::OnLButtonDown(LPARAM point) {
  const POINT p = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  // Only the handle can be taken; a press elsewhere on the pad does nothing.
  if (!PtInRect(&handle_, p)) return;
  // The grab offset keeps the handle's grabbed point under the pointer during the drag.
  grab_ = {p.x - handle_.left, p.y - handle_.top};
  SetCapture(window_);
  dragging_ = true;
  state_ = kStatePressed;
  InvalidateRect(window_, nullptr, TRUE);
  if (owner_ != nullptr) owner_->OnXYChanged(this, true);
}

void XYControl::OnMouseMove(LPARAM point) {
  if (!dragging_) return;
  const int px = GET_X_LPARAM(point), py = GET_Y_LPARAM(point);
  // This is the inverse of SetValue's placement: with grab 9, a pointer at x 50 gives (50 - 9 - 4)
  // / 86 = 0.43 before clamping.
  const double x = double(px - grab_.x - travel_.left) / (travelWidth_ - handleWidth_);
  const double y = double(py - grab_.y - travel_.top) / (travelHeight_ - handleHeight_);
  // SetValue has already repainted and notified with false. A change is then painted at once and
  // reported again, this time as the user's.
  if (SetValue(static_cast<float>(x), static_cast<float>(y))) {
    UpdateWindow(window_);
    if (owner_ != nullptr) owner_->OnXYChanged(this, true);
  }
}

void XYControl::OnLButtonUp() {
  if (state_ == kStatePressed) {
    state_ = kStateHot;
  } else if (state_ == kStatePressedOutside) {
    state_ = kStateNormal;
  }
  ReleaseCapture();
  dragging_ = false;
  InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK XYControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  XYControl* pad = BoundControl<XYControl>(window);
  if (pad == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      pad->Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint blends the pad over the whole client, so no erase is done.
      return 0;
    case WM_MOUSEMOVE:
      pad->OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      pad->OnLButtonDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      pad->OnLButtonUp();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tw
