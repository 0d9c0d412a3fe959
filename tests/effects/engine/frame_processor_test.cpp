/*
 * Exercises FrameProcessor's frame operations on TestFrame descriptors that carry guard bytes.
 * Copy, scaling and crop-scaling are checked against the resize primitives, and 4:2:2 pack and
 * unpack against the colour primitives. Channel reversal, channel setting and reordering,
 * compositing and the studio-range float conversions are checked as well. Each operation must
 * write only the rectangle common to its frames and leave guards and the other pixels as they
 * were. Given a null or unwalkable descriptor, it must return false without writing. The fixture
 * makes one processor per test and needs its last Release to return 0, so each reference a test
 * takes must be released within it.
 */
#include "effects/engine/frame_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "primitives/arith/arith.h"
#include "primitives/color/color_conversion.h"
#include "resample/resize.h"
#include "tests/effects/support/test_frames.h"
#include "tests/support/image_testing.h"

namespace tw {
namespace {

using testing::TestFrame;

// A packed 4:2:2 frame: 2 bytes per pixel, guard bytes around its rows.
struct PackedFrame : TestFrame {
  // The processor knows 4:2:2 frames by their 2-byte pixels; the format code stays Bgra8 and is
  // not read by Pack or Unpack.
  PackedFrame(int32_t width, int32_t height) : TestFrame(width, height, kFormatBgra8, 2, 8, false) {}
};

// The bytes of the pixels of rows 0..height-1 and columns 0..width-1.
std::vector<uint8_t> Area(TestFrame& frame, int32_t width, int32_t height) {
  std::vector<uint8_t> bytes;
  // Rows are read through Row(y), so upward frames are gathered in their logical row order and the
  // bytes between rows are left out.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = frame.Row(y);
    bytes.insert(bytes.end(), row, row + width * frame.descriptor.bytesPerPixel);
  }
  return bytes;
}

class FrameProcessorTest : public ::testing::Test {
 protected:
  // Created with a reference count of 1, which TearDown's Release must end.
  FrameProcessor* processor = new FrameProcessor();
  // A test that leaves a reference from AddRef or QueryInterface unreleased fails here.
  void TearDown() override { EXPECT_EQ(processor->Release(), 0u); }
};

TEST_F(FrameProcessorTest, AnswersItsOwnInterfaceAndCountsReferences) {
  // A non-null junk value, so the refused query below is seen to write nullptr.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(processor->QueryInterface(kIidIFrameProcessor, &out), kOk);
  // Compared as the IFrameProcessor base, the address a caller of that interface gets.
  EXPECT_EQ(out, static_cast<IFrameProcessor*>(processor));
  EXPECT_EQ(processor->QueryInterface(kIidIUnknown, &out), kOk);
  // Each successful QueryInterface raised the count, so two releases bring it back to the
  // fixture's 1.
  EXPECT_EQ(processor->Release(), 2u);
  EXPECT_EQ(processor->Release(), 1u);
  EXPECT_EQ(processor->QueryInterface(kIidIVideoEffect, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  // A null out pointer is refused with kFail, not kNoInterface.
  EXPECT_EQ(processor->QueryInterface(kIidIFrameProcessor, nullptr), kFail);
  EXPECT_EQ(processor->AddRef(), 2u);
  EXPECT_EQ(processor->Release(), 1u);
}

TEST(FrameProcessor, DeletingDestructorReleasesTheScratchPicture) {
  // Under the sanitizers a leak of the scratch picture or of the object fails.
  FrameProcessor* processor = new FrameProcessor();
  PackedFrame source(6, 4);
  TestFrame out(6, 4, kFormatBgra8);
  // Unpacking is what fills the scratch picture, so it holds data only after this call.
  ASSERT_TRUE(processor->UnpackYCbCr422(&source.descriptor, &out.descriptor, 255, 0));
  ASSERT_NE(processor->Scratch().data, nullptr);
  // The deleting form ends the object and its scratch picture, so no Release follows; the test
  // only checks the returned address.
  EXPECT_EQ(processor->DeleteThis(1), static_cast<void*>(processor));
}

TEST_F(FrameProcessorTest, CopyWritesTheCommonRectangleAsFourBytePixels) {
  struct Case {
    int32_t format;
    bool upward;
  };
  // Float frames are copied as 4-byte pixels too: the first quarter of each row.
  for (const Case& c : {Case{kFormatBgra8, false}, Case{kFormatArgbFloat, false}, Case{kFormatBgra8, true}}) {
    // A 7 x 4 source into a 5 x 6 destination, so the common rectangle is 5 wide and 4 tall.
    TestFrame src(7, 4, c.format, 8, c.upward);
    TestFrame dst(5, 6, c.format);
    src.FillPattern(1);
    dst.FillPattern(2);
    // For float frames a row is 5 x 16 = 80 bytes, of which only the first 20 are copied and the
    // other 60 must stay.
    const int32_t row = 5 * dst.descriptor.bytesPerPixel;
    const std::vector<uint8_t> before = Area(dst, 5, 6);
    ASSERT_TRUE(processor->Copy(&src.descriptor, &dst.descriptor));
    EXPECT_TRUE(dst.GuardsIntact());
    // A negative stride is copied from the lowest-addressed row on.
    for (int32_t y = 0; y < 6; ++y) {
      // Rows 0..3 get 5 pixels of 4 bytes each; rows 4 and 5 lie below the source and keep all
      // their bytes.
      const int32_t copied = y < 4 ? 5 * 4 : 0;
      if (copied) {
        // For an upward source, destination row y matches source row 3 - y in Row's logical
        // numbering.
        EXPECT_EQ(0, std::memcmp(dst.Row(y), src.Row(c.upward ? 3 - y : y), copied)) << y;
      }
      // Every byte of the row after the copied part must match the area taken before the call.
      EXPECT_EQ(0, std::memcmp(dst.Row(y) + copied, before.data() + y * row + copied, row - copied)) << y;
    }
  }
}

TEST_F(FrameProcessorTest, SlotsRefuseDescriptorsTheyCannotWalk) {
  TestFrame good(4, 4, kFormatBgra8);
  TestFrame goodFloat(4, 4, kFormatArgbFloat);
  good.FillPattern(1);
  goodFloat.FillPattern(2);
  FrameDescriptor noPixels = good.descriptor;
  noPixels.pixels = nullptr;
  FrameDescriptor noWidth = good.descriptor;
  noWidth.width = 0;
  FrameDescriptor shortRows = good.descriptor;
  // 12 bytes per row is shorter than 4 pixels of 4 bytes.
  shortRows.rowStride = 12;
  FrameDescriptor threeBytes = good.descriptor;
  threeBytes.bytesPerPixel = 3;
  FrameDescriptor grey = good.descriptor;
  grey.format = kFormatGray8;
  FrameDescriptor oddFloatRows = goodFloat.descriptor;
  // A float row length of 66 bytes, not a multiple of 4.
  oddFloatRows.rowStride = 4 * 16 + 2;
  FrameDescriptor oddFloatStart = goodFloat.descriptor;
  // Moving the start two bytes puts every float off a 4-byte boundary.
  oddFloatStart.pixels += 2;
  const FrameDescriptor* bad[] = {nullptr,     &noPixels, &noWidth,      &shortRows,
                                  &threeBytes, &grey,     &oddFloatRows, &oddFloatStart};
  const std::vector<uint8_t> before = good.Snapshot();
  const std::vector<uint8_t> beforeFloat = goodFloat.Snapshot();
  // A valid table, so ReorderChannels can fail on the descriptor alone.
  const int32_t order[4] = {3, 2, 1, 0};
  // A one-pixel rectangle inside every good frame, so CropResize can fail on the descriptor alone.
  const int32_t rect[4] = {0, 0, 1, 1};
  PackedFrame packed(4, 4);
  packed.FillBytes(3);
  // Checked after the loop: no refused Pack may have written into the packed frame.
  const std::vector<uint8_t> beforePacked = packed.Snapshot();
  for (const FrameDescriptor* frame : bad) {
    // A null entry is passed as null; every other entry is passed as a copy, so a call cannot
    // change the bad descriptor seen by later calls.
    FrameDescriptor copy = frame ? *frame : FrameDescriptor{};
    FrameDescriptor* f = frame ? &copy : nullptr;
    // Copy, Resize, Pack and Unpack read no format code, and Composite takes
    // the 8-bit path for codes without an own loop: a grey code with 4-byte
    // pixels is walked as 8-bit four-channel pixels.
    if (frame != &grey) {
      EXPECT_FALSE(processor->Composite(&good.descriptor, f, &good.descriptor, 0));
      EXPECT_FALSE(processor->Copy(f, &good.descriptor));
      EXPECT_FALSE(processor->Copy(&good.descriptor, f));
      EXPECT_FALSE(processor->Resize(f, &good.descriptor, 1));
      EXPECT_FALSE(processor->Resize(&good.descriptor, f, 1));
      EXPECT_FALSE(processor->PackYCbCr422(f, &packed.descriptor, 0));
      EXPECT_FALSE(processor->UnpackYCbCr422(&packed.descriptor, f, 255, 0));
    }
    // These calls refuse every bad descriptor, the grey one included.
    EXPECT_FALSE(processor->CropResize(f, rect, &good.descriptor, 1));
    EXPECT_FALSE(processor->Convert(f, &good.descriptor));
    EXPECT_FALSE(processor->SetChannel(f, 3, 255));
    EXPECT_FALSE(processor->ReorderChannels(f, order));
    EXPECT_FALSE(processor->YCbCrToRGB(f, &goodFloat.descriptor));
    EXPECT_FALSE(processor->RGBToYCbCr(&goodFloat.descriptor, f));
  }
  EXPECT_EQ(packed.Snapshot(), beforePacked);
  // A destination of another pixel size than the source's format.
  EXPECT_FALSE(processor->Convert(&good.descriptor, &goodFloat.descriptor));
  EXPECT_FALSE(processor->Composite(&goodFloat.descriptor, &good.descriptor, &good.descriptor, 0));
  EXPECT_FALSE(processor->Composite(&good.descriptor, &good.descriptor, &goodFloat.descriptor, 0));
  // CropResize and Resize refuse a float frame paired with an 8-bit one, in either direction.
  EXPECT_FALSE(processor->CropResize(&goodFloat.descriptor, rect, &good.descriptor, 1));
  EXPECT_FALSE(processor->Resize(&goodFloat.descriptor, &good.descriptor, 1));
  EXPECT_FALSE(processor->Resize(&good.descriptor, &goodFloat.descriptor, 1));
  // A null order table is refused, and any float frame is refused even with a valid table.
  EXPECT_FALSE(processor->ReorderChannels(&good.descriptor, nullptr));
  EXPECT_FALSE(processor->ReorderChannels(&goodFloat.descriptor, order));
  // 4:2:2 frames have 2 bytes per pixel, their partners 4.
  EXPECT_FALSE(processor->UnpackYCbCr422(&good.descriptor, &good.descriptor, 255, 0));
  EXPECT_FALSE(processor->PackYCbCr422(&good.descriptor, &good.descriptor, 0));
  // No refused call wrote to either good frame.
  EXPECT_EQ(good.Snapshot(), before);
  EXPECT_EQ(goodFloat.Snapshot(), beforeFloat);
}

TEST_F(FrameProcessorTest, ResizeScalesThroughTheResizePrimitiveWithTranslatedCodes) {
  struct Case {
    int32_t code, primitive;
  };
  // Codes 0, 1 and 2 select nearest, linear and cubic; any other code, here 7 and -1, falls back
  // to linear.
  const Case cases[] = {{0, prim::InterpolationNearest}, {1, prim::InterpolationLinear},
                        {2, prim::InterpolationCubic}, {7, prim::InterpolationLinear},
                        {-1, prim::InterpolationLinear}};
  for (const Case& c : cases) {
    TestFrame src(9, 7, kFormatBgra8);
    TestFrame dst(13, 5, kFormatBgra8);
    TestFrame expected(13, 5, kFormatBgra8);
    src.FillPattern(3);
    // The primitive scales the whole source by 13/9 and 5/7, the destination size over the source
    // size.
    ASSERT_EQ(prim::Resize_8u_C4(src.descriptor.pixels, {9, 7}, src.descriptor.rowStride, {0, 0, 9, 7},
                                 expected.descriptor.pixels, expected.descriptor.rowStride, {13, 5},
                                 13.0 / 9.0, 5.0 / 7.0, c.primitive),
              prim::StatusOk);
    ASSERT_TRUE(processor->Resize(&src.descriptor, &dst.descriptor, c.code)) << c.code;
    // Byte-for-byte equality, so the processor must pass the primitive the same rectangle, factors
    // and mode.
    EXPECT_EQ(Area(dst, 13, 5), Area(expected, 13, 5)) << c.code;
    EXPECT_TRUE(dst.GuardsIntact());
  }
}

TEST_F(FrameProcessorTest, CropResizeScalesTheCropOrCutsItToTheDestination) {
  TestFrame src(640, 480, kFormatBgra8);
  src.FillPattern(4);
  {
    // A 100 x 50 crop at (10, 20) doubled into 200 x 100.
    const int32_t rect[4] = {10, 20, 109, 69};
    TestFrame dst(200, 100, kFormatBgra8);
    TestFrame expected(200, 100, kFormatBgra8);
    // The primitive starts at pixel (10, 20) and sees only the 100 x 50 crop, so nothing outside
    // it is sampled; code 2 is cubic.
    ASSERT_EQ(prim::Resize_8u_C4(src.Pixel(10, 20), {100, 50}, src.descriptor.rowStride, {0, 0, 100, 50},
                                 expected.descriptor.pixels, expected.descriptor.rowStride, {200, 100},
                                 2.0, 2.0, prim::InterpolationCubic),
              prim::StatusOk);
    ASSERT_TRUE(processor->CropResize(&src.descriptor, rect, &dst.descriptor, 2));
    EXPECT_EQ(Area(dst, 200, 100), Area(expected, 200, 100));
    EXPECT_TRUE(dst.GuardsIntact());
  }
  {
    // A crop larger than the destination: its top-left 200 x 100, unscaled.
    const int32_t rect[4] = {0, 0, 399, 399};
    TestFrame dst(200, 100, kFormatBgra8);
    // The crop is cut to the destination rather than scaled, whatever the code.
    ASSERT_TRUE(processor->CropResize(&src.descriptor, rect, &dst.descriptor, 1));
    EXPECT_EQ(Area(dst, 200, 100), Area(src, 200, 100));
  }
}

// 16-byte pixels scale as floats, whichever order their code names.
TEST_F(FrameProcessorTest, ResizeScalesFloatPicturesThroughTheFloatResampler) {
  for (const int32_t format : {kFormatBgraFloat, kFormatArgbFloat}) {
    TestFrame src(7, 5, format), dst(11, 3, format), expected(11, 3, format);
    src.FillPattern(6);
    ASSERT_EQ(prim::Resize_32f_C4(src.FloatPixel(0, 0), {7, 5}, src.descriptor.rowStride, {0, 0, 7, 5},
                                  expected.FloatPixel(0, 0), expected.descriptor.rowStride, {11, 3}, 11.0 / 7.0,
                                  3.0 / 5.0, prim::InterpolationCubic),
              prim::StatusOk);
    // Code 2 is cubic for float frames as for 8-bit ones, matching the expected frame.
    ASSERT_TRUE(processor->Resize(&src.descriptor, &dst.descriptor, 2)) << format;
    EXPECT_EQ(Area(dst, 11, 3), Area(expected, 11, 3)) << format;
    EXPECT_TRUE(dst.GuardsIntact()) << format;
  }
}

TEST_F(FrameProcessorTest, CropResizeOfFloatPictures) {
  TestFrame src(8, 6, kFormatArgbFloat);
  TestFrame dst(6, 4, kFormatArgbFloat);
  TestFrame expected(6, 4, kFormatArgbFloat);
  src.FillPattern(5);
  const int32_t rect[4] = {2, 1, 4, 2};  // 3 x 2 at (2, 1), doubled
  ASSERT_EQ(prim::Resize_32f_C4(src.FloatPixel(2, 1), {3, 2}, src.descriptor.rowStride, {0, 0, 3, 2},
                                expected.FloatPixel(0, 0), expected.descriptor.rowStride, {6, 4}, 2.0, 2.0,
                                prim::InterpolationLinear),
            prim::StatusOk);
  // Code 1 is linear, the mode the expected frame was scaled with.
  ASSERT_TRUE(processor->CropResize(&src.descriptor, rect, &dst.descriptor, 1));
  EXPECT_EQ(Area(dst, 6, 4), Area(expected, 6, 4));
}

TEST_F(FrameProcessorTest, CropResizeRefusesRectanglesOutsideTheSourceOrEmpty) {
  TestFrame src(16, 12, kFormatBgra8);
  TestFrame dst(8, 8, kFormatBgra8);
  src.FillPattern(6);
  dst.FillPattern(7);
  const std::vector<uint8_t> before = dst.Snapshot();
  // In order: a negative left, a negative top, a right edge at the width 16, a bottom at the
  // height 12, right before left, bottom before top, and a rectangle past both edges.
  const int32_t rects[][4] = {{-1, 0, 5, 5}, {0, -3, 5, 5}, {0, 0, 16, 5}, {0, 0, 5, 12},
                              {5, 0, 4, 5},  {0, 5, 5, 4},  {10, 10, 40, 40}};
  for (const auto& rect : rects) {
    EXPECT_FALSE(processor->CropResize(&src.descriptor, rect, &dst.descriptor, 0)) << rect[0] << "," << rect[1];
  }
  // A null rectangle is refused as well.
  EXPECT_FALSE(processor->CropResize(&src.descriptor, nullptr, &dst.descriptor, 0));
  TestFrame grey(16, 12, kFormatGray8);
  const int32_t inside[4] = {0, 0, 3, 3};
  // A grey source is refused even with its rectangle inside it.
  EXPECT_FALSE(processor->CropResize(&grey.descriptor, inside, &dst.descriptor, 0));
  // None of the refused calls wrote to the destination.
  EXPECT_EQ(dst.Snapshot(), before);
  // The last pixel is inside.
  const int32_t corner[4] = {15, 11, 15, 11};
  EXPECT_TRUE(processor->CropResize(&src.descriptor, corner, &dst.descriptor, 0));
  // The 1 x 1 crop is scaled up to 8 x 8 by nearest (code 0), so even the far pixel (7, 7) equals
  // source pixel (15, 11).
  EXPECT_EQ(0, std::memcmp(dst.Pixel(7, 7), src.Pixel(15, 11), 4));
}

TEST_F(FrameProcessorTest, ConvertReversesChannelOrder) {
  TestFrame frame(5, 3, kFormatBgra8);
  frame.FillPattern(8);
  const std::vector<uint8_t> original = frame.Snapshot();
  uint8_t first[4];
  std::memcpy(first, frame.Pixel(0, 0), 4);
  ASSERT_TRUE(processor->Convert(&frame.descriptor, &frame.descriptor));
  // Byte k of the result is byte 3 - k of the original, so B, G, R, A becomes A, R, G, B.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(frame.Pixel(0, 0)[k], first[3 - k]);
  EXPECT_EQ(frame.descriptor.format, kFormatBgra8);  // the descriptor keeps its code
  ASSERT_TRUE(processor->Convert(&frame.descriptor, &frame.descriptor));
  // Reversing twice brings back the whole snapshot.
  EXPECT_EQ(frame.Snapshot(), original);

  // Two float pictures of different sizes: the common rectangle only.
  TestFrame src(4, 5, kFormatArgbFloat);
  TestFrame dst(6, 3, kFormatBgraFloat);
  src.FillPattern(9);
  dst.FillPattern(10);
  const std::vector<uint8_t> before = Area(dst, 6, 3);
  ASSERT_TRUE(processor->Convert(&src.descriptor, &dst.descriptor));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x)
      for (int k = 0; k < 4; ++k) {
        // Inside the 4 x 3 common rectangle each float is reversed; columns 4 and 5 keep their
        // earlier bytes, found at 6 x 16 = 96 bytes per row of the area copy.
        const float want = x < 4 ? src.FloatPixel(x, y)[3 - k]
                                 : reinterpret_cast<const float*>(before.data() + y * 96 + x * 16)[k];
        ASSERT_EQ(dst.FloatPixel(x, y)[k], want) << x << "," << y;
      }
  EXPECT_TRUE(dst.GuardsIntact());
}

TEST_F(FrameProcessorTest, ConvertInPlaceStaysInTheCommonRectangle) {
  // One buffer seen through a narrower source descriptor: the pixels beyond
  // the source's width are not the source's to reverse.
  TestFrame frame(6, 2, kFormatBgra8);
  frame.FillPattern(11);
  const std::vector<uint8_t> before = Area(frame, 6, 2);
  FrameDescriptor narrow = frame.descriptor;
  narrow.width = 4;
  // A 4-wide source over the 6-wide destination of the same buffer, so only the first 4 pixels of
  // each row are reversed.
  ASSERT_TRUE(processor->Convert(&narrow, &frame.descriptor));
  const std::vector<uint8_t> after = Area(frame, 6, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 6; ++x)
      for (int k = 0; k < 4; ++k) {
        // Each row of the area copy is 6 x 4 = 24 bytes.
        const size_t at = y * 24 + x * 4;
        ASSERT_EQ(after[at + k], x < 4 ? before[at + 3 - k] : before[at + k]) << x;
      }
}

// Unpacked 8-bit B, G, R, A of `packed` as the primitive converts it.
std::vector<uint8_t> ReferenceUnpack(TestFrame& packed, int32_t width, int32_t height, uint8_t alpha) {
  std::vector<uint8_t> rgb(width * height * 3), out;
  // The primitive writes R, G, B rows of width x 3 bytes; the loop below reorders each pixel to B,
  // G, R and appends the given alpha.
  EXPECT_EQ(prim::YCbCr422ToRgb_8u_C2C3(packed.descriptor.pixels, packed.descriptor.rowStride, rgb.data(),
                                        width * 3, {width, height}),
            prim::StatusOk);
  for (int32_t i = 0; i < width * height; ++i) {
    out.insert(out.end(), {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], alpha});
  }
  return out;
}

TEST_F(FrameProcessorTest, UnpackExpandsThroughTheScratchPictureWhichOnlyGrows) {
  PackedFrame big(72, 58);
  big.FillBytes(12);
  TestFrame dst(64, 48, kFormatBgra8);
  // A 72 x 58 source into a 64 x 48 destination, so only the top-left 64 x 48 of the unpacked
  // picture lands.
  ASSERT_TRUE(processor->UnpackYCbCr422(&big.descriptor, &dst.descriptor, 77, 0));
  const std::vector<uint8_t> whole = ReferenceUnpack(big, 72, 58, 77);
  for (int32_t y = 0; y < 48; ++y)
    ASSERT_EQ(0, std::memcmp(dst.Row(y), whole.data() + y * 72 * 4, 64 * 4)) << y;
  EXPECT_TRUE(dst.GuardsIntact());
  // The scratch picture has taken the source's size.
  EXPECT_EQ(processor->Scratch().width, 72);
  EXPECT_EQ(processor->Scratch().height, 58);

  PackedFrame small(32, 24);
  small.FillBytes(13);
  TestFrame smallDst(32, 24, kFormatBgra8);
  ASSERT_TRUE(processor->UnpackYCbCr422(&small.descriptor, &smallDst.descriptor, 255, 0));
  EXPECT_EQ(Area(smallDst, 32, 24), ReferenceUnpack(small, 32, 24, 255));
  // A smaller source leaves the scratch at 72 x 58: it grows but never shrinks.
  EXPECT_EQ(processor->Scratch().width, 72);
  EXPECT_EQ(processor->Scratch().height, 58);

  // A destination larger than this source, after the larger source: what lies
  // beyond this source is left as it was, not filled from the earlier call.
  TestFrame wide(64, 48, kFormatBgra8);
  wide.FillPattern(14);
  const std::vector<uint8_t> before = Area(wide, 64, 48);
  ASSERT_TRUE(processor->UnpackYCbCr422(&small.descriptor, &wide.descriptor, 255, 0));
  const std::vector<uint8_t> smallOut = ReferenceUnpack(small, 32, 24, 255);
  const std::vector<uint8_t> after = Area(wide, 64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // Inside the 32 x 24 source area the pixel comes from this unpack; elsewhere it keeps its
      // pattern, untouched by the stale scratch.
      const uint8_t* want = (x < 32 && y < 24) ? smallOut.data() + (y * 32 + x) * 4 : before.data() + (y * 64 + x) * 4;
      ASSERT_EQ(0, std::memcmp(after.data() + (y * 64 + x) * 4, want, 4)) << x << "," << y;
    }
}

TEST_F(FrameProcessorTest, PackWritesTheCommonRectangleOnly) {
  TestFrame src(10, 6, kFormatBgra8);
  src.FillPattern(15);
  PackedFrame packed(10, 6);
  ASSERT_TRUE(processor->PackYCbCr422(&src.descriptor, &packed.descriptor, 0));
  // The reference: R, G, B from B, G, R, A, packed by the primitive.
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) rgb.insert(rgb.end(), {src.Pixel(x, y)[2], src.Pixel(x, y)[1], src.Pixel(x, y)[0]});
  std::vector<uint8_t> expected(10 * 6 * 2);
  // Rows of 10 x 3 = 30 RGB bytes go in and 10 x 2 = 20 packed bytes come out.
  ASSERT_EQ(prim::RgbToYCbCr422_8u_C3C2(rgb.data(), 30, expected.data(), 20, {10, 6}), prim::StatusOk);
  EXPECT_EQ(Area(packed, 10, 6), expected);
  EXPECT_TRUE(packed.GuardsIntact());

