// The plug-in module: its links to the effects library and the custom
// dialog, its entry point and its one export. Which effect it presents is
// the build's own constant, TW_PREMIERE_EFFECT_INDEX.
#include <windows.h>

#include "adapters/link/process_links.h"
#include "adapters/premiere/premiere_effect.h"

namespace {

tw::ProcessLinks g_links(tw::kPremiereIdentity);
const tw::premiere::PluginSetup g_setup = {g_links.library, g_links.customUI, TW_PREMIERE_EFFECT_INDEX};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
    g_links.Attach(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    g_links.Detach(reserved);
  }
  return TRUE;
}

// Exported as "xEffect" (premiere.def).
extern "C" int32_t TW_PR_CALL xEffect(int16_t selector, tw::premiere::EffectHandle record) {
  return tw::premiere::RunSelector(selector, record, g_setup);
}
