/*
 * Tests PresetRecord's bounds on its own: AddValue fills at most kMaxPresetValues entries and
 * refuses anything past that or a corrupt count; GetValue returns null outside the range; and the
 * name setters clear their whole fixed field and cut long names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effects/engine/contracts.h"

namespace tw {
namespace {

TEST(PresetRecordTest, AddValueHoldsAHundredEntriesAndRefusesMore) {
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  for (int32_t i = 0; i < kMaxPresetValues; ++i) {
    ParamEntry entry{};
    entry.kind = kParamChoice;
    entry.value.choice = i;
    ASSERT_TRUE(record.AddValue(&entry));
  }
  PresetRecord before = record;
  ParamEntry extra{};
  EXPECT_FALSE(record.AddValue(&extra));
  EXPECT_FALSE(record.AddValue(nullptr));
  // Refused adds must leave every byte of the record as it was.
  EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record)));

  EXPECT_EQ(nullptr, record.GetValue(record.count));
  EXPECT_EQ(nullptr, record.GetValue(-1));
  ASSERT_NE(nullptr, record.GetValue(record.count - 1));
  // The last entry holds 99, the loop index of the hundredth add.
  EXPECT_EQ(99, record.GetValue(record.count - 1)->value.choice);
}

TEST(PresetRecordTest, AddValueOnACorruptCountIsRefused) {
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  ParamEntry entry{};
  for (int32_t count : {-1, 100, 1000}) {
    record.count = count;
    EXPECT_FALSE(record.AddValue(&entry)) << count;
    // With a negative count even index 0 gives null, and index 150 lies past every count tried.
    EXPECT_EQ(nullptr, record.GetValue(0 > count ? 0 : 150)) << count;
  }
}

TEST(PresetRecordTest, NamesClearTheWholeFieldAndStayTerminated) {
  PresetRecord record;
  std::memset(&record, 'x', sizeof(record));
  // A null name clears the whole field, not just its first byte.
  record.SetEffectName(nullptr);
  for (char c : record.EffectName) EXPECT_EQ(0, c);

  record.SetLibraryName("Veltrane Tintwell");
  EXPECT_STREQ("Veltrane Tintwell", record.LibraryName);
  for (size_t i = std::strlen("Veltrane Tintwell"); i < sizeof(record.LibraryName); ++i)
    EXPECT_EQ(0, record.LibraryName[i]);

  const std::string tooLong(300, 'n');
  record.SetEffectName(tooLong.c_str());
  EXPECT_EQ(std::string(259, 'n'), record.EffectName);
  EXPECT_EQ('x', record.values[0].value.bytes[0]);  // nothing written past the field
}

}  // namespace
}  // namespace tw