  // A smaller source into a larger destination after that call: the packed
  // frame beyond the source keeps its bytes.
  TestFrame smallSrc(4, 3, kFormatBgra8);
  smallSrc.FillPattern(16);
  const std::vector<uint8_t> before = Area(packed, 10, 6);
  ASSERT_TRUE(processor->PackYCbCr422(&smallSrc.descriptor, &packed.descriptor, 0));
  const std::vector<uint8_t> after = Area(packed, 10, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // Skips the 4 x 3 area the small source wrote; both bytes of every other pixel must be
      // unchanged.
      if (x < 4 && y < 3) continue;
      ASSERT_EQ(after[y * 20 + 2 * x], before[y * 20 + 2 * x]) << x << "," << y;
      ASSERT_EQ(after[y * 20 + 2 * x + 1], before[y * 20 + 2 * x + 1]) << x << "," << y;
    }
}

TEST_F(FrameProcessorTest, PackAndUnpackRoundTripOnSmoothPictures) {
  // Neighbouring pixels of a smooth picture share their chroma closely, so a
  // round trip through 4:2:2 comes back within a few levels.
  TestFrame src(16, 8, kFormatBgra8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Blue rises with y, green with x, and red falls with both, in steps of at most 10 levels,
      // so neighbours stay close.
      const uint8_t v[4] = {uint8_t(40 + 10 * y), uint8_t(60 + 8 * x), uint8_t(200 - 5 * x - 3 * y), 9};
      src.SetPixel(x, y, v);
    }
  PackedFrame packed(16, 8);
  TestFrame back(16, 8, kFormatBgra8);
  ASSERT_TRUE(processor->PackYCbCr422(&src.descriptor, &packed.descriptor, 0));
  ASSERT_TRUE(processor->UnpackYCbCr422(&packed.descriptor, &back.descriptor, 200, 0));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // B, G and R come back within 6 levels.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.Pixel(x, y)[k], src.Pixel(x, y)[k], 6) << x << "," << y;
      // Alpha is the value given to Unpack, 200, not the source's 9.
      EXPECT_EQ(back.Pixel(x, y)[3], 200);
    }
}

