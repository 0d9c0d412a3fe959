/*
 * Attaches and detaches the process-wide library and dialog links, skipping every unload call when
 * the whole process is exiting.
 */
#include "adapters/link/process_links.h"

namespace tw {

void ProcessLinks::Attach(HINSTANCE self) {
  library.Init(self, true);
  customUI.Load(self, L"VtCustomUI.dll");
}

void ProcessLinks::Detach(void* reserved) {
  if (reserved != nullptr) {
    customUI.Forget();
    library.Forget();
    return;
  }
  customUI.Unload();
  library.Unload();
}

}  // namespace tw
