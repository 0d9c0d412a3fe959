// TintwellVegasHost.dll: the in-process server of the twelve transition
// classes and their property pages. It links the effects library once, when
// it is attached, and keeps it for the life of the process.
#include <windows.h>

#include <array>
#include <utility>

#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/pages/property_page.h"
#include "adapters/vegas/render/effect_transform.h"
#include "adapters/vegas/server/com_server.h"
#include "adapters/vegas/server/registration.h"
#include "adapters/vegas/server/vegas_lib_link.h"

namespace tw::vegas {
namespace {

HINSTANCE g_module = nullptr;
CLibLink g_link;

HRESULT CreateTransition(const TransitionClass& cls, ::IUnknown* outer, REFIID iid, void** out) {
  return EffectTransform::Create(cls, g_link.GetLibrary(), outer, iid, out);
}

// Each page gets the module handle and the shared link, so page resources and the library come
// from the same places as the transition's.
HRESULT CreatePage(const TransitionClass& cls, ::IUnknown* outer, REFIID iid, void** out) {
  return EffectPropertyPage::Create(cls, PageServer{g_module, &g_link}, outer, iid, out);
}

template <size_t... I>
std::array<ClassFactory, sizeof...(I)> MakeFactories(CreateProc create, std::index_sequence<I...>) {
  return {ClassFactory(kTransitionClasses[kRegistrationOrder[I]], create)...};
}

std::array<ClassFactory, kEffectCount> g_transitionFactories =
    MakeFactories(CreateTransition, std::make_index_sequence<kEffectCount>());
std::array<ClassFactory, kEffectCount> g_pageFactories =
    MakeFactories(CreatePage, std::make_index_sequence<kEffectCount>());

// Each transition class followed by its page, in registration order.
template <size_t... I>
std::array<ClassEntry, sizeof...(I)> MakeClassTable(std::index_sequence<I...>) {
  return {(I % 2 == 0 ? ClassEntry{&kTransitionClasses[kRegistrationOrder[I / 2]].clsid, RegisterTransitionClass,
                                   &g_transitionFactories[I / 2]}
                      : ClassEntry{&kTransitionClasses[kRegistrationOrder[I / 2]].pageClsid, RegisterPageClass,
                                   &g_pageFactories[I / 2]})...};
}

const std::array<ClassEntry, 2 * kEffectCount> g_classTable =
    MakeClassTable(std::make_index_sequence<2 * kEffectCount>());

// Both entries of a pair map to one class: entry 5 is position 2, which is effect 9.
const TransitionClass& ClassOfEntry(size_t entry) { return kTransitionClasses[kRegistrationOrder[entry / 2]]; }

// Registering and unregistering walk the table in the same order and stop at the first failed
// entry. The type library comes last, so it is reached only when every class succeeded.
HRESULT RegisterServer(bool doRegister) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
  // Zero means the call failed, and a length of MAX_PATH means the path was truncated. Both are
  // reported as a name that is too long rather than registering a cut path.
  if (length == 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  for (size_t entry = 0; entry < g_classTable.size(); ++entry) {
    const HRESULT result = g_classTable[entry].registerClass(ClassOfEntry(entry), path, doRegister);
    if (FAILED(result)) return result;
  }
  return RegisterTypeLibrary(path, doRegister);
}

}  // namespace
}  // namespace tw::vegas

using namespace tw::vegas;

// The link and the skin cache are set up at attach, before any factory can create an object.
// Detach clears only the module handle.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    // The help file is relative to the library's folder. Passing false means the link does not own
    // the library object.
    g_link.Init(module, L"Help/TintwellVegas.chm", false);
    tw::g_skinBitmapCache.Init(module);
    // This server needs no per-thread attach or detach notifications.
    DisableThreadLibraryCalls(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    g_module = nullptr;
  }
  return TRUE;
}

// Unloading is allowed only while no objects or locks are counted.
STDAPI DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (const ClassEntry& entry : g_classTable) {
    // A linear search over the 24 entries. The factory's own QueryInterface decides whether the
    // interface is supported.
    if (IsEqualCLSID(clsid, *entry.clsid)) return entry.factory->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllRegisterServer() { return RegisterServer(true); }

STDAPI DllUnregisterServer() { return RegisterServer(false); }
