// The custom-dialog link: where it finds "VtCustomUI.dll", where it never
// looks, and the dialog object it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/link/ui_lib_link.h"
#include "tests/adapters/link/link_testing.h"

namespace tw::testing {
namespace {

// Each case copies the stub dialog library under this name, so the link finds it as it would find
// the real one.
constexpr wchar_t kCustomUIFile[] = L"VtCustomUI.dll";

// Each turn builds its own install folder and adapter, so no copy from one case is still there for
// the next.
TEST_F(LinkTest, FindsTheDialogLibraryInTheInstallFolderElseBesideTheAdapter) {
  // inInstall and besideAdapter say where a copy is put; a load is expected to succeed when either
  // is true.
  struct Case {
    const char* what;
    bool inInstall;
    bool besideAdapter;
  } const cases[] = {
      {"install folder", true, false},
      {"both: the install folder first", true, true},
      {"beside the adapter", false, true},
      {"nowhere", false, false},
  };
  for (const Case& c : cases) {
    TempFolder installFolder;
    StandInAdapter caseAdapter;
    // Points the fixture's key at this case's install folder, which is where the link is expected
    // to look first.
    ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, installFolder.path()));
    if (c.inInstall) installFolder.Copy(kStubCustomUIFile, kCustomUIFile);
    if (c.besideAdapter) caseAdapter.folder().Copy(kStubCustomUIFile, kCustomUIFile);
    // The link is made only after the copies are in place.
    CUILibLink customUI(link);

    const bool found = c.inInstall || c.besideAdapter;
    EXPECT_EQ(customUI.Load(caseAdapter.module(), kCustomUIFile), found) << c.what;
    EXPECT_EQ(customUI.GetCustomUI() != nullptr, found) << c.what;
    // When both copies exist this picks the install folder, so the "both" case passes only if the
    // install copy is the one loaded. In the "nowhere" case the path is only used to check that
    // nothing is loaded.
    const std::wstring expected = (c.inInstall ? installFolder : caseAdapter.folder()).path();
    const HMODULE loaded = LoadedModule(expected + kCustomUIFile);
    EXPECT_EQ(loaded != nullptr, found) << c.what;
    if (loaded == nullptr) continue;
    // The stub records the folder it was loaded from and how many of its dialog objects are alive;
    // a count of 1 means the link made exactly one.
    const StubCustomUIState* state = StubCustomUIStateOf(loaded);
    EXPECT_EQ(std::wstring(state->loadedFrom), expected) << c.what;
    EXPECT_EQ(state->objectsAlive, 1) << c.what;
    // After Unload, the next two checks require both that the dialog object is gone and that the
    // module itself is freed.
    customUI.Unload();
    EXPECT_EQ(customUI.GetCustomUI(), nullptr) << c.what;
    EXPECT_EQ(LoadedModule(expected + kCustomUIFile), nullptr) << c.what;
  }
}

// Anyone may write to the current folder or a folder on PATH: a copy planted
// there is never loaded and trusted.
TEST_F(LinkTest, NeverLoadsAPlantedDialogLibrary) {
  TempFolder planted;
  const std::wstring plantedPath = planted.Copy(kStubCustomUIFile, kCustomUIFile);
  // The current folder and PATH are saved first so that each turn, and any later test, starts from
  // the originals.
  wchar_t savedFolder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, savedFolder);
  // A size query returns the length including the terminator; the extra element leaves room to
  // spare.
  std::vector<wchar_t> savedPath(GetEnvironmentVariableW(L"PATH", nullptr, 0) + 1);
  GetEnvironmentVariableW(L"PATH", savedPath.data(), static_cast<DWORD>(savedPath.size()));

  // The first turn plants the copy through the current folder, the second through PATH.
  for (const char* where : {"current folder", "PATH"}) {
    if (std::string(where) == "PATH") {
      // Prepending makes the planted folder the first PATH entry searched.
      SetEnvironmentVariableW(L"PATH", (planted.path() + L";" + savedPath.data()).c_str());
    } else {
      SetCurrentDirectoryW(planted.path().c_str());
    }
    CUILibLink customUI(link);
    EXPECT_FALSE(customUI.Load(adapter.module(), kCustomUIFile)) << where;
    EXPECT_EQ(LoadedModule(plantedPath), nullptr) << where;
    // A lookup by bare name catches a copy of this name loaded from any folder, not only the
    // planted path.
    EXPECT_EQ(GetModuleHandleW(kCustomUIFile), nullptr) << where;
    // Both settings are restored on every turn; EXPECT failures do not leave the loop early.
    SetCurrentDirectoryW(savedFolder);
    SetEnvironmentVariableW(L"PATH", savedPath.data());
  }
}

// The last attempt, by bare name, searches the application's folder, never
// the current one. A name of the test's own keeps the copy put beside the
// test program from reaching any other test.
TEST_F(LinkTest, TheBareNameFindsTheDialogLibraryInTheApplicationsFolderOnly) {
  // Adding the process id keeps the copy beside the test program from clashing with other runs of
  // the test.
  const std::wstring name = L"TwDialogProbe" + std::to_wstring(GetCurrentProcessId()) + L".dll";
  const std::wstring besideProgram = ProgramFolder() + name;
  TempFolder current;
  CurrentFolder inCurrent(current.path());
  ASSERT_TRUE(inCurrent.changed());
  struct Case {
    const char* where;
    bool inApplicationFolder, found;
  } const cases[] = {{"application folder", true, true}, {"current folder", false, false}};
  for (const Case& c : cases) {
    std::wstring path;
    if (c.inApplicationFolder) {
      // FALSE lets the copy overwrite a leftover file of the same name.
      ASSERT_TRUE(CopyFileW((ProgramFolder() + kStubCustomUIFile).c_str(), besideProgram.c_str(), FALSE));
      path = besideProgram;
    } else {
      path = current.Copy(kStubCustomUIFile, name);
    }
    {
      // The inner scope destroys the link before the delete below; Windows does not delete a DLL
      // file while it is still mapped.
      CUILibLink customUI(link);
      EXPECT_EQ(customUI.Load(adapter.module(), name.c_str()), c.found) << c.where;
      // In the current-folder case the file exists but must not be loaded.
      EXPECT_EQ(LoadedModule(path) != nullptr, c.found) << c.where;
    }
    if (c.inApplicationFolder) DeleteFileW(besideProgram.c_str());
  }
}

