/*
 * Loads the installed Tintwell.dll and takes its object from the GetEffectsLibrary export, links
 * the same file through TheLink for in-process tests, and checks a frame's alpha bytes.
 */
#include "tests/adapters/avx/avx_testing.h"

#include "adapters/avx/avx_module.h"

namespace tw::testing {

RealLibrary::RealLibrary() {
  module = LoadLibraryW(installed.file().c_str());
  if (module == nullptr) return;
  if (const auto get = FindExport<GetEffectsLibraryProc>(module, "GetEffectsLibrary")) object = get();
}

RealLibrary::~RealLibrary() {
  // The library object is released before the module that holds its code is freed.
  if (object != nullptr) object->Release();
  if (module != nullptr) FreeLibrary(module);
}

LinkedLibrary::LinkedLibrary() {
  avx::TheLink().Load(VtUnicodeString(real.installed.file().c_str()));
}

LinkedLibrary::~LinkedLibrary() { avx::TheLink().Unload(); }

bool AllOpaque(TestFrame& frame) {
  for (int32_t y = 0; y < frame.descriptor.height; ++y)
    for (int32_t x = 0; x < frame.descriptor.width; ++x)
      if (frame.Pixel(x, y)[3] != 255) return false;
  return true;
}

}  // namespace tw::testing
