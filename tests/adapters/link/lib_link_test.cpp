// The library link: where it finds the library, what it tells it, and when it
// lets it go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/adapters/link/link_testing.h"

namespace tw::testing {
namespace {

constexpr wchar_t kLibraryFile[] = L"Tintwell.dll";

// The cases pin the search order the link is expected to follow: a current-user value wins over
// the machine value, an empty current-user value falls through to the machine value, and the
// folder beside the adapter is used when no value is set, when the value lacks its trailing
// backslash (the file name is then appended straight onto the folder name), or when the registered
// folder has no library.
TEST_F(LinkTest, FindsTheLibraryThroughTheRegistryElseBesideTheAdapter) {
  // Indexes the paths array below, so `expected` names the one copy that should end up loaded.
  enum Where { kInstall, kOther, kAdapter };
  struct Case {
    const char* what;
    const wchar_t* user;     // HKEY_CURRENT_USER's value; null: none
    const wchar_t* machine;  // HKEY_LOCAL_MACHINE's value
    bool inInstallFolder;    // a library in the install folder
    // The single place whose copy must be loaded after Init; the other two copies must stay
    // unloaded.
    Where expected;
  } const cases[] = {
      {"user value", L"<install>", L"<other>", true, kInstall},
      {"empty user value, machine value", L"", L"<install>", true, kInstall},
      {"machine value only", nullptr, L"<install>", true, kInstall},
      {"no value", nullptr, nullptr, true, kAdapter},
      {"no trailing backslash", nullptr, L"<install-bare>", true, kAdapter},
      {"no library in the install folder", L"<install>", nullptr, false, kAdapter},
  };
  // Everything is rebuilt per case so that no registry value or loaded module carries over;
  // caseLink is declared last, so it is destroyed first and its destructor's Unload runs before
  // the folders and adapter go.
  for (const Case& c : cases) {
    InstallPathKey caseKey;
    TempFolder installFolder, otherFolder;
    StandInAdapter caseAdapter;
    TestLink caseLink(caseKey.product());
    // Every case puts a copy in the other folder and beside the adapter, all under the same file
    // name, so only the path tells which one was loaded; without an install copy the first path is
    // empty.
    const std::wstring paths[] = {
        c.inInstallFolder ? installFolder.Copy(kStubLibraryFile, kLibraryFile) : L"",
        otherFolder.Copy(kStubLibraryFile, kLibraryFile),
        caseAdapter.folder().Copy(kStubLibraryFile, kLibraryFile),
    };
    // Turns the placeholders into real paths; "<install-bare>" drops the install path's last
    // character, its trailing backslash, so the appended name lands outside the folder and no file
    // is found there.
    auto value = [&](const wchar_t* text) {
      std::wstring v = text;
      if (v == L"<install>") return installFolder.path();
      if (v == L"<other>") return otherFolder.path();
      if (v == L"<install-bare>") return installFolder.path().substr(0, installFolder.path().size() - 1);
      return v;
    };
    // A null value means nothing is written under that hive.
    if (c.user) {
      ASSERT_TRUE(caseKey.Set(HKEY_CURRENT_USER, value(c.user))) << c.what;
    }
    if (c.machine) {
      ASSERT_TRUE(caseKey.Set(HKEY_LOCAL_MACHINE, value(c.machine))) << c.what;
    }

    // The true argument makes this link own the library object, as in the ownership cases further
    // down.
    EXPECT_TRUE(caseLink.Init(caseAdapter.module(), true)) << c.what;
    EXPECT_NE(caseLink.GetLibrary(), nullptr) << c.what;
    // Checks all three places, so a case passes only if exactly the expected copy is loaded and
    // neither of the others.
    for (int where = kInstall; where <= kAdapter; ++where) {
      EXPECT_EQ(LoadedModule(paths[where]) != nullptr, where == c.expected) << c.what << ", place " << where;
    }
    const HMODULE loaded = LoadedModule(paths[c.expected]);
    ASSERT_NE(loaded, nullptr) << c.what;
    // The chosen library is told its host information exactly once, even where the search passed
    // over other places first.
    EXPECT_EQ(StubLibraryStateOf(loaded)->hostInfoCalls, 1) << c.what;

    // After Unload the copy must no longer be loaded, which also lets the temporary folders be
    // deleted at the end of the iteration.
    caseLink.Unload();
    EXPECT_EQ(caseLink.GetLibrary(), nullptr) << c.what;
    EXPECT_EQ(LoadedModule(paths[c.expected]), nullptr) << c.what;
  }
}

// With no value the result is empty; a machine value of "C:\\Apps" gives "C:\\AppsTintwell.dll"
// because no separator is inserted; once a current-user value exists it takes precedence, and the
// requested file name is appended as given.
TEST_F(LinkTest, InstalledFilePathAppendsTheNameWithoutASeparator) {
  EXPECT_TRUE(link.GetInstalledFilePath("Tintwell.dll").IsEmpty());
  ASSERT_TRUE(key.Set(HKEY_LOCAL_MACHINE, L"C:\\Apps"));
  EXPECT_TRUE(link.GetInstalledFilePath("Tintwell.dll").Equals(L"C:\\AppsTintwell.dll"));
  ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, L"D:\\Veltrane\\"));
  EXPECT_TRUE(link.GetInstalledFilePath("VtCustomUI.dll").Equals(L"D:\\Veltrane\\VtCustomUI.dll"));
}