TEST_F(LinkTest, ADialogLibraryWithoutTheExportGivesNoDialog) {
  // The stub adapter is a loadable DLL without the dialog export; it is copied here under the
  // dialog library's name.
  const std::wstring path = adapter.folder().Copy(kStubAdapterFile, kCustomUIFile);
  CUILibLink customUI(link);
  EXPECT_FALSE(customUI.Load(adapter.module(), kCustomUIFile));
  EXPECT_EQ(customUI.GetCustomUI(), nullptr);
  customUI.Unload();
  // A failed Load followed by Unload must leave the module unloaded.
  EXPECT_EQ(LoadedModule(path), nullptr);
}

TEST_F(LinkTest, LoadingAgainLetsThePreviousDialogGoFirst) {
  const std::wstring path = adapter.folder().Copy(kStubCustomUIFile, kCustomUIFile);
  CUILibLink customUI(link);
  ASSERT_TRUE(customUI.Load(adapter.module(), kCustomUIFile));
  StubEventLog log;
  // The log is attached after the first load, so it records only what the second Load does.
  StubCustomUIStateOf(LoadedModule(path))->events = &log;
  ASSERT_TRUE(customUI.Load(adapter.module(), kCustomUIFile));
  // The old dialog object must be released before its module is unloaded, and a second object must
  // then be made.
  EXPECT_EQ(log.Kept(), (std::vector<StubEvent>{StubEvent::CustomUIReleased, StubEvent::CustomUIUnloaded}));
  EXPECT_EQ(StubCustomUIStateOf(LoadedModule(path))->objectsAlive, 1);
}

// A host object whose Request and SetParam calls are kept.
class RecordingHost : public FakeVideoHost {
 public:
  using FakeVideoHost::FakeVideoHost;
  // Request keeps a copy of the message, sets answer to 1 and returns 7; the script's outcomes are
  // checked against these values.
  int32_t TW_COMCALL Request(HostRequest* message) override {
    requests.push_back(*message);
    message->answer = 1;
    return 7;
  }
  std::vector<HostRequest> requests;
};

// The dialog double plays its script against the host it is handed; the
// records cross the module boundary intact (the layout by value).
TEST_F(LinkTest, TheStubDialogPlaysItsScriptAgainstTheHost) {
  const std::wstring path = adapter.folder().Copy(kStubCustomUIFile, kCustomUIFile);
  CUILibLink customUI(link);
  ASSERT_TRUE(customUI.Load(adapter.module(), kCustomUIFile));
  StubCustomUIState* state = StubCustomUIStateOf(LoadedModule(path));
  HostRequest backup{};
  backup.code = RequestBackupParams;
  // The step sets entry 1, which the host starts as choice 0, to choice 2; the next step reads
  // entry 0, the 0.75 slider.
  state->steps[0] = {StubDialogCall::SetParam, 1, kParamChoice, ChoiceEntry(2), {}};
  state->steps[1] = {StubDialogCall::GetParam, 0, kParamSlider, {}, {}};
  state->steps[2] = {StubDialogCall::Request, 0, 0, {}, backup};
  state->steps[3] = {StubDialogCall::GetHostInfo, 0, 0, {}, {}};
  state->stepCount = 4;
  // answer is what the stub's RunDialog is to return; the EXPECT_TRUE below checks that it comes
  // back.
  state->answer = true;

  RecordingHost host({SliderEntry(0.75f), ChoiceEntry(0)});
  const CustomUIInfo info(kEffectOil);
  const CustomUILayout layout;
  // The handle value is only compared, never used as a window.
  const auto owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_TRUE(customUI.GetCustomUI()->RunDialog(owner, nullptr, &host, &info, nullptr, layout));

  EXPECT_EQ(state->dialogs, 1);
  EXPECT_EQ(state->owner, owner);
  EXPECT_EQ(state->host, &host);
  ASSERT_TRUE(state->infoGiven);
  // Byte-for-byte comparison shows that info and layout reached the stub whole across the module
  // boundary.
  EXPECT_EQ(std::memcmp(&state->info, &info, sizeof(info)), 0);
  EXPECT_EQ(std::memcmp(&state->layout, &layout, sizeof(layout)), 0);
  EXPECT_TRUE(state->outcomes[0].ok);
  EXPECT_EQ(host.params[1].value.choice, 2);
  EXPECT_TRUE(state->outcomes[1].ok);
  EXPECT_EQ(state->outcomes[1].entry.value.slider, 0.75f);
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].code, RequestBackupParams);
  // 7 is RecordingHost::Request's return value, and the answer 1 it wrote comes back in the
  // outcome.
  EXPECT_EQ(state->outcomes[2].result, 7);
  EXPECT_EQ(state->outcomes[2].request.answer, 1);
  EXPECT_STREQ(state->outcomes[3].hostInfo.hostTag, "TEST");
}

}  // namespace
}  // namespace tw::testing
