// The forwarded copy and arithmetic entries: their Waterfall records follow the
// slot order, and each column installs the build it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "primitives/arith/arith.h"
#include "primitives/copy/copy.h"
#include "primitives/core/waterfall_records.h"

namespace prim {
namespace {

// One forwarded entry as the tests expect it: its name for messages, the slot the entry dispatches
// through, and the generic and SSE2 builds that should fill that slot.
struct Expected {
  std::string name;
  RawBuild* slot;
  RawBuild generic, sse2;
};

// R and A are deduced from the generic build, so both builds must share one signature or the call
// does not compile.
template <class Signature, class R, class... A>
Expected Entry(const char* name, Forwarded<Signature>& entry, R (*generic)(A...), R (*sse2)(A...)) {
  return {name, SlotOf(entry), Raw(generic), Raw(sse2)};
}

// In the order of their slots.
std::vector<Expected> OurForwardedEntries() {
  // The list must keep the order of the slots, because the first test requires each entry's record
  // to come after the record of the entry before it.
  return {
      Entry("AddScale_8u_C4_InPlace", AddScale_8u_C4_InPlace, &generic::AddScale_8u_C4_InPlace,
            &sse2::AddScale_8u_C4_InPlace),
      Entry("CopyWithEdgePadding_8u_C4", CopyWithEdgePadding_8u_C4,
            &generic::CopyWithEdgePadding_8u_C4, &sse2::CopyWithEdgePadding_8u_C4),
      Entry("CopyWithEdgePadding_8u_C1", CopyWithEdgePadding_8u_C1,
            &generic::CopyWithEdgePadding_8u_C1, &sse2::CopyWithEdgePadding_8u_C1),
      Entry("Copy_8u_C4", Copy_8u_C4, &generic::Copy_8u_C4, &sse2::Copy_8u_C4),
      Entry("CopyChannel_8u_C4C1", CopyChannel_8u_C4C1, &generic::CopyChannel_8u_C4C1,
            &sse2::CopyChannel_8u_C4C1),
      Entry("CopyToChannel_8u_C1C4", CopyToChannel_8u_C1C4, &generic::CopyToChannel_8u_C1C4,
            &sse2::CopyToChannel_8u_C1C4),
      Entry("Set_8u_C4", Set_8u_C4, &generic::Set_8u_C4, &sse2::Set_8u_C4),
      Entry("Set_8u_C1", Set_8u_C1, &generic::Set_8u_C1, &sse2::Set_8u_C1),
      Entry("SetChannel_8u_C4", SetChannel_8u_C4, &generic::SetChannel_8u_C4,
            &sse2::SetChannel_8u_C4),
      Entry("MulConstDiv255_8u_C4_InPlace", MulConstDiv255_8u_C4_InPlace,
            &generic::MulConstDiv255_8u_C4_InPlace, &sse2::MulConstDiv255_8u_C4_InPlace),
      Entry("AlphaComposite_8u_AC4", AlphaComposite_8u_AC4, &generic::AlphaComposite_8u_AC4,
            &sse2::AlphaComposite_8u_AC4),
  };
}

TEST(ForwardedEntries, RecordsFollowTheSlotOrderAndNameEveryColumn) {
  int previous = -1;
  for (const Expected& e : OurForwardedEntries()) {
    int index = -1;
    // Scans every record for this slot, so a second match is caught as a duplicate record.
    for (int i = 0; i < WaterfallRecordCount; ++i)
      if (WaterfallRecords[i].slot == e.slot) {
        EXPECT_EQ(index, -1) << e.name << " has one record only";
        index = i;
      }
    ASSERT_NE(index, -1) << e.name;
    // Indices must rise strictly, which ties the order of the records to the order of this vector.
    EXPECT_GT(index, previous) << e.name << " comes after the entry listed before it";
    previous = index;
    const WaterfallRecord& r = WaterfallRecords[index];
    // Columns 0 and 1 both hold the generic build, and columns 2 and 3 both hold the SSE2 build.
    EXPECT_EQ(r.builds[0], e.generic) << e.name;
    EXPECT_EQ(r.builds[1], e.generic) << e.name << ": the SSE column has no build of its own";
    EXPECT_EQ(r.builds[2], e.sse2) << e.name;
    EXPECT_EQ(r.builds[3], e.sse2) << e.name;
  }
}

TEST(ForwardedEntries, SlotsHoldTheGenericBuildUntilAColumnIsInstalled) {
  // Before any column is forced, each slot holds its generic build.
  for (const Expected& e : OurForwardedEntries()) EXPECT_EQ(*e.slot, e.generic) << e.name;
  // Installing column 2 switches every listed slot to its SSE2 build.
  ForceBuildColumn(2);
  for (const Expected& e : OurForwardedEntries()) EXPECT_EQ(*e.slot, e.sse2) << e.name;
  // Installing column 0 switches them all back, so the slots end as they began.
  ForceBuildColumn(0);
  for (const Expected& e : OurForwardedEntries()) EXPECT_EQ(*e.slot, e.generic) << e.name;
}

}  // namespace
}  // namespace prim
