// The server's twelve transition classes and their property pages, by effect
// index: identifiers, names and the values their registration writes.
#pragma once
#include <windows.h>

#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw::vegas {

struct TransitionClass {
  int32_t effectIndex;
  const wchar_t* coclass;       // the transition coclass
  CLSID clsid;
  const wchar_t* pageCoclass;
  CLSID pageClsid;
  const wchar_t* friendlyName;  // also the page's title
  const wchar_t* typeLib;       // the class's "TypeLib" value
};

extern const TransitionClass kTransitionClasses[kEffectCount];

// Effect indexes in the order the classes are registered (and the order of
// the class table): each transition class, then its page.
inline constexpr int32_t kRegistrationOrder[kEffectCount] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

}  // namespace tw::vegas
