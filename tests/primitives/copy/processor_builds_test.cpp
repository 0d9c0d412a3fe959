// Every build column gives the generic build's bytes: random images, odd widths
// with row tails, unaligned region pointers, every selected channel.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "primitives/copy/copy.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::kAllColumns;
using testing::ScopedBuildColumn;
using testing::TestImage;
using Image = TestImage<uint8_t>;

// Widths on both sides of 4, 16, 32 and 64, plus very small ones, so rows end at many different
// remainders.
const int kWidths[] = {1, 2, 3, 4, 5, 6, 15, 16, 17, 20, 21, 31, 33, 63, 64, 65, 130};

// Runs `operation` on a fresh copy of `dst` in column 0 and in every other
// column; the bytes, margins included, must agree.
void ExpectEveryColumnAgrees(const Image& dst, const std::function<Status(Image&)>& operation,
                             const std::string& what) {
  // Column 0's result is the reference. Its block ends before the loop, so the other columns are
  // selected with it out of scope.
  Image reference = dst;
  {
    ScopedBuildColumn column(0);
    ASSERT_EQ(operation(reference), StatusOk) << what;
  }
  for (int c : kAllColumns) {
    // Each column starts from its own copy of dst, so in-place operations or stray writes in one
    // column cannot feed the next.
    Image result = dst;
    ScopedBuildColumn column(c);
    ASSERT_EQ(operation(result), StatusOk) << what;
    ASSERT_EQ(result.bytes(), reference.bytes()) << what << " in column " << c;
  }
}

std::string Describe(const char* name, int width, int height, int misalign, int channel = 0) {
  return std::string(name) + " " + std::to_string(width) + "x" + std::to_string(height) +
         " misaligned by " + std::to_string(misalign) + " channel " + std::to_string(channel);
}

// Each image gets a different misalignment derived from misalign, so source and destination start
// at different offsets from one another. The seeds differ too, so no two images share contents.
TEST(CopyProcessorBuilds, PlaneAndChannelCopiesMatchTheGenericBuild) {
  for (int width : kWidths)
    for (int height : {1, 3})
      for (int misalign = 0; misalign < 4; ++misalign) {
        Image four(width, height, 4, 2, 8 + misalign, misalign);
        four.FillRandomBytes(width * 7 + misalign);
        Image fourDst(width, height, 4, 2, 4, (misalign + 1) % 4);
        fourDst.FillRandomBytes(width * 11 + misalign);
        Image one(width, height, 1, 2, 3, (misalign + 2) % 4);
        one.FillRandomBytes(width * 13 + misalign);
        Image oneDst(width, height, 1, 2, 5, (misalign + 3) % 4);
        oneDst.FillRandomBytes(width * 17 + misalign);

        ExpectEveryColumnAgrees(fourDst, [&](Image& d) {
          return Copy_8u_C4(four.data(), four.step(), d.data(), d.step(), four.size());
        }, Describe("Copy_8u_C4", width, height, misalign));
        Image three(width, height, 3, 2, 7, (misalign + 2) % 4);
        three.FillRandomBytes(width * 19 + misalign);
        ExpectEveryColumnAgrees(fourDst, [&](Image& d) {
          return Copy_8u_C3AC4(three.data(), three.step(), d.data(), d.step(), three.size());
        }, Describe("Copy_8u_C3AC4", width, height, misalign));
        // three serves as the destination template here; the operation writes only the copy it is
        // handed, so three itself is unchanged.
        ExpectEveryColumnAgrees(three, [&](Image& d) {
          return Copy_8u_AC4C3(four.data(), four.step(), d.data(), d.step(), four.size());
        }, Describe("Copy_8u_AC4C3", width, height, misalign));
        // Offsetting a four-channel pointer by ch bytes selects channel ch; single-channel
        // pointers are not offset.
        for (int ch = 0; ch < 4; ++ch) {
          ExpectEveryColumnAgrees(fourDst, [&](Image& d) {
            return CopyChannel_8u_C4(four.data() + ch, four.step(), d.data() + ch, d.step(),
                                     four.size());
          }, Describe("CopyChannel_8u_C4", width, height, misalign, ch));
          ExpectEveryColumnAgrees(oneDst, [&](Image& d) {
            return CopyChannel_8u_C4C1(four.data() + ch, four.step(), d.data(), d.step(),
                                       four.size());
          }, Describe("CopyChannel_8u_C4C1", width, height, misalign, ch));
          ExpectEveryColumnAgrees(fourDst, [&](Image& d) {
            return CopyToChannel_8u_C1C4(one.data(), one.step(), d.data() + ch, d.step(),
                                         one.size());
          }, Describe("CopyToChannel_8u_C1C4", width, height, misalign, ch));
        }
      }
}

