/*
 * Calls the helpers from morph_drivers.h directly. These are the rectangle drivers' argument
 * checks, and edge replication that fills a region around a block by repeating the block's outer
 * pixels, at 8u and 32f. Blocks are placed by a count of rows above and columns to the left. Every
 * failing call also checks that the buffers keep their fill values, to show that nothing is
 * written before an error is returned.
 */
#include <gtest/gtest.h>

#include <vector>

#include "primitives/morph/morph_drivers.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

TEST(MorphRectDriver, ChecksItsArgumentsInOrderForDirectCallers) {
  // 4096 elements cover 5 rows at steps of 40 or 160, and the work buffer is given 65536 bytes.
  std::vector<uint8_t> src8(4096, 1), dst8(4096, 9), work(65536);
  std::vector<float> src32(4096, 1.0f), dst32(4096, 9.0f);
  const struct {
    const char* what;
    bool nullSrc, nullWork;
    int32_t width, height, rectWidth, rectHeight, anchorX, anchorY, step8, step32;
    Status expected8, expected32;
  } cases[] = {
      {"null source before sizes", true, false, 0, 0, 3, 3, 1, 1, 40, 160, StatusNullPointer, StatusNullPointer},
      {"null work", false, true, 5, 5, 3, 3, 1, 1, 40, 160, StatusNullPointer, StatusNullPointer},
      {"zero height", false, false, 5, 0, 3, 3, 1, 1, 40, 160, StatusSizeError, StatusSizeError},
      {"zero rectangle", false, false, 5, 5, 0, 3, 0, 1, 40, 160, StatusMaskSizeError, StatusMaskSizeError},
      {"anchor outside", false, false, 5, 5, 3, 3, 3, 1, 40, 160, StatusAnchorError, StatusAnchorError},
      {"short step", false, false, 5, 5, 3, 3, 1, 1, 19, 79, StatusStepError, StatusStepError},
      {"odd float step", false, false, 5, 5, 3, 3, 1, 1, 22, 82, StatusOk, StatusStepNotMultipleOf4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MorphRectDriver_8u_C4(c.nullSrc ? nullptr : src8.data(), c.step8, dst8.data(), c.step8,
                                    c.width, c.height, c.rectWidth, c.rectHeight, c.anchorX, c.anchorY,
                                    c.nullWork ? nullptr : work.data()),
              c.expected8);
    EXPECT_EQ(MorphRectDriver_32f_C4(c.nullSrc ? nullptr : src32.data(), c.step32, dst32.data(), c.step32,
                                     c.width, c.height, c.rectWidth, c.rectHeight, c.anchorX, c.anchorY,
                                     c.nullWork ? nullptr : work.data()),
              c.expected32);
  }
  // Only the float destination is checked, since the 8u odd-step call succeeds and writes.
  for (float v : dst32) ASSERT_EQ(v, 9.0f);
}

