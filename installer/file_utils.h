// The installer's view of the file system: listing the files that match a
// wildcard pattern, and testing, creating and removing folders. Paths are
// Windows paths; a trailing backslash on a folder is accepted everywhere.
#pragma once
// Included here so that the platform's names CreateDirectory and
// RemoveDirectory map the same way wherever these classes are used.
#include <windows.h>

#include <vector>

#include "util/vt_string.h"

class FileFinder {
 public:
  virtual ~FileFinder() = default;
  // Every file (folders excluded) matching `pattern` inside `folder` (empty:
  // the program's own folder), in the order the file system lists them; "\..\"
  // steps of the search path are collapsed first. With full paths each name
  // is prefixed with the searched folder.
  std::vector<VtUnicodeString> Find(const VtUnicodeString& pattern, const VtUnicodeString& folder,
                                    bool fullPaths) const;
};

class PathLibrary {
 public:
  virtual ~PathLibrary() = default;
  bool DirectoryExists(const VtUnicodeString& path) const;
  // True when the folder existed and is gone afterwards; only an empty folder
  // can be removed.
  bool RemoveDirectory(const VtUnicodeString& path) const;
  // True when the folder exists afterwards. With parents, every missing level
  // below the drive is created from the top down; paths without a drive (UNC,
  // relative) are refused, "/" counts as "\". Each folder this call created is
  // appended to `created` (when given), also when a later level fails.
  bool CreateDirectory(const VtUnicodeString& path, bool withParents,
                       std::vector<VtUnicodeString>* created = nullptr) const;
};

// Whether both files can be read and hold the same bytes.
bool SameBytes(const VtUnicodeString& a, const VtUnicodeString& b);
