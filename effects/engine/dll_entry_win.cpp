// Entry point and exports of Tintwell.dll.
#include <windows.h>

#include "effects/engine/library_object_win.h"
#include "effects/engine/live_objects.h"
#include "effects/engine/primitives_start.h"

// Runs after the C runtime's start-up (static objects included), under the
// loader lock: only the build choice and the module handle, nothing that shows
// a window or waits on another thread.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    tw::StartImagePrimitives();
    tw::RecordLibraryModule(module);
  }
  return TRUE;
}

extern "C" tw::IEffectLibrary* GetEffectsLibrary() { return tw::NewLibraryObject(); }

extern "C" bool CanUnloadDLLNow() { return tw::LiveObjectCount() == 0; }
