#include "util/path_utils.h"

VtUnicodeString GetModulePath(HMODULE module) {
  wchar_t buffer[MAX_PATH] = {};
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  // Only the count the platform reports is read. A count that fills the
  // buffer means the name was cut short (and may lack its terminator): such
  // names are not supported, and a cut name would point at the wrong file.
  const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return VtUnicodeString();
  VtUnicodeString path;
  path.Assign(buffer, length);
  return path;
}

VtUnicodeString GetModuleDirectory(HMODULE module) {
  const VtUnicodeString path = GetModulePath(module);
  const uint32_t pos = path.ReverseFind(L"\\");
  return path.IsValidIndex(pos) ? path.Substring(0, pos) : VtUnicodeString();
}

VtUnicodeString GetPathBesideModule(HMODULE module, VtUnicodeString name) {
  const VtUnicodeString path = GetModulePath(module);
  const uint32_t pos = path.ReverseFind(L"\\");
  return path.IsValidIndex(pos) ? path.Substring(0, pos + 1) + name : VtUnicodeString();
}
