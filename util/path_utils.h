// Path, module and registry functions on UTF-16 strings. Paths are Windows
// paths whose only separator is the backslash; a forward slash is an ordinary
// character and drive letters are recognised only by their colon. Nothing
// here touches the file system beyond asking the platform for a module's file
// name. Failures give an empty string (or the documented pass-through).
#pragma once
#include <windows.h>

#include "util/vt_string.h"

// The module's full file name (null: the program's executable). Empty when the
// module is unknown or its name needs more than 259 code units.
VtUnicodeString GetModulePath(HMODULE module);
// The module's folder without a trailing backslash; empty as GetModulePath.
VtUnicodeString GetModuleDirectory(HMODULE module);
// The module's folder with a trailing backslash, followed by `name`; empty
// (whatever `name` is) when the module's file name cannot be had.
VtUnicodeString GetPathBesideModule(HMODULE module, VtUnicodeString name);

// The part after the last backslash; the whole path when there is no
// backslash or the path ends with one.
VtUnicodeString GetFileNamePart(VtUnicodeString path);
// The part up to and including the last backslash; empty without one.
VtUnicodeString GetDirectoryPart(VtUnicodeString path);
// `folder` and `name` joined by one backslash, unless `folder` already ends
// with one. Only the folder's end is examined.
VtUnicodeString CombinePath(VtUnicodeString folder, VtUnicodeString name);
// `path` without one final backslash.
VtUnicodeString StripTrailingBackslash(VtUnicodeString path);
// The folder that contains `path`: a drive root keeps its backslash ("C:\"),
// deeper folders lose it, and paths without a colon keep it; empty when the
// folder would be two characters or fewer.
VtUnicodeString GetParentDirectory(VtUnicodeString path);
// `path` with each "\folder\..\" step reduced to "\". A step at the start, one
// without a folder before it, and a final "\.." stay as they are.
VtUnicodeString CollapseDotDot(VtUnicodeString path);

// The text of a registry value under `root`\`keyPath` (an empty key path is
// `root` itself, an empty value name its default value). The value's type is
// not examined and nothing is expanded; one final 0 code unit is dropped.
// Empty when the key or value cannot be read or holds fewer than 2 bytes.
VtUnicodeString ReadRegistryString(HKEY root, VtUnicodeString keyPath, VtUnicodeString valueName);
