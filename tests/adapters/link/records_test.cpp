// The adapters' records: the stored parameter block, the record builders and
// the records handed to the custom-parameter dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "adapters/link/custom_ui.h"
#include "adapters/link/lib_link.h"
#include "adapters/link/persisted_params.h"
#include "tests/adapters/support/adapter_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

using testing::CheckBoxEntry;
using testing::ChoiceEntry;
using testing::ColourEntry;
using testing::kStubParamCount;
using testing::kStubParams;
using testing::SliderEntry;

// A stored block: the int32 count, then `entries` whole entries, then
// `extraBytes` bytes of a partial one.
std::vector<uint8_t> StoredBlock(int32_t count, int32_t entries, size_t extraBytes = 0) {
  // The buffer starts filled with 0xEE, so any partial trailing entry is non-zero filler; each
  // whole entry i holds slider value i, so that the order in which entries were read can be
  // checked.
  std::vector<uint8_t> bytes(4 + entries * sizeof(ParamEntry) + extraBytes, 0xEE);
  std::memcpy(bytes.data(), &count, 4);
  for (int32_t i = 0; i < entries; ++i) {
    const ParamEntry entry = SliderEntry(static_cast<float>(i));
    std::memcpy(bytes.data() + 4 + i * sizeof(ParamEntry), &entry, sizeof(entry));
  }
  return bytes;
}

// Read is expected to clamp the count to between 0 and 40 and to the whole 12-byte entries
// present; for example, the partial case has 4 + 36 + 11 = 51 bytes, which hold 3 whole entries,
// so a count of 4 reads as 3, and the most negative count gives 0.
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
    // Only the entries inside the clamped count are checked, each for its slider kind and its
    // value i.
    for (int32_t i = 0; i < block.count; ++i) {
      EXPECT_EQ(block.entries[i].kind, kParamSlider) << c.what;
      EXPECT_EQ(block.entries[i].value.slider, static_cast<float>(i)) << c.what;
    }
  }
}

TEST(PersistedParamsTest, ShortOrMissingBlocksAreEmpty) {
  const uint8_t bytes[3] = {1, 0, 0};
  // Fewer than 4 bytes cannot hold the count, and a null pointer reads as empty whatever size is
  // given.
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
  // Write emits the int32 count and then each entry's 12 bytes, value first and kind last.
  EXPECT_EQ(PersistedParams::Write(block), golden);

  const std::vector<uint8_t> empty = {0, 0, 0, 0};
  block.count = 0;
  EXPECT_EQ(PersistedParams::Write(block), empty);
  // A negative count is written as zero, and a count of 45 is clamped to 40 entries: 4 + 40 × 12 =
  // 484 bytes.
  block.count = -7;
  EXPECT_EQ(PersistedParams::Write(block), empty);
  block.count = 45;
  EXPECT_EQ(PersistedParams::Write(block).size(), 484u);
}

// Uses all 40 entries with distinct choices, so the whole-struct comparison covers every slot and
// any reordering shows.
TEST(PersistedParamsTest, ReadGivesBackWhatWriteStored) {
  ParamBlock block{};
  block.count = kMaxParamBlockEntries;
  for (int32_t i = 0; i < block.count; ++i) block.entries[i] = ChoiceEntry(i * 7);
  const std::vector<uint8_t> stored = PersistedParams::Write(block);
  const ParamBlock read = PersistedParams::Read(stored.data(), stored.size());
  EXPECT_EQ(std::memcmp(&read, &block, sizeof(block)), 0);
}

// The stub library's effect, whose parameters are one of each kind.
class StubEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW((testing::ProgramFolder() + testing::kStubLibraryFile).c_str());
    ASSERT_NE(module_, nullptr);
    // Loaded directly rather than through a link, so the effect's own behaviour is tested without
    // the search and host-information steps.
    library_ = FindExport<GetEffectsLibraryProc>(module_, "GetEffectsLibrary")();
    ASSERT_NE(library_, nullptr);
    effect_ = library_->CreateEffect(0);
  }
  // Released in the reverse of the order in which they were obtained: effect, library, then
  // module.
  void TearDown() override {
    if (effect_ != nullptr) effect_->Release();
    if (library_ != nullptr) library_->Release();
    if (module_ != nullptr) FreeLibrary(module_);
  }

  static ParamEntry Default(int32_t index) {
    // The stub's default, laid out as ParamEntry holds it: value first, then kind.
    return ParamEntry{kStubParams[index].defaultValue, kStubParams[index].kind};
  }
  static void ExpectEntry(const ParamEntry& actual, const ParamEntry& expected, const char* what, int32_t index) {
    EXPECT_EQ(actual.kind, expected.kind) << what << ", entry " << index;
    // Value bytes are compared with memcmp, so the check is bitwise, whatever the kind.
    EXPECT_EQ(std::memcmp(&actual.value, &expected.value, sizeof(ParamValue)), 0) << what << ", entry " << index;
  }

  HMODULE module_ = nullptr;
  IEffectLibrary* library_ = nullptr;
  IVideoEffect* effect_ = nullptr;
};

