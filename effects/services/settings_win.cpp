/*
 * Reads registry text from the per-user hive first and the machine hive second, through a
 * 1024-byte buffer. The text is handed out as a VtString or cut into a caller's setting buffer.
 * ReadSetting and WriteUserSetting first build the key path from the Software\Veltrane format.
 */
#include "effects/services/settings_win.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace tw {
namespace {

// Reads one hive's value into `text`, terminated. The registry is told one
// byte less than the buffer holds, so a stored value without its own NUL still
// ends inside it; a value that does not fit fails (ERROR_MORE_DATA).
bool ReadHiveText(HKEY root, const char* key, const char* valueName, char (&text)[kRegistryTextBytes]) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  DWORD bytes = sizeof text - 1;
  const LSTATUS status =
      RegQueryValueExA(opened, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return false;
  // bytes counts what the registry wrote, at most 1023, so the terminator stays in range. A
  // terminator that was already stored is simply repeated.
  text[bytes] = '\0';
  return true;
}

bool ReadUserOrMachine(const char* key, const char* valueName, char (&text)[kRegistryTextBytes]) {
  // If the user hive lacks the key or the value, or holds a value too long for the buffer, the
  // read falls through to the machine hive.
  return ReadHiveText(HKEY_CURRENT_USER, key, valueName, text) ||
         ReadHiveText(HKEY_LOCAL_MACHINE, key, valueName, text);
}

}  // namespace

VtString ReadUserOrMachineText(const VtString& key, const VtString& valueName) {
  char text[kRegistryTextBytes] = {};
  const char* name = valueName.GetBuffer() ? valueName.GetBuffer() : "";
  if (!ReadUserOrMachine(key.GetBuffer() ? key.GetBuffer() : "", name, text)) return VtString();
  return VtString(text, -1);
}

bool ReadUserOrMachineTextInto(const char* key, const char* valueName, char* out) {
  char text[kRegistryTextBytes] = {};
  if (!ReadUserOrMachine(key, valueName, text)) return false;
  // strnlen caps the copy at 259 bytes, so a 1000-character value fills out with its first 259
  // characters and a terminator.
  const size_t length = strnlen(text, kSettingTextBytes - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}

VtString ReadSetting(const VtString& valueName, const VtString& keyName) {
  char key[kSettingTextBytes];
  FormatString(key, sizeof key, kSettingsKeyFormat, keyName.GetBuffer() ? keyName.GetBuffer() : "");
  return ReadUserOrMachineText(VtString(key, -1), valueName);
}

bool WriteUserSetting(const char* text, const char* valueName, const char* keyName) {
  char key[kSettingTextBytes];
  FormatString(key, sizeof key, kSettingsKeyFormat, keyName);
  HKEY created = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &created, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LSTATUS status = RegSetValueExA(created, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                        static_cast<DWORD>(std::strlen(text) + 1));
  RegCloseKey(created);
  return status == ERROR_SUCCESS;
}

void FormatString(char* out, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, capacity, format, args);
  va_end(args);
}

void FormatWideString(wchar_t* out, size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // vswprintf returns a negative value when the text does not fit, so the last element is
  // terminated here. vsnprintf above terminates on its own for any nonzero capacity.
  if (std::vswprintf(out, capacity, format, args) < 0 && capacity > 0) out[capacity - 1] = L'\0';
  va_end(args);
}

}  // namespace tw
