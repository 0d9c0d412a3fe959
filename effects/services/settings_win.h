// The library's shared settings in the registry: "Software\Veltrane\Common",
// values "Knobs Drag Vertical" and "Crop Overscan", each "yes" or "no"; read
// from HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE; written to HKEY_CURRENT_USER.
#pragma once
#include <cstddef>

#include "util/vt_string.h"

namespace tw {

inline constexpr char kSettingsKeyFormat[] = "Software\\Veltrane\\%s";
inline constexpr char kCommonKeyName[] = "Common";
inline constexpr char kKnobsDragVerticalName[] = "Knobs Drag Vertical";
inline constexpr char kCropOverscanName[] = "Crop Overscan";

// Registry text is read into a buffer of this many bytes; a longer value counts
// as unreadable in that hive.
constexpr size_t kRegistryTextBytes = 1024;
// Callers' buffers for one setting's text.
constexpr size_t kSettingTextBytes = 260;

// The value's text up to its first NUL, from HKEY_CURRENT_USER when the key
// opens and the value reads there, else from HKEY_LOCAL_MACHINE; empty when
// neither has it. The value type is not checked.
VtString ReadUserOrMachineText(const VtString& key, const VtString& valueName);

// The same read; on success the text goes into `out` (kSettingTextBytes),
// cut to fit, and the result is true.
bool ReadUserOrMachineTextInto(const char* key, const char* valueName, char* out);

// The value under "Software\Veltrane\<keyName>".
VtString ReadSetting(const VtString& valueName, const VtString& keyName);

// Creates "Software\Veltrane\<keyName>" under HKEY_CURRENT_USER and stores
// `text` as REG_SZ; false when the key cannot be created or the value not set.
bool WriteUserSetting(const char* text, const char* valueName, const char* keyName);

// printf-style formatting into the caller's buffer of `capacity` elements,
// always terminated.
void FormatString(char* out, size_t capacity, const char* format, ...);
void FormatWideString(wchar_t* out, size_t capacity, const wchar_t* format, ...);

}  // namespace tw
