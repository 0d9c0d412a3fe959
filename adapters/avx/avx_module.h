// The plug-in module's data: who it is to the host, the process-wide count of
// live objects, and its link to the effects library.
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/avx/avx_api.h"
#include "adapters/avx/avx_lib_link.h"

namespace tw::avx {

inline constexpr Guid kPluginId = GuidText("7AF2C2A8-170C-4AA3-AC94-79414153539F");
inline constexpr wchar_t kPluginName[] = L"Veltrane Tintwell.avx";
inline constexpr wchar_t kProductLabel[] = L"Veltrane Tintwell Effects";
inline constexpr wchar_t kLibraryFile[] = L"Tintwell.dll";
inline constexpr wchar_t kProductKey[] = L"Veltrane Tintwell for Windows";
inline constexpr wchar_t kHelpFile[] = L"Help\\TintwellAvid.chm";
inline constexpr int32_t kVersionMajor = 1;
inline constexpr int32_t kVersionMinor = 0;
inline constexpr Guid kVendorId = GuidText("903A238B-DDDD-45F9-B5AD-B56EADF8FD4B");
inline constexpr wchar_t kVendorName[] = L"Veltrane, Inc.";
// Each effect registers an effect component and a parameter-update component.
inline constexpr int32_t kComponentCount = 2 * kEffectCount;

// Live objects of the module (components and factories); the host may unload
// the plug-in only at 0. Changed with interlocked operations.
extern int32_t ModuleLockCount;

// The process-wide link to the effects library, set up at process attach.
CLibLink& TheLink();
// The library object, or null when none is linked.
inline IEffectLibrary* Library() { return TheLink().GetLibrary(); }
// The library object; a missing library is thrown as kAvxUnexpected, since
// nothing that needs it can go on.
IEffectLibrary& RequireLibrary();

// The module's entry work (DllMain). Attach links the library; the module
// loads also when that fails, and registration then refuses. Detach unlinks,
// unless the whole process is exiting (`reserved` not null), when the
// library may already be gone and is left alone.
void AttachModule(HINSTANCE module);
void DetachModule(void* reserved);
// DllMain of every module of the plug-in (the plug-in and its companion).
BOOL ModuleEntry(HINSTANCE module, DWORD reason, LPVOID reserved);
// The module's handle while attached.
HINSTANCE ModuleHandle();

}  // namespace tw::avx
