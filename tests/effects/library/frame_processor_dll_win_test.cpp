// The frame processor as the adapters reach it: handed out by the loaded
// Tintwell.dll and called through the raw slots of its table.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/engine/frame_processor.h"
#include "tests/effects/library/loaded_library_win.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::CallComSlot;
using testing::CallSlot;
using testing::LoadedLibrary;
using testing::TestFrame;

// Slots of IFrameProcessor.
enum : int {
  // These numbers index the processor's function table. Slots 6, 7 and 11 are not called here.
  kQueryInterface = 0,
  kAddRef = 1,
  kRelease = 2,
  kCopy = 3,
  kResize = 4,
  kConvert = 5,
  kSetChannel = 8,
  kComposite = 9,
  kReorderChannels = 10,
  kRgbToYCbCr = 12,
  kDeleteThis = 13,
  kCropResize = 14,
};
// This slot is on the library object's table, not on the processor's.
constexpr int kNewFrameProcessor = 7;  // of IEffectLibrary

// Collects only width × bytesPerPixel bytes of each row, so row padding never enters a comparison.
std::vector<uint8_t> Pixels(TestFrame& frame) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < frame.descriptor.height; ++y)
    bytes.insert(bytes.end(), frame.Row(y), frame.Row(y) + frame.descriptor.width * frame.descriptor.bytesPerPixel);
  return bytes;
}

// A library object of a fresh copy of the library and a processor it handed
// out through its raw slot.
class FrameProcessorDll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(library.module(), nullptr);
    object = library.GetEffectsLibrary();
    ASSERT_NE(object, nullptr);
    // Takes the processor through the raw slot, the path adapters use, and holds one reference to
    // it.
    processor = CallSlot<void*>(object, kNewFrameProcessor);
    ASSERT_NE(processor, nullptr);
  }

  LoadedLibrary library{false};
  IEffectLibrary* object = nullptr;
  void* processor = nullptr;
};

TEST_F(FrameProcessorDll, HandedOutWithOneReferenceAndNotCountedForUnloading) {
  // The typed call hands out a separate processor. Releasing the library object then lets
  // CanUnloadDLLNow say yes while both processors are still alive.
  void* second = object->NewFrameProcessor();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, processor);
  object->Release();
  EXPECT_TRUE(library.CanUnloadDLLNow());

  void* out = nullptr;
  // Asking for the processor's own interface returns itself and adds a reference. Another
  // interface gives kNoInterface and clears out. A null out pointer gives kFail.
  EXPECT_EQ(CallComSlot<HResult>(processor, kQueryInterface, &kIidIFrameProcessor, &out), kOk);
  EXPECT_EQ(out, processor);
  EXPECT_EQ(CallComSlot<HResult>(processor, kQueryInterface, &kIidIEffectLibrary, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CallComSlot<HResult>(processor, kQueryInterface, &kIidIUnknown, static_cast<void**>(nullptr)), kFail);
  // One reference from creation plus one from QueryInterface make AddRef return 3. Three releases
  // then bring it to 0.
  EXPECT_EQ(CallComSlot<uint32_t>(processor, kAddRef), 3u);
  EXPECT_EQ(CallComSlot<uint32_t>(processor, kRelease), 2u);
  EXPECT_EQ(CallComSlot<uint32_t>(processor, kRelease), 1u);
  EXPECT_EQ(CallComSlot<uint32_t>(processor, kRelease), 0u);
  // The deleting destructor, called directly, frees the object.
  EXPECT_EQ(CallSlot<void*>(second, kDeleteThis, uint32_t{1}), second);
}

