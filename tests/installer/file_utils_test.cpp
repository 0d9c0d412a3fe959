/*
 * Tests the installer's file helpers against real files and folders made inside a temporary
 * folder: creating and removing directories through PathLibrary, listing files with FileFinder,
 * and byte-for-byte comparison with SameBytes. Each test builds its tree with Win32 calls or the
 * testing helpers, calls the helper under test, then checks both its return value and what is left
 * on disk. Paths are built with TempFolder's "/" operator and compared as wide strings through
 * Text and Texts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "installer/file_utils.h"
#include "installer_testing.h"
#include "util/path_utils.h"

namespace {

using tw::testing::IsFolder;
using tw::testing::TempFolder;
using tw::testing::Text;
using tw::testing::Texts;
using tw::testing::WriteBytes;

// Turns every backslash into a forward slash so the same folder can be requested in the other
// spelling; the path is taken by value, so the caller's string is left as it was.
std::wstring Slashed(std::wstring path) {
  std::replace(path.begin(), path.end(), L'\\', L'/');
  return path;
}

TEST(PathLibraryCreate, CreatesEveryMissingLevelAndReportsWhatItCreated) {
  // Each entry builds the full request from the temporary folder in its own spelling; for a
  // temporary folder C:\T the requests are "C:\T\A\B\C\" and "C:/T/A/B/C".
  const struct {
    const char* name;
    std::wstring (*spell)(const std::wstring&);
  } spellings[] = {
      {"trailing backslash", [](const std::wstring& p) { return p + L"\\A\\B\\C\\"; }},
      {"forward slashes", [](const std::wstring& p) { return Slashed(p + L"\\A\\B\\C"); }},
  };
  for (const auto& s : spellings) {
    SCOPED_TRACE(s.name);
    // A fresh temporary folder for each spelling, so the second run starts with none of A, B and C
    // and must report all three again.
    TempFolder temp;
    std::vector<VtUnicodeString> created;
    EXPECT_TRUE(PathLibrary().CreateDirectory(s.spell(temp.path()).c_str(), true, &created));
    EXPECT_TRUE(IsFolder(temp / L"A\\B\\C"));
    // Created levels come back outermost first and in backslash form, whichever spelling was
    // requested and with no trailing backslash.
    EXPECT_EQ(Texts(created),
              (std::vector<std::wstring>{temp / L"A", temp / L"A\\B", temp / L"A\\B\\C"}));
    // Existing levels are not reported again.
    created.clear();
    EXPECT_TRUE(PathLibrary().CreateDirectory((temp / L"A\\B\\D").c_str(), true, &created));
    EXPECT_EQ(Texts(created), std::vector<std::wstring>{temp / L"A\\B\\D"});
  }
}

// UNC paths, relative paths and empty strings are refused whether or not parent levels may be
// created.
TEST(PathLibraryCreate, RefusesPathsWithoutADriveAndStopsAtTheFirstFailure) {
  TempFolder temp;
  PathLibrary library;
  EXPECT_FALSE(library.CreateDirectory(L"\\\\server\\share\\folder", true));
  EXPECT_FALSE(library.CreateDirectory(L"relative\\folder", true));
  EXPECT_FALSE(library.CreateDirectory(VtUnicodeString(), true));
  EXPECT_FALSE(library.CreateDirectory(VtUnicodeString(), false));
  // Without parents only the last level is made.
  EXPECT_FALSE(library.CreateDirectory((temp / L"X\\Y").c_str(), false));
  // X now exists, so the cases below fail only because of what lies under it.
  EXPECT_TRUE(library.CreateDirectory((temp / L"X").c_str(), false));
  // A file in the way.
  WriteBytes(temp / L"X\\file", "x");
  // X\file is a regular file, so nothing can be created beneath it even with parents allowed.
  EXPECT_FALSE(library.CreateDirectory((temp / L"X\\file\\W").c_str(), true));
  // A line feed cannot be part of a folder name: the levels above it stay,
  // and are reported.
  std::vector<VtUnicodeString> created;
  EXPECT_FALSE(library.CreateDirectory((temp / L"X\\Z\\a\nb\\W").c_str(), true, &created));
  EXPECT_TRUE(IsFolder(temp / L"X\\Z"));
  // Only X\Z is reported: creation stops at the bad level and W is never attempted.
  EXPECT_EQ(Texts(created), std::vector<std::wstring>{temp / L"X\\Z"});
}

TEST(PathLibraryRemove, RemovesOnlyEmptyFoldersThatExist) {
  TempFolder temp;
  PathLibrary library;
  // Full is kept non-empty by keep.txt, while Empty holds nothing; Empty is later removed through
  // a path with a trailing backslash.
  CreateDirectoryW((temp / L"Full").c_str(), nullptr);
  WriteBytes(temp / L"Full\\keep.txt", "x");
  CreateDirectoryW((temp / L"Empty").c_str(), nullptr);
  EXPECT_FALSE(library.RemoveDirectory((temp / L"Full").c_str()));
  EXPECT_TRUE(IsFolder(temp / L"Full"));
  // A folder that does not exist counts as a failure, not as already removed.
  EXPECT_FALSE(library.RemoveDirectory((temp / L"Missing").c_str()));
  EXPECT_TRUE(library.RemoveDirectory((temp / L"Empty\\").c_str()));
  EXPECT_FALSE(IsFolder(temp / L"Empty"));
  // A file is not a folder.
  EXPECT_FALSE(library.DirectoryExists((temp / L"Full\\keep.txt").c_str()));
  EXPECT_FALSE(library.RemoveDirectory((temp / L"Full\\keep.txt").c_str()));
  // DirectoryExists accepts a trailing backslash as well.
  EXPECT_TRUE(library.DirectoryExists((temp / L"Full\\").c_str()));
}

TEST(FileFinder, ListsMatchingFilesButNeverFolders) {
  TempFolder temp;
  // App holds a folder whose name matches *.ixml and a .txt file, both of which the pattern must
  // skip; Shared is reached only through a relative pattern.
  CreateDirectoryW((temp / L"App").c_str(), nullptr);
  CreateDirectoryW((temp / L"Shared").c_str(), nullptr);
  CreateDirectoryW((temp / L"App\\folder.ixml").c_str(), nullptr);
  WriteBytes(temp / L"App\\one.ixml", "x");
  WriteBytes(temp / L"App\\two.ixml", "x");
  WriteBytes(temp / L"App\\other.txt", "x");
  WriteBytes(temp / L"Shared\\a.dll", "x");
  WriteBytes(temp / L"Shared\\b.dll", "x");
  FileFinder finder;

  // With false the results are bare file names; the order is not fixed, so names are sorted before
  // comparing.
  std::vector<std::wstring> names = Texts(finder.Find(L"*.ixml", (temp / L"App\\").c_str(), false));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"one.ixml", L"two.ixml"}));

  // Up and over to a sibling folder; full paths hold no "..".
  std::vector<std::wstring> paths =
      Texts(finder.Find(L"..\\Shared\\*.dll", (temp / L"App\\").c_str(), true));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::wstring>{temp / L"Shared\\a.dll", temp / L"Shared\\b.dll"}));

  // A pattern with no match and a folder that does not exist both give an empty list; App is given
  // here without a trailing backslash.
  EXPECT_TRUE(finder.Find(L"*.none", (temp / L"App").c_str(), true).empty());
  EXPECT_TRUE(finder.Find(L"*", (temp / L"Missing").c_str(), true).empty());
}

TEST(FileFinder, AnEmptyFolderSearchesBesideTheProgram) {
  // GetModulePath(nullptr) names the running test program, so searching its bare file name with an
  // empty folder must find exactly that file.
  const VtUnicodeString self = GetFileNamePart(GetModulePath(nullptr));
  const std::vector<VtUnicodeString> found = FileFinder().Find(self, VtUnicodeString(), false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(Text(found[0]), Text(self));
}

TEST(SameBytes, ComparesEveryByteOfFilesThatCanBeRead) {
  TempFolder temp;
  const std::string large(200000, 'x');  // longer than one chunk read
  std::string lateDifference = large;
  // The difference sits at offset 150000, beyond the first chunk, so a comparison that stopped
  // after one chunk would wrongly report a match.
  lateDifference[150000] = 'y';
  // The shorter case is a 65536-byte prefix of the large text, so only its length differs from it.
  const struct {
    const char* name;
    std::string other;  // compared with `large`
    bool same;
  } cases[] = {
      {"the same bytes", large, true},
      {"one byte differs past the first chunk", lateDifference, false},
      {"shorter", large.substr(0, 65536), false},
      {"empty", "", false},
  };
  WriteBytes(temp / L"ours", large);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same "other" file and compares it with the 200000-byte "ours".
    WriteBytes(temp / L"other", c.other);
    EXPECT_EQ(SameBytes((temp / L"ours").c_str(), (temp / L"other").c_str()), c.same);
  }
  WriteBytes(temp / L"empty", "");
  WriteBytes(temp / L"also empty", "");
  // Two empty files count as the same.
  EXPECT_TRUE(SameBytes((temp / L"empty").c_str(), (temp / L"also empty").c_str()));
  // A file that cannot be opened makes the result false, even when both paths name the same
  // missing file.
  EXPECT_FALSE(SameBytes((temp / L"ours").c_str(), (temp / L"missing").c_str()));
  EXPECT_FALSE(SameBytes((temp / L"missing").c_str(), (temp / L"missing").c_str()));
}

}  // namespace
