// The plug-in's entry point and its four exports (undecorated names from
// avx_*.def). Every export checks what the host hands in and runs its work
// inside the result guard, so no exception leaves the plug-in.
#include <windows.h>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"
#include "adapters/avx/host_factory.h"
#include "adapters/avx/registration.h"
#include "effects/engine/interlocked.h"

using namespace tw;
using namespace tw::avx;

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return ModuleEntry(module, reason, reserved);
}

extern "C" HResult TW_AVX_CALL ACFRegisterPlugin(IACFUnknown* host, void** definition) {
  if (host == nullptr || definition == nullptr) return kAvxNullPointer;
  *definition = nullptr;
  return Guarded([&] { return RegisterPluginDefinition(host, definition); });
}

extern "C" HResult TW_AVX_CALL ACFRegisterComponent(IACFUnknown* host, uint32_t index, void** definition) {
  if (host == nullptr || definition == nullptr) return kAvxNullPointer;
  *definition = nullptr;
  return Guarded([&] { return RegisterComponent(host, index, definition); });
}

extern "C" HResult TW_AVX_CALL ACFGetClassFactory(IACFUnknown* host, const Guid* classId, const Guid* iid,
                                                  void** factory) {
  if (host == nullptr || factory == nullptr) return kAvxNullPointer;
  *factory = nullptr;
  if (classId == nullptr || iid == nullptr) return kAvxNullPointer;
  return Guarded([&] { return CreateComponentFactory(*classId, *iid, factory); });
}

extern "C" HResult TW_AVX_CALL ACFCanUnloadNow(IACFUnknown* host) {
  if (host == nullptr) return kAvxNullPointer;
  return InterlockedRead(ModuleLockCount) != 0 ? kAvxFailure : kAvxOk;
}