// ConformParamBlock is expected to set the count to the effect's parameter count, keep each stored
// entry whose kind matches, replace missing or mismatched ones with defaults, and zero every slot
// past the effect's parameters.
TEST_F(StubEffectTest, MissingOrMismatchedEntriesTakeTheDefaults) {
  const ParamEntry slider = SliderEntry(0.9f), choice = ChoiceEntry(1), group = {{}, kParamGroup},
                   colour = ColourEntry(0x00112233), check = CheckBoxEntry(false);
  struct Case {
    const char* what;
    std::vector<ParamEntry> stored;
    int32_t storedCount;  // may differ from the entries given
    std::vector<int32_t> defaulted;  // entries expected to take the default
  } const cases[] = {
      {"matching", {slider, choice, group, colour, check}, 5, {}},
      {"empty", {}, 0, {0, 1, 2, 3, 4}},
      {"negative count", {slider, choice, group, colour, check}, -3, {0, 1, 2, 3, 4}},
      {"short: an older effect", {slider, choice}, 2, {2, 3, 4}},
      {"kind changed", {slider, colour, group, colour, check}, 5, {1}},
      {"long: extra entries dropped", {slider, choice, group, colour, check, slider, slider}, 7, {}},
  };
  for (const Case& c : cases) {
    ParamBlock block{};
    // All given entries are written even past storedCount, so the negative-count case shows that
    // the count, not the entries present, decides what is kept.
    for (size_t i = 0; i < c.stored.size(); ++i) block.entries[i] = c.stored[i];
    block.count = c.storedCount;
    ConformParamBlock(block, *effect_);
    ASSERT_EQ(block.count, kStubParamCount) << c.what;
    for (int32_t i = 0; i < kStubParamCount; ++i) {
      const bool defaulted = std::find(c.defaulted.begin(), c.defaulted.end(), i) != c.defaulted.end();
      ExpectEntry(block.entries[i], defaulted ? Default(i) : c.stored[i], c.what, i);
    }
    for (int32_t i = kStubParamCount; i < kMaxParamBlockEntries; ++i) {
      ExpectEntry(block.entries[i], ParamEntry{}, c.what, i);
    }
  }
}

TEST_F(StubEffectTest, DefaultBlockHoldsEveryParameterInOrder) {
  const ParamBlock block = DefaultParamBlock(*effect_);
  ASSERT_EQ(block.count, kStubParamCount);
  for (int32_t i = 0; i < kStubParamCount; ++i) ExpectEntry(block.entries[i], Default(i), "defaults", i);
}

// The stub effect keeps what a render hands it, for the adapters' tests.
TEST_F(StubEffectTest, TheStubEffectKeepsEachRendersRecordsAndParameters) {
  uint8_t pixels[3][16] = {};
  // Three 2×2 frames at 4 bytes per pixel, 16 bytes each; the output differs from the inputs in
  // stride, host words and orientation, so a mix-up between them would show.
  const FrameDescriptor from(pixels[0], 2, 2, 8, 4, 0, 0, false);
  const FrameDescriptor to(pixels[1], 2, 2, 8, 4, 0, 0, false);
  FrameDescriptor out(pixels[2], 2, 2, -8, 4, 5, 6, true);
  const TimeRecord time(0.5, 0.25, 2.0, 25.0);
  // The host offers only two parameters, so the stub's read of the third must fail.
  testing::FakeVideoHost host({SliderEntry(0.5f), ChoiceEntry(1)});
  ASSERT_TRUE(effect_->Render(&host, &from, &to, &out, &time));

  const testing::StubLibraryState* state = testing::StubLibraryStateOf(module_);
  ASSERT_EQ(state->renderCount, 1);
  const testing::StubRender& render = state->renders[0];
  EXPECT_EQ(render.effectIndex, 0);
  EXPECT_EQ(std::memcmp(&render.from, &from, sizeof(from)), 0);
  EXPECT_EQ(std::memcmp(&render.to, &to, sizeof(to)), 0);
  EXPECT_EQ(std::memcmp(&render.out, &out, sizeof(out)), 0);
  EXPECT_EQ(std::memcmp(&render.time, &time, sizeof(time)), 0);
  EXPECT_TRUE(render.paramRead[0]);
  EXPECT_EQ(render.params[0].value.slider, 0.5f);
  EXPECT_TRUE(render.paramRead[1]);
  EXPECT_EQ(render.params[1].value.choice, 1);
  EXPECT_FALSE(render.paramRead[2]);  // beyond the host's parameters
}

// Builds `T` over memory filled with 0xAB, so that bytes the builder leaves
// alone show.
template <typename T, typename... Args>
T* BuildOverGarbage(void* memory, Args... args) {
  // The memory is filled before placement new; the caller owns the memory and no destructor is
  // ever run on it.
  std::memset(memory, 0xAB, sizeof(T));
  return new (memory) T(args...);
}

