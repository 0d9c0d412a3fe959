// Every build column gives the generic build's bytes: random images, odd widths
// with row tails, unaligned region pointers, every selected channel, every
// scale and compositing type.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "primitives/arith/arith.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::kAllColumns;
using testing::ScopedBuildColumn;
using testing::TestImage;
using Image = TestImage<uint8_t>;

// Widths sit at and around 4, 8, 16, 32 and 64, so vector loops run both with and without leftover
// elements at the end of a row.
const int kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 64, 65, 131};

// Runs the operation once with column 0 selected to get reference bytes, then once for each column
// in kAllColumns. Each run works on a fresh copy of dst, and every result must match the reference
// byte for byte.
void ExpectEveryColumnAgrees(const Image& dst, const std::function<Status(Image&)>& operation,
                             const std::string& what) {
  Image reference = dst;
  {
    ScopedBuildColumn column(0);
    ASSERT_EQ(operation(reference), StatusOk) << what;
  }
  for (int c : kAllColumns) {
    // A fresh copy for each column keeps one column's output from feeding the next.
    Image result = dst;
    ScopedBuildColumn column(c);
    ASSERT_EQ(operation(result), StatusOk) << what;
    ASSERT_EQ(result.bytes(), reference.bytes()) << what << " in column " << c;
  }
}

// Builds the failure label; extra carries the channel, scale or compositing type of the case.
std::string Describe(const std::string& name, int width, int misalign, int extra = 0) {
  return name + " width " + std::to_string(width) + " misaligned by " + std::to_string(misalign) +
         " (" + std::to_string(extra) + ")";
}

TEST(ArithProcessorBuilds, SetsMatchTheGenericBuild) {
  const uint8_t values[4] = {9, 200, 0, 255};
  const int32_t words[4] = {-7, 1 << 20, 3, 0x7F00FF00};
  for (int width : kWidths)
    for (int misalign = 0; misalign < 4; ++misalign) {
      Image one(width, 3, 1, 2, 5, misalign), four(width, 3, 4, 2, 3, misalign);
      Image word(width, 3, 4, 2, 8, 0), word4(width, 3, 16, 2, 4, 0);
      // Each image gets its own seed, so the bytes left around the region differ between images
      // and widths.
      one.FillRandomBytes(width), four.FillRandomBytes(width + 1);
      word.FillRandomBytes(width + 2), word4.FillRandomBytes(width + 3);
      ExpectEveryColumnAgrees(one, [&](Image& d) { return Set_8u_C1(77, d.data(), d.step(), d.size()); },
                              Describe("Set_8u_C1", width, misalign));
      ExpectEveryColumnAgrees(four, [&](Image& d) { return Set_8u_C4(values, d.data(), d.step(), d.size()); },
                              Describe("Set_8u_C4", width, misalign));
      for (int ch = 0; ch < 4; ++ch)
        ExpectEveryColumnAgrees(four, [&](Image& d) {
          // The region pointer is offset to the selected channel, and the value differs per
          // channel; channel 2, for example, gets 120.
          return SetChannel_8u_C4(static_cast<uint8_t>(ch * 60), d.data() + ch, d.step(), d.size());
        }, Describe("SetChannel_8u_C4", width, misalign, ch));
      ExpectEveryColumnAgrees(word, [&](Image& d) {
        // The 32-bit sets write through a reinterpretation of the byte image's data, with the
        // misalignment held at 0.
        return Set_32s_C1(-123456, reinterpret_cast<int32_t*>(d.data()), d.step(), d.size());
      }, Describe("Set_32s_C1", width, 0));
      ExpectEveryColumnAgrees(word4, [&](Image& d) {
        return Set_32s_C4(words, reinterpret_cast<int32_t*>(d.data()), d.step(), d.size());
      }, Describe("Set_32s_C4", width, 0));
    }
}

