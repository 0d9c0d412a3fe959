// The system's folder browser.
#pragma once
#include <windows.h>

class CShellDialog {
 public:
  virtual ~CShellDialog() = default;
  // Lets the user pick a folder; its file system path goes into `buffer`
  // (260 characters). True when the buffer holds text afterwards: a location
  // without a file system path may leave its display name there, so callers
  // accept only texts with a backslash. Virtual so that tests can stand in.
  virtual bool BrowseForFolder(HWND owner, wchar_t* buffer);
};
