/*
 * Resolves an install target written as a registry reference in brackets into a folder path. Only
 * the first "[" and the first "]" are used. The bracket's contents split into root, key and
 * optional value name, and the value read is joined to any text after "]".
 */
#include "installer/registry_path.h"

#include <windows.h>

#include "util/path_utils.h"

namespace {

// Compares the name against both forms of each entry without regard to case; any other name gives
// nullptr.
HKEY RootNamed(const VtUnicodeString& name) {
  static const struct {
    const wchar_t* longName;
    const wchar_t* shortName;
    HKEY root;
  } kRoots[] = {
      {L"HKEY_LOCAL_MACHINE", L"HKLM", HKEY_LOCAL_MACHINE},
      {L"HKEY_CURRENT_USER", L"HKCU", HKEY_CURRENT_USER},
      {L"HKEY_CURRENT_CONFIG", L"HKCC", HKEY_CURRENT_CONFIG},
      {L"HKEY_CLASSES_ROOT", L"HKCR", HKEY_CLASSES_ROOT},
  };
  for (const auto& r : kRoots) {
    if (name.EqualsNoCase(r.longName) || name.EqualsNoCase(r.shortName)) return r.root;
  }
  return nullptr;
}

}  // namespace

VtUnicodeString ExpandRegistryPath(const VtUnicodeString& text) {
  const uint32_t open = text.Find(L"[", 0);
  const uint32_t close = text.Find(L"]", 0);
  // Example: for "[HKLM\Software\X::Path]\..\Plugins", open is 0, close is 22 and sep is 16.
  if (!text.IsValidIndex(open) || !text.IsValidIndex(close) || close <= open) return text;

  // A "::" that stands before "[" belongs to no reference: no value name then.
  VtUnicodeString inner = text.Substring(open + 1, close - open - 1);
  VtUnicodeString valueName;
  const uint32_t sep = text.Find(L"::", 0);
  if (text.IsValidIndex(sep) && sep > open && sep < close) {
    // Continuing the example, valueName becomes "Path" and inner becomes "HKLM\Software\X".
    valueName = text.Substring(sep + 2, close - sep - 2);
    inner = text.Substring(open + 1, sep - open - 1);
  }

  const uint32_t backslash = inner.Find(L"\\", 0);
  const uint32_t slash = inner.Find(L"/", 0);
  // The root ends at whichever separator comes first. When there is neither, the index is not
  // valid and the target is dropped.
  const uint32_t rootEnd = backslash < slash ? backslash : slash;
  if (!inner.IsValidIndex(rootEnd)) return VtUnicodeString();
  const HKEY root = RootNamed(inner.Substring(0, rootEnd));
  const VtUnicodeString key = inner.Substring(rootEnd + 1, VtUnicodeString::kNotFound);
  if (root == nullptr || key.IsEmpty()) return VtUnicodeString();

  VtUnicodeString result = ReadRegistryString(root, key, valueName);
  // An empty read drops the target. With nothing after "]", the value is returned exactly as read,
  // with no collapsing.
  if (result.IsEmpty() || close + 1 == text.Length()) return result;
  // The tail is appended, and its "\..\" steps are then collapsed against the value's own folders.
  result.Append(text.Substring(close + 1, VtUnicodeString::kNotFound));
  return CollapseDotDot(result);
}
