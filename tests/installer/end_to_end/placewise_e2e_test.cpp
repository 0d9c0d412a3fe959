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

#include "example_description.h"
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

// Presses OK in every path confirmation window that `process` shows, until
// stopped; a window titled `spare` is left for the test.
class OkPresser {
 public:
  explicit OkPresser(DWORD process, const wchar_t* spare = nullptr)
      : thread_([this, process, spare] {
          std::set<HWND> pressed;
          while (!stop_) {
            for (HWND w = FindWindowExW(nullptr, nullptr, L"VTPWPathConfirmWndClass", nullptr); w;
                 w = FindWindowExW(nullptr, w, L"VTPWPathConfirmWndClass", nullptr)) {
              DWORD owner = 0;
              GetWindowThreadProcessId(w, &owner);
              wchar_t title[64] = {};
              GetWindowTextW(w, title, 64);
              if (owner != process || !IsWindowVisible(w) || (spare && std::wstring(title) == spare) ||
                  !pressed.insert(w).second) {
                continue;
              }
              PressOk(w);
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

  static void PressOk(HWND window) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, 103)));
  }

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

// A started program, its standard error going to a file of its own.
class Process {
 public:
  Process(const std::wstring& program, const std::wstring& arguments) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"tw", 0, errorsPath_);
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    errors_ = CreateFileW(errorsPath_, GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errors_;
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info_)) {
      ADD_FAILURE() << "cannot start " << Utf8(program);
    }
  }
  ~Process() {
    if (info_.hProcess) {
      Wait();
      CloseHandle(info_.hThread);
      CloseHandle(info_.hProcess);
    }
    CloseHandle(errors_);
    DeleteFileW(errorsPath_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD id() const { return info_.dwProcessId; }
  // The exit code, or -1.
  int Wait() { return info_.hProcess ? WaitFor(info_.hProcess) : -1; }
  // Ends the program as the task manager would.
  void Kill() {
    TerminateProcess(info_.hProcess, 9);
    Wait();
  }
  // What the program wrote to standard error.
  std::string errors() const { return ReadBytes(errorsPath_); }

  // Its visible path confirmation window titled `title`, waited for with a
  // generous bound; null when none came.
  HWND WaitForWindow(const wchar_t* title) const {
    const auto end = std::chrono::steady_clock::now() + kBound;
    do {
      for (HWND w = FindWindowExW(nullptr, nullptr, L"VTPWPathConfirmWndClass", title); w;
           w = FindWindowExW(nullptr, w, L"VTPWPathConfirmWndClass", title)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == info_.dwProcessId && IsWindowVisible(w)) return w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << "no window " << Utf8(title);
    return nullptr;
  }

 private:
  PROCESS_INFORMATION info_ = {};
  wchar_t errorsPath_[MAX_PATH] = {};
  HANDLE errors_ = INVALID_HANDLE_VALUE;
};

struct Outcome {
  int exitCode;
  int windows;  // path confirmation windows confirmed
  std::string errors;
};

// Starts a program and waits for it, pressing OK in its windows.
Outcome Start(const std::wstring& program, const std::wstring& arguments) {
  Process process(program, arguments);
  Outcome run;
  {
    OkPresser presser(process.id());
    run.exitCode = process.Wait();
    run.windows = presser.windows();
  }
  run.errors = process.errors();
  return run;
}

// The launcher does not wait for Placewise: wait for every Placewise.exe it
// started (every one but `except`).
void WaitForPlacewise(DWORD except = 0) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, L"Placewise.exe") != 0 || entry.th32ProcessID == except) continue;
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

  // Our two Premiere plug-ins for the folder where the user keeps a
  // Charcoal.prm of their own, in a window titled "Premiere"; `more` adds
  // Platforms.
  void DescribePremiere(const std::string& more = std::string()) {
    MakeFolders({L"App\\Premiere", L"Hosts", L"Hosts\\Premiere"});
    WriteBytes(app() + L"\\Premiere\\Charcoal.prm", "our charcoal");
    WriteBytes(app() + L"\\Premiere\\Dots.prm", "our dots");
    WriteBytes(usersFile(), "the user's charcoal");
    WriteBytes(app() + L"\\hosts.ixml",
               "<Placewise>\n"
               "  <Platform>\n"
               "    <Dialog><Caption text=\"Premiere\"/></Dialog>\n"
               "    <Files><Item name=\"Premiere\\*.prm\"/></Files>\n"
               "    <Targets><Item path=\"" + Utf8(temp_ / L"Hosts\\Premiere") + "\"/></Targets>\n"
               "  </Platform>\n" + more +
               "</Placewise>\n");
  }
  std::wstring usersFile() const { return temp_ / L"Hosts\\Premiere\\Charcoal.prm"; }
  std::wstring usersBackup() const { return usersFile() + L".placewise-backup"; }
  std::wstring ourDots() const { return temp_ / L"Hosts\\Premiere\\Dots.prm"; }
  // After an uninstall: the user's file is back in its place, nothing of ours is left.
  void ExpectOnlyTheUsersFile() {
    EXPECT_EQ(ReadBytes(usersFile()), "the user's charcoal");
    EXPECT_FALSE(Exists(usersBackup()));
    EXPECT_FALSE(Exists(usersFile() + L".placewise-backup2"));
    EXPECT_FALSE(Exists(ourDots()));
    EXPECT_FALSE(Exists(log()));
    EXPECT_FALSE(Exists(log() + L".lock"));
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

// A pass holds the log: a second uninstall or install started while the first
// install waits in its window ends with 1 and touches nothing, also when the
// launcher starts it.
TEST_F(PlacewiseEndToEnd, ASecondPassStartedMeanwhileEndsWithOneAndTouchesNothing) {
  DescribePremiere();
  ASSERT_EQ(Start(placewise(), L"").exitCode, 0);
  ASSERT_EQ(ReadBytes(usersBackup()), "the user's charcoal");
  const std::string logBefore = ReadBytes(log());
  {
    Process first(placewise(), L"");
    const HWND window = first.WaitForWindow(L"Premiere");
    ASSERT_NE(window, nullptr);
    const struct {
      const char* name;
      const wchar_t* program;
      const wchar_t* arguments;
    } seconds[] = {
        {"uninstall", L"Placewise.exe", L"-u"},
        {"install", L"Placewise.exe", L""},
        {"uninstall through the launcher", L"uninstall.exe", L""},
    };
    for (const auto& second : seconds) {
      SCOPED_TRACE(second.name);
      const Outcome run = Start(app() + L"\\" + second.program, second.arguments);
      WaitForPlacewise(first.id());
      if (second.program == std::wstring(L"Placewise.exe")) {
        EXPECT_EQ(run.exitCode, 1);
      }
      EXPECT_EQ(run.windows, 0);
      EXPECT_EQ(ReadBytes(usersFile()), "our charcoal");
      EXPECT_EQ(ReadBytes(usersBackup()), "the user's charcoal");
      EXPECT_EQ(ReadBytes(ourDots()), "our dots");
      EXPECT_EQ(ReadBytes(log()), logBefore);
    }
    OkPresser::PressOk(window);
    EXPECT_EQ(first.Wait(), 0);
  }
  EXPECT_EQ(Start(placewise(), L"-u").exitCode, 0);
  ExpectOnlyTheUsersFile();
}

// An uninstall stopped part way (killed, or the machine went down) leaves the
// log as it was; run again, it never takes the user's file, put back already,
// for ours. The log lists the file twice, as after two installs.
TEST_F(PlacewiseEndToEnd, AnUninstallRunAgainAfterItWasStoppedKeepsTheUsersFile) {
  const struct {
    const char* name;
    bool usersFileBack;  // the stopped pass had put the user's file back
  } stops[] = {
      {"stopped after deleting ours", false},
      {"stopped after putting the user's file back", true},
  };
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.name);
    DescribePremiere();
    ASSERT_EQ(Start(placewise(), L"").exitCode, 0);
    ASSERT_EQ(Start(placewise(), L"").exitCode, 0);
    ASSERT_TRUE(DeleteFileW(usersFile().c_str()));
    if (stop.usersFileBack) {
      ASSERT_TRUE(MoveFileW(usersBackup().c_str(), usersFile().c_str()));
    }

    EXPECT_EQ(Start(placewise(), L"-u").exitCode, 0);
    ExpectOnlyTheUsersFile();
  }
}

