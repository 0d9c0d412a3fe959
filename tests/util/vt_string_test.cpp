/*
 * Tests VtString and VtUnicodeString: construction at a given or measured length, copies,
 * assignment from the string's own buffer, oversized lengths, out-of-memory, append, comparisons,
 * substrings, searches and ReplaceAll. heap_watch::Scope counts allocations from the moment it is
 * created, so each test creates it just before the operation it watches. heap_watch::Refusal makes
 * allocations throw std::bad_alloc, which shows what state a failed operation leaves. Searches are
 * also compared with plain standard-library references on random texts from a fixed seed.
 */
#include "util/vt_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "heap_watch.h"
#include "string_testing.h"

using namespace std::string_literals;

namespace {

// Serves both as the "no match" result and as an index or count argument that lies past every
// character.
constexpr uint32_t kNotFound = VtUnicodeString::kNotFound;

// --- Construction, copies and storage --------------------------------------

TEST(VtStringTest, ConstructorsCopyTheGivenOrMeasuredLength) {
  struct Case {
    const char* text;
    int32_t length;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", -1, "abc"},
      {"abcdef", 3, "abc"},
      {"abc", 0, ""},
      {nullptr, 5, ""},
      {nullptr, -1, ""},
      {"a\0b", 3, "a\0b"s},  // the length, not the terminator, decides
      {"a\0b", -1, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // One Scope per case, so the counts cover just this constructor.
    heap_watch::Scope heap;
    const VtString s(c.text, c.length);
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(s.Length(), c.expected.size());
    EXPECT_TRUE(WellFormed(s));
    // Exactly length + 1 bytes, or nothing for an empty string.
    EXPECT_EQ(heap.allocations(), c.expected.empty() ? 0 : 1);
    if (!c.expected.empty()) {
      // For "abc" that is 4 bytes: three characters and the terminator.
      EXPECT_EQ(heap.lastRequest(), c.expected.size() + 1);
    }
  }
  EXPECT_EQ(Text(VtString("xyz")), "xyz");
  // The cast selects the character-pointer constructor; null gives a string without a buffer.
  EXPECT_EQ(VtString(static_cast<const char*>(nullptr)).GetBuffer(), nullptr);
  EXPECT_EQ(VtString().GetBuffer(), nullptr);
}

TEST(VtUnicodeStringTest, ConstructorsCopyTheGivenOrMeasuredLength) {
  struct Case {
    const wchar_t* text;
    int32_t length;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"abc", -1, L"abc"},
      {L"abcdef", 2, L"ab"},
      {L"abc", 0, L""},
      {nullptr, 7, L""},
      {L"a\0b", 3, L"a\0b"s},
      {L"a\0b", -1, L"a"},
      {L"\xD83D\xDE00", -1, L"\xD83D\xDE00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected));
    heap_watch::Scope heap;
    const VtUnicodeString s(c.text, c.length);
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(s.Length(), c.expected.size());
    EXPECT_TRUE(WellFormed(s));
    EXPECT_EQ(heap.allocations(), c.expected.empty() ? 0 : 1);
    if (!c.expected.empty()) {
      // Two bytes per code unit: "ab" needs 2 * (2 + 1) = 6 bytes.
      EXPECT_EQ(heap.lastRequest(), 2 * (c.expected.size() + 1));
    }
  }
}

TEST(VtUnicodeStringTest, CopiesOwnTheirCharactersAndNothingLeaks) {
  // The Scope spans the whole block, so live() is checked after every string in it has been
  // destroyed.
  heap_watch::Scope heap;
  {
    const VtUnicodeString original(L"path");
    VtUnicodeString copy(original);
    EXPECT_NE(copy.GetBuffer(), original.GetBuffer());
    EXPECT_EQ(Text(copy), L"path");

    VtUnicodeString assigned(L"something longer");
    // A shorter text is assigned over a longer one and still gets a buffer of its own.
    assigned = original;
    EXPECT_NE(assigned.GetBuffer(), original.GetBuffer());
    EXPECT_EQ(Text(assigned), L"path");

    assigned = VtUnicodeString();  // assigning an empty string releases the buffer
    EXPECT_TRUE(WellFormed(assigned));
    EXPECT_TRUE(assigned.IsEmpty());

    copy.Clear();
    EXPECT_TRUE(WellFormed(copy));
    EXPECT_EQ(Text(original), L"path");

    // Destroyed through a pointer, the whole string goes.
    VtUnicodeString* owned = new VtUnicodeString(L"owned");
    delete owned;
  }
  EXPECT_EQ(heap.live(), 0);
}

TEST(VtStringTest, AssignTakesTheExactLengthAndNullGivesEmpty) {
  VtString s("previous");
  s.Assign("abc\0def", 7);
  EXPECT_EQ(Text(s), "abc\0def"s);
  s.Assign(nullptr, 5);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(WellFormed(s));
  s.Assign("abc", 2);
  EXPECT_EQ(Text(s), "ab");
  s.Assign("abc", 0);
  EXPECT_TRUE(WellFormed(s));
  EXPECT_TRUE(s.IsEmpty());
}

// Freed blocks are overwritten by the heap watch, so copying from a buffer
// after releasing it would show as wrong text here.
TEST(VtUnicodeStringTest, AssigningFromItselfKeepsTheText) {
  VtUnicodeString s(L"abcdef");
  const VtUnicodeString& alias = s;
  s = alias;
  EXPECT_EQ(Text(s), L"abcdef");
  s.Assign(s.GetBuffer(), s.Length());
  EXPECT_EQ(Text(s), L"abcdef");
  // The source starts inside the string's own buffer: offset 2, three characters of "abcdef" give
  // "cde".
  s.Assign(s.GetBuffer() + 2, 3);
  EXPECT_EQ(Text(s), L"cde");
  EXPECT_TRUE(WellFormed(s));
}

TEST(VtStringTest, AssigningFromItselfKeepsTheText) {
  VtString s("abcdef");
  const VtString& alias = s;
  s = alias;
  EXPECT_EQ(Text(s), "abcdef");
  s.Assign(s.GetBuffer() + 1, 4);
  EXPECT_EQ(Text(s), "bcde");
  // Appending the string to itself must read the four characters before the buffer changes.
  s.Append(s);
  EXPECT_EQ(Text(s), "bcdebcde");
}

TEST(VtStringTest, IsValidIndexComparesUnsigned) {
  struct Case {
    std::wstring text;
    uint32_t index;
    bool valid;
  };
  const Case cases[] = {
      {L"", 0, false},  {L"", kNotFound, false},   {L"abc", 0, true},
      {L"abc", 2, true}, {L"abc", 3, false},       {L"abc", kNotFound, false},
  };
  for (const Case& c : cases) {
    // kNotFound is the largest unsigned value, so an unsigned comparison with the length rejects
    // it; an empty string has no valid index, not even 0.
    EXPECT_EQ(U(c.text).IsValidIndex(c.index), c.valid) << c.index;
    // The narrow copy takes each code unit as a byte, which keeps these ASCII texts unchanged.
    EXPECT_EQ(B(std::string(c.text.begin(), c.text.end())).IsValidIndex(c.index), c.valid);
  }
  EXPECT_TRUE(U(L"").IsEmpty());
  EXPECT_FALSE(U(L"").IsNotEmpty());
  // A single 0 character is still a length of 1.
  EXPECT_TRUE(U(L"\0"s).IsNotEmpty());
}

// --- Sizes and out-of-memory -----------------------------------------------

// A length whose buffer size cannot be expressed (its +1 or its doubling wraps
// in 32 bits) or exceeds 2 GiB is refused before any character is read, and the
// string is left empty.
TEST(VtUnicodeStringTest, OversizedLengthsFailLikeOutOfMemory) {
  // 0xFFFFFFFF + 1 wraps to 0; (0x7FFFFFFF + 1) * 2 wraps to 0; 0x3FFFFFFF needs (0x3FFFFFFF + 1)
  // * 2 = 0x80000000 bytes.
  const uint32_t lengths[] = {0x3FFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  for (uint32_t length : lengths) {
    VtUnicodeString s(L"kept?");
    // Created after s, so s's own buffer is not counted; zero allocations shows the refusal comes
    // before the heap is asked.
    heap_watch::Scope heap;
    EXPECT_THROW(s.Assign(L"short", length), std::bad_alloc) << length;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(WellFormed(s));
    EXPECT_EQ(heap.allocations(), 0);
  }
  // -2 is not the -1 that asks for measuring, and it is refused like an oversized length.
  EXPECT_THROW(VtUnicodeString(L"short", -2), std::bad_alloc);
}

TEST(VtStringTest, OversizedLengthsFailLikeOutOfMemory) {
  // One byte per character here, so only the +1 can wrap: 0xFFFFFFFF + 1 gives 0.
  const uint32_t lengths[] = {0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (uint32_t length : lengths) {
    VtString s("kept?");
    heap_watch::Scope heap;
    EXPECT_THROW(s.Assign("short", length), std::bad_alloc) << length;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(heap.allocations(), 0);
  }
  // A plain constructor throws here, whereas AssignUtf8 answers a negative count other than -1
  // with an empty string.
  EXPECT_THROW(VtString("short", -2), std::bad_alloc);
}

// Refusal(0) refuses every allocation while the operation runs; only std::bad_alloc counts as
// true, and the refusal ends when the function returns.
template <class F>
bool ThrowsWhenHeapRefuses(F operation) {
  heap_watch::Refusal refusal;
  try {
    operation();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

TEST(VtUnicodeStringTest, OutOfMemoryLeavesAssignEmptyAndAppendUnchanged) {
  heap_watch::Scope heap;
  {
    VtUnicodeString target(L"target");
    const VtUnicodeString tail(L"tail");
    // Kept to show that a failed Append leaves the very same buffer in place, not a copy of it.
    const wchar_t* before = target.GetBuffer();

    // Append takes its argument by value; let that copy succeed and refuse the
    // new buffer.
    {
      // One allocation is allowed: the by-value copy of tail.
      heap_watch::Refusal refusal(1);
      EXPECT_THROW(target.Append(tail), std::bad_alloc);
    }
    EXPECT_EQ(target.GetBuffer(), before);
    EXPECT_EQ(Text(target), L"target");

    // Unlike Append, a failed Assign does not keep the old text: the string ends up empty.
    EXPECT_TRUE(ThrowsWhenHeapRefuses([&] { target.Assign(L"new", 3); }));
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_TRUE(WellFormed(target));

    // A copy that fails while being constructed must not leave a block behind; the final live()
    // check covers it.
    EXPECT_TRUE(ThrowsWhenHeapRefuses([&] { VtUnicodeString copy(tail); }));
    EXPECT_TRUE(ThrowsWhenHeapRefuses([&] { target = tail; }));
    // After a failed assignment only the shape is checked, not which text remains.
    EXPECT_TRUE(WellFormed(target));
  }
  EXPECT_EQ(heap.live(), 0);
}

TEST(VtStringTest, OutOfMemoryLeavesAssignEmptyAndAppendUnchanged) {
  heap_watch::Scope heap;
  {
    VtString target("target");
    const VtString tail("tail");
    // Every allocation is refused here, including any copy Append makes, and the target must still
    // read "target".
    EXPECT_TRUE(ThrowsWhenHeapRefuses([&] { target.Append(tail); }));
    EXPECT_EQ(Text(target), "target");
    EXPECT_TRUE(ThrowsWhenHeapRefuses([&] { target.Assign("new", 3); }));
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_TRUE(WellFormed(target));
  }
  EXPECT_EQ(heap.live(), 0);
}

// --- Append and concatenation -----------------------------------------------

TEST(VtUnicodeStringTest, AppendAndConcatenation) {
  struct Case {
    std::wstring left, right;
  };
  const Case cases[] = {
      {L"ab", L"cd"}, {L"", L"cd"}, {L"ab", L""}, {L"", L""}, {L"a\0"s, L"\0b"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.left + L"|" + c.right));
    const VtUnicodeString left = U(c.left);
    const VtUnicodeString right = U(c.right);
    // operator+ builds a new string; the case with a 0 on each side checks that neither 0 ends the
    // join.
    const VtUnicodeString sum = left + right;
    EXPECT_EQ(Text(sum), c.left + c.right);
    EXPECT_TRUE(WellFormed(sum));
    EXPECT_EQ(Text(left), c.left);  // operands unchanged
    EXPECT_EQ(Text(right), c.right);

    VtUnicodeString target = U(c.left);
    target.Append(right);
    EXPECT_EQ(Text(target), c.left + c.right);
    EXPECT_TRUE(WellFormed(target));
  }
  for (const Case& c : cases) {
    // Narrow operands are taken unit by unit from the wide texts.
    VtString target = B(std::string(c.left.begin(), c.left.end()));
    const std::string right(c.right.begin(), c.right.end());
    target.Append(B(right));
    EXPECT_EQ(Text(target), std::string(c.left.begin(), c.left.end()) + right);
    EXPECT_EQ(Text(B("x") + B(right)), "x" + right);
  }
}

TEST(VtUnicodeStringTest, AppendingNothingKeepsTheBufferAndSelfAppendDoubles) {
  VtUnicodeString s(L"ab");
  const wchar_t* before = s.GetBuffer();
  {
    heap_watch::Scope heap;
    // Appending an empty string needs no new buffer, so the pointer stays the same.
    s.Append(VtUnicodeString());
    EXPECT_EQ(heap.allocations(), 0);
  }
  EXPECT_EQ(s.GetBuffer(), before);
  s.Append(s);
  EXPECT_EQ(Text(s), L"abab");
  EXPECT_EQ(Text(s.WithBackslash()), L"abab\\");
  // WithBackslash on an empty string gives a single backslash.
  EXPECT_EQ(Text(VtUnicodeString().WithBackslash()), L"\\");
}

// --- Comparisons --------------------------------------------------------------

TEST(VtUnicodeStringTest, EqualsAndEqualsNoCase) {
  struct Case {
    std::wstring a, b;
    bool equal, equalNoCase;
  };
  const Case cases[] = {
      {L"", L"", true, true},
      {L"abc", L"abc", true, true},
      {L"ABC", L"abc", false, true},
      {L"aBc", L"AbC", false, true},
      {L"abc", L"abcd", false, false},
      {L"abc", L"abd", false, false},
      {L"", L"a", false, false},
      // The comparison ends at a 0 that both have at the same place.
      {L"a\0b"s, L"a\0c"s, true, true},
      {L"a\0b"s, L"abc", false, false},
      {L"A\0b"s, L"a\0C"s, false, true},
      // Only A-Z fold: not the neighbours of the letter ranges, not accents.
      {L"@[", L"`{", false, false},
      {L"\u00C9", L"\u00E9", false, false},
      {L"Z", L"z", false, true},
  };
  // '@' (0x40) and '[' (0x5B) lie just outside A-Z; adding 32 to them gives '`' and '{', which
  // must not count as their lower case.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    // Each pair is compared in both orders so that neither method depends on which side is longer.
    EXPECT_EQ(U(c.a).Equals(U(c.b)), c.equal);
    EXPECT_EQ(U(c.b).Equals(U(c.a)), c.equal);
    EXPECT_EQ(U(c.a).EqualsNoCase(U(c.b)), c.equalNoCase);
    EXPECT_EQ(U(c.b).EqualsNoCase(U(c.a)), c.equalNoCase);
  }
}

// --- Substring and searches -----------------------------------------------------

TEST(VtUnicodeStringTest, Substring) {
  struct Case {
    uint32_t start, count;
    std::wstring expected;
  };
  const Case cases[] = {
      {0, 4, L"abcd"}, {2, 100, L"cd"}, {1, 2, L"bc"},   {1, 0, L""},
      {4, 1, L""},     {9, 1, L""},     {0, kNotFound, L"abcd"}, {3, kNotFound, L"d"},
      {kNotFound, kNotFound, L""},
  };
  const VtUnicodeString source(L"abcd");
  // A start at or past the end gives empty, a count past the end stops at the end, and kNotFound
  // as a count means "to the end".
  for (const Case& c : cases) {
    const VtUnicodeString part = source.Substring(c.start, c.count);
    EXPECT_EQ(Text(part), c.expected) << c.start << "," << c.count;
    EXPECT_TRUE(WellFormed(part));
  }
  EXPECT_EQ(Text(source), L"abcd");
  EXPECT_TRUE(VtUnicodeString().Substring(0, kNotFound).IsEmpty());
}

TEST(VtUnicodeStringTest, FindFindNoCaseAndReverseFind) {
  struct Case {
    std::wstring text, what;
    uint32_t start;
    uint32_t find, findNoCase, reverseFind;
  };
  const Case cases[] = {
      {L"abcb", L"b", 0, 1, 1, 3},
      {L"abcb", L"b", 2, 3, 3, 3},
      {L"abcb", L"b", 4, kNotFound, kNotFound, 3},
      {L"abcb", L"B", 0, kNotFound, 1, kNotFound},
      {L"abc", L"", 2, 2, 2, 3},
      {L"abc", L"", 3, kNotFound, kNotFound, 3},
      {L"", L"", 0, kNotFound, kNotFound, 0},
      {L"abc", L"abcde", 0, kNotFound, kNotFound, kNotFound},
      {L"abc", L"abc", 0, 0, 0, 0},
      {L"abc", L"bc", 2, kNotFound, kNotFound, 1},
      {L"C:\\a\\b", L"\\", 0, 2, 2, 4},
      {L"ABAB", L"ab", 1, kNotFound, 2, kNotFound},
      {L"x\u00C9", L"\u00E9", 0, kNotFound, kNotFound, kNotFound},
      {L"a\0b\0"s, L"\0"s, 0, 1, 1, 3},
  };
  // With an empty search text, Find returns start only while start is below the length;
  // ReverseFind ignores start and returns the length, e.g. 3 for "abc" and 0 for "".
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " / " + testing::PrintToString(c.what) +
                 " from " + std::to_string(c.start));
    const VtUnicodeString text = U(c.text);
    EXPECT_EQ(text.Find(U(c.what), c.start), c.find);
    EXPECT_EQ(text.FindNoCase(U(c.what), c.start), c.findNoCase);
    EXPECT_EQ(text.ReverseFind(U(c.what)), c.reverseFind);
  }
}

// Plain references built on the standard library, with this class's rules
// for an empty text.
uint32_t ReferenceFind(const std::wstring& text, const std::wstring& what, uint32_t start) {
  // An empty what matches at start only inside the text: "abc" with start 2 gives 2, start 3 gives
  // kNotFound.
  if (what.empty()) return start < text.size() ? start : kNotFound;
  const size_t p = text.find(what, start);
  return p == std::wstring::npos ? kNotFound : static_cast<uint32_t>(p);
}

std::wstring AsciiLower(std::wstring s) {
  for (wchar_t& c : s) {
    // Folds only A-Z, the same rule EqualsNoCase follows, so é stays as it is.
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  }
  return s;
}

std::wstring ReferenceReplaceAll(const std::wstring& text, const std::wstring& find,
                                 const std::wstring& replacement) {
  std::wstring result;
  size_t from = 0;
  // Matches do not overlap: "aaa" with "aa" matches at 0, continues at 2, finds nothing more and
  // gives "b" + "a" = "ba".
  for (size_t p = text.find(find); p != std::wstring::npos; p = text.find(find, from)) {
    result += text.substr(from, p - from) + replacement;
    from = p + find.size();
  }
  return result + text.substr(from);
}

std::wstring RandomText(std::mt19937& rng, size_t maxLength) {
  // Upper and lower case, a backslash, a 0 and a non-ASCII letter exercise folding, 0 handling and
  // the A-Z-only rule.
  static const wchar_t kAlphabet[] = {L'a', L'A', L'b', L'\\', L'\0', L'\u00E9'};
  // Length is anywhere from 0 to maxLength inclusive.
  std::wstring s(rng() % (maxLength + 1), L' ');
  for (wchar_t& c : s) c = kAlphabet[rng() % 6];
  return s;
}

TEST(VtUnicodeStringTest, SearchesMatchAPlainReferenceOnRandomTexts) {
  // A fixed seed makes every run test the same texts, so a failure can be repeated.
  std::mt19937 rng(20261212);
  for (int i = 0; i < 4000; ++i) {
    const std::wstring text = RandomText(rng, 12);
    const std::wstring what = RandomText(rng, 3);
    // Starts up to 14 can lie past the end of texts of at most 12 characters.
    const uint32_t start = rng() % 15;
    SCOPED_TRACE(testing::PrintToString(text) + " / " + testing::PrintToString(what));
    const VtUnicodeString s = U(text);
    ASSERT_EQ(s.Find(U(what), start), ReferenceFind(text, what, start));
    ASSERT_EQ(s.FindNoCase(U(what), start),
              ReferenceFind(AsciiLower(text), AsciiLower(what), start));
    // std::wstring::rfind of an empty text returns the length, the same rule ReverseFind follows.
    const size_t r = text.rfind(what);
    ASSERT_EQ(s.ReverseFind(U(what)), r == std::wstring::npos ? kNotFound : r);
    // The reference loop would match an empty find text at the same place forever, so those texts
    // are left out.
    if (!what.empty()) {
      ASSERT_EQ(Text(s.ReplaceAll(U(what), U(L"<>"))), ReferenceReplaceAll(text, what, L"<>"));
    }
  }
}

// --- ReplaceAll ------------------------------------------------------------------

TEST(VtUnicodeStringTest, ReplaceAll) {
  struct Case {
    std::wstring text, find, replacement, expected;
  };
  const Case cases[] = {
      {L"banana", L"a", L"aa", L"baanaanaa"},  // the replacement is not searched again
      {L"abc", L"x", L"y", L"abc"},
      {L"aaa", L"aa", L"b", L"ba"},
      {L"a-b-c", L"-", L"", L"abc"},
      {L"abc", L"abc", L"", L""},
      {L"C:\\p\\..\\q", L"\\..\\", L"\\", L"C:\\p\\q"},
      {L"", L"a", L"b", L""},
      {L"abc", L"", L"x", L"abc"},  // an empty find text changes nothing
      {L"a\0a"s, L"\0"s, L"-", L"a-a"},
  };
  // Replacements are not searched again, and an empty find text leaves the text unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const VtUnicodeString text = U(c.text);
    const VtUnicodeString result = text.ReplaceAll(U(c.find), U(c.replacement));
    EXPECT_EQ(Text(result), c.expected);
    EXPECT_TRUE(WellFormed(result));
    // ReplaceAll returns a new string; the source must keep its text.
    EXPECT_EQ(Text(text), c.text);
  }
}

}  // namespace
