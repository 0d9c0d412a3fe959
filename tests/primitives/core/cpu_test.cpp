/*
 * Tests processor detection and build selection against FakeCpu, a CpuidSource whose answers are
 * set leaf by leaf, so each case describes a processor without running on it. DetectCpuType turns
 * the answers into a type number and CpuTypeColumn maps that type to a column;
 * InitCpuVariantIndex, InitImagePrimitives and WaterfallSelectBuilds then choose which build each
 * slot in WaterfallRecords points to. These choices live in process-wide globals, so CpuChoiceTest
 * swaps in its own failure notifier and resets the globals after each test. The last test queries
 * the real processor.
 */
#include "primitives/core/cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "primitives/core/memory.h"
#include "primitives/core/waterfall_records.h"

namespace prim {
namespace {

// A processor described by its CPUID answers; unlisted leaves answer zeros.
class FakeCpu final : public CpuidSource {
 public:
  // Leaf 0 gives the highest standard leaf in EAX and the 12-byte vendor string spread over EBX,
  // EDX and ECX in that order, as CPUID does; vendor must hold at least 12 bytes.
  FakeCpu(bool hasCpuid, const char* vendor, uint32_t maxLeaf) : has_(hasCpuid) {
    uint32_t r[4] = {maxLeaf, 0, 0, 0};
    std::memcpy(&r[1], vendor, 4);
    std::memcpy(&r[3], vendor + 4, 4);
    std::memcpy(&r[2], vendor + 8, 4);
    Set(0, r);
  }
  FakeCpu& Leaf1(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
    const uint32_t r[4] = {eax, ebx, ecx, edx};
    return Set(1, r);
  }
  // Leaf 4 EAX bits 26 to 31 hold the core count minus one, so Cores(4) stores 3 << 26.
  FakeCpu& Cores(uint32_t cores) {
    const uint32_t r[4] = {(cores - 1) << 26, 0, 0, 0};
    return Set(4, r);
  }
  // Leaf 0x80000000 reports 0x80000001 as the highest extended leaf, and bit 29 of that leaf's EDX
  // is the long-mode flag.
  FakeCpu& LongMode() {
    const uint32_t top[4] = {0x80000001u, 0, 0, 0};
    const uint32_t ext[4] = {0, 0, 0, 1u << 29};
    Set(0x80000000u, top);
    return Set(0x80000001u, ext);
  }
  bool HasCpuid() const override { return has_; }
  // The subleaf is ignored and maxLeaf is not enforced: any stored leaf answers, and any other
  // leaf gives four zeros.
  void Query(uint32_t r[4], uint32_t leaf, uint32_t) const override {
    auto it = leaves_.find(leaf);
    for (int i = 0; i < 4; ++i) r[i] = it == leaves_.end() ? 0 : it->second[i];
  }