// The pass records each file it puts back before it goes on: when it cannot,
// it stops there with 1, and the log it leaves lets a later pass know the
// file in its place is the user's.
TEST_F(PlacewiseEndToEnd, AnUninstallThatCannotRecordAFilePutBackStopsThere) {
  DescribePremiere();
  ASSERT_EQ(Start(placewise(), L"").exitCode, 0);
  const std::string logBefore = ReadBytes(log());
  HANDLE blocked = CreateFileW((log() + L".new").c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(blocked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Start(placewise(), L"-u").exitCode, 1);
  CloseHandle(blocked);
  DeleteFileW((log() + L".new").c_str());
  EXPECT_EQ(ReadBytes(usersFile()), "the user's charcoal");
  EXPECT_EQ(ReadBytes(log()), logBefore);

  EXPECT_EQ(Start(placewise(), L"-u").exitCode, 0);
  ExpectOnlyTheUsersFile();
}

// An install stopped while its third window was up had copied the first two
// Platforms' files and set the user's file aside; run again and then
// uninstalled, it leaves nothing of ours and gives the user's file back.
TEST_F(PlacewiseEndToEnd, AnInstallStoppedBetweenPlatformsCanBeRunAgainAndTakenOut) {
  MakeFolders({L"App\\bin", L"App\\avx", L"Programs", L"Hosts", L"Hosts\\Avid"});
  WriteBytes(app() + L"\\bin\\Tintwell.dll", "our library");
  WriteBytes(app() + L"\\avx\\Tintwell.avx", "our avx");
  DescribePremiere(
      "  <Platform>\n"
      "    <Dialog><Caption text=\"Library\"/></Dialog>\n"
      "    <Files><Item name=\"bin\\Tintwell.dll\"/></Files>\n"
      "    <Targets subdir=\"Veltrane\\Tintwell\"><Item path=\"" + Utf8(temp_ / L"Programs") + "\"/></Targets>\n"
      "  </Platform>\n"
      "  <Platform>\n"
      "    <Dialog><Caption text=\"AVX\"/></Dialog>\n"
      "    <Files><Item name=\"avx\\Tintwell.avx\"/></Files>\n"
      "    <Targets><Item path=\"" + Utf8(temp_ / L"Hosts\\Avid") + "\"/></Targets>\n"
      "  </Platform>\n");
  const std::wstring library = temp_ / L"Programs\\Veltrane\\Tintwell\\Tintwell.dll";
  {
    Process install(placewise(), L"");
    OkPresser presser(install.id(), L"AVX");
    ASSERT_NE(install.WaitForWindow(L"AVX"), nullptr);
    install.Kill();
  }
  ASSERT_EQ(ReadBytes(usersFile()), "our charcoal");
  ASSERT_EQ(ReadBytes(usersBackup()), "the user's charcoal");
  ASSERT_EQ(ReadBytes(library), "our library");

  const Outcome again = Start(placewise(), L"");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.windows, 3);
  EXPECT_EQ(ReadBytes(temp_ / L"Hosts\\Avid\\Tintwell.avx"), "our avx");

  EXPECT_EQ(Start(placewise(), L"-u").exitCode, 0);
  ExpectOnlyTheUsersFile();
  EXPECT_FALSE(Exists(library + L".placewise-backup"));
  EXPECT_FALSE(Exists(temp_ / L"Programs\\Veltrane"));
  EXPECT_TRUE(IsFolder(temp_ / L"Programs"));
  EXPECT_FALSE(Exists(temp_ / L"Hosts\\Avid\\Tintwell.avx"));
}

