// The forwarded float-kernel filter: its Waterfall record sits in its slot's
// place (after the one-channel edge padding, before the four-channel copy) and
// names the generic build in every column.
#include <gtest/gtest.h>

#include "primitives/copy/copy.h"
#include "primitives/core/waterfall_records.h"
#include "primitives/filter/linear_filters.h"

namespace prim {
namespace {

int RecordIndex(RawBuild* slot) {
  int index = -1;
  for (int i = 0; i < WaterfallRecordCount; ++i)
    if (WaterfallRecords[i].slot == slot) {
      EXPECT_EQ(index, -1) << "one record per slot";
      index = i;
    }
  return index;
}

TEST(FilterFloatForwarded, RecordInSlotOrderWithTheGenericBuild) {
  const int index = RecordIndex(SlotOf(FilterFloat_8u_C4));
  ASSERT_NE(index, -1);
  EXPECT_GT(index, RecordIndex(SlotOf(CopyWithEdgePadding_8u_C1)));
  EXPECT_LT(index, RecordIndex(SlotOf(Copy_8u_C4)));
  for (const RawBuild build : WaterfallRecords[index].builds) EXPECT_EQ(build, Raw(&generic::FilterFloat_8u_C4));
}

}  // namespace
}  // namespace prim
