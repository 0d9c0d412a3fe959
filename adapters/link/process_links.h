// The two process-wide links of an RTFx or Premiere plug-in: the effects
// library and the custom-parameter dialog. The plug-in keeps one ProcessLinks
// as a global and drives it from its DllMain:
//
//   tw::ProcessLinks g_links(tw::kPremiereIdentity);
//   BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
//     if (reason == DLL_PROCESS_ATTACH) g_links.Attach(module);
//     if (reason == DLL_PROCESS_DETACH) g_links.Detach(reserved);
//     return TRUE;
//   }
//
// After attach the links are only read, from any of the host's threads.
#pragma once
#include <windows.h>

#include "adapters/link/lib_link.h"
#include "adapters/link/ui_lib_link.h"

namespace tw {

class ProcessLinks {
 public:
  explicit ProcessLinks(const AdapterIdentity& identity) : library(identity) {}

  // Links the library (owning its object) and "VtCustomUI.dll", each found
  // from the plug-in's module `self`.
  void Attach(HINSTANCE self);
  // Unlinks the dialog first, then the library, which the dialog may still
  // use. `reserved` is DllMain's argument: not null when the whole process is
  // exiting, when the other libraries may already be gone, so nothing is
  // called into them and nothing is freed.
  void Detach(void* reserved);

  CLibLink library;
  CUILibLink customUI{library};  // destroyed first
};

}  // namespace tw
