/*
 * Decides whether the running program is the host whose install key records a "Main path" string.
 * It does this by comparing that path plus "Programs\Studio.exe" with the program's own path,
 * ignoring case. IsStudio12Host supplies the program path and the key for IsStudio12HostAt, which
 * does the registry read and the comparison.
 */
#include "adapters/rtfx/studio12_host.h"

#include <cwchar>
#include <string>
#include <vector>

namespace tw::rtfx {

bool IsStudio12HostAt(HKEY root, const wchar_t* keyPath, const wchar_t* programPath) {
  // RegGetValueW takes string values only and always ends the text itself,
  // whatever the stored bytes hold.
  DWORD size = 0;
  // The first call passes no buffer and only asks for the byte size of the value.
  if (RegGetValueW(root, keyPath, L"Main path", RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return false;
  }
  // Sizes are in bytes. The extra character keeps the text terminated if it grows between the two
  // calls.
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(root, keyPath, L"Main path", RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring expected = std::wstring(text.data()) + L"Programs\\Studio.exe";
  // Only the expected length is compared, so a program path that merely begins with the expected
  // path also matches.
  return _wcsnicmp(expected.c_str(), programPath, expected.size()) == 0;
}

bool IsStudio12Host() {
  std::vector<wchar_t> program(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (n == 0) return false;
    // A result equal to the buffer size means the path was cut short, so the buffer doubles: 260,
    // 520 and on up to 33280, where the search gives up.
    if (n < program.size()) break;
    if (program.size() >= 32768) return false;
    program.resize(program.size() * 2);
  }
  return IsStudio12HostAt(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Pinnacle Systems\\Studio 12\\Install",
                          program.data());
}

}  // namespace tw::rtfx
