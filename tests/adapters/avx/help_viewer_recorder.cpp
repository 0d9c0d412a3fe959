// Stands in for the HTML Help viewer program, hh.exe, in the companion's
// tests: it opens no window and appends what it was started with — the
// arguments after its own name, then its current directory, one line each —
// to the file named by the environment variable TW_HELP_RECORD.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  // The arguments as the caller wrote them, behind the program's own name.
  const wchar_t* tail = GetCommandLineW();
  if (*tail == L'"') {
    for (++tail; *tail != L'\0' && *tail != L'"'; ++tail) {
    }
    if (*tail == L'"') ++tail;
  } else {
    while (*tail != L'\0' && *tail != L' ' && *tail != L'\t') ++tail;
  }
  while (*tail == L' ' || *tail == L'\t') ++tail;

  wchar_t directory[MAX_PATH * 2] = {};
  GetCurrentDirectoryW(MAX_PATH * 2, directory);
  const std::wstring record = std::wstring(tail) + L"\n" + directory + L"\n";

  wchar_t path[MAX_PATH * 2] = {};
  if (GetEnvironmentVariableW(L"TW_HELP_RECORD", path, MAX_PATH * 2) == 0) return 1;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return 0;
}