// A file of ours that cannot be removed stays with its log entry; the run
// ends with 1 and names it and the user's file still waiting in its backup.
// Once it can go, the next uninstall finishes.
TEST_F(PlacewiseEndToEnd, AnUninstallThatCannotFinishEndsWithOneAndNamesTheUsersFile) {
  const struct {
    const char* name;
    bool held;  // else read-only
  } cases[] = {{"held open by a host", true}, {"read-only", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DescribePremiere();
    ASSERT_EQ(Start(placewise(), L"").exitCode, 0);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.held) {
      held = CreateFileW(usersFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    } else {
      ASSERT_TRUE(SetFileAttributesW(usersFile().c_str(), FILE_ATTRIBUTE_READONLY));
    }

    const Outcome stopped = Start(placewise(), L"-u");
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_NE(stopped.errors.find(Utf8(usersFile()) + " could not be removed"), std::string::npos)
        << stopped.errors;
    EXPECT_NE(stopped.errors.find("waits in " + Utf8(usersBackup())), std::string::npos)
        << stopped.errors;
    EXPECT_EQ(ReadBytes(usersFile()), "our charcoal");
    EXPECT_EQ(ReadBytes(usersBackup()), "the user's charcoal");
    EXPECT_FALSE(Exists(ourDots()));
    const std::string rest = ReadBytes(log());
    EXPECT_NE(rest.find("backup=\"" + Utf8(usersBackup()) + "\""), std::string::npos) << rest;

    if (c.held) {
      CloseHandle(held);
    } else {
      SetFileAttributesW(usersFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_EQ(Start(placewise(), L"-u").exitCode, 0);
    ExpectOnlyTheUsersFile();
  }
}

// The worked install description, run as written with its folders moved into
// the test's own: every deliverable of bin/ lands where it says, and the
// uninstall takes everything out again.
TEST_F(PlacewiseEndToEnd, TheWorkedDescriptionLaysOutEveryDeliverable) {
  const std::wstring bin = Text(GetModuleDirectory(nullptr));
  const std::wstring install = L"Program Files\\Veltrane\\Tintwell";
  const struct {
    const wchar_t* folder;  // in bin/ and beside the installer
    const wchar_t* pattern;
    std::wstring target;
  } deliverables[] = {
      {L"", L"Tintwell.dll", install},
      {L"", L"resources.dll", install},
      {L"", L"TintwellVegasHost.dll", install},
      {L"avx", L"Sidewick.dll", install + L"\\avx"},
      {L"rtfx\\LIQUID", L"*.fex", L"Hosts\\Liquid\\Plugins"},
      {L"rtfx\\STUDIO", L"*.fex", L"Hosts\\Studio\\Plugins"},
      {L"Premiere", L"*.prm", L"Hosts\\Premiere\\Plug-ins"},
      {L"avx", L"Tintwell.avx", L"Hosts\\Avid\\AVX2_Plug-ins"},
  };
  MakeFolders({L"App\\avx", L"App\\rtfx", L"App\\rtfx\\LIQUID", L"App\\rtfx\\STUDIO", L"App\\Premiere",
               L"Program Files", L"Hosts", L"Hosts\\Liquid", L"Hosts\\Liquid\\Plugins", L"Hosts\\Studio",
               L"Hosts\\Studio\\Plugins", L"Hosts\\Premiere", L"Hosts\\Premiere\\Plug-ins", L"Hosts\\Avid",
               L"Hosts\\Avid\\AVX2_Plug-ins"});
  struct Placed {
    std::wstring source, destination;
  };
  std::vector<Placed> placed;
  for (const auto& d : deliverables) {
    const std::wstring folder = d.folder[0] ? std::wstring(L"\\") + d.folder : std::wstring();
    size_t matched = 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((bin + folder + L"\\" + d.pattern).c_str(), &entry);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &entry)) {
      const std::wstring source = bin + folder + L"\\" + entry.cFileName;
      ASSERT_TRUE(CopyFileW(source.c_str(), (app() + folder + L"\\" + entry.cFileName).c_str(), FALSE));
      placed.push_back({source, temp_ / d.target + L"\\" + entry.cFileName});
      ++matched;
    }
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    EXPECT_EQ(matched, std::wstring(d.pattern) == L"*.prm" ? 5u : std::wstring(d.pattern) == L"*.fex" ? 12u : 1u)
        << Utf8(d.pattern);
  }
  std::string description = kExampleDescription;
  const std::string drive = "path=\"C:\\", moved = "path=\"" + Utf8(temp_.path()) + "\\";
  int targets = 0;
  for (size_t at = 0; (at = description.find(drive, at)) != std::string::npos; at += moved.size(), ++targets) {
    description.replace(at, drive.size(), moved);
  }
  EXPECT_EQ(targets, 7);
  WriteBytes(app() + L"\\Tintwell.ixml", description);

  const Outcome installed = Start(placewise(), L"");
  EXPECT_EQ(installed.exitCode, 0);
  EXPECT_EQ(installed.windows, 7);
  for (const Placed& p : placed) {
    EXPECT_EQ(ReadBytes(p.destination), ReadBytes(p.source)) << Utf8(p.destination);
  }
  EXPECT_TRUE(IsFolder(temp_ / install + L"\\Help"));

  EXPECT_EQ(Start(placewise(), L"-u").exitCode, 0);
  for (const Placed& p : placed) EXPECT_FALSE(Exists(p.destination)) << Utf8(p.destination);
  EXPECT_FALSE(Exists(temp_ / L"Program Files\\Veltrane"));
  EXPECT_TRUE(IsFolder(temp_ / L"Program Files"));
  EXPECT_TRUE(IsFolder(temp_ / L"Hosts\\Avid\\AVX2_Plug-ins"));
  EXPECT_FALSE(Exists(log()));
}

}  // namespace
