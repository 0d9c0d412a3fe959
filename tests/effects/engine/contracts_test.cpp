/*
 * Checks the interface contracts shared across the library. Each interface identifier constant is
 * compared byte for byte with the bytes that BytesOfText builds from its registry text. Identifier
 * equality is shown to depend on every one of the sixteen bytes, and the effect flag words are
 * checked as bit sets built from named flags and raw bits.
 */
#include "effects/engine/contracts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace tw {
namespace {

// Bytes of an identifier in its registry text form, laid out as Windows keeps a
// GUID: the first three groups little-endian, the last two as written.
std::string BytesOfText(const char* text) {
  // Eleven fields are parsed: three groups of 8, 4 and 4 hex digits, then eight single bytes, each
  // of two digits; a count other than 11 fails the test and names the text.
  unsigned a, b, c, d[8];
  EXPECT_EQ(std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &a, &b, &c, &d[0], &d[1],
                        &d[2], &d[3], &d[4], &d[5], &d[6], &d[7]),
            11)
      << text;
  std::string bytes;
  // The lowest byte comes first, so for a = 0x12345678 the four bytes come out 78, 56, 34, 12.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((a >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) bytes += static_cast<char>((b >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) bytes += static_cast<char>((c >> (8 * i)) & 0xFF);
  // The last eight bytes keep the order they are written in; each parsed value has at most two hex
  // digits, so it fits one char.
  for (unsigned v : d) bytes += static_cast<char>(v);
  return bytes;
}

TEST(Contracts, InterfaceIdentifiersHoldTheirPublishedBytes) {
  const struct {
    // Held by reference, so the test reads the bytes of the library's own constant.
    const Guid& iid;
    const char* text;
  } cases[] = {
      {kIidIUnknown, "{00000000-0000-0000-C000-000000000046}"},
      {kIidIEffectLibrary, "{9B8D0B5F-065A-46B1-889C-F057934CE8A4}"},
      {kIidIVideoEffect, "{0BCF7FCD-6BE5-4A40-9A49-A68D6BF66026}"},
      {kIidIVideoHost, "{4ABCB36F-7FDC-43E6-B45D-FAD4D7AA80DD}"},
      {kIidIMemoryAllocator, "{9F635B81-506A-4DEE-9DC7-9E0BABA2D5A2}"},
      {kIidIFrameProcessor, "{B9D19C11-28CC-4C17-80C6-235DAD31684A}"},
      {kIidIPresetSaver, "{44CD1462-6E3D-438E-9B72-8C533AA8FD8C}"},
      {kIidITextTranslator, "{F6E85D4E-DC38-476C-AC59-EB500BA93CDC}"},
  };
  for (const auto& c : cases) {
    // Reads the constant's 16 bytes as they lie in memory, so the Guid's layout and byte order are
    // both checked, not only its value.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c.iid), 16), BytesOfText(c.text)) << c.text;
  }
}

TEST(Contracts, IdentifiersCompareAllSixteenBytes) {
  for (int i = 0; i < 16; ++i) {
    Guid other = kIidIVideoEffect;
    // Flipping the lowest bit of byte i alone must make the two differ, so the comparison can skip
    // no byte.
    reinterpret_cast<uint8_t*>(&other)[i] ^= 0x01;
    EXPECT_FALSE(IsEqualGuid(other, kIidIVideoEffect)) << "byte " << i;
  }
  Guid copy;
  // A raw byte copy rather than an assignment, so equality is shown to rest on the bytes alone.
  std::memcpy(&copy, &kIidIVideoEffect, sizeof copy);
  EXPECT_TRUE(IsEqualGuid(copy, kIidIVideoEffect));
}

TEST(Contracts, FlagWordsAreTheDocumentedBitSets) {
  // Every effect: two inputs and the three bits no component reads.
  EXPECT_EQ(kEffectFlagsCommon, EffectFlagTwoInputs | 0x40 | 0x80 | 0x200);
  // Dot Matrix differs from the common word only by the compositing bit.
  EXPECT_EQ(kEffectFlagsDotMatrix, kEffectFlagsCommon | EffectFlagCompositeOverBackground);
  // No effect in the common word asks for neighbouring frames.
  EXPECT_EQ(kEffectFlagsCommon & EffectFlagNeedsNeighbourFrames, 0);
}

}  // namespace
}  // namespace tw
