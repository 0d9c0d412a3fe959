// The companion: Sidewick.dll run by rundll32.exe from a test install (the real
// library, its resources and Sidewick.dll in "avx" below it), started either
// directly or by the plug-in's "Info..." and "Help..." buttons. The help
// viewer program, hh.exe in the test prefix's Windows folder, is replaced by a
// recorder for the help test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/companion.h"
#include "adapters/avx/effect_table.h"
#include "tests/adapters/avx/avx_testing.h"
#include "tests/effects/about_testing_win.h"
#include "tests/effects/settings_testing_win.h"

namespace tw::testing {
namespace {

using namespace avx;

constexpr wchar_t kInfoDialogMutex[] = L"Veltrane Sidewick - Info Dialog Mutex";

// Waits until `done` holds, for at most a minute: the companion starts a
// process that loads the library, which the emulated i686 machine takes its
// time over.
bool WaitUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The about dialogs that other processes show.
std::vector<HWND> CompanionDialogs() {
  std::vector<HWND> found;
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", kAboutTitle); w;
       w = FindWindowExW(nullptr, w, L"#32770", kAboutTitle)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process != GetCurrentProcessId() && IsWindowVisible(w)) found.push_back(w);
  }
  return found;
}

HWND WaitForCompanionDialog() {
  HWND dialog = nullptr;
  WaitUntil([&] {
    const std::vector<HWND> dialogs = CompanionDialogs();
    dialog = dialogs.empty() ? nullptr : dialogs[0];
    return dialog != nullptr;
  });
  return dialog;
}

bool MutexExists() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kInfoDialogMutex);
  if (mutex != nullptr) CloseHandle(mutex);
  return mutex != nullptr;
}

