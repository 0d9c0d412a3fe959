// The test window: one control of each kind, for a look and a screenshot.
// usage: vegas_control_gallery [x y]   (the window's screen position)
#include <windows.h>

#include <cstdlib>

#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "control_gallery.h"

namespace {

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Destroying the window posts WM_QUIT, which ends WinMain's loop. Every message still goes on to
  // PageWindowProc, so the window keeps its font.
  if (message == WM_DESTROY) PostQuitMessage(0);
  return tw::testing::PageWindowProc(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE module, HINSTANCE, LPSTR, int) {
  tw::g_skinBitmapCache.Init(module);
  WNDCLASSA page = {};
  page.lpfnWndProc = PageProc;
  page.hInstance = module;
  page.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  page.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  page.lpszClassName = "Tintwell Control Gallery";
  RegisterClassA(&page);

  // A position is read only when both x and y are given; with one argument or none the window
  // opens at (40, 40).
  const int x = __argc > 2 ? atoi(__argv[1]) : 40, y = __argc > 2 ? atoi(__argv[2]) : 40;
  RECT frame = {0, 0, tw::testing::ControlGallery::kWidth, tw::testing::ControlGallery::kHeight};
  // Grows the 420 x 230 client rectangle to the outer frame size, so the client area is exactly
  // kWidth by kHeight.
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  HWND window = CreateWindowExA(0, page.lpszClassName, "Tintwell controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, module, nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  tw::testing::ControlGallery gallery;
  gallery.Build(window);

  MSG message;
  // GetMessageA returns 0 on WM_QUIT and -1 on error, and both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The font and the cache are released only after the window and its controls are gone.
  DeleteObject(font);
  tw::g_skinBitmapCache.Term();
  return 0;
}
