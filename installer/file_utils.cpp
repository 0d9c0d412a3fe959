#include "installer/file_utils.h"

#include "util/path_utils.h"

std::vector<VtUnicodeString> FileFinder::Find(const VtUnicodeString& pattern,
                                              const VtUnicodeString& folder, bool fullPaths) const {
  VtUnicodeString search =
      folder.IsNotEmpty() ? CombinePath(folder, pattern) : GetPathBesideModule(nullptr, pattern);
  search = CollapseDotDot(search);
  std::vector<VtUnicodeString> names;
  if (search.IsEmpty()) return names;
  WIN32_FIND_DATAW entry = {};
  HANDLE find = FindFirstFileW(search.GetBuffer(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  const VtUnicodeString directory = GetDirectoryPart(search);
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    names.push_back(fullPaths ? CombinePath(directory, entry.cFileName)
                              : VtUnicodeString(entry.cFileName));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

bool PathLibrary::DirectoryExists(const VtUnicodeString& path) const {
  const VtUnicodeString p = StripTrailingBackslash(path);
  if (p.IsEmpty()) return false;
  const DWORD attributes = GetFileAttributesW(p.GetBuffer());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathLibrary::RemoveDirectory(const VtUnicodeString& path) const {
  const VtUnicodeString p = StripTrailingBackslash(path);
  if (!DirectoryExists(p)) return false;
  return ::RemoveDirectoryW(p.GetBuffer()) || !DirectoryExists(p);
}

bool PathLibrary::CreateDirectory(const VtUnicodeString& path, bool withParents,
                                  std::vector<VtUnicodeString>* created) const {
  if (DirectoryExists(path)) return true;
  if (path.IsEmpty()) return false;
  auto make = [&](const VtUnicodeString& folder) {
    if (!::CreateDirectoryW(folder.GetBuffer(), nullptr)) return false;
    if (created) created->push_back(StripTrailingBackslash(folder));
    return true;
  };
  if (!withParents) return make(path);

  const VtUnicodeString p = path.ReplaceAll(L"/", L"\\");
  const uint32_t colon = p.Find(L":", 0);
  if (!p.IsValidIndex(colon)) return false;  // UNC and relative paths are not created
  const uint32_t rootSeparator = p.Find(L"\\", colon + 1);
  if (!p.IsValidIndex(rootSeparator)) return make(p);
  // Each level below the drive root, from the top down; the first failure ends it.
  for (uint32_t next = p.Find(L"\\", rootSeparator + 1); p.IsValidIndex(next);
       next = p.Find(L"\\", next + 1)) {
    const VtUnicodeString level = p.Substring(0, next);
    if (!DirectoryExists(level) && !make(level)) return false;
  }
  if (p.Length() - 1 == p.ReverseFind(L"\\")) return true;
  return DirectoryExists(p) || make(p);
}