TEST_F(FrameProcessorTest, SetChannelWritesOneChannelOfFourChannelPictures) {
  // An upward frame, so the write must follow the negative stride.
  TestFrame frame(5, 4, kFormatBgra8, 8, true);
  frame.FillPattern(17);
  std::vector<uint8_t> expected = Area(frame, 5, 4);
  // Channel 3 of each pixel, alpha in B, G, R, A.
  for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 0x34;
  ASSERT_TRUE(processor->SetChannel(&frame.descriptor, 3, 0x1234));  // the low byte
  EXPECT_EQ(Area(frame, 5, 4), expected);
  EXPECT_TRUE(frame.GuardsIntact());

  TestFrame floats(3, 2, kFormatArgbFloat);
  floats.FillPattern(18);
  // The float channel reads 1.0, what 0xFF, the low byte of 0x1FF, gives on the 0..1 scale.
  ASSERT_TRUE(processor->SetChannel(&floats.descriptor, 0, 0x1FF));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(floats.FloatPixel(x, y)[0], 1.0f);

  // Channels beyond the pixel would write into the next pixel and past the last.
  const std::vector<uint8_t> before = frame.Snapshot();
  for (int32_t channel : {4, 7, -1}) EXPECT_FALSE(processor->SetChannel(&frame.descriptor, channel, 255));
  FrameDescriptor threeBytes = frame.descriptor;
  threeBytes.bytesPerPixel = 3;
  // Channel 3 of a 3-byte pixel would be the next pixel's first byte, so it is refused as well.
  EXPECT_FALSE(processor->SetChannel(&threeBytes, 3, 255));
  // No refused call wrote anything.
  EXPECT_EQ(frame.Snapshot(), before);
}

