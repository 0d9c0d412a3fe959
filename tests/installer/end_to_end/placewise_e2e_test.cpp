// Runs Placewise.exe and uninstall.exe in a folder of their own with install
// descriptions and stand-in plug-in files, confirming each path window with
// OK as a user would, and checks the host folders and the log after each run.
#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "installer_testing.h"
#include "util/path_utils.h"

namespace {

using tw::testing::Exists;
using tw::testing::IsFolder;
using tw::testing::ReadBytes;
using tw::testing::TempFolder;
using tw::testing::TestKey;
using tw::testing::Utf8;
using tw::testing::Text;
using tw::testing::WriteBytes;

constexpr auto kBound = std::chrono::seconds(60);

// Presses OK in every path confirmation window that `process` shows, until stopped.
class OkPresser {
 public:
  explicit OkPresser(DWORD process)
      : thread_([this, process] {
          std::set<HWND> pressed;
          while (!stop_) {
            for (HWND w = FindWindowExW(nullptr, nullptr, L"VTPWPathConfirmWndClass", nullptr); w;
                 w = FindWindowExW(nullptr, w, L"VTPWPathConfirmWndClass", nullptr)) {
              DWORD owner = 0;
              GetWindowThreadProcessId(w, &owner);
              if (owner != process || !IsWindowVisible(w) || !pressed.insert(w).second) continue;
              PostMessageW(w, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(w, 103)));
              ++windows_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~OkPresser() {
    stop_ = true;
    thread_.join();
  }
  int windows() const { return windows_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> windows_{0};
  std::thread thread_;
};

// Waits for a process with a generous bound; its exit code, or -1.
int WaitFor(HANDLE process) {
  if (WaitForSingleObject(process, std::chrono::milliseconds(kBound).count()) != WAIT_OBJECT_0) {
    TerminateProcess(process, 99);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

struct Outcome {
  int exitCode;
  int windows;  // path confirmation windows confirmed
};

// Starts a program and waits for it, pressing OK in its windows.
Outcome Start(const std::wstring& program, const std::wstring& arguments) {
  std::wstring line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    ADD_FAILURE() << "cannot start " << Utf8(program);
    return {-1, 0};
  }
  Outcome run;
  {
    OkPresser presser(info.dwProcessId);
    run.exitCode = WaitFor(info.hProcess);
    run.windows = presser.windows();
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return run;
}

// The launcher does not wait for Placewise: wait for every Placewise.exe it started.
void WaitForPlacewise() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, L"Placewise.exe") != 0) continue;
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                                 FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    EXPECT_GE(WaitFor(process), 0);
    CloseHandle(process);
  }
  CloseHandle(snapshot);
}

class PlacewiseEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring bin = Text(GetModuleDirectory(nullptr));
    CreateDirectoryW(app().c_str(), nullptr);
    for (const wchar_t* program : {L"Placewise.exe", L"uninstall.exe"}) {
      ASSERT_TRUE(CopyFileW((bin + L"\\" + program).c_str(), (app() + L"\\" + program).c_str(), FALSE));
    }
  }
  std::wstring app() const { return temp_ / L"App"; }
  std::wstring placewise() const { return app() + L"\\Placewise.exe"; }
  std::wstring log() const { return app() + L"\\InstallLog.ixml"; }
  void MakeFolders(std::initializer_list<const wchar_t*> folders) {
    for (const wchar_t* f : folders) CreateDirectoryW((temp_ / f).c_str(), nullptr);
  }