TEST(ArithProcessorBuilds, ScaledAdditionsMatchTheGenericBuild) {
  for (int width : kWidths)
    for (int scale = -9; scale <= 11; ++scale) {
      // The misalignment is derived from width and scale so it shifts between cases. For example,
      // width 5 at scale -9 gives 1 for the source and 2 for the destination.
      const int misalign = (width + scale + 9) % 4;
      Image src(width, 2, 4, 1, 3, misalign), image(width, 2, 4, 1, 6, (misalign + 1) % 4);
      src.FillRandomBytes(width * 31 + scale + 9);
      image.FillRandomBytes(width * 37 + scale + 9);
      ExpectEveryColumnAgrees(image, [&](Image& d) {
        return AddScale_8u_C4_InPlace(src.data(), src.step(), d.data(), d.step(), d.size(), scale);
      }, Describe("AddScale_8u_C4_InPlace", width, misalign, scale));
      // The one-channel form over the same bytes, with a width that is no
      // multiple of four.
      ExpectEveryColumnAgrees(image, [&](Image& d) {
        // The same bytes are read as one channel with width * 4 - 1 elements, for example 19 for
        // width 5, so each row leaves its last byte untouched.
        return AddScale_8u_C1_InPlace(src.data(), src.step(), d.data(), d.step(), {width * 4 - 1, 2}, scale);
      }, Describe("AddScale_8u_C1_InPlace", width * 4 - 1, misalign, scale));
    }
}

TEST(ArithProcessorBuilds, MulConstDiv255MatchesTheGenericBuild) {
  const uint8_t constants[][4] = {{255, 255, 255, 0}, {0, 1, 128, 254}, {77, 77, 77, 77}};
  for (int width : kWidths)
    for (const auto& k : constants) {
      // For example, width 2 with the second set gives (2 + 1) % 4 = 3.
      const int misalign = (width + k[1]) % 4;
      Image image(width, 3, 4, 2, 5, misalign);
      image.FillRandomBytes(width + k[2]);
      ExpectEveryColumnAgrees(image, [&](Image& d) {
        return MulConstDiv255_8u_C4_InPlace(k, d.data(), d.step(), d.size());
      }, Describe("MulConstDiv255_8u_C4_InPlace", width, misalign, k[1]));
    }
}

TEST(ArithProcessorBuilds, AlphaCompositeMatchesTheGenericBuildForEveryType) {
  // A third of the elements are 0, 255, 1, 254 or 128, so values at and next to the extremes and
  // the midpoint appear often.
  auto generate = [](std::mt19937& rng) {
    const uint8_t picks[] = {0, 255, 1, 254, 128};
    return rng() % 3 ? static_cast<uint8_t>(rng()) : picks[rng() % 5];
  };
  // Each of the compositing types 0 to 11 is compared at every width.
  for (int type = 0; type < 12; ++type)
    for (int width : kWidths) {
      const int misalign = (width + type) % 4;
      Image a(width, 3, 4, 1, 5, misalign), b(width, 3, 4, 1, 3, (misalign + 2) % 4);
      a.FillElements(width * 12 + type, generate);
      b.FillElements(width * 12 + type + 1000, generate);
      Image dst(width, 3, 4, 1, 9, (misalign + 1) % 4);
      // The destination starts with random bytes, so any element that a column writes differently,
      // or leaves unwritten where another writes, shows in the comparison.
      dst.FillRandomBytes(type);
      ExpectEveryColumnAgrees(dst, [&](Image& d) {
        return AlphaComposite_8u_AC4(a.data(), a.step(), b.data(), b.step(), d.data(), d.step(),
                                     d.size(), type);
      }, Describe("AlphaComposite_8u_AC4", width, misalign, type));
      // In place over the first source.
      ExpectEveryColumnAgrees(a, [&](Image& d) {
        // The destination is also the first source, so every column must give the same bytes when
        // it reads and writes one buffer.
        return AlphaComposite_8u_AC4(d.data(), d.step(), b.data(), b.step(), d.data(), d.step(),
                                     d.size(), type);
      }, Describe("AlphaComposite_8u_AC4 in place", width, misalign, type));
    }
}

}  // namespace
}  // namespace prim