TEST_F(FrameProcessorTest, CompositeLaysTopOverBottomByTheTopsFormat) {
  const uint8_t clear[4] = {10, 20, 30, 0};
  const uint8_t opaque[4] = {90, 80, 70, 255};
  const uint8_t white[4] = {255, 255, 255, 255};
  {
    // Mode 0: a transparent top over an opaque bottom gives the bottom.
    TestFrame top(4, 3, kFormatBgra8), bottom(4, 3, kFormatBgra8), dst(4, 3, kFormatBgra8);
    top.Fill(clear);
    bottom.Fill(opaque);
    ASSERT_TRUE(processor->Composite(&dst.descriptor, &top.descriptor, &bottom.descriptor, 0));
    EXPECT_EQ(Area(dst, 4, 3), Area(bottom, 4, 3));
  }
  // Full top alpha: 255 stays 255 through the primitive (format 0), the
  // alpha-first loop makes it 254 (format 1). Alpha is byte 3 or byte 0.
  struct Case {
    int32_t format, mode;
    uint8_t colour;
  };
  // Codes without an own loop (one 32-bit channel, grey, none at all) on
  // 4-byte pixels take the primitive's path as format 0 does.
  for (const Case& c : {Case{kFormatBgra8, 0, 255}, Case{kFormatArgb8, 0, 254}, Case{kFormatArgb8, 0x100, 254},
                        Case{kFormatSingle32, 0, 255}, Case{kFormatGray8, 0, 255}, Case{42, 0x100, 255}}) {
    // Only Argb8 cases are built as Argb8; the other codes are set later on a Bgra8 top.
    const int32_t frameFormat = c.format == kFormatArgb8 ? kFormatArgb8 : kFormatBgra8;
    TestFrame top(3, 2, frameFormat), bottom(3, 2, frameFormat);
    // Only the top's code is changed, since Composite picks its loop by the top's format.
    top.descriptor.format = c.format;
    top.Fill(white);
    bottom.Fill(opaque);
    // The AVX adapter's call: (output, output, input, 0).
    ASSERT_TRUE(processor->Composite(&top.descriptor, &top.descriptor, &bottom.descriptor, c.mode));
    // The colour bytes are 1..3 for alpha-first pixels and 0..2 otherwise.
    const int colourFrom = c.format == kFormatArgb8 ? 1 : 0;
    for (int k = colourFrom; k < colourFrom + 3; ++k) EXPECT_EQ(top.Pixel(2, 1)[k], c.colour) << c.format;
  }
  {
    // The float paths; mode 1 premultiplied: out = b (1 - at) + t.
    TestFrame top(2, 2, kFormatArgbFloat), bottom(2, 2, kFormatArgbFloat);
    // Fill's bytes become floats of value / 255, so the top has alpha 0.2 and colour 0 except
    // channel 3.
    const uint8_t half[4] = {51, 0, 0, 51};  // alpha 0.2 first
    top.Fill(half);
    bottom.Fill(white);
    ASSERT_TRUE(processor->Composite(&bottom.descriptor, &top.descriptor, &bottom.descriptor, 1));
    const float at = 51 / 255.0f;
    // Green: 1 x (1 - 0.2) + 0, with the same float roundings the code makes.
    EXPECT_EQ(bottom.FloatPixel(1, 1)[1], static_cast<float>(1.0 * static_cast<float>(1.0 - at)));
    // Channel 3 holds 0.2 in the top, so it gets 1 x (1 - 0.2) + 0.2.
    EXPECT_EQ(bottom.FloatPixel(1, 1)[3], static_cast<float>(1.0 * static_cast<float>(1.0 - at) + at));
  }
}

