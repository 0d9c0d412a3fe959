#include "installer/install_manager.h"

#include "installer/command_line.h"
#include "installer/file_utils.h"
#include "util/path_utils.h"

namespace {

// Gone counts as deleted: a second log entry for the same file finds it so.
bool DeleteIfPresent(const VtUnicodeString& path) {
  if (DeleteFileW(path.GetBuffer())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Exists(const VtUnicodeString& path) {
  return GetFileAttributesW(path.GetBuffer()) != INVALID_FILE_ATTRIBUTES;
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
  // A log that cannot be read stays where it is: it may be all that knows the files.
  if (!log_.Open(logPath) || !log_.Loaded()) return false;

  // Newest first, so that a file installed twice is restored from the oldest backup last.
  bool allFilesGone = true;
  const std::vector<InstallLog::Entry> files = log_.GetFiles();
  for (auto e = files.rbegin(); e != files.rend(); ++e) {
    bool done = e->path.IsEmpty() || DeleteIfPresent(e->path);
    if (done && e->backup.IsNotEmpty() && Exists(e->backup)) {
      done = MoveFileW(e->backup.GetBuffer(), e->path.GetBuffer()) != FALSE;
    }
    if (done) {
      log_.Remove(*e);
    } else {
      allFilesGone = false;
    }
  }
  // A file marked to stay stays, unless it replaced someone else's: then that
  // one comes back in its place, so that no backup is left behind.
  const std::vector<InstallLog::Entry> kept = log_.GetKeptFiles();
  for (auto e = kept.rbegin(); e != kept.rend(); ++e) {
    if (e->path.IsEmpty() || e->backup.IsEmpty() || !Exists(e->backup)) continue;
    if (MoveFileExW(e->backup.GetBuffer(), e->path.GetBuffer(), MOVEFILE_REPLACE_EXISTING)) {
      log_.Remove(*e);
    } else {
      allFilesGone = false;
    }
  }
  // Only folders the install created go, deepest first, and only when empty.
  const PathLibrary folders;
  const std::vector<InstallLog::Entry> created = log_.GetFolders();
  for (auto f = created.rbegin(); f != created.rend(); ++f) {
    if (!folders.DirectoryExists(f->path) || folders.RemoveDirectory(f->path)) log_.Remove(*f);
  }
  // Files that are still there (a host holding one open) stay in the log.
  if (!allFilesGone) return log_.Save();
  return DeleteFileW(logPath.GetBuffer()) != FALSE || !Exists(logPath);
}
