/*
 * Holds the table of effects that the RTFx builds choose from, and turns a GUID's text into a Guid
 * value. The macro builds each entry's certification string at compile time by joining string
 * literals around the same guid literal, so the text and the certification always carry the
 * identical GUID. ParseGuid moves through the 8-4-4-2+6 layout with two small helpers that advance
 * one shared text pointer. Any mismatch, including trailing characters, returns a
 * value-initialized Guid.
 */
#include "adapters/rtfx/rtfx_build.h"

#include <cctype>

namespace tw::rtfx {

// Adjacent string literals are joined by the compiler, so `guid` must be a literal and not a
// pointer.
#define TW_RTFX_EFFECT(file, name, guid) \
  {file, name, guid, "{PINNCERTIFIED-START}\"" guid "\"{PINNCERTIFIED-END}"}

const RtfxEffect kRtfxEffects[kEffectCount] = {
    TW_RTFX_EFFECT("VeltraneInkbrightPlus", L"Inkbright Plus", "E09F876E-8E48-4bbc-9B38-43DBF24F14DF"),
    TW_RTFX_EFFECT("VeltraneCharcoal", L"Charcoal", "A33BC3EA-0D4C-4ded-A80F-FDA5477BC733"),
    TW_RTFX_EFFECT("VeltraneGraphitone", L"Colored Pencil", "4A715257-AB96-4c1a-AE76-FAA313005DA8"),
    TW_RTFX_EFFECT("VeltraneDots", L"Dot Matrix", "FD87E578-0B15-4121-93EF-FB612CEDB496"),
    TW_RTFX_EFFECT("VeltraneLumenvalePlus", L"Lumenvale Plus", "2A6DDF62-6B5C-45ce-8150-CCBB988FFF4A"),
    TW_RTFX_EFFECT("VeltraneImpressionist", L"Impressionist", "0A4F549B-9FD0-43b4-A427-5B61909A3BC7"),
    TW_RTFX_EFFECT("VeltraneMosaic", L"Mosaic", "CC9E43CC-564E-4d98-9203-3C499885105A"),
    TW_RTFX_EFFECT("VeltraneOil", L"Oil", "906521C9-73EF-496d-AFA1-A8578067E59F"),
    TW_RTFX_EFFECT("VeltranePaperCollage", L"Paper Collage", "CD703926-8536-4e63-8814-010004907355"),
    TW_RTFX_EFFECT("VeltranePencilRubbing", L"Pencil Rubbing", "0A1BD8FC-76F1-4405-BB6C-B87713B7188C"),
    TW_RTFX_EFFECT("VeltranePosterize", L"Posterize", "B5764C5A-E7CF-4a71-9D3C-2D910353AF14"),
    TW_RTFX_EFFECT("VeltraneWatercolor", L"Watercolor", "61CBD50A-10DC-4029-90C4-911C5960B590"),
};

#undef TW_RTFX_EFFECT

namespace {

// Reads `digits` hex digits at `text`; false on anything else.
bool ReadHex(const char*& text, int digits, uint32_t& value) {
  value = 0;
  // The pointer only advances past digits that were accepted. The terminating '\0' is not a hex
  // digit, so a short string stops here and is never read past its end.
  for (int i = 0; i < digits; ++i, ++text) {
    const int c = static_cast<unsigned char>(*text);
    if (!std::isxdigit(c)) return false;
    // Each digit shifts the value by one hex place, so "8E" gives 8*16 + 14 = 142.
    value = value * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return true;
}

// The pointer advances even when the character is not a dash; callers then give up on the whole
// parse.
bool ReadDash(const char*& text) { return *text++ == '-'; }

}  // namespace

Guid ParseGuid(const char* text) {
  Guid guid{};
  uint32_t d1 = 0, d2 = 0, d3 = 0, part = 0;
  // Short-circuit order keeps the groups in sequence, so each read starts where the one before it
  // ended.
  if (!ReadHex(text, 8, d1) || !ReadDash(text) || !ReadHex(text, 4, d2) || !ReadDash(text) ||
      !ReadHex(text, 4, d3) || !ReadDash(text)) {
    return Guid{};
  }
  // The last 16 digits become 8 bytes, with a dash required after the second byte. So
  // "00000001-0002-0003-0405-060708090A0B" gives data1 1, data2 2, data3 3 and data4
  // {4,5,6,7,8,9,10,11}.
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) {
    if (i == 2 && !ReadDash(text)) return Guid{};
    if (!ReadHex(text, 2, part)) return Guid{};
    tail[i] = static_cast<uint8_t>(part);
  }
  // The whole string must be consumed, so "...0A0B}" is rejected.
  if (*text != '\0') return Guid{};
  guid.data1 = d1;
  // Four hex digits fit 16 bits, so these narrowings lose nothing.
  guid.data2 = static_cast<uint16_t>(d2);
  guid.data3 = static_cast<uint16_t>(d3);
  for (int i = 0; i < 8; ++i) guid.data4[i] = tail[i];
  return guid;
}

}  // namespace tw::rtfx
