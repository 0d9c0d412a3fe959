/*
 * Builds the fixture's plug-in folder: it copies the library, the dialog and the effect's STUDIO
 * build into a temporary folder and loads the copied plug-in. NewTransition hands out objects
 * carrying the caller's reference, and StubDefaultsStored serialises every stub default.
 */
#include "tests/adapters/rtfx/rtfx_testing.h"

#include "tests/adapters/support/stub_library.h"

namespace tw::testing {

PluginFolder::PluginFolder(int32_t effect, const std::wstring& library, bool withDialog) {
  // With an empty library name, libraryPath stays empty, so stubLibrary() finds no module and
  // returns null.
  if (!library.empty()) libraryPath = folder.Copy(library, L"Tintwell.dll");
  if (withDialog) folder.Copy(kStubCustomUIFile, L"VtCustomUI.dll");
  const char* file = rtfx::kRtfxEffects[effect].fileName;
  const std::wstring copy = folder.Copy(BuiltPlugin(L"STUDIO", file), L"Plugin.fex");
  plugin = std::make_unique<LoadedPlugin>(copy);
}

rtfx::IFXBase* PluginFolder::NewTransition() const {
  if (!plugin->loaded()) return nullptr;
  // The AddRef is the test's own reference, which TransitionRef releases.
  rtfx::IFXBase* object = plugin->createEffect(nullptr);
  if (object != nullptr) object->AddRef();
  return object;
}

std::vector<uint8_t> StubDefaultsStored() {
  ParamBlock block{};
  for (int32_t i = 0; i < kStubParamCount; ++i) {
    block.entries[i] = ParamEntry{kStubParams[i].defaultValue, kStubParams[i].kind};
  }
  block.count = kStubParamCount;
  return PersistedParams::Write(block);
}

}  // namespace tw::testing