// frameNumber is position × rate + 0.5, truncated toward zero and saturated to the int32 range,
// with NaN giving 0; for example, 1.0 × 29.97 + 0.5 = 30.47 gives 30, and -2.0 + 0.5 = -1.5 gives
// -1.
TEST(RecordBuildersTest, TimeRecordFrameNumberIsRoundedThenTruncatedTowardZero) {
  struct Case {
    double position, rate;
    int32_t frame;
  } const cases[] = {
      {1.0, 29.97, 30},   // 29.97 + 0.5
      {0.49, 1.0, 0},     // 0.99
      {0.5, 1.0, 1},
      {2.0, 25.0, 50},
      {-0.7, 1.0, 0},     // -0.2: toward zero, not down
      {-2.0, 1.0, -1},    // -1.5
      {1e12, 30.0, std::numeric_limits<int32_t>::max()},
      {-1e12, 30.0, std::numeric_limits<int32_t>::min()},
      {std::nan(""), 30.0, 0},
  };
  for (const Case& c : cases) {
    const TimeRecord record(c.position, 0.25, 2.0, c.rate);
    EXPECT_EQ(record.frameNumber, c.frame) << c.position << " s at " << c.rate;
  }
}

TEST(RecordBuildersTest, TimeRecordIsAWholeFrameWithEveryByteDefined) {
  alignas(TimeRecord) unsigned char memory[sizeof(TimeRecord)];
  const TimeRecord* record = BuildOverGarbage<TimeRecord>(memory, 1.5, 0.75, 2.0, 30.0);
  EXPECT_EQ(record->size, 56);
  EXPECT_EQ(record->flags, 0x1Fu);
  EXPECT_EQ(record->position, 1.5);
  EXPECT_EQ(record->progress, 0.75);
  EXPECT_EQ(record->duration, 2.0);
  EXPECT_EQ(record->frameRate, 30.0);
  // 1.5 s × 30 + 0.5 = 45.5, truncated to 45.
  EXPECT_EQ(record->frameNumber, 45);
  EXPECT_EQ(record->fieldCode, 3);
  EXPECT_EQ(record->pixelAspect, 0.0);
  // The last two bytes hold no field; they must be zero rather than the 0xAB fill.
  EXPECT_EQ(memory[54], 0);
  EXPECT_EQ(memory[55], 0);
}

TEST(RecordBuildersTest, FrameDescriptorHoldsWhatItIsGivenInFormatZero) {
  alignas(FrameDescriptor) unsigned char memory[sizeof(FrameDescriptor)];
  uint8_t pixels[4];
  FrameDescriptor* frame = BuildOverGarbage<FrameDescriptor>(memory, pixels, 720, 576, -2880, 4, 11, 22, true);
  EXPECT_EQ(frame->pixels, pixels);
  EXPECT_EQ(frame->width, 720);
  EXPECT_EQ(frame->height, 576);
  EXPECT_EQ(frame->rowStride, -2880);
  EXPECT_EQ(frame->bytesPerPixel, 4);
  EXPECT_EQ(frame->hostWord1, 11);
  EXPECT_EQ(frame->hostWord2, 22);
  EXPECT_EQ(frame->format, kFormatBgra8);
  EXPECT_EQ(frame->bottomUp, 1);
  // Every byte after bottomUp must have been zeroed by the constructor, not left as fill.
  for (size_t i = offsetof(FrameDescriptor, bottomUp) + 1; i < sizeof(FrameDescriptor); ++i) {
    EXPECT_EQ(memory[i], 0) << "padding byte " << i;
  }
  // Clear zeroes the whole record, pixel pointer included.
  frame->Clear();
  for (size_t i = 0; i < sizeof(FrameDescriptor); ++i) EXPECT_EQ(memory[i], 0) << "byte " << i;
}

// The dialog records as the dialog library reads them.
TEST(RecordBuildersTest, CustomUIRecordsHoldTheirFixedBytes) {
  alignas(CustomUIInfo) unsigned char info[sizeof(CustomUIInfo)];
  BuildOverGarbage<CustomUIInfo>(info, int32_t{kEffectPosterize});
  const std::vector<uint8_t> infoBytes = {115, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0};
  // The whole byte image is compared, so any change to field order, size or a fixed value fails
  // here.
  EXPECT_EQ(std::vector<uint8_t>(info, info + sizeof(info)), infoBytes);

  alignas(CustomUILayout) unsigned char layout[sizeof(CustomUILayout)];
  BuildOverGarbage<CustomUILayout>(layout);
  const std::vector<uint8_t> layoutBytes = {
      0,  0, 0, 0,    0, 0, 0, 0,    0, 0, 0, 0,    0, 0, 0, 0,     // not set: zeroed
      64, 0, 0, 0,    0, 0, 0, 0,                                   // 64, 0
      0,  0, 0x80, 0x3F,    0, 0, 0x80, 0x3F,                       // 1.0f, 1.0f
      1,  0, 0, 0,    0, 0, 0xC0, 0x3F,                             // 1, 1.5f
      70, 0, 0, 0,    80, 0, 0, 0,    28, 0, 0, 0,    164, 0, 0, 0,
  };
  // Built with no arguments, so every byte comes from the layout's fixed defaults.
  EXPECT_EQ(std::vector<uint8_t>(layout, layout + sizeof(layout)), layoutBytes);
}

}  // namespace
}  // namespace tw
