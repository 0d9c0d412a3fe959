#include "util/path_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "string_testing.h"

namespace {

// Each table row: an input path and the expected result; every backslash in
// the raw literals is one character.
struct PathCase {
  std::wstring path;
  std::wstring expected;
};

void ExpectEach(VtUnicodeString (*function)(VtUnicodeString), const PathCase* begin,
                const PathCase* end) {
  for (const PathCase* c = begin; c != end; ++c) {
    const VtUnicodeString result = function(U(c->path));
    EXPECT_EQ(Text(result), c->expected) << "for " << testing::PrintToString(c->path);
    EXPECT_TRUE(WellFormed(result));
  }
}

TEST(PathUtilsTest, GetFileNamePart) {
  const PathCase cases[] = {
      {LR"(C:\a\b.txt)", LR"(b.txt)"},
      {LR"(b.txt)", LR"(b.txt)"},
      {LR"(C:\a\)", LR"(C:\a\)"},  // ends with a backslash: unchanged
      {LR"(\)", LR"(\)"},
      {LR"(\x)", LR"(x)"},
      {LR"(C:/a/b.txt)", LR"(C:/a/b.txt)"},  // a forward slash is no separator
      {LR"(C:\a/b\c d.e)", LR"(c d.e)"},
      {L"", L""},
  };
  ExpectEach(GetFileNamePart, std::begin(cases), std::end(cases));
}

TEST(PathUtilsTest, GetDirectoryPart) {
  const PathCase cases[] = {
      {LR"(C:\a\b.txt)", LR"(C:\a\)"},
      {LR"(b.txt)", L""},
      {LR"(C:\a\)", LR"(C:\a\)"},
      {LR"(\)", LR"(\)"},
      {LR"(C:b.txt)", L""},
      {LR"(\\srv\share\f)", LR"(\\srv\share\)"},
      {L"", L""},
  };
  ExpectEach(GetDirectoryPart, std::begin(cases), std::end(cases));
}

TEST(PathUtilsTest, StripTrailingBackslash) {
  const PathCase cases[] = {
      {LR"(C:\)", LR"(C:)"},
      {LR"(C:\a\\)", LR"(C:\a\)"},  // at most one backslash goes
      {LR"(C:\a)", LR"(C:\a)"},
      {LR"(\)", L""},
      {LR"(a/)", LR"(a/)"},
      {L"", L""},
  };
  ExpectEach(StripTrailingBackslash, std::begin(cases), std::end(cases));
}

TEST(PathUtilsTest, GetParentDirectory) {
  const PathCase cases[] = {
      {LR"(C:\a\b)", LR"(C:\a)"},
      {LR"(C:\a\b\)", LR"(C:\a)"},
      {LR"(C:\a\b\c.txt)", LR"(C:\a\b)"},
      {LR"(C:\a)", LR"(C:\)"},  // below a drive root: the root keeps its backslash
      {LR"(C:\a\)", LR"(C:\)"},
      {LR"(C:\)", L""},
      {LR"(a\b)", L""},  // two characters or fewer
      {LR"(ab\c)", LR"(ab\)"},  // no colon: the backslash stays
      {LR"(\\srv\share\dir)", LR"(\\srv\share\)"},
      {LR"(b.txt)", L""},
      {L"", L""},
  };
  ExpectEach(GetParentDirectory, std::begin(cases), std::end(cases));
}

TEST(PathUtilsTest, CollapseDotDot) {
  const PathCase cases[] = {
      {LR"(C:\a\b\..\c)", LR"(C:\a\c)"},
      {LR"(C:\a\..\..\x)", LR"(C:\..\x)"},  // nothing left to leave: the step stays
      {LR"(C:\a\b\..\..\c)", LR"(C:\c)"},
      {LR"(C:\a\b\c\..\d\..\e)", LR"(C:\a\b\e)"},
      {LR"(a\..\b)", LR"(a\..\b)"},  // no folder with a backslash before the step
      {LR"(\..\b)", LR"(\..\b)"},  // a step at the very start
      {LR"(C:\a\b\..)", LR"(C:\a\b\..)"},  // a final "\.." is not a step
      {LR"(C:\a\.\b)", LR"(C:\a\.\b)"},
      {LR"(C:\a\...\b)", LR"(C:\a\...\b)"},
      {L"", L""},
  };
  ExpectEach(CollapseDotDot, std::begin(cases), std::end(cases));
}

TEST(PathUtilsTest, CombinePath) {
  struct Case {
    std::wstring folder, name, expected;
  };
  const Case cases[] = {
      {LR"(C:\a)", L"b", LR"(C:\a\b)"},
      {LR"(C:\a\)", L"b", LR"(C:\a\b)"},
      {L"", L"b", LR"(\b)"},
      {LR"(C:\a\)", LR"(\b)", LR"(C:\a\\b)"},  // only the folder's end is examined
      {LR"(C:\a)", L"", LR"(C:\a\)"},
      {LR"(C:\a\b)", LR"(c\d.dll)", LR"(C:\a\b\c\d.dll)"},
      {LR"(C:/a/)", L"b", LR"(C:/a/\b)"},
  };
  for (const Case& c : cases) {
    const VtUnicodeString result = CombinePath(U(c.folder), U(c.name));
    EXPECT_EQ(Text(result), c.expected) << testing::PrintToString(c.folder);
    EXPECT_TRUE(WellFormed(result));
  }
}

}  // namespace