// A library that gives no object is let go, and the copy beside the adapter
// is tried.
TEST_F(LinkTest, AnInstalledLibraryWithoutAnObjectFallsBackBesideTheAdapter) {
  // Two ways an installed file can yield no library object: the stub's GetEffectsLibrary returning
  // null, or a file without that export.
  struct Case {
    const char* what;
    const wchar_t* installedFile;  // built file copied as the installed library
    bool nullLibrary;
  } const cases[] = {
      {"GetEffectsLibrary gives null", kStubLibraryFile, true},
      {"no GetEffectsLibrary", kStubAdapterFile, false},
  };
  for (const Case& c : cases) {
    InstallPathKey caseKey;
    TempFolder installFolder;
    StandInAdapter caseAdapter;
    TestLink caseLink(caseKey.product());
    const std::wstring installed = installFolder.Copy(c.installedFile, kLibraryFile);
    const std::wstring beside = caseAdapter.folder().Copy(kStubLibraryFile, kLibraryFile);
    // Only the current-user value is set, so the install folder is searched first and the
    // adapter's folder is the fallback.
    ASSERT_TRUE(caseKey.Set(HKEY_CURRENT_USER, installFolder.path()));
    // Loaded ahead, so that its switch can be set and its state read.
    const HMODULE held = LoadLibraryW(installed.c_str());
    ASSERT_NE(held, nullptr) << c.what;
    // The switch has to be set before Init, because Init asks the same module for its library
    // object.
    if (c.nullLibrary) StubLibraryStateOf(held)->nullLibrary = true;

    EXPECT_TRUE(caseLink.Init(caseAdapter.module(), true)) << c.what;
    ASSERT_NE(LoadedModule(beside), nullptr) << c.what;
    // The fallback copy ended up holding exactly one library object, the link's own.
    EXPECT_EQ(StubLibraryStateOf(LoadedModule(beside))->librariesAlive, 1) << c.what;
    if (c.nullLibrary) {
      // A refused library is never told its host information: the object has to be obtained before
      // host information is given.
      EXPECT_EQ(StubLibraryStateOf(held)->hostInfoCalls, 0) << c.what;
    }
    // The link's own reference to the refused library is gone.
    FreeLibrary(held);
    // If the link still held a reference, freeing the test's own reference would leave the module
    // loaded and this check would fail.
    EXPECT_EQ(LoadedModule(installed), nullptr) << c.what;
  }
}

// The install folder is registered but empty, and the adapter sits alone in its folder, so nothing
// can be found; every call on the empty link must fail quietly, and Unload still reports success.
TEST_F(LinkTest, NoLibraryAnywhereLeavesTheLinkEmpty) {
  ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, install.path()));
  EXPECT_FALSE(link.Init(adapter.module(), true));
  EXPECT_EQ(link.GetLibrary(), nullptr);
  EXPECT_EQ(link.CreateEffect(0), nullptr);
  EXPECT_FALSE(link.Load(VtUnicodeString()));
  EXPECT_TRUE(link.Unload());
}

TEST_F(LinkTest, CreatesEffectsThroughTheLinkedLibrary) {
  // Load with an explicit path skips the registry search entirely.
  ASSERT_TRUE(link.Load(install.Copy(kStubLibraryFile, kLibraryFile).c_str()));
  IVideoEffect* effect = link.CreateEffect(kEffectWatercolor);
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(effect->GetName(), "Stub Effect 11");
  effect->Release();
  // An index of kEffectCount is refused with null.
  EXPECT_EQ(link.CreateEffect(kEffectCount), nullptr);
}

