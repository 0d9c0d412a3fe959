// A plug-in build copied into a folder of its own, with the stub effects
// library and the stub dialog beside it (or the real library where a test
// asks for it), loaded into the test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adapters/link/persisted_params.h"
#include "adapters/rtfx/rtfx_build.h"
#include "tests/adapters/rtfx/rtfx_test_host.h"
#include "tests/adapters/support/adapter_testing.h"

namespace tw::testing {

// The plug-in under test: Oil's STUDIO build.
constexpr int32_t kTestEffect = kEffectOil;

class PluginFolder {
 public:
  // `library`: the built library copied in as "Tintwell.dll" (the stub
  // unless told otherwise); empty: none.
  explicit PluginFolder(int32_t effect = kTestEffect, const std::wstring& library = kStubLibraryFile,
                        bool withDialog = true);

  TempFolder folder;
  std::wstring libraryPath;
  std::unique_ptr<LoadedPlugin> plugin;  // released before the folder goes

  StubLibraryState* stubLibrary() const { return StubLibraryStateOf(LoadedModule(libraryPath)); }
  StubCustomUIState* stubDialog() const {
    return StubCustomUIStateOf(LoadedModule(folder.path() + L"VtCustomUI.dll"));
  }
  // A new plug-in object with the test's reference; null when the plug-in
  // did not load.
  rtfx::IFXBase* NewTransition() const;
};

// The stub effect's defaults as the plug-in stores them.
std::vector<uint8_t> StubDefaultsStored();

// Releases a plug-in object at the end of a scope.
struct TransitionRef {
  explicit TransitionRef(rtfx::IFXBase* object) : object(object) {}
  ~TransitionRef() {
    if (object != nullptr) object->Release();
  }
  rtfx::IFXBase* operator->() const { return object; }
  rtfx::IFXBase* object;
};

}  // namespace tw::testing