 private:
  FakeCpu& Set(uint32_t leaf, const uint32_t r[4]) {
    for (int i = 0; i < 4; ++i) leaves_[leaf][i] = r[i];
    return *this;
  }
  bool has_;
  // Keyed by leaf; each entry holds EAX, EBX, ECX and EDX in that order.
  std::map<uint32_t, uint32_t[4]> leaves_;
};

// Packs the leaf 1 EAX fields: model in bits 4 to 7, family in 8 to 11, extended model in 16 to
// 19, extended family from 20. Signature(6, 15) is 0x6F0 and Signature(6, 7, 1) is 0x10670.
uint32_t Signature(uint32_t family, uint32_t model, uint32_t extModel = 0, uint32_t extFamily = 0) {
  return (extFamily << 20) | (extModel << 16) | (family << 8) | (model << 4);
}

// Feature bits of leaf 1 EDX.
constexpr uint32_t kSse = 1u << 25, kSse2 = 1u << 26, kHtt = 1u << 28, kBit30 = 1u << 30;
// Feature bits of leaf 1 ECX.
constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20;
// Leaf 1 EBX bits 16 to 23 hold the logical processor count, here 2.
constexpr uint32_t kTwoLogical = 2u << 16;

TEST(DetectCpuType, ClassifiesProcessors) {
  struct Case {
    const char* what;
    FakeCpu cpu;
    int32_t type;
    int32_t column;
  };
  // The column is looked up from the type alone, so each row pairs a type with the column
  // CpuTypeColumn must return. Rows with the same signature get different types when the core
  // count differs, or when the HTT bit comes with two logical processors.
  const Case cases[] = {
      {"no CPUID", FakeCpu(false, "GenuineIntel", 1), 0, 0},
      {"Pentium", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(5, 2), 0, 0, 0), 1, 0},
      {"Pentium MMX", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(5, 4), 0, 0, 0), 2, 0},
      {"Pentium Pro", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 1), 0, 0, 0), 3, 0},
      {"Pentium II", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 5), 0, 0, 0), 4, 0},
      {"Pentium III", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 8), 0, 0, kSse), 5, 1},
      {"Pentium M", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 13), 0, 0, kSse | kSse2), 9, 2},
      {"Core one core", FakeCpu(true, "GenuineIntel", 4).Leaf1(Signature(6, 14), 0, kSse3, kSse2).Cores(1), 10, 3},
      {"Core duo", FakeCpu(true, "GenuineIntel", 4).Leaf1(Signature(6, 14), 0, kSse3, kSse2).Cores(2), 11, 3},
      {"Core 2 two cores", FakeCpu(true, "GenuineIntel", 4).Leaf1(Signature(6, 15), 0, kSsse3, kSse2).Cores(2), 33, 4},
      {"Core 2 four cores", FakeCpu(true, "GenuineIntel", 4).Leaf1(Signature(6, 15), 0, kSsse3, kSse2).Cores(4), 34, 4},
      {"Penryn, model 7 with extended model 1", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 7, 1), 0, kSse41, kSse2), 68, 5},
      {"Nehalem", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 10, 1), 0, kSse42, kSse2), 35, 5},
      {"Atom", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 12, 1), 0, kSsse3, kSse2), 36, 4},
      {"Pentium 4", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(15, 2), 0, 0, kSse2), 6, 2},
      {"Pentium 4 HT", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(15, 2), kTwoLogical, 0, kSse2 | kHtt), 7, 2},
      {"Prescott", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(15, 3), 0, kSse3, kSse2), 8, 3},
      {"Prescott 64-bit", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(15, 4), 0, kSse3, kSse2).LongMode(), 32, 3},
      {"Itanium bit 30, family 7", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(7, 0), 0, 0, kBit30), 16, 1},
      {"bit 30, other family", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 8), 0, 0, kBit30), 17, 1},
      {"modern Intel, unknown model", FakeCpu(true, "GenuineIntel", 1).Leaf1(Signature(6, 14, 9), 0, kSse42 | kSse41, kSse2), 69, 5},
      {"other vendor, SSE3", FakeCpu(true, "AuthenticAMD", 1).Leaf1(Signature(15, 1, 0, 1), 0, kSse3, kSse | kSse2), 66, 3},
      {"other vendor, SSSE3", FakeCpu(true, "AuthenticAMD", 1).Leaf1(Signature(6, 1), 0, kSsse3, kSse2), 67, 4},
      {"other vendor, SSE2", FakeCpu(true, "AuthenticAMD", 1).Leaf1(Signature(15, 1), 0, 0, kSse | kSse2), 65, 2},
      {"other vendor, SSE", FakeCpu(true, "AuthenticAMD", 1).Leaf1(Signature(6, 1), 0, 0, kSse), 64, 1},
      {"other vendor, 64-bit only", FakeCpu(true, "AuthenticAMD", 1).Leaf1(Signature(6, 1), 0, 0, 0).LongMode(), 96, 0},
      {"other vendor, nothing", FakeCpu(true, "CyrixInstead", 1).Leaf1(Signature(5, 4), 0, 0, 0), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectCpuType(c.cpu), c.type) << c.what;
    EXPECT_EQ(CpuTypeColumn(c.type), c.column) << c.what;
  }
  // A type outside the table falls back to column 0.
  EXPECT_EQ(CpuTypeColumn(12345), 0);
}

class CpuChoiceTest : public ::testing::Test {
 protected:
  // A captureless lambda can reach only static state, so notices_ is static and is zeroed here
  // before each test.
  void SetUp() override {
    notices_ = 0;
    saved_ = WaterfallFailureNotifier;
    WaterfallFailureNotifier = [](const char* text, const char* title) {
      ++notices_;
      EXPECT_STREQ(text, " No primitives build matching the CPU was found during the Waterfall");
      EXPECT_STREQ(title, "Set primitives library error");
    };
  }
  // Restores the notifier and returns the selection globals to build 0, so a later test does not
  // inherit another test's choice.
  void TearDown() override {
    WaterfallFailureNotifier = saved_;
    WaterfallSelectedBuild = 0;
    ForceBuildColumn(0);
  }
  static inline int notices_ = 0;
  FailureNotifier saved_;
};

