/*
 * Holds "<log>.lock" open with no sharing and delete-on-close, so a second opener fails until the
 * destructor closes it.
 */
#include "installer/log_lock.h"

LogLock::LogLock(const VtUnicodeString& logPath)
    : handle_(logPath.IsEmpty()
                  ? INVALID_HANDLE_VALUE
                  : CreateFileW((logPath + L".lock").GetBuffer(), GENERIC_WRITE | DELETE, 0,
                                nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr)) {}

LogLock::~LogLock() {
  if (Held()) CloseHandle(handle_);
}