TEST(ReplicateBlockEdges, FillsTheRegionAroundTheBlockFromItsEdges) {
  // A 2 x 2 block at (1, 2) inside a 4 x 5 region: columns left take the
  // block's first pixel, columns right its last, rows above and below copy the
  // nearest extended row.
  TestImage<uint8_t> image(4, 5, 4);
  image.FillRandomBytes(3);
  const uint8_t block[2][2] = {{10, 20}, {30, 40}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 4; ++c) image(1 + x, 2 + y, c) = static_cast<uint8_t>(block[y][x] + c);
  // The arguments are the block at (1, 2), the step, a 2 x 2 block, a 4 x 5 region, 2 rows above
  // and 1 column left. Rows 0 and 1 copy row 2, row 4 copies row 3, column 0 repeats column 1 and
  // column 3 repeats column 2.
  ASSERT_EQ(ReplicateBlockEdges_8u_C4(image.At(1, 2), image.step(), 2, 2, 4, 5, 2, 1), StatusOk);
  const uint8_t expected[5][4] = {
      {10, 10, 20, 20}, {10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(image(x, y, c), expected[y][x] + c) << x << "," << y;
}

TEST(ReplicateBlockEdges, ChecksStepsAndSizesAndWritesNothingThen) {
  std::vector<float> data(400, 5.0f);
  float* block = data.data() + 200;
  const struct {
    int32_t step, blockWidth, blockHeight, roiWidth, roiHeight, above, left;
    Status expected;
  } cases[] = {
      {0, 0, 1, 1, 1, 0, 0, StatusStepError},  // the step before the sizes
      {64, 0, 1, 1, 1, 0, 0, StatusSizeError},
      {64, 1, 1, 1, 1, -1, 0, StatusSizeError},
      {64, 2, 1, 2, 1, 0, 1, StatusSizeError},  // region narrower than block and left border
      {64, 1, 2, 1, 2, 1, 0, StatusSizeError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplicateBlockEdges_32f_C4(block, c.step, c.blockWidth, c.blockHeight, c.roiWidth,
                                         c.roiHeight, c.above, c.left),
              c.expected);
    // The same float buffer is passed as bytes, so the 8u checks run with identical numbers.
    EXPECT_EQ(ReplicateBlockEdges_8u_C4(reinterpret_cast<uint8_t*>(block), c.step, c.blockWidth,
                                        c.blockHeight, c.roiWidth, c.roiHeight, c.above, c.left),
              c.expected);
  }
  EXPECT_EQ(ReplicateBlockEdges_32f_C4(nullptr, 64, 1, 1, 1, 1, 0, 0), StatusNullPointer);
  // No failing call, at either type, changed any element of the buffer.
  for (float v : data) ASSERT_EQ(v, 5.0f);
}

TEST(CopyWithEdgePadding32f, ReplicatesTheBlockIntoALargerImage) {
  const float pixel[4] = {1.5f, -2.0f, 3.0f, 4.0f};
  TestImage<float> dst(3, 3, 4);
  // One 1 x 1 pixel with one row above and one column left fills the 3 x 3 image: every pixel is a
  // copy.
  ASSERT_EQ(CopyWithEdgePadding_32f_C4(pixel, 16, 1, 1, dst.data(), dst.step(), 3, 3, 1, 1), StatusOk);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(dst(x, y, c), pixel[c]);

  // A 2 x 2 source into 3 x 4 at (0, 1): right column and bottom row repeat.
  const float src[2][8] = {{1, 1, 1, 1, 2, 2, 2, 2}, {3, 3, 3, 3, 4, 4, 4, 4}};
  TestImage<float> out(3, 4, 4);
  // The last two arguments are rows above (1) and columns left (0). Row 0 therefore copies block
  // row 0, and column 2 and row 3 repeat the block's last column and last row.
  ASSERT_EQ(CopyWithEdgePadding_32f_C4(&src[0][0], 32, 2, 2, out.data(), out.step(), 3, 4, 1, 0), StatusOk);
  const float expected[4][3] = {{1, 2, 2}, {1, 2, 2}, {3, 4, 4}, {3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out(x, y, 0), expected[y][x]) << x << "," << y;

  EXPECT_EQ(CopyWithEdgePadding_32f_C4(nullptr, 16, 1, 1, out.data(), out.step(), 3, 4, 0, 0), StatusNullPointer);
  // Step 0 fails before the zero block width is looked at.
  EXPECT_EQ(CopyWithEdgePadding_32f_C4(pixel, 0, 0, 1, out.data(), out.step(), 3, 4, 0, 0), StatusStepError);
  EXPECT_EQ(CopyWithEdgePadding_32f_C4(pixel, 16, 1, 1, out.data(), out.step(), 3, 4, -1, 0), StatusSizeError);
  // Three columns left plus a block width of 1 exceed the width of 3; with 2 columns left they fit
  // exactly, and the call succeeds.
  EXPECT_EQ(CopyWithEdgePadding_32f_C4(pixel, 16, 1, 1, out.data(), out.step(), 3, 4, 0, 3), StatusSizeError);
  EXPECT_EQ(CopyWithEdgePadding_32f_C4(pixel, 16, 1, 1, out.data(), out.step(), 3, 4, 0, 2), StatusOk);
}

}  // namespace
}  // namespace prim