TEST_F(FrameProcessorTest, CompositeWritesOnlyTheCommonRectangle) {
  // Top 3 x 5, bottom 6 x 2 and destination 5 x 4, so the common rectangle is 3 x 2.
  TestFrame top(3, 5, kFormatBgra8), bottom(6, 2, kFormatBgra8), dst(5, 4, kFormatBgra8);
  top.FillPattern(19);
  bottom.FillPattern(20);
  dst.FillPattern(21);
  const std::vector<uint8_t> before = Area(dst, 5, 4);
  ASSERT_TRUE(processor->Composite(&dst.descriptor, &top.descriptor, &bottom.descriptor, 0));
  const std::vector<uint8_t> after = Area(dst, 5, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      if (x < 3 && y < 2) continue;
      ASSERT_EQ(0, std::memcmp(after.data() + (y * 5 + x) * 4, before.data() + (y * 5 + x) * 4, 4)) << x << "," << y;
    }
  EXPECT_TRUE(dst.GuardsIntact());
  TestFrame grey(3, 5, kFormatGray8);
  // Unlike a grey code set on a 4-byte top above, a frame built as grey is refused.
  EXPECT_FALSE(processor->Composite(&dst.descriptor, &grey.descriptor, &bottom.descriptor, 0));
}

TEST_F(FrameProcessorTest, ReorderChannelsByTheCallersTable) {
  struct Case {
    int32_t order[4];
    int32_t from[4];  // byte k of the result is byte from[k] of the pixel
  };
  // Byte k of each result takes byte order[k], including a table that repeats one channel.
  const Case cases[] = {{{2, 1, 0, 3}, {2, 1, 0, 3}}, {{3, 3, 3, 3}, {3, 3, 3, 3}}, {{1, 2, 3, 0}, {1, 2, 3, 0}}};
  for (const Case& c : cases) {
    TestFrame frame(4, 3, kFormatArgb8);
    frame.FillPattern(22);
    const std::vector<uint8_t> before = Area(frame, 4, 3);
    ASSERT_TRUE(processor->ReorderChannels(&frame.descriptor, c.order));
    const std::vector<uint8_t> after = Area(frame, 4, 3);
    for (size_t p = 0; p < after.size(); p += 4)
      for (int k = 0; k < 4; ++k) ASSERT_EQ(after[p + k], before[p + c.from[k]]);
    EXPECT_TRUE(frame.GuardsIntact());
  }
  TestFrame frame(4, 3, kFormatBgra8);
  frame.FillPattern(23);
  const std::vector<uint8_t> before = frame.Snapshot();
  // Index 4 is past the pixel, so the whole table is refused before any byte moves.
  const int32_t outside[4] = {0, 1, 2, 4};
  EXPECT_FALSE(processor->ReorderChannels(&frame.descriptor, outside));
  EXPECT_EQ(frame.Snapshot(), before);
}

