/*
 * Checks that a dispatched entry runs the build of whichever column ForceBuildColumn selects, and
 * that the memory allocators work in every column. The probe family's builds return their column
 * times ten plus the argument. Each test puts column 0 back at its end so later tests start from
 * it.
 */
#include "primitives/core/dispatch.h"

#include <gtest/gtest.h>

#include "primitives/core/memory.h"

namespace prim {

// A small family of its own: one dispatched entry with a build per column.
namespace probe_family {
PRIM_DISPATCHED(WhichColumn, (int32_t bias));
namespace builds {
template <int N>
Status Column(int32_t bias) { return N * 10 + bias; }
}  // namespace builds
Status generic::WhichColumn(int32_t bias) { return builds::Column<0>(bias); }
PRIM_DISPATCH_TABLE(WhichColumn, generic::WhichColumn, builds::Column<1>, builds::Column<2>,
                    builds::Column<3>, builds::Column<4>, builds::Column<5>);
}  // namespace probe_family

namespace {

TEST(Dispatch, EntriesFollowTheColumnAndPassArgumentsUnchanged) {
  for (int column = 0; column < kDispatchColumns; ++column) {
    ForceBuildColumn(column);
    // Column 3 with bias 7 must give 37: the tens show which build ran, and the units show that
    // the argument arrived unchanged.
    EXPECT_EQ(probe_family::WhichColumn(7), column * 10 + 7);
  }
  ForceBuildColumn(0);
}

TEST(Dispatch, MemoryEntriesReachTheirBuildInEveryColumn) {
  for (int column = 0; column < kDispatchColumns; ++column) {
    ForceBuildColumn(column);
    int32_t step = 0;
    float* image = ImageMalloc_32f_C4(3, 2, &step);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(step, 64);
    float* floats = AlignedMallocFloats(5);
    ASSERT_NE(floats, nullptr);
    AlignedFree(floats);
    ImageFree(image);
  }
  ForceBuildColumn(0);
}

}  // namespace
}  // namespace prim
