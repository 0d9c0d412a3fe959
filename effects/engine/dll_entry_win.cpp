// Entry point and exports of Tintwell.dll.
#include <windows.h>

#include "effects/engine/block_cache.h"
#include "effects/engine/library_object_win.h"
#include "effects/engine/live_objects.h"
#include "effects/engine/primitives_start.h"

// Runs after the C runtime's start-up (static objects included), under the
// loader lock: only the build choice and the module handle, nothing that shows
// a window or waits on another thread.
// At detach by FreeLibrary the cached blocks go back to the heap; when the
// process ends (`reserved` set) its other threads are gone, perhaps holding
// the cache's lock, and the system takes the memory anyway.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    tw::StartImagePrimitives();
    tw::RecordLibraryModule(module);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    tw::EmptyBlockCache();
  }
  return TRUE;
}

extern "C" tw::IEffectLibrary* GetEffectsLibrary() { return tw::NewLibraryObject(); }

extern "C" bool CanUnloadDLLNow() { return tw::LiveObjectCount() == 0; }
