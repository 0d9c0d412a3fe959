// Helpers shared by the util tests: strings of exact length (0 characters
// inside allowed) and their text as standard strings for comparison.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "util/vt_string.h"

inline VtUnicodeString U(const std::wstring& text) {
  VtUnicodeString s;
  s.Assign(text.data(), static_cast<uint32_t>(text.size()));
  return s;
}

inline VtString B(const std::string& text) {
  VtString s;
  s.Assign(text.data(), static_cast<uint32_t>(text.size()));
  return s;
}

inline std::wstring Text(const VtUnicodeString& s) {
  return s.GetBuffer() ? std::wstring(s.GetBuffer(), s.Length()) : std::wstring();
}

inline std::string Text(const VtString& s) {
  return s.GetBuffer() ? std::string(s.GetBuffer(), s.Length()) : std::string();
}

// Empty strings own no buffer; others end with a terminator after the length.
template <class S>
::testing::AssertionResult WellFormed(const S& s) {
  if (s.Length() == 0) {
    if (s.GetBuffer() == nullptr) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "empty string keeps a buffer";
  }
  if (s.GetBuffer() == nullptr) return ::testing::AssertionFailure() << "no buffer";
  if (s.GetBuffer()[s.Length()] != 0) return ::testing::AssertionFailure() << "no terminator";
  return ::testing::AssertionSuccess();
}