TEST(CopyProcessorBuilds, ContiguousChannelMovesMatchTheGenericBuild) {
  // Steps of exactly one row let the moves run the image as one long row.
  for (int width : {3, 5, 17}) {
    const int height = 7;
    // The images are built with zeros where the other tests pass nonzero values, so the rows
    // follow each other with no gap, while the last argument still offsets the base pointer.
    Image four(width, height, 4, 0, 0, 1);
    four.FillRandomBytes(width);
    Image one(width, height, 1, 0, 0, 2);
    one.FillRandomBytes(width + 1);
    for (int ch = 0; ch < 4; ++ch) {
      // one and four act both as sources and as destination templates; only copies are written, so
      // every call sees them unchanged.
      ExpectEveryColumnAgrees(one, [&](Image& d) {
        return CopyChannel_8u_C4C1(four.data() + ch, four.step(), d.data(), d.step(), four.size());
      }, Describe("contiguous CopyChannel_8u_C4C1", width, height, 1, ch));
      ExpectEveryColumnAgrees(four, [&](Image& d) {
        return CopyToChannel_8u_C1C4(one.data(), one.step(), d.data() + ch, d.step(), one.size());
      }, Describe("contiguous CopyToChannel_8u_C1C4", width, height, 1, ch));
    }
  }
}

TEST(CopyProcessorBuilds, EdgePaddingMatchesTheGenericBuild) {
  using Pad = Status (*)(const uint8_t*, int32_t, ImageSize, uint8_t*, int32_t, ImageSize, int32_t,
                         int32_t);
  struct Entry {
    const char* name;
    int bpp;
    Pad run;
  };
  const Entry entries[] = {
      {"C1", 1, [](auto... a) { return CopyWithEdgePadding_8u_C1(a...); }},
      {"C3", 3, [](auto... a) { return CopyWithEdgePadding_8u_C3(a...); }},
      {"C4", 4, [](auto... a) { return CopyWithEdgePadding_8u_C4(a...); }},
  };
  for (const Entry& e : entries)
    for (int width : kWidths)
      for (int border : {0, 1, 2, 5, 17, 50}) {
        const int misalign = (width + border) % 4;
        Image src(width, 2, e.bpp, 1, 3, misalign);
        src.FillRandomBytes(width + border);
        // The left and top borders are border wide, the right border is one wider, and 2 rows are
        // added below. Width 5 with border 2 gives a 10x6 destination.
        const ImageSize dstSize{width + 2 * border + 1, 2 + border + 2};
        Image dst(dstSize.width, dstSize.height, e.bpp, 2, 6, (misalign + 1) % 4);
        dst.FillRandomBytes(border);
        ExpectEveryColumnAgrees(dst, [&](Image& d) {
          return e.run(src.data(), src.step(), src.size(), d.data(), d.step(), dstSize, border,
                       border);
        }, Describe(e.name, width, border, misalign));
      }
}

TEST(CopyProcessorBuilds, ChannelSwapMatchesTheGenericBuild) {
  // Orders with repeated indices duplicate one channel and drop another.
  const int32_t orders[][4] = {{2, 1, 0, 3}, {3, 2, 1, 0}, {2, 2, 2, 3}, {1, 0, 3, 3}};
  for (const auto& order : orders)
    for (int width : kWidths)
      for (int misalign = 0; misalign < 4; ++misalign) {
        Image image(width, 3, 4, 2, 4 * misalign + 1, misalign);
        image.FillRandomBytes(width * 3 + misalign);
        // The swap is in place, so each column must start from its own fresh copy of image for the
        // results to be comparable.
        ExpectEveryColumnAgrees(image, [&](Image& d) {
          return SwapChannels_8u_C4_InPlace(d.data(), d.step(), d.size(), order);
        }, Describe("SwapChannels_8u_C4_InPlace", width, 3, misalign, order[0]));
      }
}

}  // namespace
}  // namespace prim
