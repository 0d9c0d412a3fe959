#include "installer/install_manager.h"

#include <algorithm>

#include "installer/command_line.h"
#include "installer/file_utils.h"
#include "installer/log_lock.h"
#include "util/path_utils.h"

namespace {

// Gone counts as deleted: a second log entry for the same file finds it so.
bool DeleteIfPresent(const VtUnicodeString& path) {
  if (DeleteFileW(path.GetBuffer())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Exists(const VtUnicodeString& path) {
  return path.IsNotEmpty() && GetFileAttributesW(path.GetBuffer()) != INVALID_FILE_ATTRIBUTES;
}

// One line on standard error, when whoever started the program gave it one.
void Tell(const VtUnicodeString& line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const VtString text = (VtUnicodeString(L"Placewise: ") + line + L"\r\n").ToUtf8();
  DWORD written = 0;
  WriteFile(error, text.GetBuffer(), text.Length(), &written, nullptr);
}

}  // namespace

bool InstallManager::Run(const wchar_t* commandLine) {
  return IsUninstallCommand(commandLine) ? Uninstall() : Install();
}

VtUnicodeString InstallManager::GetAppFilePath(const VtUnicodeString& name) const {
  return GetPathBesideModule(instance_, name);
}

VtUnicodeString InstallManager::GetLogPath() const { return GetAppFilePath(L"InstallLog.ixml"); }

std::vector<VtUnicodeString> InstallManager::FindConfigFiles() const {
  return FileFinder().Find(L"*.ixml", GetAppFilePath(VtUnicodeString()), false);
}

bool InstallManager::Install() {
  const VtUnicodeString logPath = GetLogPath();
  // A second pass started meanwhile touches nothing.
  const LogLock lock(logPath);
  if (!lock.Held()) return false;
  // A log that cannot be read may be all that knows earlier files: it stays
  // as it is, and nothing is copied that it would have to record.
  if (!log_.Open(logPath) || (Exists(logPath) && !log_.Loaded())) return false;
  // Writing the log before copying proves that every copied file gets recorded.
  if (!log_.Save()) return false;
  bool complete = true;
  for (const VtUnicodeString& name : FindConfigFiles()) {
    ProcessConfigFile(GetAppFilePath(name), complete);
  }
  // Saved also when nothing was copied; without a saved log the copied files
  // could not be uninstalled, so a failure is the run's failure.
  return log_.Save() && complete;
}

bool InstallManager::Uninstall() {
  const VtUnicodeString logPath = GetLogPath();
  if (logPath.IsEmpty() || !Exists(logPath)) return true;
  // A second pass started meanwhile touches nothing.
  const LogLock lock(logPath);
  if (!lock.Held()) return false;
  if (!Exists(logPath)) return true;  // the pass that held it finished the job
  // A log that cannot be read stays where it is: it may be all that knows the files.
  if (!log_.Open(logPath) || !log_.Loaded()) return false;

  std::vector<VtUnicodeString> leftBehind;  // one line each for the failure's message
  auto leave = [&](const InstallLog::Entry& e) {
    VtUnicodeString line = e.path + L" could not be removed (in use or read-only)";
    const VtUnicodeString backup = log_.BackupOf(e.path);
    if (Exists(backup)) line = line + L"; the file it replaced waits in " + backup;
    const auto same = [&](const VtUnicodeString& l) { return l.Equals(line); };
    if (std::none_of(leftBehind.begin(), leftBehind.end(), same)) leftBehind.push_back(line);
  };
  // Newest first, so that a file installed twice is restored from the oldest backup last.
  const std::vector<InstallLog::Entry> files = log_.GetFiles();
  for (auto e = files.rbegin(); e != files.rend(); ++e) {
    // With its backup gone, the file in its place is the one the backup held,
    // put back by a pass that was stopped before it could record that: the
    // user's, never to be deleted.
    const VtUnicodeString backup = log_.BackupOf(e->path);
    if (backup.IsNotEmpty() && !Exists(backup)) {
      log_.Remove(*e);
      continue;
    }
    bool done = e->path.IsEmpty() || DeleteIfPresent(e->path);
    const bool restore = done && e->backup.IsNotEmpty();
    if (restore) done = MoveFileW(e->backup.GetBuffer(), e->path.GetBuffer()) != FALSE;
    if (!done) {
      leave(*e);
      continue;
    }
    log_.Remove(*e);
    // Recorded at once, so that a pass run after this one was stopped knows
    // the file in its place is the user's.
    if (restore && !log_.Save()) return false;
  }
  // A file marked to stay stays, unless it replaced someone else's: then that
  // one comes back in its place, so that no backup is left behind.
  const std::vector<InstallLog::Entry> kept = log_.GetKeptFiles();
  for (auto e = kept.rbegin(); e != kept.rend(); ++e) {
    if (e->path.IsEmpty() || e->backup.IsEmpty() || !Exists(e->backup)) continue;
    if (!MoveFileExW(e->backup.GetBuffer(), e->path.GetBuffer(), MOVEFILE_REPLACE_EXISTING)) {
      leave(*e);
      continue;
    }
    log_.Remove(*e);
    if (!log_.Save()) return false;
  }
  // Only folders the install created go, deepest first, and only when empty.
  const PathLibrary folders;
  const std::vector<InstallLog::Entry> created = log_.GetFolders();
  for (auto f = created.rbegin(); f != created.rend(); ++f) {
    if (!folders.DirectoryExists(f->path) || folders.RemoveDirectory(f->path)) log_.Remove(*f);
  }
  // Files that are still there stay in the log for the next uninstall.
  if (!leftBehind.empty()) {
    log_.Save();
    for (const VtUnicodeString& line : leftBehind) Tell(line);
    return false;
  }
  return DeleteFileW(logPath.GetBuffer()) != FALSE || !Exists(logPath);
}