// The library object is released when the link owns it; the module is freed
// unless CanUnloadDLLNow says it is still in use.
TEST_F(LinkTest, UnloadReleasesTheObjectAndFreesTheLibraryWhenItMayGo) {
  // ownsLibrary decides whether Unload releases the library object; canUnload sets what the stub's
  // CanUnloadDLLNow answers, which decides whether the module is freed.
  struct Case {
    const char* what;
    bool ownsLibrary;
    StubCanUnload canUnload;
    std::vector<StubEvent> expected;
  } const cases[] = {
      {"owned", true, StubCanUnload::WhenNoLibraryObject,
       {StubEvent::LibraryReleased, StubEvent::LibraryUnloaded}},
      {"owned, library in use", true, StubCanUnload::Never, {StubEvent::LibraryReleased}},
      {"not owned: the object keeps it", false, StubCanUnload::WhenNoLibraryObject, {}},
      {"not owned, library free to go", false, StubCanUnload::Always, {StubEvent::LibraryUnloaded}},
  };
  for (const Case& c : cases) {
    StandInAdapter caseAdapter;
    const std::wstring path = caseAdapter.folder().Copy(kStubLibraryFile, kLibraryFile);
    StubEventLog log;
    TestLink caseLink(key.product());
    // The fixture's key holds no values, so Init finds the copy beside this case's adapter.
    ASSERT_TRUE(caseLink.Init(caseAdapter.module(), c.ownsLibrary)) << c.what;
    StubLibraryState* state = StubLibraryStateOf(LoadedModule(path));
    // Set only after Init, so that the log records nothing but what Unload does.
    state->canUnload = c.canUnload;
    state->events = &log;

    EXPECT_TRUE(caseLink.Unload()) << c.what;
    EXPECT_EQ(caseLink.GetLibrary(), nullptr) << c.what;
    EXPECT_EQ(log.Kept(), c.expected) << c.what;
    const HMODULE left = LoadedModule(path);
    // A freed library leaves nothing more to check; the rest runs only where the module stayed
    // loaded.
    if (left == nullptr) continue;
    // A library that stayed can be linked again.
    EXPECT_TRUE(caseLink.Load(path.c_str())) << c.what;
    // A second library object was made from the same loaded module, so relinking reused the module
    // that stayed loaded.
    EXPECT_EQ(StubLibraryStateOf(left)->librariesMade, 2) << c.what;
    // The log is detached and unloading is made to succeed, so the cleanup frees the second link's
    // reference without adding events.
    state->events = nullptr;
    state->canUnload = StubCanUnload::Always;
    caseLink.Unload();
    FreeLibrary(left);  // the reference the first link left behind
    EXPECT_EQ(LoadedModule(path), nullptr) << c.what;
  }
}

// Each identity must hand the library its own host tag and help file in one host-information call,
// with the two trailing words zero, while the file name and registry product stay the same for all
// of them.
TEST(LibLinkTest, EachConfigurationTellsTheLibraryWhoItIs) {
  struct Case {
    AdapterIdentity identity;
    const char* hostTag;
    const wchar_t* helpFile;
  } const cases[] = {
      {kRtfxLiquidIdentity, "LIQUID", L"Help/TintwellLiquid.chm"},
      {kRtfxStudioIdentity, "STUDIO", L"Help/TintwellStudio.chm"},
      {kPremiereIdentity, "PREMIERE", L"Help/TintwellPremiere.chm"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::wstring path = folder.Copy(kStubLibraryFile, kLibraryFile);
    // A CLibLink rather than a TestLink; it is destroyed at the end of each iteration.
    CLibLink link(c.identity);
    EXPECT_STREQ(link.GetLibraryFileName().GetBuffer(), "Tintwell.dll");
    EXPECT_STREQ(link.GetProductRegistryName().GetBuffer(), "Veltrane Tintwell for Windows");
    ASSERT_TRUE(link.Load(path.c_str())) << c.hostTag;
    const StubLibraryState* state = StubLibraryStateOf(LoadedModule(path));
    EXPECT_EQ(state->hostInfoCalls, 1) << c.hostTag;
    EXPECT_STREQ(state->hostTag, c.hostTag);
    EXPECT_STREQ(state->helpFile, c.helpFile) << c.hostTag;
    EXPECT_EQ(state->hostInfoWords[0], 0) << c.hostTag;
    EXPECT_EQ(state->hostInfoWords[1], 0) << c.hostTag;
  }
}

// The real library, linked as an adapter links it.
TEST(LibLinkTest, LinksTintwellDll) {
  TempFolder folder;
  // resources.dll is copied into the same folder as the real library before that library is
  // copied.
  folder.Copy(L"resources.dll", L"resources.dll");
  const std::wstring path = folder.Copy(L"Tintwell.dll", kLibraryFile);
  {
    // Scoped so that the link is destroyed before the check below, which expects its destruction
    // to free the module.
    CLibLink link(kPremiereIdentity);
    ASSERT_TRUE(link.Load(path.c_str()));
    ASSERT_NE(link.GetLibrary(), nullptr);
    EXPECT_STREQ(link.GetLibrary()->GetName(), "Veltrane Tintwell");
    IVideoEffect* effect = link.CreateEffect(kEffectWatercolor);
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->GetName(), "Watercolor");
    effect->Release();
  }
  EXPECT_EQ(LoadedModule(path), nullptr);
}

}  // namespace
}  // namespace tw::testing
