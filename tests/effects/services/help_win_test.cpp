/*
 * Tests how ProductServices opens help. The shell launch and the HTML Help entry point are
 * replaced with recorders, and this test program stands in for the library's module and folder.
 * The current directory is moved to the temporary folder so each test can check that a help call
 * leaves it as it was. The last test looks up the real HTML Help binding without opening any
 * window.
 */
#include <gtest/gtest.h>

#include <string>

#include "effects/engine/library_object_win.h"
#include "effects/services/html_help_win.h"
#include "effects/services/product_services_win.h"

namespace tw {
namespace {

struct Launch {
  int calls = 0;
  ULONG mask = 0;
  HWND owner = nullptr;
  std::wstring verb, file, parameters, directory;
  int show = 0;
};
Launch launched;

// Null becomes "<null>" so that a null pointer can be told apart from an empty string.
std::wstring Or(const wchar_t* text) { return text ? text : L"<null>"; }

BOOL WINAPI RecordExecuteEx(SHELLEXECUTEINFOW* info) {
  ++launched.calls;
  launched.mask = info->fMask;
  launched.owner = info->hwnd;
  launched.verb = Or(info->lpVerb);
  launched.file = Or(info->lpFile);
  launched.parameters = Or(info->lpParameters);
  launched.directory = Or(info->lpDirectory);
  launched.show = info->nShow;
  // Succeeds only when cbSize matches the structure's size, so a launch with the wrong size is
  // recorded but still fails.
  return info->cbSize == sizeof *info;
}

std::wstring CurrentDirectory() {
  wchar_t text[MAX_PATH * 2];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, text);
  return std::wstring(text, n);
}

struct ViewerCall {
  int calls = 0;
  HWND owner = nullptr;
  std::wstring path;
  UINT command = 0;
  DWORD_PTR data = 0;
  std::wstring directory;  // current directory during the call
};
ViewerCall viewed;

HWND WINAPI RecordViewer(HWND owner, const wchar_t* path, UINT command, DWORD_PTR data) {
  ++viewed.calls;
  viewed.owner = owner;
  viewed.path = Or(path);
  viewed.command = command;
  viewed.data = data;
  // Recording the directory during the call shows where the services point it while the viewer
  // runs.
  viewed.directory = CurrentDirectory();
  return nullptr;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  // The count GetModuleFileNameW returns sets the string's length. Cutting at the last backslash
  // leaves the folder without a trailing separator.
  const std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return full.substr(0, full.rfind(L'\\'));
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end) {
  // Compares only the tail of the text, ordinally and without regard to case.
  return text.size() >= end.size() &&
         CompareStringOrdinal(text.c_str() + text.size() - end.size(), static_cast<int>(end.size()), end.c_str(),
                              static_cast<int>(end.size()), TRUE) == CSTR_EQUAL;
}

// No viewer or hh.exe starts: the launches are recorded instead, and the
// services' module is this test program, whose folder stands for the library's.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLaunch_ = shellLaunch;
    savedBinding_ = htmlHelp;
    shellLaunch.executeEx = RecordExecuteEx;
    htmlHelp = {GetModuleHandleW(nullptr), RecordViewer, false};
    launched = Launch();
    viewed = ViewerCall();
    services_.Init(GetModuleHandleW(nullptr), nullptr, 1);
    savedDirectory_ = CurrentDirectory();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The temporary folder plays the host's own current directory.
    SetCurrentDirectoryW(temp);
    hostDirectory_ = CurrentDirectory();
  }
  void TearDown() override {
    SetCurrentDirectoryW(savedDirectory_.c_str());
    shellLaunch = savedLaunch_;
    htmlHelp = savedBinding_;
  }

  ProductServices services_;
  const std::wstring folder_ = ProgramFolder();
  std::wstring hostDirectory_;
  // The owner handle is never used as a window, only passed on and compared.
  HWND owner_ = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));

 private:
  ShellLaunch savedLaunch_;
  HtmlHelpBinding savedBinding_;
  std::wstring savedDirectory_;
};

TEST_F(HelpTest, HhExeGetsTheTopicAndTheHelpFileBesideTheLibrary) {
  services_.SetHostInfo({"AVID", L"Help\\TintwellAvid.chm", 1, 0});
  services_.OpenHelp(owner_, 104, true);
  ASSERT_EQ(launched.calls, 1);
  EXPECT_EQ(launched.mask, 0x200u);
  EXPECT_EQ(launched.owner, owner_);
  EXPECT_EQ(launched.verb, L"open");
  EXPECT_EQ(launched.file, L"%SystemRoot%\\hh.exe");
  // The parameters join the topic and the full path of the help file: the library folder, a
  // backslash, and the adapter's help file as given.
  EXPECT_EQ(launched.parameters, L"-mapID 104 " + folder_ + L"\\Help\\TintwellAvid.chm");
  EXPECT_EQ(launched.directory, folder_);
  EXPECT_EQ(launched.show, SW_SHOWNORMAL);
  EXPECT_EQ(viewed.calls, 0);
  // Launching through the shell leaves the host's current directory unchanged.
  EXPECT_EQ(CurrentDirectory(), hostDirectory_);
}