// Sets an environment variable of this process, which the companion and the
// viewer it starts inherit, until destroyed.
class EnvironmentValue {
 public:
  EnvironmentValue(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(name, old, MAX_PATH * 2);
    had_ = n > 0 && n < MAX_PATH * 2;
    if (had_) old_.assign(old, n);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~EnvironmentValue() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

// The recorder stands in for the help viewer program at %SystemRoot%\hh.exe,
// where the library starts it from; the prefix's own program is put back
// afterwards. Record() gives what the recorder wrote.
class HelpViewerRecorder {
 public:
  HelpViewerRecorder() {
    DeleteFileW(file_.c_str());
    wchar_t viewer[MAX_PATH];
    ExpandEnvironmentStringsW(L"%SystemRoot%\\hh.exe", viewer, MAX_PATH);
    viewer_ = viewer;
    saved_ = viewer_ + L".tintwell-saved";
    // A run that died half-way left the prefix's own program saved: that copy
    // is kept.
    CopyFileW(viewer_.c_str(), saved_.c_str(), TRUE);
    placed_ = CopyFileW((ProgramFolder() + L"viewer\\hh.exe").c_str(), viewer_.c_str(), FALSE) != FALSE;
  }
  ~HelpViewerRecorder() {
    MoveFileExW(saved_.c_str(), viewer_.c_str(), MOVEFILE_REPLACE_EXISTING);
    DeleteFileW(file_.c_str());
  }

  bool placed() const { return placed_; }
  // The recorded lines once there are `lines` of them, or what there is after
  // a minute.
  std::vector<std::wstring> Record(size_t lines) const {
    std::vector<std::wstring> record;
    WaitUntil([&] {
      record = Lines();
      return record.size() >= lines;
    });
    return record;
  }

 private:
  std::vector<std::wstring> Lines() const {
    std::vector<std::wstring> lines;
    HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::wstring text(4096, L'\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  TempFolder folder_;
  const std::wstring file_ = folder_.path() + L"viewer.txt";
  EnvironmentValue record_{L"TW_HELP_RECORD", file_};
  std::wstring viewer_, saved_;
  bool placed_ = false;
};

// Sidewick.dll in the "avx" folder of an install, removed afterwards.
class InstalledCompanion {
 public:
  explicit InstalledCompanion(const std::wstring& installFolder)
      : folder_(installFolder + L"avx"), file_(folder_ + L"\\Sidewick.dll") {
    CreateDirectoryW(folder_.c_str(), nullptr);
    copied_ = CopyFileW((ProgramFolder() + L"avx\\Sidewick.dll").c_str(), file_.c_str(), FALSE) != FALSE;
  }
  ~InstalledCompanion() {
    DeleteFileW(file_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  bool copied() const { return copied_; }
  // Runs "rundll32.exe Sidewick.dll,<entry>" in the companion's folder; the
  // process handle, or null.
  HANDLE Run(const std::wstring& entry) const {
    std::wstring command = L"rundll32.exe Sidewick.dll," + entry;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup,
                        &started)) {
      return nullptr;
    }
    CloseHandle(started.hThread);
    return started.hProcess;
  }

 private:
  std::wstring folder_, file_;
  bool copied_ = false;
};

bool Ended(HANDLE process) { return WaitForSingleObject(process, 60000) == WAIT_OBJECT_0; }

// Frees the plug-in and waits until it is gone: a waiting thread may hold it
// for a moment after its companion has ended.
bool Unloaded(LoadedAvx& avx) {
  avx.Free();
  return WaitUntil([] { return GetModuleHandleW(L"Tintwell.avx") == nullptr; });
}

// A parameter-update component of the loaded plug-in, whose buttons the
// test presses.
class Buttons {
 public:
  Buttons(LoadedAvx& avx, int32_t effect) {
    void* factory = nullptr;
    EXPECT_EQ(avx.getClassFactory(&host_, &kEffectTable[effect].parameterUpdateClassId, &kIidIACFClassFactory,
                                  &factory),
              kAvxOk);
    if (factory == nullptr) return;
    void* out = nullptr;
    static_cast<IACFClassFactory*>(factory)->CreateInstance(&host_, nullptr, kIidIAVXUpdateParams, &out);
    static_cast<IACFClassFactory*>(factory)->Release();
    component_ = static_cast<IAVXUpdateParams*>(out);
  }
  ~Buttons() { Release(); }

  bool made() const { return component_ != nullptr; }
  HResult Press(const Guid& button) {
    return component_->OnParameterChanged(&context_, &second_, &time_, 1, &button);
  }
  void Release() {
    if (component_ != nullptr) component_->Release();
    component_ = nullptr;
  }

 private:
  AvxHost host_;
  HostContext context_;
  HostTime second_, time_;
  IAVXUpdateParams* component_ = nullptr;
};

// A test install with the companion; the settings start absent.
class CompanionTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    ASSERT_TRUE(real_.installed.registered());
    ASSERT_NE(real_.object, nullptr);
    ASSERT_TRUE(companion_.copied());
    services_ = real_.object->GetProductServices();
    ASSERT_NE(services_, nullptr);
  }
  void TearDown() override {
    // A test that failed half-way may have left a companion's dialog open.
    for (HWND dialog : CompanionDialogs()) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    WaitUntil([] { return CompanionDialogs().empty(); });
    SettingsFixture::TearDown();
  }

  // The install folder as the library names its own folder: no trailing
  // backslash.
  std::wstring LibraryFolder() const {
    const std::wstring& folder = real_.installed.folder();
    return folder.substr(0, folder.size() - 1);
  }

  RealLibrary real_;
  InstalledCompanion companion_{real_.installed.folder()};
  IProductServices* services_ = nullptr;
};

TEST_F(CompanionTest, HelpReachesTheViewerWithTheEffectsTopicAndTheHelpFile) {
  const std::wstring helpFile = LibraryFolder() + L"\\Help\\TintwellAvid.chm";
  {
    SCOPED_TRACE("rundll32.exe Sidewick.dll,OpenHelp");
    HelpViewerRecorder viewer;
    ASSERT_TRUE(viewer.placed());
    HANDLE process = companion_.Run(L"OpenHelp 12 0 104");
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(Ended(process));
    CloseHandle(process);
    EXPECT_EQ(viewer.Record(2), (std::vector<std::wstring>{L"-mapID 104 " + helpFile, LibraryFolder()}));
  }
  {
    SCOPED_TRACE("\"Help...\" of \"Oil\"");
    HelpViewerRecorder viewer;
    ASSERT_TRUE(viewer.placed());
    LoadedAvx avx(L"", true);
    ASSERT_TRUE(avx.loaded());
    Buttons buttons(avx, kEffectOil);
    ASSERT_TRUE(buttons.made());
    ASSERT_EQ(buttons.Press(kButtonHelp), kAvxOk);
    EXPECT_EQ(viewer.Record(2), (std::vector<std::wstring>{L"-mapID 108 " + helpFile, LibraryFolder()}));
    buttons.Release();
    EXPECT_TRUE(Unloaded(avx));
  }
}

TEST_F(CompanionTest, HelpRunsTheSystemsRundll32NotOneInTheCurrentFolder) {
  // A recorder named rundll32.exe in the current folder would record its own
  // start; the system's program runs the companion, which starts the viewer.
  TempFolder planted;
  planted.Copy(L"viewer\\hh.exe", L"rundll32.exe");
  CurrentFolder current(planted.path());
  ASSERT_TRUE(current.changed());
  HelpViewerRecorder viewer;
  ASSERT_TRUE(viewer.placed());
  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  Buttons buttons(avx, kEffectOil);
  ASSERT_TRUE(buttons.made());
  ASSERT_EQ(buttons.Press(kButtonHelp), kAvxOk);
  const std::wstring helpFile = LibraryFolder() + L"\\Help\\TintwellAvid.chm";
  EXPECT_EQ(viewer.Record(2), (std::vector<std::wstring>{L"-mapID 108 " + helpFile, LibraryFolder()}));
  buttons.Release();
  EXPECT_TRUE(Unloaded(avx));
}

TEST_F(CompanionTest, OkInTheAboutDialogReachesTheHostsSettings) {
  // The host's library holds both settings on; then they vanish from the
  // registry, so that only the dialog's OK writes them again ("no": the
  // companion's library finds nothing).
  StoreText(HKEY_CURRENT_USER, kKnobs, "yes");
  StoreText(HKEY_CURRENT_USER, kCrop, "yes");
  services_->RefreshSettings(1.0f);
  ASSERT_TRUE(services_->GetKnobsDragVertical());
  ASSERT_TRUE(services_->GetCropOverscan());
  Remove(HKEY_CURRENT_USER, kKnobs);
  Remove(HKEY_CURRENT_USER, kCrop);

  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  Buttons buttons(avx, kEffectWatercolor);
  ASSERT_TRUE(buttons.made());
  ASSERT_EQ(buttons.Press(kButtonInfo), kAvxOk);
  HWND dialog = WaitForCompanionDialog();
  ASSERT_NE(dialog, nullptr) << "no about dialog appeared";
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, TW_IDC_KNOBS_DRAG_VERTICAL))) << "the companion hides the knob option";
  EXPECT_TRUE(services_->GetKnobsDragVertical()) << "nothing is read while the companion runs";

  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return !services_->GetKnobsDragVertical() && !services_->GetCropOverscan(); }))
      << "the host's library did not re-read the settings";
  for (const char* name : {kKnobs, kCrop}) {
    const auto stored = ReadStored(HKEY_CURRENT_USER, name);
    ASSERT_TRUE(stored.has_value()) << name;
    EXPECT_STREQ(stored->bytes.c_str(), "no") << name;
  }
  buttons.Release();
  EXPECT_TRUE(Unloaded(avx));
}

