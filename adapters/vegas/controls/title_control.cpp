/*
 * Draws the page title. Each paint fits a fresh Verdana font to the control's width with
 * FitTitleFont, draws the text on the control's bottom edge and deletes the font again. Measure
 * gives the text's extent in the first, unshrunk font without needing a window. The window
 * procedure handles only painting.
 */
#include "adapters/vegas/controls/title_control.h"

#include <cstring>

#include "adapters/vegas/controls/control_colors.h"
#include "adapters/vegas/controls/control_window.h"

namespace tw {

namespace {

constexpr int kTitleHeight = -20;
constexpr int kMaxRemakes = 9;

HFONT MakeTitleFont(int height, DWORD precision) {
  return CreateFontA(height, 0, 0, 0, 500, FALSE, FALSE, FALSE, ANSI_CHARSET, precision, 0, ANTIALIASED_QUALITY, 0,
                     "Verdana");
}

SIZE TextExtent(HDC dc, HFONT font, const char* text, int length) {
  SIZE extent = {};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, text, length, &extent);
  SelectObject(dc, old);
  return extent;
}

}  // namespace

TitleFont FitTitleFont(HDC dc, const char* text, int length, LONG width) {
  TitleFont fit = {MakeTitleFont(kTitleHeight, OUT_RASTER_PRECIS), kTitleHeight, 0, {}};
  // Without a first font, the result holds a null font and a zero extent, and Paint then draws
  // nothing.
  if (fit.font == nullptr) return fit;
  fit.extent = TextExtent(dc, fit.font, text, length);
  while (fit.extent.cx > width && fit.remakes < kMaxRemakes) {
    HFONT smaller = MakeTitleFont(kTitleHeight + fit.remakes, OUT_OUTLINE_PRECIS);
    // A failed remake keeps the last font that was made. The old font is deleted only after its
    // successor exists, so fit.font never refers to a deleted font.
    if (smaller == nullptr) break;
    DeleteObject(fit.font);
    fit.font = smaller;
    fit.height = kTitleHeight + fit.remakes;
    ++fit.remakes;
    fit.extent = TextExtent(dc, fit.font, text, length);
  }
  return fit;
}

void TitleControl::Create(HWND page, int32_t id, int x, int y, int width, int height, const char* text) {
  window_ = CreateWindowExA(WS_EX_NOPARENTNOTIFY, kClassName, text, WS_CHILD | WS_VISIBLE, x, y, width, height, page,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ControlModule(), nullptr);
  if (window_ == nullptr) return;
  BindControl(window_, this);
  // The client rectangle comes from the requested size, not from the window.
  client_ = {0, 0, width, height};
}

SIZE TitleControl::Measure(const char* text) {
  SIZE extent = {};
  if (text == nullptr) return extent;
  HFONT font = MakeTitleFont(kTitleHeight, OUT_RASTER_PRECIS);
  if (font == nullptr) return extent;
  HDC screen = GetDC(nullptr);
  // A memory DC compatible with the screen is enough to measure text, so the screen DC is given
  // back at once.
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  extent = TextExtent(dc, font, text, static_cast<int>(strlen(text)));
  DeleteDC(dc);
  DeleteObject(font);
  return extent;
}

void TitleControl::Destroy() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
}

void TitleControl::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  WindowText<260> text(window_);
  // The window text is read and fitted anew at every paint.
  const TitleFont fit = FitTitleFont(dc, text.text, text.length, client_.right - client_.left);
  if (fit.font != nullptr) {
    HGDIOBJ old = SelectObject(dc, fit.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, g_controlColors.text);
    // The text's top sits extent.cy above the bottom, so its box rests on the lower edge. With a
    // height of 30 and an extent of 24, it starts at y 6.
    TextOutA(dc, 0, client_.bottom - fit.extent.cy, text.text, text.length);
    SelectObject(dc, old);
    DeleteObject(fit.font);
  }
  EndPaint(window_, &paint);
}

LRESULT CALLBACK TitleControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TitleControl* title = BoundControl<TitleControl>(window);
  // Every other message, erasing the background included, goes to DefWindowProcA.
  if (title == nullptr || message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
  title->Paint();
  return 0;
}

}  // namespace tw