TEST_F(FrameProcessorDll, SlotsMatchThePortableProcessor) {
  // A local processor computes the expected pixels for each slot called through the table.
  FrameProcessor local;

  TestFrame source(12, 9, kFormatBgra8);
  source.FillPattern(1);
  {
    // The RTFx adapter's copy and nearest-neighbour rescale.
    TestFrame copied(10, 10, kFormatBgra8), expected(10, 10, kFormatBgra8);
    ASSERT_TRUE(CallSlot<bool>(processor, kCopy, &source.descriptor, &copied.descriptor));
    ASSERT_TRUE(local.Copy(&source.descriptor, &expected.descriptor));
    EXPECT_EQ(Pixels(copied), Pixels(expected));
    TestFrame scaled(7, 13, kFormatBgra8), scaledExpected(7, 13, kFormatBgra8);
    ASSERT_TRUE(CallSlot<bool>(processor, kResize, &source.descriptor, &scaled.descriptor, int32_t{0}));
    ASSERT_TRUE(local.Resize(&source.descriptor, &scaledExpected.descriptor, 0));
    EXPECT_EQ(Pixels(scaled), Pixels(scaledExpected));
    EXPECT_TRUE(scaled.GuardsIntact());
  }
  {
    // The AVX adapter: opaque alpha, then the render over its background.
    TestFrame output(8, 6, kFormatBgra8), expected(8, 6, kFormatBgra8), background(8, 6, kFormatBgra8);
    output.FillPattern(2);
    expected.FillPattern(2);
    background.FillPattern(3);
    // Sets channel 3 to 255 across the background. Channel 4 does not exist, so the later call
    // with 4 is refused.
    ASSERT_TRUE(CallSlot<bool>(processor, kSetChannel, &background.descriptor, int32_t{3}, int32_t{255}));
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(background.Pixel(x, 5)[3], 255);
    // The output is passed as both of the first two frames, and the local call does the same with
    // expected.
    ASSERT_TRUE(CallSlot<bool>(processor, kComposite, &output.descriptor, &output.descriptor, &background.descriptor,
                               int32_t{0}));
    ASSERT_TRUE(local.Composite(&expected.descriptor, &expected.descriptor, &background.descriptor, 0));
    EXPECT_EQ(Pixels(output), Pixels(expected));
    EXPECT_FALSE(CallSlot<bool>(processor, kSetChannel, &output.descriptor, int32_t{4}, int32_t{255}));
  }
  {
    const int32_t order[4] = {2, 1, 0, 3};
    TestFrame frame(5, 4, kFormatArgb8);
    frame.FillPattern(4);
    const std::vector<uint8_t> before = Pixels(frame);
    ASSERT_TRUE(CallSlot<bool>(processor, kReorderChannels, &frame.descriptor, order));
    ASSERT_TRUE(CallSlot<bool>(processor, kConvert, &frame.descriptor, &frame.descriptor));
    const std::vector<uint8_t> after = Pixels(frame);
    for (size_t p = 0; p < after.size(); p += 4) {
      // (2, 1, 0, 3) then reversed: bytes 3, 0, 1, 2 of the original.
      EXPECT_EQ(after[p], before[p + 3]);
      EXPECT_EQ(after[p + 1], before[p]);
      EXPECT_EQ(after[p + 3], before[p + 2]);
    }
  }
  {
    const int32_t rect[4] = {2, 1, 7, 5};
    TestFrame cropped(12, 10, kFormatBgra8), expected(12, 10, kFormatBgra8);
    ASSERT_TRUE(CallSlot<bool>(processor, kCropResize, &source.descriptor, rect, &cropped.descriptor, int32_t{2}));
    ASSERT_TRUE(local.CropResize(&source.descriptor, rect, &expected.descriptor, 2));
    EXPECT_EQ(Pixels(cropped), Pixels(expected));
    const int32_t outside[4] = {2, 1, 12, 5};
    // This rectangle differs from the accepted one only in its third value, 12, which the slot
    // refuses for the 12-wide source.
    EXPECT_FALSE(CallSlot<bool>(processor, kCropResize, &source.descriptor, outside, &cropped.descriptor, int32_t{2}));
  }
  {
    // White in ARGB float becomes channel values of 219/255 (0.8588235) and 128/255 (0.5019608),
    // converted in place.
    TestFrame white(2, 1, kFormatArgbFloat);
    const uint8_t value[4] = {255, 255, 255, 255};
    white.Fill(value);
    ASSERT_TRUE(CallSlot<bool>(processor, kRgbToYCbCr, &white.descriptor, &white.descriptor));
    EXPECT_NEAR(white.FloatPixel(1, 0)[1], 0.8588235f, 1e-6);
    EXPECT_NEAR(white.FloatPixel(1, 0)[2], 0.5019608f, 1e-6);
  }
  // The raw slot's reference is the last one, so releasing it brings the count to 0, before the
  // library object is released.
  EXPECT_EQ(CallComSlot<uint32_t>(processor, kRelease), 0u);
  object->Release();
}

}  // namespace
}  // namespace tw
