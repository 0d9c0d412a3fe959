/*
 * Turns a parent's child window into a check box drawn from a bitmap strip, with its text drawn
 * beside the box. Create makes the window and hands it to Attach. Attach reads the strip's frame
 * size and binds the object to the window; until then WindowProc passes every message to the
 * default handler. WindowProc routes painting, check messages and mouse input, and the
 * button-state tracking comes from BitButton. FitToText measures the text in the same font Paint
 * draws it with, so the width it sets matches what is painted.
 */
#include "adapters/vegas/controls/bit_check_box.h"

#include "adapters/vegas/controls/control_colors.h"

namespace tw {

namespace {

// Size of the buffer for the window text read by FitToText and Paint; longer text is cut to 1023
// bytes.
constexpr int kTextCapacity = 1024;

// The text's font: the parent's, else the default GUI font, in which the
// text is both measured and drawn.
HFONT TextFont(HWND parent) {
  // WM_GETFONT returns null when the parent uses the system font, which is why the stock font is
  // the fallback.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0));
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

void BitCheckBox::Create(HWND parent, int32_t id, HBITMAP bitmap, const char* text, int x, int y, int width,
                         int height) {
  // Any earlier window is destroyed first, so calling Create again replaces the control instead of
  // leaving a second window behind.
  Destroy();
  // The returned handle is not kept; Attach finds the window again by id through GetDlgItem, so
  // the id must be unique among the parent's children.
  CreateWindowExA(WS_EX_NOPARENTNOTIFY, kClassName, text, WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ControlModule(), nullptr);
  Attach(parent, id, bitmap);
}

void BitCheckBox::Attach(HWND parent, int32_t id, HBITMAP bitmap) {
  parent_ = parent;
  id_ = id;
  // Cleared first so that a failed attach leaves no bitmap, and FitToText then returns early.
  bitmap_ = nullptr;
  window_ = GetDlgItem(parent, id);
  BITMAP info;
  if (bitmap == nullptr || window_ == nullptr || GetObjectA(bitmap, sizeof(info), &info) == 0) return;
  bitmap_ = bitmap;
  // The strip stacks six frames vertically, e.g. a 16 x 96 bitmap gives 16 x 16 frames: rows 0 to
  // 2 unchecked, 3 to 5 checked. Any remainder of the division is dropped.
  frameHeight_ = info.bmHeight / 6;
  frameWidth_ = info.bmWidth;
  // The client rectangle is read once here; FitToText later moves its right edge by hand instead
  // of reading it again.
  GetClientRect(window_, &client_);
  // Binding comes last, so WindowProc reaches the object only once the bitmap and geometry are
  // set.
  BindControl(window_, this);
}

void BitCheckBox::Destroy() {
  // IsWindow skips a handle whose window is already gone, for example one destroyed together with
  // its parent.
  if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
}

void BitCheckBox::FitToText() {
  if (bitmap_ == nullptr) return;
  WindowText<kTextCapacity> text(window_);
  HDC dc = GetDC(window_);
  HGDIOBJ old = SelectObject(dc, TextFont(parent_));
  SIZE extent = {};
  GetTextExtentExPointA(dc, text.text, text.length, 0, nullptr, nullptr, &extent);
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
  const LONG clientWidth = client_.right - client_.left;
  // Box, text and 6 pixels of margin: a 16-pixel frame with 40-pixel text asks for 62 pixels, and
  // the cap below keeps the result at most 2 pixels wider than the window was.
  LONG width = frameWidth_ + extent.cx + 6;
  if (width > clientWidth + 2) width = clientWidth + 2;
  // Only the right edge moves, so later invalidation and painting use the new width.
  client_.right = client_.left + width;
  SetWindowPos(window_, nullptr, 0, 0, width, client_.bottom - client_.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BitCheckBox::SetChecked(bool checked) {
  // An unchanged state returns at once, so a repeated BM_SETCHECK does not repaint.
  if (checked == checked_) return;
  checked_ = checked;
  if (window_ != nullptr) InvalidateRect(window_, &client_, TRUE);
}

void BitCheckBox::Paint() {
  SkinPainter painter(window_, client_);
  const RECT box = {client_.left, client_.top, client_.left + frameWidth_, client_.top + frameHeight_};
  // Source row: the state's frame from FrameForState, moved three frames down when checked; hot
  // and checked gives (1 + 3) * frameHeight_.
  painter.Blend(bitmap_, box, 0, (FrameForState(state_) + (checked_ ? 3 : 0)) * frameHeight_);
  WindowText<kTextCapacity> text(window_);
  if (text.length == 0) return;
  HGDIOBJ old = SelectObject(painter.dc(), TextFont(parent_));
  SetBkMode(painter.dc(), TRANSPARENT);
  SetTextColor(painter.dc(), g_controlColors.text);
  // The text starts 2 pixels right of the box and 2 pixels down, and is clipped to the client
  // rectangle's right and bottom edges.
  RECT area = {frameWidth_ + 2, 2, client_.right, client_.bottom};
  DrawTextA(painter.dc(), text.text, text.length, &area, 0);
  SelectObject(painter.dc(), old);
}

LRESULT CALLBACK BitCheckBox::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BitCheckBox* box = BoundControl<BitCheckBox>(window);
  if (box == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      box->Paint();
      return 0;
    case BM_SETCHECK:
      // Only bit 0 of wParam counts, so BST_INDETERMINATE (2) reads as unchecked.
      box->SetChecked((wParam & 1) != 0);
      return 0;
    case BM_GETSTATE:
      // Reports only the checked bit, not the hot or pressed state.
      return box->checked_ ? 1 : 0;
    case WM_MOUSEMOVE:
      box->OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      box->OnLButtonDown();
      return 0;
    case WM_LBUTTONUP:
      // A click toggles before the parent hears of it.
      if (box->state_ == kStatePressed) box->checked_ = !box->checked_;
      box->OnLButtonUp();
      return 0;
    case WM_CAPTURECHANGED:
      box->OnCaptureChanged(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_MOUSELEAVE:
      box->OnMouseLeave();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tw
