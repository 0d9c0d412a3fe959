#include <vector>

#include "util/path_utils.h"

namespace {

// Closes the key on every way out, including out-of-memory.
struct OpenKey {
  HKEY handle = nullptr;
  ~OpenKey() {
    if (handle != nullptr) RegCloseKey(handle);
  }
};

}  // namespace

VtUnicodeString ReadRegistryString(HKEY root, VtUnicodeString keyPath, VtUnicodeString valueName) {
  OpenKey key;
  if (RegOpenKeyExW(root, keyPath.GetBuffer(), 0, KEY_READ, &key.handle) != ERROR_SUCCESS) {
    key.handle = nullptr;
    return VtUnicodeString();
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.handle, valueName.GetBuffer(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0) {
    return VtUnicodeString();
  }
  // Room for the reported bytes and a spare code unit.
  std::vector<wchar_t> data(size / 2 + 1);
  if (RegQueryValueExW(key.handle, valueName.GetBuffer(), nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
      size <= 1) {
    return VtUnicodeString();
  }
  // Text values are usually stored with their terminator, but not always (an
  // install folder written without one may end in a backslash): drop the last
  // code unit only when it is that terminator.
  uint32_t units = size / 2;
  if (data[units - 1] == 0) --units;
  VtUnicodeString text;
  text.Assign(data.data(), units);
  return text;
}
