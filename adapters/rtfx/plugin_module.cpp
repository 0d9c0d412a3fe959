// The plug-in module: its links to the effects library and the custom dialog,
// its entry point and its two exports. Which effect and host flavour it is
// comes from the build's own constant (plugin_build.cpp).
#include <windows.h>

#include <new>

#include "adapters/link/process_links.h"
#include "adapters/rtfx/base_transition.h"
#include "adapters/rtfx/studio12_host.h"

namespace tw::rtfx {

extern const RtfxBuild kThisBuild;

namespace {

ProcessLinks g_links(kThisBuild.identity);
PluginModule g_module = {{g_links.library, kThisBuild, false}, g_links.customUI};

}  // namespace

}  // namespace tw::rtfx

using namespace tw::rtfx;

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
    g_links.Attach(module);
    g_module.setup.studio12 = IsStudio12Host();
  } else if (reason == DLL_PROCESS_DETACH) {
    g_links.Detach(reserved);
  }
  return TRUE;
}

// Exported as "_createEffect@4" (rtfx_*.def).
extern "C" IFXBase* TW_RTFX_CALL createEffect(void*) {
  CBaseTransition* transition = new (std::nothrow) CBaseTransition(g_module);
  return transition;
}

// Exported as "_registerEffects@8" (rtfx_*.def).
extern "C" Result TW_RTFX_CALL registerEffects(IEffectRegistry* registry, IEffectDescriptor* descriptor) {
  if (registry == nullptr || descriptor == nullptr) return kResultNoInterface;
  const RtfxEffect& effect = kThisBuild.effect();
  descriptor->SetProductLabel("Veltrane Tintwell");
  descriptor->SetDisplayName(effect.displayName);
  descriptor->SetEffectGuid(ParseGuid(effect.guidText));
  descriptor->SetVersion("1.0");
  descriptor->SetReserved(0);
  if (IDescriptorOptions* options = Query<IDescriptorOptions>(descriptor, kIidDescriptorOptions)) {
    options->Set(1, 0, 0);
    options->Release();
  }
  if (IDescriptorFlags* flags = Query<IDescriptorFlags>(descriptor, kIidDescriptorFlags)) {
    flags->Set(1);
    flags->Release();
  }
  descriptor->Configure(2, 4);
  return registry->Register(descriptor);
}