TEST_F(FrameProcessorTest, StudioRangeWhiteHasNoLumaOffset) {
  TestFrame frame(2, 2, kFormatArgbFloat);
  // Alpha first, then R, G and B at 255, which is 1.0 as a float.
  const uint8_t white[4] = {128, 255, 255, 255};
  frame.Fill(white);
  const float alpha = frame.FloatPixel(0, 0)[0];
  ASSERT_TRUE(processor->RGBToYCbCr(&frame.descriptor, &frame.descriptor));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) {
      // RGBToYCbCr keeps the destination's alpha, here the alpha of the same frame.
      EXPECT_EQ(frame.FloatPixel(x, y)[0], alpha);
      // White's luma equals the luma scale in the chain table below, with no offset added; both
      // chroma values sit at the same centre.
      EXPECT_NEAR(frame.FloatPixel(x, y)[1], 0.8588235f, 1e-6);
      EXPECT_NEAR(frame.FloatPixel(x, y)[2], 0.5019608f, 1e-6);
      EXPECT_NEAR(frame.FloatPixel(x, y)[3], 0.5019608f, 1e-6);
    }
  EXPECT_TRUE(frame.GuardsIntact());
}

// Both conversions against their chains of passes written out with the
// constants themselves, pixel by pixel; within a few float roundings, far
// below what a coefficient off in its third decimal would move.
TEST_F(FrameProcessorTest, StudioRangeConversionsFollowTheirConstants) {
  struct Chain {
    bool toRgb;
    float offsetBefore[3], scale[3], offsetAfter[3], matrix[3][4];
  };
  // For Y, Cb and Cr in turn: offsetBefore, scale and offsetAfter, then a 3 x 4 matrix whose last
  // column is added.
  const Chain chains[] = {
      {true,
       {0.0f, -0.0627451f, -0.0627451f},
       {1.1643835f, 1.1383928f, 1.1383928f},
       {0.0f, -0.5f, -0.5f},
       {{1.0f, 0.0f, 1.402f, 0.0f}, {1.0f, -0.344f, -0.714f, 0.0f}, {1.0f, 1.772f, 0.0f, 0.0f}}},
      {false,
       {0.0f, 0.0f, 0.0f},
       {0.8588235f, 0.8784314f, 0.8784314f},
       {0.0f, 0.0627451f, 0.0627451f},
       {{0.299f, 0.587f, 0.114f, 0.0f}, {-0.168736f, -0.331264f, 0.5f, 0.5f}, {0.5f, -0.418688f, -0.081312f, 0.5f}}},
  };
  for (const Chain& c : chains) {
    TestFrame src(6, 4, kFormatArgbFloat), dst(6, 4, kFormatArgbFloat);
    src.FillPattern(c.toRgb ? 31 : 32);
    dst.FillPattern(33);
    ASSERT_TRUE(c.toRgb ? processor->YCbCrToRGB(&src.descriptor, &dst.descriptor)
                        : processor->RGBToYCbCr(&src.descriptor, &dst.descriptor));
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        double v[3];
        // Components 1..3 of each alpha-first float pixel.
        for (int k = 0; k < 3; ++k) v[k] = src.FloatPixel(x, y)[1 + k];
        double out[3];
        if (c.toRgb) {
          // Offset, scale and chroma centre first, then the matrix.
          for (int k = 0; k < 3; ++k) v[k] = (v[k] + c.offsetBefore[k]) * c.scale[k] + c.offsetAfter[k];
          for (int j = 0; j < 3; ++j)
            out[j] = c.matrix[j][0] * v[0] + c.matrix[j][1] * v[1] + c.matrix[j][2] * v[2] + c.matrix[j][3];
        } else {
          // The matrix first, then the scale and the offset.
          for (int j = 0; j < 3; ++j)
            out[j] = (c.matrix[j][0] * v[0] + c.matrix[j][1] * v[1] + c.matrix[j][2] * v[2] + c.matrix[j][3]) *
                         c.scale[j] +
                     c.offsetAfter[j];
        }
        // A tolerance of 2e-6 leaves room for float rounding only.
        for (int k = 0; k < 3; ++k)
          ASSERT_NEAR(dst.FloatPixel(x, y)[1 + k], out[k], 2e-6)
              << (c.toRgb ? "to RGB " : "to YCbCr ") << x << "," << y << " channel " << k;
      }
  }
}

