/*
 * Holds the module's process-wide state: the live-object count, the module handle, and a library
 * link built on first use. DllMain's attach and detach go to linking and unlinking that library.
 */
#include "adapters/avx/avx_module.h"

#include "adapters/avx/avx_result.h"

namespace tw::avx {

int32_t ModuleLockCount = 0;

namespace {

HINSTANCE g_module = nullptr;

}  // namespace

CLibLink& TheLink() {
  static CLibLink link;
  return link;
}

IEffectLibrary& RequireLibrary() {
  IEffectLibrary* library = Library();
  // Thrown rather than returned, so callers need no null check; Guarded turns it back into this
  // code at the host's entry point.
  if (library == nullptr) throw kAvxUnexpected;
  return *library;
}

void AttachModule(HINSTANCE module) {
  TheLink().Init(module, kProductKey, kLibraryFile, kHelpFile);
  g_module = module;
}

void DetachModule(void* reserved) {
  g_module = nullptr;
  if (reserved != nullptr) {
    TheLink().Forget();
  } else {
    TheLink().Unload();
  }
}

BOOL ModuleEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
    AttachModule(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    DetachModule(reserved);
  }
  return TRUE;
}

HINSTANCE ModuleHandle() { return g_module; }

}  // namespace tw::avx
