// Target folders named through the registry in install descriptions.
#pragma once
#include "util/vt_string.h"

// "[" root "\" key "::" value "]" tail -> the value's text followed by the
// tail, with "\..\" steps collapsed. The root may be a long or short name in
// any case (HKEY_LOCAL_MACHINE / HKLM, HKEY_CURRENT_USER / HKCU,
// HKEY_CURRENT_CONFIG / HKCC, HKEY_CLASSES_ROOT / HKCR), "/" may separate it
// from the key, and without "::" the key's default value is read. Text with no
// "[...]" pair comes back unchanged. Empty when the target is to be dropped:
// no separator after the root, an unknown root, an empty key, or a value that
// cannot be read or is empty.
VtUnicodeString ExpandRegistryPath(const VtUnicodeString& text);