TEST_F(CompanionTest, OneAboutDialogAtATime) {
  HANDLE first = companion_.Run(L"InfoDialog 12 0");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(WaitForCompanionDialog(), nullptr);
  EXPECT_TRUE(MutexExists());

  // A second companion ends by itself, without a dialog.
  HANDLE second = companion_.Run(L"InfoDialog 12 0");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Ended(second));
  CloseHandle(second);
  EXPECT_EQ(CompanionDialogs().size(), 1u);

  const std::vector<HWND> dialogs = CompanionDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  PostMessageW(dialogs[0], WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(Ended(first));
  CloseHandle(first);
  EXPECT_FALSE(MutexExists()) << "the name lives only while the dialog is open";
}

TEST_F(CompanionTest, APluginUnloadedWhileItsCompanionRunsStaysUntilTheCompanionEnds) {
  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  Buttons buttons(avx, kEffectCharcoal);
  ASSERT_TRUE(buttons.made());
  ASSERT_EQ(buttons.Press(kButtonInfo), kAvxOk);
  HWND dialog = WaitForCompanionDialog();
  ASSERT_NE(dialog, nullptr);

  // The host lets go of everything while the dialog is open.
  buttons.Release();
  AvxHost host;
  ASSERT_EQ(avx.canUnloadNow(&host), kAvxOk);
  avx.Free();
  EXPECT_NE(GetModuleHandleW(L"Tintwell.avx"), nullptr) << "the waiting thread holds the plug-in";

  // The companion ends; the waiting thread runs to its end in the plug-in's
  // code and only then lets the plug-in go.
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(Unloaded(avx));
}

// The install folder's text plus "//avx" fills the 260-character working
// folder: a longer folder starts nothing rather than overrunning it.
TEST(AvxCompanionStart, TheWorkingFolderMustFitItsBuffer) {
  InstallPathKey key(kProductKey);
  struct Linked {
    Linked() { AttachModule(GetModuleHandleW(nullptr)); }
    ~Linked() { DetachModule(nullptr); }
  } linked;
  TempFolder base;
  const auto folderOf = [&](size_t length) {
    // One long folder name below the temporary folder, with a trailing
    // backslash, `length` characters in all.
    std::wstring folder = base.path() + std::wstring(length - base.path().size() - 1, L'x') + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"avx").c_str(), nullptr);
    return folder;
  };
  struct Case {
    size_t length;
    bool starts;
  };
  for (const Case& c : {Case{kCompanionBufferChars - 6, true}, Case{kCompanionBufferChars - 5, false}}) {
    SCOPED_TRACE(c.length);
    const std::wstring folder = folderOf(c.length);
    ASSERT_EQ(folder.size(), c.length);
    ASSERT_NE(GetFileAttributesW((folder + L"avx").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, folder));
    // rundll32.exe without an entry point ends at once.
    HANDLE process = StartHelperProcess(L"rundll32.exe");
    EXPECT_EQ(process != nullptr, c.starts);
    if (process != nullptr) {
      EXPECT_TRUE(Ended(process));
      CloseHandle(process);
    }
    RemoveDirectoryW((folder + L"avx").c_str());
    RemoveDirectoryW(folder.c_str());
  }
  // Without an install folder nothing starts either.
  ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, L""));
  EXPECT_EQ(StartHelperProcess(L"rundll32.exe"), nullptr);
}

}  // namespace
}  // namespace tw::testing
