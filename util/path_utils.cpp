/*
 * Each helper finds the last backslash (or a colon) and cuts or joins around it. IsValidIndex
 * turns kNotFound into an empty or unchanged result.
 */
#include "util/path_utils.h"

VtUnicodeString GetFileNamePart(VtUnicodeString path) {
  const uint32_t pos = path.ReverseFind(L"\\");
  if (path.IsValidIndex(pos) && pos < path.Length() - 1) {
    return path.Substring(pos + 1, VtUnicodeString::kNotFound);
  }
  return path;
}

VtUnicodeString GetDirectoryPart(VtUnicodeString path) {
  const uint32_t pos = path.ReverseFind(L"\\");
  return path.IsValidIndex(pos) ? path.Substring(0, pos + 1) : VtUnicodeString();
}

VtUnicodeString CombinePath(VtUnicodeString folder, VtUnicodeString name) {
  const uint32_t pos = folder.ReverseFind(L"\\");
  // An empty folder has no backslash and gets one: an empty folder joined with a.txt gives \a.txt.
  if (folder.IsValidIndex(pos) && pos == folder.Length() - 1) return folder + name;
  return folder.WithBackslash() + name;
}

VtUnicodeString StripTrailingBackslash(VtUnicodeString path) {
  const uint32_t pos = path.ReverseFind(L"\\");
  if (path.IsValidIndex(pos) && pos == path.Length() - 1) return path.Substring(0, pos);
  return path;
}

VtUnicodeString GetParentDirectory(VtUnicodeString path) {
  const VtUnicodeString folder = GetDirectoryPart(StripTrailingBackslash(path));
  if (folder.Length() <= 2) return VtUnicodeString();
  // A drive root ("C:\") keeps its backslash; deeper folders lose theirs.
  const uint32_t colon = folder.Find(L":", 0);
  if (folder.IsValidIndex(colon) && colon < folder.Length() - 2) {
    return StripTrailingBackslash(folder);
  }
  return folder;
}

VtUnicodeString CollapseDotDot(VtUnicodeString path) {
  const VtUnicodeString step(L"\\..\\");
  for (;;) {
    const uint32_t a = path.Find(step, 0);
    if (!path.IsValidIndex(a) || a == 0) return path;
    const uint32_t b = path.Substring(0, a).ReverseFind(L"\\");
    if (b == VtUnicodeString::kNotFound) return path;
    // Removes the folder together with the step. In C:\a\b\..\c the step is at 6 and the backslash
    // before it at 4, giving C:\a\c. The search then starts again from the beginning.
    path = path.Substring(0, b + 1) + path.Substring(a + step.Length(), VtUnicodeString::kNotFound);
  }
}