  TempFolder temp_;
};

TEST_F(PlacewiseEndToEnd, InstallsTwiceThenUninstallsAroundAFileInUse) {
  TestKey key(HKEY_CURRENT_USER, L"Software\\TintwellInstallerTest");
  ASSERT_TRUE(key.created());
  key.Set(L"InstallDir", temp_ / L"Hosts\\Editor\\Bin");
  MakeFolders({L"App\\Premiere", L"App\\avx", L"App\\bin", L"Hosts", L"Hosts\\Premiere",
               L"Hosts\\Premiere\\Plugins", L"Hosts\\Empty", L"Hosts\\Empty\\Plugins",
               L"Hosts\\Avid", L"Hosts\\Editor", L"Shared", L"Shared\\Veltrane", L"Shared\\Veltrane\\Effects"});
  WriteBytes(app() + L"\\Premiere\\Charcoal.prm", "our charcoal");
  WriteBytes(app() + L"\\Premiere\\Dots.prm", "our dots");
  WriteBytes(app() + L"\\avx\\Tintwell.avx", "our avx");
  WriteBytes(app() + L"\\bin\\Tintwell.dll", "our library");
  WriteBytes(temp_ / L"Hosts\\Premiere\\Plugins\\Charcoal.prm", "someone else's charcoal");
  WriteBytes(temp_ / L"Shared\\Veltrane\\Effects\\Tintwell.avx", "someone else's avx");
  const std::string t = Utf8(temp_.path());
  WriteBytes(app() + L"\\hosts.ixml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
             "<Placewise>\n"
             "  <Platform>\n"
             "    <Dialog><Caption text=\"Premiere\"/><MainText text=\"Premiere folders\"/></Dialog>\n"
             "    <Files><Item name=\"Premiere\\*.prm\"/></Files>\n"
             "    <Targets>\n"
             "      <Item path=\"" + t + "\\Hosts\\Premiere\\Plugins\"/>\n"
             "      <Item path=\"" + t + "\\Hosts\\Empty\\Plugins\"/>\n"
             "    </Targets>\n"
             "  </Platform>\n"
             "  <Platform>\n"
             "    <Files><Item name=\"avx\\Tintwell.avx\"/><Item name=\"bin\\*.dll\"/></Files>\n"
             "    <Targets subdir=\"Veltrane\\Effects\">\n"
             "      <Item path=\"" + t + "\\Hosts\\Avid\"/>\n"
             "      <Item path=\"[HKCU\\" + Utf8(key.path()) + "::InstallDir]\\..\\Plugins\"/>\n"
             "      <Item path=\"[HKCU\\" + Utf8(key.path()) + "::Missing]\"/>\n"
             "      <Item path=\"" + t + "\\Shared\" disableUninstall=\"yes\"/>\n"
             "    </Targets>\n"
             "  </Platform>\n"
             "</Placewise>\n");
  WriteBytes(app() + L"\\broken.ixml", "<Placewise><Platform>");

  // Two installs: the second overwrites its own files and logs them again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const Outcome install = Start(placewise(), L"");
    EXPECT_EQ(install.exitCode, 0);
    EXPECT_EQ(install.windows, 2);
  }
  const struct {
    const wchar_t* path;
    const char* bytes;
  } installed[] = {
      {L"Hosts\\Premiere\\Plugins\\Charcoal.prm", "our charcoal"},
      {L"Hosts\\Premiere\\Plugins\\Charcoal.prm.placewise-backup", "someone else's charcoal"},
      {L"Hosts\\Premiere\\Plugins\\Dots.prm", "our dots"},
      {L"Hosts\\Empty\\Plugins\\Dots.prm", "our dots"},
      {L"Hosts\\Avid\\Veltrane\\Effects\\Tintwell.avx", "our avx"},
      {L"Hosts\\Avid\\Veltrane\\Effects\\Tintwell.dll", "our library"},
      {L"Hosts\\Editor\\Plugins\\Veltrane\\Effects\\Tintwell.dll", "our library"},
      {L"Shared\\Veltrane\\Effects\\Tintwell.avx", "our avx"},
      {L"Shared\\Veltrane\\Effects\\Tintwell.avx.placewise-backup", "someone else's avx"},
  };
  for (const auto& f : installed) {
    EXPECT_EQ(ReadBytes(temp_ / f.path), f.bytes) << Utf8(f.path);
  }
  EXPECT_FALSE(Exists(temp_ / L"Hosts\\Premiere\\Plugins\\Charcoal.prm.placewise-backup2"));
  const std::string written = ReadBytes(log());
  EXPECT_EQ(written.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                          "<!-- Veltrane Placewise log file -->\r\n<FileList>\r\n", 0),
            0u)
      << written;
  EXPECT_NE(written.find("<Folder path=\"" + t + "\\Hosts\\Editor\\Plugins\" />"), std::string::npos);
  EXPECT_EQ(written.find("<Folder path=\"" + t + "\\Hosts\\Avid\" />"), std::string::npos);
  EXPECT_NE(written.find("<File path=\"" + t + "\\Shared\\Veltrane\\Effects\\Tintwell.dll\" "
                         "disableUninstall=\"yes\" />"),
            std::string::npos);

  // A host holds one file open: everything else goes, the log keeps that one.
  HANDLE held = CreateFileW((temp_ / L"Hosts\\Avid\\Veltrane\\Effects\\Tintwell.avx").c_str(),
                            GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Outcome launcher = Start(app() + L"\\uninstall.exe", L"ignored arguments");
  EXPECT_EQ(launcher.exitCode, 0);
  WaitForPlacewise();
  CloseHandle(held);

  // Someone else's files come back, also where ours were marked to stay.
  EXPECT_EQ(ReadBytes(temp_ / L"Hosts\\Premiere\\Plugins\\Charcoal.prm"), "someone else's charcoal");
  EXPECT_EQ(ReadBytes(temp_ / L"Shared\\Veltrane\\Effects\\Tintwell.avx"), "someone else's avx");
  for (const wchar_t* gone : {L"Hosts\\Premiere\\Plugins\\Charcoal.prm.placewise-backup",
                              L"Shared\\Veltrane\\Effects\\Tintwell.avx.placewise-backup",
                              L"Hosts\\Premiere\\Plugins\\Dots.prm", L"Hosts\\Empty\\Plugins\\Dots.prm",
                              L"Hosts\\Avid\\Veltrane\\Effects\\Tintwell.dll",
                              L"Hosts\\Editor\\Plugins"}) {
    EXPECT_FALSE(Exists(temp_ / gone)) << Utf8(gone);
  }
  // Host folders stay, also when empty; files marked to stay stay.
  for (const wchar_t* kept : {L"Hosts\\Empty\\Plugins", L"Hosts\\Editor", L"Hosts\\Avid\\Veltrane\\Effects",
                              L"Shared\\Veltrane\\Effects\\Tintwell.dll"}) {
    EXPECT_TRUE(Exists(temp_ / kept)) << Utf8(kept);
  }
  const std::string rest = ReadBytes(log());
  EXPECT_NE(rest.find("<File path=\"" + t + "\\Hosts\\Avid\\Veltrane\\Effects\\Tintwell.avx\" />"),
            std::string::npos)
      << rest;
  EXPECT_EQ(rest.find("Charcoal.prm"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("placewise-backup"), std::string::npos) << rest;

  // Once the host lets go, a second uninstall finishes the job.
  EXPECT_EQ(Start(placewise(), L"/U").exitCode, 0);
  EXPECT_FALSE(Exists(temp_ / L"Hosts\\Avid\\Veltrane"));
  EXPECT_TRUE(IsFolder(temp_ / L"Hosts\\Avid"));
  EXPECT_TRUE(Exists(temp_ / L"Shared\\Veltrane\\Effects\\Tintwell.dll"));
  EXPECT_FALSE(Exists(log()));
}

// What cannot be put in place or recorded ends the run with 1: a log that
// cannot be read or written stops it before any window, a folder or file
// that does not land fails it after the rest is copied and logged.
TEST_F(PlacewiseEndToEnd, InstallFailuresEndTheRunWithOne) {
  MakeFolders({L"App\\Premiere", L"Hosts"});
  WriteBytes(app() + L"\\Premiere\\Charcoal.prm", "our charcoal");
  WriteBytes(app() + L"\\Premiere\\Dots.prm", "our dots");
  WriteBytes(temp_ / L"Hosts\\NotAFolder", "a file where a folder would go");
  const std::string t = Utf8(temp_.path());
  WriteBytes(app() + L"\\hosts.ixml",
             "<Placewise><Platform>\n"
             "  <Files><Item name=\"Premiere\\*.prm\"/></Files>\n"
             "  <Targets>\n"
             "    <Item path=\"" + t + "\\Hosts\\NotAFolder\\Plugins\"/>\n"
             "    <Item path=\"" + t + "\\Hosts\\Good\"/>\n"
             "  </Targets>\n"
             "</Platform></Placewise>\n");
  const std::wstring good = temp_ / L"Hosts\\Good";

  // A damaged log stays as it is; nothing is shown or copied.
  WriteBytes(log(), "not a log <");
  Outcome run = Start(placewise(), L"");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.windows, 0);
  EXPECT_EQ(ReadBytes(log()), "not a log <");
  EXPECT_FALSE(Exists(good));

  // No log can be written beside the program (its temporary file is blocked).
  DeleteFileW(log().c_str());
  CreateDirectoryW((log() + L".new").c_str(), nullptr);
  run = Start(placewise(), L"");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.windows, 0);
  EXPECT_FALSE(Exists(log()));
  EXPECT_FALSE(Exists(good));
  RemoveDirectoryW((log() + L".new").c_str());

  // A folder that cannot be created, and a file with a folder in its way.
  CreateDirectoryW(good.c_str(), nullptr);
  CreateDirectoryW((good + L"\\Dots.prm").c_str(), nullptr);
  run = Start(placewise(), L"");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.windows, 1);
  EXPECT_EQ(ReadBytes(good + L"\\Charcoal.prm"), "our charcoal");
  const std::string written = ReadBytes(log());
  EXPECT_NE(written.find("<File path=\"" + t + "\\Hosts\\Good\\Charcoal.prm\" />"), std::string::npos)
      << written;
  EXPECT_EQ(written.find("Dots.prm"), std::string::npos) << written;
}

