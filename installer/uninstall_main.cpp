// uninstall: starts "Placewise.exe" beside it with "-u" and ends at once.
#include <windows.h>

#include <shellapi.h>

#include "util/path_utils.h"

#ifndef _WIN64
// On 32-bit builds, compiling fails unless the structure is 60 bytes, the size that cbSize passes
// to the shell.
static_assert(sizeof(SHELLEXECUTEINFOW) == 60, "start request layout");
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const VtUnicodeString path = GetPathBesideModule(instance, L"Placewise.exe");
  // If the installer cannot be found, the program starts nothing and still exits with 0.
  if (path.IsEmpty() || GetFileAttributesW(path.GetBuffer()) == INVALID_FILE_ATTRIBUTES) return 0;
  const VtUnicodeString folder = GetModuleDirectory(instance);
  SHELLEXECUTEINFOW request = {};
  request.cbSize = sizeof(request);
  // Environment variables in the file and directory texts are expanded.
  request.fMask = SEE_MASK_DOENVSUBST;
  request.lpVerb = L"open";
  request.lpFile = path.GetBuffer();
  request.lpParameters = L"-u";
  request.lpDirectory = folder.GetBuffer();
  request.nShow = SW_SHOWNORMAL;
  // The result is not checked, and the program ends without waiting.
  ShellExecuteExW(&request);
  return 0;
}
