/*
 * Checks the UTF-8 and ANSI conversions of VtUnicodeString and VtString against worked byte
 * sequences, a reference encoder, every code point and the runner's ANSI code page. Strings are
 * built with U and B at their exact length and read back with Text, so 0 characters inside are
 * compared too. Each result is also checked with WellFormed: empty means no buffer, anything else
 * is terminated. A heap_watch::Scope around each AssignUtf8 case checks that nothing stays
 * allocated once the string is gone.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "heap_watch.h"
#include "string_testing.h"
#include "util/vt_string.h"

using namespace std::string_literals;

namespace {

// A plain UTF-8 encoder for one code point, written from the encoding's
// definition, as the reference for the platform conversions.
std::string EncodeUtf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two-byte form, e.g. 0xE9: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Four-byte form, e.g. 0x1F600: 0xF0 | 0 = 0xF0, 0x80 | 0x1F = 0x9F, 0x80 | 0x18 = 0x98, 0x80
    // | 0 = 0x80.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

TEST(StringConversionsTest, ToUtf8WorkedExamples) {
  struct Case {
    std::wstring text;
    std::string utf8;
  };
  const Case cases[] = {
      {L"", ""},
      {L"abc", "abc"},
      {L"\u00E9", "\xC3\xA9"},
      {L"\u20AC", "\xE2\x82\xAC"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {L"C:\\Program Files\\Veltrane", "C:\\Program Files\\Veltrane"},
      {L"a\0b"s, "a\0b"s},  // a 0 inside the length is converted too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const VtUnicodeString source = U(c.text);
    const VtString utf8 = source.ToUtf8();
    EXPECT_EQ(Text(utf8), c.utf8);
    EXPECT_TRUE(WellFormed(utf8));
    // Converting must leave the source string as it was.
    EXPECT_EQ(Text(source), c.text);

    // The target starts non-empty, so AssignUtf8 has to replace the old text, including with
    // nothing.
    VtUnicodeString back(L"previous");
    back.AssignUtf8(c.utf8.data(), static_cast<int32_t>(c.utf8.size()));
    EXPECT_EQ(Text(back), c.text);
    EXPECT_TRUE(WellFormed(back));
  }
}

TEST(StringConversionsTest, EveryCodePointRoundTripsThroughUtf8) {
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    // Surrogate units on their own are no code points and have no UTF-8 form; they are only tested
    // as pairs below.
    if (unit >= 0xD800 && unit < 0xE000) continue;
    const wchar_t text[1] = {static_cast<wchar_t>(unit)};
    const VtString utf8 = VtUnicodeString(text, 1).ToUtf8();
    // ASSERT stops at the first wrong unit instead of reporting thousands of them; the unit is
    // printed in hex.
    ASSERT_EQ(Text(utf8), EncodeUtf8(unit)) << std::hex << unit;
    VtUnicodeString back;
    back.AssignUtf8(utf8.GetBuffer(), static_cast<int32_t>(utf8.Length()));
    ASSERT_EQ(back.Length(), 1u) << std::hex << unit;
    ASSERT_EQ(static_cast<uint32_t>(back.GetBuffer()[0]), unit);
  }
  // Surrogate pairs: every high surrogate with low surrogates across the range.
  for (uint32_t high = 0xD800; high < 0xDC00; ++high) {
    for (uint32_t low : {0xDC00u, 0xDD55u, 0xDFFFu}) {
      const wchar_t text[2] = {static_cast<wchar_t>(high), static_cast<wchar_t>(low)};
      // For example high 0xD83D and low 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
      const VtString utf8 = VtUnicodeString(text, 2).ToUtf8();
      ASSERT_EQ(Text(utf8), EncodeUtf8(cp)) << std::hex << cp;
      VtUnicodeString back;
      // A length of -1 makes AssignUtf8 measure up to the terminator that ToUtf8's result carries.
      back.AssignUtf8(utf8.GetBuffer(), -1);
      ASSERT_EQ(Text(back), std::wstring(text, 2)) << std::hex << cp;
    }
  }
}

TEST(StringConversionsTest, AssignUtf8LengthsAndEmptyInputs) {
  struct Case {
    const char* utf8;
    int32_t length;
    std::wstring expected;
  };
  const Case cases[] = {
      {"\xC3\xA9", -1, L"\u00E9"},
      {"abc", 2, L"ab"},
      {"abc", -1, L"abc"},
      {"x", 0, L""},
      {nullptr, -1, L""},
      {nullptr, 4, L""},
      {"", -1, L""},
      {"abc", -7, L""},  // no meaningful byte count: nothing is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected) + " " + std::to_string(c.length));
    // Created per case, so live() only counts what this one assignment leaves behind.
    heap_watch::Scope heap;
    {
      VtUnicodeString s(L"previous text");
      s.AssignUtf8(c.utf8, c.length);
      EXPECT_EQ(Text(s), c.expected);
      EXPECT_TRUE(WellFormed(s));
    }
    // Zero here also covers null input and unusable lengths: no buffer is kept for an empty
    // result.
    EXPECT_EQ(heap.live(), 0);
  }
}

// With flags 0 the platform replaces what it cannot convert; the result is
// still text, never a failure.
TEST(StringConversionsTest, InvalidUtf8IsReplacedNotRefused) {
  VtUnicodeString s;
  // The literal is split because "\xFFb" would read the b as a further hex digit of the escape.
  s.AssignUtf8("a\xFF" "b", -1);
  ASSERT_EQ(s.Length(), 3u);
  EXPECT_EQ(s.GetBuffer()[0], L'a');
  EXPECT_EQ(s.GetBuffer()[2], L'b');
  // Only the length and the neighbours are fixed; the replacement character is the platform's
  // choice.
  EXPECT_NE(s.GetBuffer()[1], L'\0');
}

// The test runner fixes the ANSI code page to 1252.
TEST(StringConversionsTest, AnsiConversionsUseTheSystemCodePage) {
  // The expected bytes below depend on this code page, so the test stops if it differs.
  ASSERT_EQ(GetACP(), 1252u);
  struct Case {
    std::string ansi;
    std::wstring text;
  };
  const Case cases[] = {
      {"", L""},
      {"Oil", L"Oil"},
      {"\x80", L"\u20AC"},
      {"caf\xE9", L"caf\u00E9"},
      {"\x9F\xFF", L"\u0178\u00FF"},
      {"a\0b"s, L"a\0b"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // Each case is checked both ways: bytes to text here, text back to the same bytes below.
    const VtUnicodeString wide = B(c.ansi).ToUnicode();
    EXPECT_EQ(Text(wide), c.text);
    EXPECT_TRUE(WellFormed(wide));
    const VtString ansi = U(c.text).ToAnsi();
    EXPECT_EQ(Text(ansi), c.ansi);
    EXPECT_TRUE(WellFormed(ansi));
  }
  // A character the code page lacks becomes the platform's default character.
  EXPECT_EQ(Text(U(L"x\u4E2Dy").ToAnsi()), "x?y");
}

}  // namespace