TEST_F(FrameProcessorTest, StudioRangeConversionsAreInverses) {
  // In every build column: the passes run through the colour primitives.
  for (int column : prim::testing::kAllColumns) {
    prim::testing::ScopedBuildColumn build(column);
    // rgb is 7 x 5, ycc 9 x 4 and back 7 x 4, so the round trip covers their common 7 x 4.
    TestFrame rgb(7, 5, kFormatArgbFloat), ycc(9, 4, kFormatArgbFloat), back(7, 4, kFormatArgbFloat);
    rgb.FillPattern(24);
    ycc.FillPattern(25);
    const std::vector<uint8_t> before = Area(ycc, 9, 4);
    ASSERT_TRUE(processor->RGBToYCbCr(&rgb.descriptor, &ycc.descriptor));
    ASSERT_TRUE(processor->YCbCrToRGB(&ycc.descriptor, &back.descriptor));
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 7; ++x) {
        // The destination's alpha is its own.
        EXPECT_EQ(0, std::memcmp(ycc.FloatPixel(x, y), before.data() + y * 9 * 16 + x * 16, 4));
        // R, G and B return within 2e-3.
        for (int k = 1; k < 4; ++k) ASSERT_NEAR(back.FloatPixel(x, y)[k], rgb.FloatPixel(x, y)[k], 2e-3) << x << "," << y;
      }
      // Columns 7 and 8 lie outside the common rectangle.
      EXPECT_EQ(0, std::memcmp(ycc.Pixel(7, y), before.data() + y * 9 * 16 + 7 * 16, 32)) << y;
    }
    EXPECT_TRUE(ycc.GuardsIntact());
  }
}

TEST_F(FrameProcessorTest, StudioRangeLeavesOtherFormatsAlone) {
  TestFrame src(3, 3, kFormatBgraFloat), dst(3, 3, kFormatBgraFloat), mixed(3, 3, kFormatArgbFloat);
  src.FillPattern(26);
  dst.FillPattern(27);
  const std::vector<uint8_t> before = dst.Snapshot();
  // Neither frame is alpha-first, and both conversions return true yet write nothing.
  EXPECT_TRUE(processor->YCbCrToRGB(&src.descriptor, &dst.descriptor));
  EXPECT_TRUE(processor->RGBToYCbCr(&src.descriptor, &dst.descriptor));
  // A mixed pair, ArgbFloat into BgraFloat, writes nothing either.
  EXPECT_TRUE(processor->RGBToYCbCr(&mixed.descriptor, &dst.descriptor));
  EXPECT_EQ(dst.Snapshot(), before);
}

}  // namespace
}  // namespace tw
