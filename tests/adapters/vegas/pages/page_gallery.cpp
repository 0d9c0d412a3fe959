// One effect's property page on a transition object of the real library, in
// a window of its own, for a look and a screenshot.
// usage: vegas_page_gallery <effect index> [x y]
#include <windows.h>

#include <cstdlib>

#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "page_testing.h"

int WINAPI WinMain(HINSTANCE module, HINSTANCE, LPSTR, int) {
  tw::g_skinBitmapCache.Init(module);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int index = __argc > 1 ? atoi(__argv[1]) : 0;
  const int x = __argc > 3 ? atoi(__argv[2]) : 40, y = __argc > 3 ? atoi(__argv[3]) : 40;
  {
    tw::testing::PageHost host(index, &tw::testing::RealLink(), x, y);
    host.Activate();
    MSG message;
    while (IsWindow(host.frame()) && GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  CoUninitialize();
  return 0;
}
