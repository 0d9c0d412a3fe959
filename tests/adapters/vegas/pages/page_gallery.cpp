// One effect's property page on a transition object of the real library, in
// a window of its own, for a look and a screenshot.
// usage: vegas_page_gallery <effect index> [x y] [shot.bmp]
// With a file name the window is written there as a bitmap once it has been
// drawn, and the program ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "page_testing.h"
#include "tests/adapters/vegas/controls/control_gallery.h"

namespace {

// The screen under `window` as a 24-bit bottom-up bitmap file.
bool WriteShot(HWND window, const char* path) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  const DWORD rowBytes = (width * 3 + 3) & ~3u;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
  file.bfSize = file.bfOffBits + rowBytes * height;
  bool written = false;
  if (std::FILE* out = std::fopen(path, "wb")) {
    written = std::fwrite(&file, sizeof(file), 1, out) == 1 &&
              std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out) == 1 &&
              std::fwrite(bits, rowBytes * height, 1, out) == 1;
    written = std::fclose(out) == 0 && written;
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return written;
}

}  // namespace

int WINAPI WinMain(HINSTANCE module, HINSTANCE, LPSTR, int) {
  tw::g_skinBitmapCache.Init(module);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int index = __argc > 1 ? atoi(__argv[1]) : 0;
  const int x = __argc > 3 ? atoi(__argv[2]) : 40, y = __argc > 3 ? atoi(__argv[3]) : 40;
  const char* shot = __argc > 4 ? __argv[4] : nullptr;
  int result = 0;
  {
    tw::testing::PageHost host(index, &tw::testing::RealLink(), x, y);
    if (FAILED(host.Activate())) {
      result = 1;
    } else if (shot != nullptr) {
      tw::testing::Pump(1500);
      result = WriteShot(host.frame(), shot) ? 0 : 1;
    } else {
      MSG message;
      while (IsWindow(host.frame()) && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }
  CoUninitialize();
  return result;
}
