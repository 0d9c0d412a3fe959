/*
 * Wraps Win32 file calls for the installer. FileFinder lists the matches of a wildcard search, and
 * PathLibrary tests, removes and creates folders; CreateDirectory walks a drive path one level at
 * a time and reports each folder it made. SameBytes compares two files chunk by chunk. File
 * handles are owned by a unique_ptr with a CloseHandle deleter, so every return path closes them.
 */
#include "installer/file_utils.h"

#include <cstring>
#include <memory>

#include "util/path_utils.h"

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using File = std::unique_ptr<void, HandleCloser>;

File OpenForReading(const VtUnicodeString& path) {
  const HANDLE h = CreateFileW(path.GetBuffer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // INVALID_HANDLE_VALUE is mapped to null, so an empty pointer means failure and the deleter is
  // never called on it.
  return File(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

}  // namespace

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
  // The find data names a match only by its file part, so full paths are rebuilt from the search
  // path's folder.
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
  // A failed removal still counts as success when the folder is gone afterwards.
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
  // "C:\A\B\" creates C:\A and C:\A\B in the loop and stops here. "C:\A\B" creates C:\A in the
  // loop and B on the next line.
  if (p.Length() - 1 == p.ReverseFind(L"\\")) return true;
  return DirectoryExists(p) || make(p);
}

bool SameBytes(const VtUnicodeString& a, const VtUnicodeString& b) {
  const File first = OpenForReading(a);
  const File second = OpenForReading(b);
  LARGE_INTEGER firstSize, secondSize;
  if (!first || !second || !GetFileSizeEx(first.get(), &firstSize) ||
      !GetFileSizeEx(second.get(), &secondSize) || firstSize.QuadPart != secondSize.QuadPart) {
    return false;
  }
  std::unique_ptr<char[]> chunks(new char[2 * 65536]);
  char* const x = chunks.get();
  char* const y = x + 65536;
  for (;;) {
    DWORD xRead = 0, yRead = 0;
    // Both files are read in the same 64 KiB steps, and any difference in the counts read ends the
    // comparison as unequal.
    if (!ReadFile(first.get(), x, 65536, &xRead, nullptr) ||
        !ReadFile(second.get(), y, 65536, &yRead, nullptr) || xRead != yRead) {
      return false;
    }
    // The sizes were already found equal, so two zero-byte reads together mark the end of both
    // files.
    if (xRead == 0) return true;
    if (std::memcmp(x, y, xRead) != 0) return false;
  }
}
