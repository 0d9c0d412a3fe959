// Holds the install log for one pass, so that a second pass started meanwhile
// (a second click on the uninstall launcher, an install while an uninstall
// runs) leaves the log and every file alone.
#pragma once
#include <windows.h>

#include "util/vt_string.h"

// The lock is the file "<log>.lock" beside the log, opened for no one else
// and deleted when closed, also when the process is killed: the file system,
// not the path's spelling, tells two passes apart. The log itself cannot be
// held open, because each save replaces it.
class LogLock {
 public:
  explicit LogLock(const VtUnicodeString& logPath);
  ~LogLock();
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

  // False when another pass holds the log, or no lock could be made there.
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};
