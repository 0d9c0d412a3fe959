// The five Premiere plug-in builds as the tests know them, and a build
// copied into a folder of its own with the stub effects library and the stub
// dialog beside it (or the real library where a test asks for it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "tests/adapters/premiere/premiere_test_host.h"
#include "tests/adapters/support/adapter_testing.h"

namespace tw::testing {

struct PremiereBuild {
  const wchar_t* file;  // without ".prm"
  int32_t effect;
  // The PiPL's strings.
  const char* name;
  const char* matchName;
  const char* text;
};

inline constexpr PremiereBuild kPremiereBuilds[] = {
    {L"Graphitone", kEffectColoredPencil, "Colored Pencil", "Colored Pencil", "Veltrane Colored Pencil effect"},
    {L"Charcoal", kEffectCharcoal, "Charcoal", "Charcoal", "Veltrane Charcoal effect"},
    {L"Dots", kEffectDotMatrix, "Dots", "Dot Matrix", "Veltrane Dots effect"},
    {L"LumenvalePlus", kEffectLumenvalePlus, "Lumenvale Plus", "Lumenvale Plus", "Veltrane Lumenvale Plus effect"},
    {L"InkbrightPlus", kEffectInkbrightPlus, "Inkbright Plus", "Inkbright Plus", "Veltrane Inkbright Plus effect"},
};

class PremiereFolder {
 public:
  // `library`: the built library copied in as "Tintwell.dll" (the stub
  // unless told otherwise); empty: none.
  explicit PremiereFolder(const wchar_t* file = L"Charcoal", const std::wstring& library = kStubLibraryFile,
                          bool withDialog = true)
      : libraryPath(library.empty() ? L"" : folder.Copy(library, L"Tintwell.dll")) {
    if (withDialog) folder.Copy(kStubCustomUIFile, L"VtCustomUI.dll");
    plugin = std::make_unique<LoadedPrm>(folder.Copy(BuiltPrm(file), std::wstring(file) + L".prm"));
  }

  StubLibraryState* stubLibrary() const { return StubLibraryStateOf(LoadedModule(libraryPath)); }
  StubCustomUIState* stubDialog() const {
    return StubCustomUIStateOf(LoadedModule(folder.path() + L"VtCustomUI.dll"));
  }

  TempFolder folder;
  std::wstring libraryPath;
  std::unique_ptr<LoadedPrm> plugin;  // freed before the folder goes
};

}  // namespace tw::testing
