// The library object CFablemark and the module state of Tintwell.dll.
#pragma once
#include <windows.h>

#include "effects/engine/contracts.h"

namespace tw {

// Recorded by the attach hook; handed to the product services.
void RecordLibraryModule(HINSTANCE module);

// A new library object's IEffectLibrary face with count 1, the product
// services initialised; null when it cannot be allocated.
IEffectLibrary* NewLibraryObject();

}  // namespace tw
