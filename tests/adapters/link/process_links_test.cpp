// The two process-wide links as a plug-in's DllMain drives them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "adapters/link/process_links.h"
#include "tests/adapters/support/adapter_testing.h"

namespace tw::testing {
namespace {

// A stand-in plug-in with both stubs beside it, as the real libraries lie
// beside an adapter when no install folder is registered.
class ProcessLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    libraryPath = adapter.folder().Copy(kStubLibraryFile, L"Tintwell.dll");
    customUIPath = adapter.folder().Copy(kStubCustomUIFile, L"VtCustomUI.dll");
  }

  // Attaches `links` and routes both stubs' events to `log`.
  void Attach(ProcessLinks& links) {
    links.Attach(adapter.module());
    ASSERT_NE(links.library.GetLibrary(), nullptr);
    ASSERT_NE(links.customUI.GetCustomUI(), nullptr);
    StubLibraryStateOf(LoadedModule(libraryPath))->events = &log;
    StubCustomUIStateOf(LoadedModule(customUIPath))->events = &log;
  }

  StandInAdapter adapter;
  std::wstring libraryPath;
  std::wstring customUIPath;
  StubEventLog log;
};

const std::vector<StubEvent> kUnlinkOrder = {StubEvent::CustomUIReleased, StubEvent::CustomUIUnloaded,
                                             StubEvent::LibraryReleased, StubEvent::LibraryUnloaded};

TEST_F(ProcessLinksTest, AttachLinksBothAndDetachUnlinksTheDialogFirst) {
  ProcessLinks links(kRtfxStudioIdentity);
  ASSERT_NO_FATAL_FAILURE(Attach(links));
  EXPECT_STREQ(StubLibraryStateOf(LoadedModule(libraryPath))->hostTag, "STUDIO");
  links.Detach(nullptr);
  EXPECT_EQ(log.Kept(), kUnlinkOrder);
  EXPECT_EQ(links.library.GetLibrary(), nullptr);
  EXPECT_EQ(links.customUI.GetCustomUI(), nullptr);
}

// The destructors of a plug-in's global links run in the same order.
TEST_F(ProcessLinksTest, DestroyingTheLinksUnlinksTheDialogFirst) {
  {
    ProcessLinks links(kPremiereIdentity);
    ASSERT_NO_FATAL_FAILURE(Attach(links));
  }
  EXPECT_EQ(log.Kept(), kUnlinkOrder);
}

// At process exit the other libraries may already be gone: nothing is called
// into them and nothing is freed.
TEST_F(ProcessLinksTest, DetachAtProcessExitLeavesTheLibrariesAlone) {
  int processExiting = 1;  // DllMain's reserved argument is not null then
  {
    ProcessLinks links(kPremiereIdentity);
    ASSERT_NO_FATAL_FAILURE(Attach(links));
    links.Detach(&processExiting);
    EXPECT_EQ(links.library.GetLibrary(), nullptr);
    EXPECT_EQ(links.customUI.GetCustomUI(), nullptr);
  }
  EXPECT_EQ(log.Kept(), std::vector<StubEvent>{});
  for (const std::wstring& path : {libraryPath, customUIPath}) {
    const HMODULE left = LoadedModule(path);
    EXPECT_NE(left, nullptr);
    if (left != nullptr) FreeLibrary(left);
  }
}

TEST_F(ProcessLinksTest, AMissingDialogLibraryStillLinksTheLibrary) {
  DeleteFileW(customUIPath.c_str());
  ProcessLinks links(kPremiereIdentity);
  links.Attach(adapter.module());
  EXPECT_NE(links.library.GetLibrary(), nullptr);
  EXPECT_EQ(links.customUI.GetCustomUI(), nullptr);
}

}  // namespace
}  // namespace tw::testing
