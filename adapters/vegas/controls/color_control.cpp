/*
 * Turns a page child into a colour swatch: a bit button that fills an inset rectangle with the
 * current colour and blends a three-frame border strip over it. Attach binds the window and places
 * the dropper and a name label relative to it. SetColor only repaints. A completed click, routed
 * through WindowProc, opens the standard colour dialog and passes the chosen colour on to the
 * owner. The dialog's custom colours are shared by all swatches.
 */
#include "adapters/vegas/controls/color_control.h"

#include <commdlg.h>

namespace tw {

namespace {

// The dialog's custom colours, shared by every swatch of the process and kept
// between dialogs.
COLORREF g_customColors[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                               0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

}  // namespace

void ColorControl::Attach(IColorEvents* owner, HWND page, int32_t colorId, int32_t dropperId, HBITMAP frame) {
  Bind(page, colorId, frame, this);
  // The inset is 7 pixels on three sides and 8 at the bottom; a 48 x 42 client gives a swatch from
  // (7, 7) to (41, 34).
  swatch_ = {client_.left + 7, client_.top + 7, client_.right - 7, client_.bottom - 8};
  owner_ = owner;
  // Without a bound window there is no position to place the dropper and the label from.
  if (window_ == nullptr) return;
  const RECT at = RectOnPage(window_, page);
  const int width = at.right - at.left;
  HWND dropper = GetDlgItem(page, dropperId);
  // The dropper spans the swatch's width, is 19 pixels high and overlaps the swatch's bottom 2
  // pixels.
  if (dropper != nullptr) MoveWindow(dropper, at.left, at.bottom - 2, width, 19, TRUE);
  WindowText<1024> name(window_);
  // The label reaches 8 pixels past the swatch on each side and starts 67 pixels below its top,
  // under the dropper.
  nameLabel_ = CreatePageLabel(page, name.text, SS_CENTER, at.left - 8, at.top + 67, width + 16, 16);
}

void ColorControl::SetColor(COLORREF colour) {
  color_ = colour;
  // No erase is needed: Paint fills the whole client area with the background first, and
  // WM_ERASEBKGND is ignored.
  if (window_ != nullptr) InvalidateRect(window_, &client_, FALSE);
}

void ColorControl::Destroy() {
  if (nameLabel_ != nullptr) DestroyWindow(nameLabel_);
  nameLabel_ = nullptr;
}

void ColorControl::Paint() {
  SkinPainter painter(window_, client_);
  painter.Fill(swatch_, color_);
  // The frame row follows the button state; hot on a 42-pixel-high client reads from y = 42.
  painter.Blend(bitmap_, client_, 0, FrameForState(state_) * (client_.bottom - client_.top));
}

void ColorControl::ChooseColour() {
  CHOOSECOLORA dialog = {};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = window_;
  dialog.rgbResult = color_;
  // The dialog edits the shared 16-entry array in place, so custom colours the user defines are
  // there in later dialogs.
  dialog.lpCustColors = g_customColors;
  dialog.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
  // On cancel or failure, neither the colour nor the owner is touched.
  if (!ChooseColorA(&dialog)) return;
  color_ = dialog.rgbResult;
  // The colour is stored before the owner is called, so Color() already returns the new value
  // inside OnColorChosen.
  if (owner_ != nullptr) owner_->OnColorChosen(this, true);
  InvalidateRect(window_, &client_, FALSE);
}

LRESULT CALLBACK ColorControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ColorControl* swatch = BoundControl<ColorControl>(window);
  if (swatch == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      swatch->Paint();
      return 0;
    case WM_ERASEBKGND:
      return 0;
    case WM_MOUSEMOVE:
      swatch->OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      swatch->OnLButtonDown();
      return 0;
    case WM_LBUTTONUP:
      if (swatch->OnLButtonUp()) swatch->ChooseColour();
      return 0;
    case WM_CAPTURECHANGED:
      swatch->OnCaptureChanged(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_MOUSELEAVE:
      swatch->OnMouseLeave();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tw
