// Identifiers written as their registry text ("XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX", braces optional), turned into a Guid at compile time: the
// tables of host identifiers read as the hosts spell them, and a malformed
// text is a compile error rather than a wrong identifier.
#pragma once
#include <cstdint>
#include <stdexcept>

#include "effects/engine/contracts.h"

namespace tw {

namespace guid_text {

constexpr uint32_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  throw std::invalid_argument("not a hexadecimal digit");
}

// `digits` hexadecimal digits of `text` from `at`.
constexpr uint32_t Hex(const char* text, int at, int digits) {
  uint32_t value = 0;
  for (int i = 0; i < digits; ++i) value = value * 16 + HexDigit(text[at + i]);
  return value;
}

}  // namespace guid_text

constexpr Guid GuidText(const char* text) {
  using guid_text::Hex;
  const int o = text[0] == '{' ? 1 : 0;
  if (text[o + 8] != '-' || text[o + 13] != '-' || text[o + 18] != '-' || text[o + 23] != '-') {
    throw std::invalid_argument("not an identifier");
  }
  if (text[o + 36] != (o != 0 ? '}' : '\0') || (o != 0 && text[o + 37] != '\0')) {
    throw std::invalid_argument("not an identifier");
  }
  Guid guid{Hex(text, o, 8),
            static_cast<uint16_t>(Hex(text, o + 9, 4)),
            static_cast<uint16_t>(Hex(text, o + 14, 4)),
            {}};
  guid.data4[0] = static_cast<uint8_t>(Hex(text, o + 19, 2));
  guid.data4[1] = static_cast<uint8_t>(Hex(text, o + 21, 2));
  for (int i = 0; i < 6; ++i) guid.data4[2 + i] = static_cast<uint8_t>(Hex(text, o + 24 + 2 * i, 2));
  return guid;
}

}  // namespace tw