TEST_F(PlacewiseEndToEnd, FailuresToKeepTheLogAreReportedAndLoseNothing) {
  // A log that cannot be read stays, with the exit code saying so.
  WriteBytes(log(), "not a log <");
  EXPECT_EQ(Start(placewise(), L"-u").exitCode, 1);
  EXPECT_EQ(ReadBytes(log()), "not a log <");

  // Nothing to install, and no place to save the log.
  DeleteFileW(log().c_str());
  CreateDirectoryW(log().c_str(), nullptr);
  EXPECT_EQ(Start(placewise(), L"").exitCode, 1);

  // Without a log the uninstall has nothing to do; a path holding "-u" installs.
  RemoveDirectoryW(log().c_str());
  EXPECT_EQ(Start(placewise(), L"-U").exitCode, 0);
  EXPECT_FALSE(Exists(log()));
  EXPECT_EQ(Start(placewise(), L"C:\\my-utils\\setup").exitCode, 0);
  EXPECT_NE(ReadBytes(log()).find("<FileList />"), std::string::npos);

  // The launcher without Placewise beside it starts nothing.
  DeleteFileW(placewise().c_str());
  EXPECT_EQ(Start(app() + L"\\uninstall.exe", L"").exitCode, 0);
  EXPECT_TRUE(Exists(log()));
}

}  // namespace