TEST_F(HelpTest, TheLastLinkedAdaptersHelpFileIsOpened) {
  services_.OpenHelp(owner_, 101, true);
  // With no adapter yet, the default help file is opened.
  EXPECT_EQ(launched.parameters, L"-mapID 101 " + folder_ + L"\\" + kDefaultHelpFile);
  services_.SetHostInfo({"PREMIERE", L"Help/TintwellPremiere.chm", 1, 0});
  services_.SetHostInfo({"VEGAS", L"Help/TintwellVegas.chm", 0, 0});
  services_.OpenHelp(owner_, 112, true);
  // The last SetHostInfo call decides the file, whatever its third field, and the forward slash is
  // kept as given.
  EXPECT_EQ(launched.parameters, L"-mapID 112 " + folder_ + L"\\Help/TintwellVegas.chm");
  // The services keep their own copies of the adapter's strings.
  wchar_t helpFile[] = L"Help/TintwellStudio.chm";
  services_.SetHostInfo({"STUDIO", helpFile, 1, 0});
  // Changing the caller's buffer after the call has no effect on the path used later.
  helpFile[0] = L'X';
  services_.OpenHelp(owner_, 101, true);
  EXPECT_EQ(launched.parameters, L"-mapID 101 " + folder_ + L"\\Help/TintwellStudio.chm");
}

TEST_F(HelpTest, TheViewerOpensTheContextFromTheLibraryFolderAndTheHostsDirectoryReturns) {
  services_.SetHostInfo({"LIQUID", L"Help/TintwellLiquid.chm", 1, 0});
  services_.OpenHelp(owner_, 107, false);
  ASSERT_EQ(viewed.calls, 1);
  EXPECT_EQ(viewed.owner, owner_);
  EXPECT_EQ(viewed.path, folder_ + L"\\Help/TintwellLiquid.chm");
  EXPECT_EQ(viewed.command, 0x0Fu);
  EXPECT_EQ(viewed.data, 107u);
  // Only the end is compared, without regard to case, because the path the system reports may
  // differ in form from the module's folder.
  EXPECT_TRUE(EndsWithNoCase(viewed.directory, folder_)) << viewed.directory;
  // The host's directory is back once the viewer returns.
  EXPECT_EQ(CurrentDirectory(), hostDirectory_);
  EXPECT_EQ(launched.calls, 0);
}

TEST_F(HelpTest, AFailedViewerLookIsNeverRetried) {
  // A binding already marked failed with no module makes OpenHelp skip the viewer, and it does not
  // look up the control again.
  htmlHelp = {nullptr, nullptr, true};
  services_.OpenHelp(owner_, 101, false);
  EXPECT_EQ(viewed.calls, 0);
  EXPECT_EQ(htmlHelp.module, nullptr);
  EXPECT_EQ(CurrentDirectory(), hostDirectory_);
}

TEST_F(HelpTest, TheLibraryObjectShowsHelpThroughTheViewer) {
  // The library object's ShowHelp goes through the viewer rather than the shell. Its Release
  // giving 0 shows that it held the only reference.
  IEffectLibrary* library = NewLibraryObject();
  ASSERT_NE(library, nullptr);
  library->ShowHelp(owner_, 105);
  EXPECT_EQ(viewed.calls, 1);
  EXPECT_EQ(viewed.data, 105u);
  EXPECT_EQ(launched.calls, 0);
  EXPECT_EQ(library->Release(), 0u);
}

// The real binding: the registered HTML Help control (or "hhctrl.ocx") and
// its wide entry point, asked for nothing that opens a window.
TEST(HtmlHelpBinding, FindsTheRegisteredControlsWideEntryPoint) {
  const HtmlHelpBinding saved = htmlHelp;
  // Clearing the binding makes OpenHtmlHelp look up the control itself on this call.
  htmlHelp = {nullptr, nullptr, false};
  constexpr UINT kCloseAll = 0x12;
  OpenHtmlHelp(nullptr, nullptr, kCloseAll, 0);
  ASSERT_FALSE(htmlHelp.failed);
  ASSERT_NE(htmlHelp.module, nullptr);
  wchar_t path[MAX_PATH];
  const std::wstring file(path, GetModuleFileNameW(htmlHelp.module, path, MAX_PATH));
  EXPECT_TRUE(EndsWithNoCase(file, L"hhctrl.ocx")) << file;
  EXPECT_EQ(reinterpret_cast<void*>(htmlHelp.entry),
            reinterpret_cast<void*>(GetProcAddress(htmlHelp.module, "HtmlHelpW")));
  // Restored before the hh.exe check, so that check cannot fail with the cleared binding still in
  // place for other tests.
  htmlHelp = saved;

  // hh.exe, the other way to open help, is where the services look for it.
  wchar_t hh[MAX_PATH];
  // Expands %SystemRoot% the same way the launch path does before checking that the file exists.
  ExpandEnvironmentStringsW(L"%SystemRoot%\\hh.exe", hh, MAX_PATH);
  EXPECT_NE(GetFileAttributesW(hh), INVALID_FILE_ATTRIBUTES) << hh;
}

}  // namespace
}  // namespace tw
