/*
 * Drives the eye dropper's pick. A completed click in the upper part of the button starts it,
 * mouse moves sample the screen into the linked swatch, and the next left press commits the
 * colour. StartPick, Commit and EndPick together keep picking_, the mouse capture and the owner's
 * preview flag in step; Commit and EndPick both show the preview again. WindowProc sends every
 * other way out of a pick (right button, Esc, loss of focus or capture, destruction) to EndPick.
 * saved_ holds the swatch colour from before the pick; EndPick restores it, and ScreenColour
 * returns it when no pixel can be read.
 */
#include "adapters/vegas/controls/dropper_control.h"

#include <windowsx.h>

#include "adapters/vegas/controls/color_control.h"

namespace tw {

void DropperControl::Attach(IColorEvents* owner, HWND page, int32_t id, ColorControl* swatch, HBITMAP bitmap,
                            HCURSOR cursor) {
  Bind(page, id, bitmap, this);
  swatch_ = swatch;
  cursor_ = cursor;
  owner_ = owner;
}

void DropperControl::Paint() {
  SkinPainter painter(window_, client_);
  painter.Blend(bitmap_, client_, 0, FrameForState(state_) * (client_.bottom - client_.top));
}

void DropperControl::OnMouseMove(LPARAM point) {
  if (picking_) {
    // During a pick the swatch shows the 2 x 2 mean live, while the committed colour reads a
    // single pixel.
    picked_ = ScreenColour(point, true);
    if (swatch_ != nullptr) swatch_->SetColor(picked_);
    return;
  }
  BitButton::OnMouseMove(point);
  // Only the upper 70 % starts a pick: a press dragged into the lower part
  // (where the swatch's name lies) is abandoned.
  if (state_ == kStatePressed) {
    RECT upper = client_;
    // A 30-pixel-high client loses 9 pixels at the bottom, so only rows 0 to 20 keep the press.
    upper.bottom -= static_cast<LONG>(0.3 * (client_.bottom - client_.top));
    const POINT p = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    // Dropping to normal means OnLButtonUp will not start a pick for this press.
    if (!PtInRect(&upper, p)) SetState(kStateNormal);
  }
}

void DropperControl::OnLButtonDown(LPARAM point) {
  if (picking_) {
    // While picking, the left press is the commit, and the base press handling is skipped.
    Commit(point);
    return;
  }
  BitButton::OnLButtonDown();
  // Focus is taken so that WM_KEYUP for Esc and WM_KILLFOCUS reach this window during a pick.
  SetFocus(window_);
}

void DropperControl::OnLButtonUp() {
  if (picking_) return;
  if (state_ == kStatePressed) {
    // The capture is kept, not released, so moves and the committing press reach this window from
    // anywhere on the screen.
    StartPick();
  } else {
    state_ = kStateNormal;
    ReleaseCapture();
  }
  InvalidateRect(window_, &client_, TRUE);
}

void DropperControl::StartPick() {
  saved_ = swatch_ != nullptr ? swatch_->Color() : picked_;
  // Picking before the owner hears of it: should the capture go while the
  // owner works, the pick ends at once and the preview is shown again.
  picking_ = true;
  state_ = kStateHot;
  if (owner_ != nullptr) owner_->ShowEffectPreview(false);
  if (picking_) SetCursor(cursor_);
}

void DropperControl::Commit(LPARAM point) {
  picked_ = ScreenColour(point, false);
  if (swatch_ != nullptr) swatch_->SetColor(picked_);
  // picking_ is cleared before ReleaseCapture, so the WM_CAPTURECHANGED this causes goes to
  // OnCaptureChanged rather than to EndPick, which would put the old colour back.
  picking_ = false;
  if (owner_ != nullptr) {
    owner_->ShowEffectPreview(true);
    owner_->OnDropperColor(this, true);
  }
  state_ = kStateNormal;
  ReleaseCapture();
  InvalidateRect(window_, &client_, TRUE);
}

void DropperControl::EndPick() {
  if (!picking_) return;
  picking_ = false;
  if (owner_ != nullptr) owner_->ShowEffectPreview(true);
  // Only the dropper's own capture is released; when EndPick runs from WM_CAPTURECHANGED, another
  // window may already hold it.
  if (GetCapture() == window_) ReleaseCapture();
  state_ = kStateNormal;
  InvalidateRect(window_, &client_, TRUE);
  if (swatch_ != nullptr) swatch_->SetColor(saved_);
}

COLORREF DropperControl::ScreenColour(LPARAM point, bool mean) const {
  POINT p = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  ClientToScreen(window_, &p);
  HDC screen = GetDC(nullptr);
  unsigned red = 0, green = 0, blue = 0, count = 0;
  // The 2 x 2 sample covers (x, y) to (x + 1, y + 1) and is averaged with integer division; reds
  // 10, 11, 11 and 12 give 11.
  const int span = mean ? 2 : 1;
  for (int dy = 0; dy < span; ++dy) {
    for (int dx = 0; dx < span; ++dx) {
      const COLORREF pixel = GetPixel(screen, p.x + dx, p.y + dy);
      // Off-screen pixels read CLR_INVALID and are skipped, so the mean covers only the readable
      // pixels.
      if (pixel == CLR_INVALID) continue;
      red += GetRValue(pixel);
      green += GetGValue(pixel);
      blue += GetBValue(pixel);
      ++count;
    }
  }
  ReleaseDC(nullptr, screen);
  if (count == 0) return saved_;
  return RGB(red / count, green / count, blue / count);
}

LRESULT CALLBACK DropperControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DropperControl* dropper = BoundControl<DropperControl>(window);
  if (dropper == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      dropper->Paint();
      return 0;
    case WM_MOUSEMOVE:
      dropper->OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      dropper->OnLButtonDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      dropper->OnLButtonUp();
      return 0;
    case WM_RBUTTONDOWN:
      dropper->EndPick();
      return 0;
    case WM_KEYUP:
      if (wParam == VK_ESCAPE) dropper->EndPick();
      return 0;
    case WM_KILLFOCUS:
      dropper->EndPick();
      return 0;
    case WM_MOUSELEAVE:
      dropper->OnMouseLeave();
      return 0;
    // However a pick ends, the preview must come back: otherwise every later
    // render in the process stays a plain copy of one input.
    case WM_CAPTURECHANGED:
      if (dropper->picking_) {
        dropper->EndPick();
      } else {
        dropper->OnCaptureChanged(reinterpret_cast<HWND>(lParam));
      }
      return 0;
    case WM_DESTROY:
      // Ends a pick before the window goes, so the owner is never left with the preview hidden.
      dropper->EndPick();
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tw
