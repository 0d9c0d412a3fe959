/*
 * Implements what the self-drawn controls share: the state-to-frame mapping, the binding of an
 * object to a window, page geometry, labels, and a painter for one WM_PAINT. SkinPainter begins
 * painting in its constructor and ends it in its destructor, so it must live only within the
 * handling of a single WM_PAINT.
 */
#include "adapters/vegas/controls/control_window.h"

#include "adapters/vegas/controls/control_colors.h"
#include "adapters/vegas/controls/skin_bitmap_cache.h"

namespace tw {

int32_t FrameForState(int32_t state) {
  switch (state) {
    case kStatePressed:
      return 0;
    case kStateHot:
    case kStatePressedOutside:
      return 1;
    default:
      return 2;
  }
}

void BindControl(HWND window, void* control) {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
}

HINSTANCE ControlModule() { return g_skinBitmapCache.Module(); }

RECT RectOnPage(HWND child, HWND page) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  // Maps both corners from screen to page client coordinates by treating the RECT as two POINTs.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HWND CreatePageLabel(HWND page, const char* text, DWORD style, int x, int y, int width, int height) {
  HWND label = CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                               page, nullptr, ControlModule(), nullptr);
  // The label gets the page's font; without this a STATIC would draw in the system font.
  if (label != nullptr) SendMessageA(label, WM_SETFONT, SendMessageA(page, WM_GETFONT, 0, 0), 0);
  return label;
}

SkinPainter::SkinPainter(HWND window, const RECT& client) : window_(window) {
  dc_ = BeginPaint(window, &paint_);
  // The background goes down before any caller fill or blend, so transparent pixels of the artwork
  // show the panel colour.
  Fill(client, g_controlColors.background);
}

SkinPainter::~SkinPainter() { EndPaint(window_, &paint_); }

void SkinPainter::Fill(const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc_, &rect, brush);
  // Each fill creates and deletes its own brush, so no brush outlives the call.
  DeleteObject(brush);
}

void SkinPainter::Blend(HBITMAP bitmap, const RECT& target, int sourceX, int sourceY) {
  if (bitmap == nullptr) return;
  HDC memory = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // AC_SRC_ALPHA blends with the bitmap's per-pixel alpha, which AlphaBlend expects premultiplied
  // in 32-bit artwork.
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const int width = target.right - target.left, height = target.bottom - target.top;
  // Source and target sizes match, so nothing is stretched; sourceY selects the frame in the
  // strip.
  AlphaBlend(dc_, target.left, target.top, width, height, memory, sourceX, sourceY, width, height, blend);
  // The old bitmap is put back before the memory DC is deleted, so the caller's bitmap is not left
  // selected into it.
  SelectObject(memory, old);
  DeleteDC(memory);
}

}  // namespace tw