TEST_F(CpuChoiceTest, GenuineIntelUsesItsColumnAndKeepsGenericSlots) {
  const auto cpu = FakeCpu(true, "GenuineIntel", 4).Leaf1(Signature(6, 15), 0, kSsse3, kSse | kSse2).Cores(2);
  EXPECT_EQ(InitCpuVariantIndex(cpu), StatusOk);
  EXPECT_EQ(CpuVariantIndex, 4);
  InitImagePrimitives(cpu);
  EXPECT_EQ(WaterfallSelectedBuild, 0);
}

TEST_F(CpuChoiceTest, OtherVendorRunsTheWaterfallForItsClass) {
  const auto cpu = FakeCpu(true, "AuthenticAMD", 1).Leaf1(Signature(15, 1, 0, 1), 0, kSse3, kSse | kSse2);
  EXPECT_EQ(InitCpuVariantIndex(cpu), StatusNotGenuineIntelCpu);
  InitImagePrimitives(cpu);
  EXPECT_EQ(CpuVariantIndex, 3);
  EXPECT_EQ(WaterfallSelectedBuild, 2);
  for (int i = 0; i < WaterfallRecordCount; ++i)
    EXPECT_EQ(*WaterfallRecords[i].slot, WaterfallRecords[i].builds[2]);
  // A second choice in the same process leaves the installed column alone.
  const auto sseOnly = FakeCpu(true, "AuthenticAMD", 1).Leaf1(Signature(6, 1), 0, 0, kSse);
  InitImagePrimitives(sseOnly);
  EXPECT_EQ(WaterfallSelectedBuild, 2);
  EXPECT_EQ(notices_, 0);
}

TEST_F(CpuChoiceTest, NoCpuidInstallsGenericBuilds) {
  const FakeCpu cpu(false, "????????????", 0);
  EXPECT_EQ(InitCpuVariantIndex(cpu), StatusNotGenuineIntelCpu);
  EXPECT_EQ(CpuVariantIndex, 0);
  const CpuProbe probe = ProbeCpu(cpu);
  EXPECT_EQ(probe.result, -1);
  EXPECT_EQ(QueryCpu(probe, 28), 0u);
  EXPECT_EQ(QueryCpu(probe, 29), 0u);
  InitImagePrimitives(cpu);
  EXPECT_EQ(WaterfallSelectedBuild, 0);
  for (int i = 0; i < WaterfallRecordCount; ++i)
    EXPECT_EQ(*WaterfallRecords[i].slot, WaterfallRecords[i].builds[0]);
}

TEST_F(CpuChoiceTest, UnknownClassFailsWithTheNoticeAndTouchesNoSlot) {
  // before has room for 64 slots, so this test relies on WaterfallRecordCount being at most 64.
  RawBuild before[64];
  for (int i = 0; i < WaterfallRecordCount; ++i) before[i] = *WaterfallRecords[i].slot;
  EXPECT_FALSE(WaterfallSelectBuilds(4));
  EXPECT_EQ(notices_, 1);
  for (int i = 0; i < WaterfallRecordCount; ++i) EXPECT_EQ(*WaterfallRecords[i].slot, before[i]);
}

TEST(ProbeCpu, ReadsFeaturesAndBrand) {
  FakeCpu cpu(true, "GenuineIntel", 1);
  cpu.Leaf1(Signature(6, 15), 0, 0, kSse | kSse2);
  const CpuProbe probe = ProbeCpu(cpu);
  EXPECT_STREQ(probe.vendor, "GenuineIntel");
  EXPECT_EQ(QueryCpu(probe, 28), 1u);
  EXPECT_EQ(QueryCpu(probe, 29), 1u);
  EXPECT_EQ(QueryCpu(probe, 5), 0u);
  // Vendor only, no leaf 1: still a processor with CPUID.
  const CpuProbe bare = ProbeCpu(FakeCpu(true, "GenuineIntel", 0));
  EXPECT_NE(bare.result, -1);
  EXPECT_EQ(QueryCpu(bare, 29), 0u);
}

// Uses the overloads without a source, which query the processor running the test, so it passes
// only on a host with SSE2.
TEST(Hardware, TheRunningProcessorHasSse2) {
  EXPECT_TRUE(HasCpuid());
  EXPECT_EQ(QueryCpu(29), 1u);
  EXPECT_NE(ProbeCpu(), -1);
}

}  // namespace
}  // namespace prim
