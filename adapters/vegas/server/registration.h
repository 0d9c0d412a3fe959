// What the server writes into the registry: each transition class with its
// component category, each page class, and the module's type library.
// Removing a key that is already gone succeeds, so unregistering after a
// partial registration completes.
#pragma once
#include <windows.h>

#include <string>

#include "adapters/vegas/server/transition_classes.h"

namespace tw::vegas {

// The module's type library and the DirectX image-transform category.
inline constexpr GUID kTypeLibId = {0xDEB7A143, 0xBD48, 0x4CBE, {0xA6, 0xEE, 0xE0, 0xA6, 0x50, 0x30, 0x1B, 0x63}};
inline constexpr GUID kCatidImageTransform = {0xC501EDBE, 0x9E70, 0x11D1, {0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

// The transition class's keys and its category entry. Unregistering removes
// the category entry first.
HRESULT RegisterTransitionClass(const TransitionClass& cls, const wchar_t* modulePath, bool doRegister);
// The page class's keys.
HRESULT RegisterPageClass(const TransitionClass& cls, const wchar_t* modulePath, bool doRegister);
// The type library (resource "TYPELIB" 1 of the module) and IPlugin's
// interface key. The system's own IDXEffect key is neither written nor removed.
HRESULT RegisterTypeLibrary(const wchar_t* modulePath, bool doRegister);

// "{xxxxxxxx-xxxx-...}" in lower case.
std::wstring RegistryGuid(const GUID& guid);

}  // namespace tw::vegas
