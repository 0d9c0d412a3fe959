// The adapters' records: the stored parameter block, the record builders and
// the records handed to the custom-parameter dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "adapters/link/custom_ui.h"
#include "adapters/link/host_request.h"
#include "adapters/link/persisted_params.h"
#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

using testing::ChoiceEntry;
using testing::SliderEntry;

// A stored block: the int32 count, then `entries` whole entries, then
// `extraBytes` bytes of a partial one.
std::vector<uint8_t> StoredBlock(int32_t count, int32_t entries, size_t extraBytes = 0) {
  std::vector<uint8_t> bytes(4 + entries * sizeof(ParamEntry) + extraBytes, 0xEE);
  std::memcpy(bytes.data(), &count, 4);
  for (int32_t i = 0; i < entries; ++i) {
    const ParamEntry entry = SliderEntry(static_cast<float>(i));
    std::memcpy(bytes.data() + 4 + i * sizeof(ParamEntry), &entry, sizeof(entry));
  }
  return bytes;
}

TEST(PersistedParamsTest, ReadsNoMoreThanFortyEntriesNorMoreThanTheBlockHolds) {
  struct Case {
    const char* what;
    int32_t count;
    int32_t entries;
    size_t extraBytes;
    int32_t expected;
  } const cases[] = {
      {"484 bytes, count 40", 40, 40, 0, 40},
      {"544 bytes, count 45", 45, 45, 0, 40},
      {"count 0", 0, 3, 0, 0},
      {"negative count", -1, 3, 0, 0},
      {"most negative count", std::numeric_limits<int32_t>::min(), 3, 0, 0},
      {"count beyond the bytes", 10, 3, 0, 3},
      {"a partial last entry", 4, 3, 11, 3},
      {"count only", 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> stored = StoredBlock(c.count, c.entries, c.extraBytes);
    const ParamBlock block = PersistedParams::Read(stored.data(), stored.size());
    EXPECT_EQ(block.count, c.expected) << c.what;
    for (int32_t i = 0; i < block.count; ++i) {
      EXPECT_EQ(block.entries[i].kind, kParamSlider) << c.what;
      EXPECT_EQ(block.entries[i].value.slider, static_cast<float>(i)) << c.what;
    }
  }
}

TEST(PersistedParamsTest, ShortOrMissingBlocksAreEmpty) {
  const uint8_t bytes[3] = {1, 0, 0};
  for (size_t size : {0, 1, 3}) EXPECT_EQ(PersistedParams::Read(bytes, size).count, 0) << size;
  EXPECT_EQ(PersistedParams::Read(nullptr, 100).count, 0);
}

TEST(PersistedParamsTest, WritesTheCountThenTheEntries) {
  ParamBlock block{};
  block.count = 2;
  block.entries[0] = SliderEntry(0.5f);
  block.entries[1] = ChoiceEntry(3);
  // 0.5f is 0x3F000000; little-endian throughout.
  const std::vector<uint8_t> golden = {
      2, 0, 0, 0,                                        // count
      0, 0, 0, 0x3F, 0, 0, 0, 0, 2, 0, 0, 0,             // slider 0.5
      3, 0, 0, 0,    0, 0, 0, 0, 1, 0, 0, 0,             // choice 3
  };
  EXPECT_EQ(PersistedParams::Write(block), golden);

  const std::vector<uint8_t> empty = {0, 0, 0, 0};
  block.count = 0;
  EXPECT_EQ(PersistedParams::Write(block), empty);
  block.count = -7;
  EXPECT_EQ(PersistedParams::Write(block), empty);
  block.count = 45;
  EXPECT_EQ(PersistedParams::Write(block).size(), 484u);
}

TEST(PersistedParamsTest, ReadGivesBackWhatWriteStored) {
  ParamBlock block{};
  block.count = kMaxParamBlockEntries;
  for (int32_t i = 0; i < block.count; ++i) block.entries[i] = ChoiceEntry(i * 7);
  const std::vector<uint8_t> stored = PersistedParams::Write(block);
  const ParamBlock read = PersistedParams::Read(stored.data(), stored.size());
  EXPECT_EQ(std::memcmp(&read, &block, sizeof(block)), 0);
}

}  // namespace
}  // namespace tw
