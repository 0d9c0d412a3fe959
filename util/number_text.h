// Numbers as text without the C library's locale: a host process in which
// some component sets a locale with a decimal comma must neither turn "0.53"
// into 0 nor show "0,530000".
#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace tw {

// `value` with `decimals` places, as "%.*f" writes it in the "C" locale.
inline std::string FixedText(double value, int decimals = 6) {
  char text[400];  // the longest finite double with its decimals
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
  return end.ec == std::errc() ? std::string(text, end.ptr) : std::string();
}

// The number `text` begins with, after blanks and an optional '+': its end,
// or null when the text begins with no number or one out of T's range.
// "inf" and "nan" are numbers here.
template <typename T>
const char* ParseLeadingNumber(const char* text, T* value) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  if (*text == '+') ++text;
  const char* end = text;
  while (*end != '\0') ++end;
  const auto result = std::from_chars(text, end, *value);
  return result.ec == std::errc() ? result.ptr : nullptr;
}

// The whole of `text` as one number, blanks around it allowed.
template <typename T>
bool ParseWhole(const char* text, T* value) {
  const char* end = ParseLeadingNumber(text, value);
  if (end == nullptr) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  return *end == '\0';
}

}  // namespace tw
