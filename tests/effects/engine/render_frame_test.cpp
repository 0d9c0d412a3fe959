/*
 * Tests RenderFrame, which a render function builds from the host, both clip descriptors, the out
 * descriptor and the time record. Accepted reports whether these describe usable pictures, and the
 * parameter readers ask the host for values with defaults. CrossFade or CrossFadeIntoOut makes the
 * plain cross-fade and work images sized to the smallest frame. The effect writes WorkOut, then
 * Deliver mixes a share of the plain picture back, converts to the out frame's format and makes
 * every out pixel opaque. RenderNegative and Blend8 are the reference effect and arithmetic, and
 * the fake allocator checks that images come back.
 */
#include "effects/engine/render_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "effects/engine/routines/grey_invert.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/core/memory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::ChoiceEntry;
using testing::CheckBoxEntry;
using testing::ColourEntry;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

// A minimal effect: parameters 0 (the plain picture's share in the final
// mix), 1 "Tempo" and 2 "Cross Fade"; its pipeline writes the negative of the
// plain cross-fade, through one pipeline image of its own.
bool RenderNegative(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                    FrameDescriptor* out, const TimeRecord* time,
                    WorkFormat work = WorkFormat::Bytes) {
  RenderFrame frame(host, from, to, out, time);
  // When the frame is refused, this returns before any parameter is read, so a refused frame makes
  // no host calls.
  if (!frame.Accepted()) return false;
  // Each default applies when the host has no usable value at that index.
  const float share = frame.Slider(0, 0.25f);
  const float tempo = frame.Slider(1, 0.0f);
  const float crossFade = frame.Slider(2, 1.0f);
  // CrossFade makes the plain picture and the work images; with WorkFormat::Bytes, float frames
  // are worked on through 8-bit copies.
  if (!frame.CrossFade(crossFade, tempo, work)) return false;
  const ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer negative;
  // The pipeline image matches the plain picture's pixel size and format and comes from the
  // frame's allocator, so the fake host counts it.
  if (!negative.Allocate(frame.Width(), frame.Height(), plain.bytesPerPixel, frame.Allocator(),
                         plain.format, false) ||
      !InvertImage(&plain, &negative) || !CopyImage(&negative, &frame.WorkOut())) {
    return false;
  }
  // Deliver mixes share of the plain picture with 1 - share of the work output into the out frame.
  return frame.Deliver(share);
}

// 8-bit blend of one byte pair by the weights' byte values.
int Blend8(int a, int b, float wa, float wb) {
  // Weights become bytes by truncation: 0.5 gives 127.5 and so 127, not 128.
  const int ka = std::clamp(static_cast<int>(static_cast<double>(wa) * 255), 0, 255);
  const int kb = std::clamp(static_cast<int>(static_cast<double>(wb) * 255), 0, 255);
  const int v = a * ka + b * kb;
  // The sum saturates only when the byte weights add up to more than 255; otherwise it is shifted
  // down 8 bits. Example: a 200 and b 100 with both weights 0.5 give 200 * 127 + 100 * 127 =
  // 38100, and 38100 >> 8 = 148.
  return ka + kb > 255 && v >= 65536 ? 255 : v >> 8;
}

// What RenderNegative makes of one colour byte of 8-bit frames.
int ExpectedNegative(int from, int to, float weight, float share) {
  // The plain cross-fade gives the outgoing clip 1 - weight and the incoming clip weight; its
  // negative is 255 minus that value.
  const int plain = Blend8(from, to, 1.0f - weight, weight);
  return Blend8(plain, 255 - plain, share, 1.0f - share);
}

// Three frames of one size and format, each with its own fill pattern; upward stores the bottom
// row first.
struct Scene {
  Scene(int32_t width, int32_t height, int32_t format, bool upward = false)
      : from(width, height, format, 8, upward),
        to(width, height, format, 8, upward),
        out(width, height, format, 8, upward) {
    from.FillPattern(1);
    to.FillPattern(2);
    out.FillPattern(3);
  }
  TestFrame from, to, out;
};

FakeVideoHost HostWith(float share, float tempo, float crossFade) {
  // The slider table holds RenderNegative's parameters 0, 1 and 2, in that order.
  return FakeVideoHost({SliderEntry(share), SliderEntry(tempo), SliderEntry(crossFade)});
}

TEST(RenderFrame, EightBitFramesAreWorkedOnInPlace) {
  Scene scene(13, 7, kFormatBgra8);
  const std::vector<uint8_t> fromBytes = scene.from.Snapshot();
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host = HostWith(0.4f, 0.3f, 0.8f);
  host.allocator = &hostAllocator;
  const TimeRecord time = TimeAt(0.41);
  ASSERT_TRUE(RenderNegative(&host, &scene.from.descriptor, &scene.to.descriptor,
                             &scene.out.descriptor, &time));
  // Only the plain picture and the pipeline image were allocated: no copies.
  ASSERT_EQ(hostAllocator.imageRequests.size(), 2u);
  EXPECT_EQ(hostAllocator.imageRequests[0].bytesPerPixel, 4);
  // Both images came back, the reference to the host allocator was dropped, and nothing the host
  // never served was freed.
  EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
  EXPECT_EQ(hostAllocator.references, 0);
  EXPECT_EQ(hostAllocator.strayFrees, 0);
  // The host was asked for its allocator once for the whole render.
  EXPECT_EQ(host.allocatorQueries, 1);

  // TransitionCurve gives the weight for progress 0.41 with the Cross Fade 0.8 and Tempo 0.3 that
  // the host's sliders supply.
  const float weight = TransitionCurve(0.41f, 0.8f, 0.3f).weight;
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 13; ++x) {
      for (int32_t k = 0; k < 3; ++k)
        ASSERT_EQ(scene.out.Pixel(x, y)[k],
                  ExpectedNegative(scene.from.Pixel(x, y)[k], scene.to.Pixel(x, y)[k], weight, 0.4f))
            << x << "," << y;
      // The alpha byte is opaque wherever the colour was checked.
      ASSERT_EQ(scene.out.Pixel(x, y)[3], 255);
    }
  // The guard bytes around the out frame's rows are untouched.
  EXPECT_TRUE(scene.out.GuardsIntact());
  EXPECT_EQ(scene.from.Snapshot(), fromBytes);  // the clips are only read
}

// RenderNegative's pipeline with no plain picture mixed back, worked in
// place on the work output; the cross-fade made by CrossFadeIntoOut or by
// CrossFade.
bool RenderNegativeUnmixed(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                           FrameDescriptor* out, const TimeRecord* time, bool intoOut) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  // Both paths take the same Cross Fade 0.8 and Tempo 0.3, so their results must match byte for
  // byte.
  if (!(intoOut ? frame.CrossFadeIntoOut(0.8f, 0.3f) : frame.CrossFade(0.8f, 0.3f, WorkFormat::Bytes)))
    return false;
  ImageBuffer& work = frame.WorkOut();
  // Three inversions leave the negative of the plain picture, the last two running in place on the
  // work output; share 0 mixes none of the plain picture back.
  return InvertImage(&frame.WorkPlain(), &work) && InvertImage(&work, &work) && InvertImage(&work, &work) &&
         frame.Deliver(0.0f);
}

TEST(RenderFrame, CrossFadeIntoOutMakesThePlainPictureInTheOutFrameWhereItFits) {
  struct Shape {
    int32_t width, height, format;
    bool upward = false;     // rows stored bottom row first
    bool bottomUp = false;   // the descriptor's flag
  };
  struct Case {
    const char* what;
    Shape from, to, out;
    bool fits;
  };
  const bool up = true;
  // In these cases the plain picture fits in the out frame when the out frame is at least the
  // clips' size, all three descriptors carry the same bottom-up flag, and all frames are 8-bit
  // with alpha last; how the rows are stored does not matter on its own.
  const Case cases[] = {
      {"one size", {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8}, true},
      {"an upward out frame", {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8, up}, true},
      {"all flagged bottom-up", {9, 6, kFormatBgra8, false, up}, {9, 6, kFormatBgra8, false, up},
       {9, 6, kFormatBgra8, false, up}, true},
      {"an out frame flagged bottom-up", {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8, false, up},
       false},
      {"a larger out frame", {7, 5, kFormatBgra8}, {8, 4, kFormatBgra8}, {9, 6, kFormatBgra8}, true},
      {"a shorter out frame", {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8}, {9, 5, kFormatBgra8}, false},
      {"a narrower out frame", {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8}, {8, 6, kFormatBgra8}, false},
      {"a clip of alpha first", {9, 6, kFormatArgb8}, {9, 6, kFormatBgra8}, {9, 6, kFormatBgra8}, false},
      {"float frames", {9, 6, kFormatBgraFloat}, {9, 6, kFormatBgraFloat}, {9, 6, kFormatBgraFloat}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> outs[2];
    for (const bool intoOut : {false, true}) {
      const auto frame = [](const Shape& f) { return TestFrame(f.width, f.height, f.format, 8, f.upward); };
      TestFrame from = frame(c.from), to = frame(c.to), out = frame(c.out);
      // The descriptor's bottom-up flag is set independently of how the rows are stored.
      from.descriptor.bottomUp = c.from.bottomUp, to.descriptor.bottomUp = c.to.bottomUp;
      out.descriptor.bottomUp = c.out.bottomUp;
      from.FillPattern(1);
      to.FillPattern(2);
      out.FillPattern(3);
      FakeMemoryAllocator hostAllocator;
      FakeVideoHost host = HostWith(0, 0, 0);
      host.allocator = &hostAllocator;
      const TimeRecord time = TimeAt(0.41);
      ASSERT_TRUE(RenderNegativeUnmixed(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time, intoOut));
      // outs is indexed by intoOut: slot 0 holds CrossFade's result and slot 1 holds
      // CrossFadeIntoOut's.
      outs[intoOut] = out.Snapshot();
      // The plain picture is allocated unless it was made in the out frame.
      EXPECT_EQ(hostAllocator.imageRequests.empty(), intoOut && c.fits);
      EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
    }
    // Making the plain picture in the out frame changes no byte of the result.
    EXPECT_EQ(outs[1], outs[0]);
  }
}

TEST(RenderFrame, UpwardFramesGiveTheSameRows) {
  Scene down(6, 5, kFormatBgra8, false);
  Scene up(6, 5, kFormatBgra8, true);
  FakeVideoHost host = HostWith(0.1f, 0.0f, 0.5f);
  const TimeRecord time = TimeAt(0.45);
  ASSERT_TRUE(RenderNegative(&host, &down.from.descriptor, &down.to.descriptor, &down.out.descriptor, &time));
  ASSERT_TRUE(RenderNegative(&host, &up.from.descriptor, &up.to.descriptor, &up.out.descriptor, &time));
  for (int32_t y = 0; y < 5; ++y)
    ASSERT_EQ(std::memcmp(down.out.Row(y), up.out.Row(y), 24), 0) << y;
  EXPECT_TRUE(up.out.GuardsIntact());
}

// The float path in the order the frame takes it: the cross-fade in floats,
// the pipeline on an 8-bit copy of it, the result converted back and mixed
// with the float cross-fade.
TEST(RenderFrame, FloatFramesAreWorkedOnThroughEightBitCopies) {
  // Float frames with 16-byte pixels, so the pipeline has to work on 8-bit copies.
  Scene scene(5, 4, kFormatBgraFloat);
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host = HostWith(0.3f, 0.5f, 1.0f);
  host.allocator = &hostAllocator;
  const TimeRecord time = TimeAt(0.6);
  ASSERT_TRUE(RenderNegative(&host, &scene.from.descriptor, &scene.to.descriptor,
                             &scene.out.descriptor, &time));
  // The plain picture (floats), four work copies and the pipeline image.
  ASSERT_EQ(hostAllocator.imageRequests.size(), 6u);
  EXPECT_EQ(hostAllocator.imageRequests[0].bytesPerPixel, 16);
  // Every request after the plain picture is for 4 bytes per pixel.
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(hostAllocator.imageRequests[i].bytesPerPixel, 4);
  EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
  EXPECT_EQ(hostAllocator.references, 0);

  const float weight = 0.6f;  // Cross Fade 1: the weight is the progress
  const double share = 0.3f;
  const double rest = 1.0f - 0.3f;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x)
      for (int32_t k = 0; k < 3; ++k) {
        // The blend is done in double from float weights, so the expected float can be compared
        // exactly.
        double blended = scene.from.FloatPixel(x, y)[k] * double(1.0f - weight) +
                         scene.to.FloatPixel(x, y)[k] * double(weight);
        // The result saturates to 1 only when the weights, rounded to float, add up to more than
        // 1.
        if (double(1.0f - weight) + double(weight) > 1 && blended > 1) blended = 1;
        const float plain = static_cast<float>(blended);
        // The 8-bit copy clamps to [0, 1] and rounds to the nearest byte.
        const int plainByte = static_cast<int>(std::min(1.0f, std::max(0.0f, plain)) * 255.0 + 0.5);
        // The pipeline's negative byte, converted back to a float.
        const float negative = static_cast<float>((255 - plainByte) * double(0.003921569f));
        // The share of the plain floats plus the rest of the negative, saturated the same way as
        // the blend.
        double mixed = plain * share + negative * rest;
        if (share + rest > 1 && mixed > 1) mixed = 1;
        ASSERT_EQ(scene.out.FloatPixel(x, y)[k], static_cast<float>(mixed)) << x << "," << y;
      }
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(scene.out.FloatPixel(x, y)[3], 1.0f);
  EXPECT_TRUE(scene.out.GuardsIntact());
}

// Where the clips are smaller than the out frame, the mix covers only part of
// it, so the alpha cannot ride along with the mix: every out pixel, inside
// the mix or not, still ends opaque.
TEST(RenderFrame, AnOutFrameLargerThanTheClipsEndsOpaqueEverywhere) {
  for (const int32_t format : {kFormatBgra8, kFormatBgraFloat}) {
    SCOPED_TRACE(format);
    // The mix covers only 5 x 3 of the 7 x 6 out frame: the smallest width and height among the
    // three frames.
    TestFrame from(5, 4, format), to(6, 3, format), out(7, 6, format);
    from.FillPattern(1);
    to.FillPattern(2);
    out.FillPattern(3);
    FakeVideoHost host = HostWith(0.3f, 0.5f, 1.0f);
    const TimeRecord time = TimeAt(0.6);
    ASSERT_TRUE(RenderNegative(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        if (format == kFormatBgraFloat)
          ASSERT_EQ(out.FloatPixel(x, y)[3], 1.0f) << x << "," << y;
        else
          ASSERT_EQ(out.Pixel(x, y)[3], 255) << x << "," << y;
      }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(RenderFrame, FramesOfDifferentFormatsStayInsideTheirRows) {
  struct Case {
    int32_t from, to, out;
    WorkFormat work;
  };
  const Case cases[] = {
      {kFormatBgraFloat, kFormatBgra8, kFormatArgb8, WorkFormat::Bytes},
      {kFormatArgb8, kFormatArgbFloat, kFormatBgra8, WorkFormat::Bytes},
      {kFormatBgra8, kFormatBgraFloat, kFormatArgbFloat, WorkFormat::Bytes},
      {kFormatArgbFloat, kFormatBgra8, kFormatBgraFloat, WorkFormat::FrameFormat},
      // 8-bit reversed order against float normal order, which no single
      // conversion pairs: out, incoming clip, then both.
      {kFormatArgb8, kFormatArgb8, kFormatBgraFloat, WorkFormat::FrameFormat},
      {kFormatArgb8, kFormatBgraFloat, kFormatArgb8, WorkFormat::FrameFormat},
      {kFormatBgraFloat, kFormatArgb8, kFormatArgb8, WorkFormat::FrameFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.to << " " << c.out);
    // The same picture content in every format.
    TestFrame from(7, 5, c.from), to(7, 5, c.to), out(7, 5, c.out);
    // Reference frames in 8-bit alpha-last format, rendered through the plain path.
    TestFrame from8(7, 5, kFormatBgra8), to8(7, 5, kFormatBgra8), out8(7, 5, kFormatBgra8);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        const uint8_t a[4] = {uint8_t(x * 30), uint8_t(y * 50), uint8_t(x * y * 7), 128};
        const uint8_t b[4] = {uint8_t(200 - x * 20), uint8_t(y * 11), 90, 40};
        // The same channels in reverse order, for formats whose alpha comes first.
        const uint8_t ar[4] = {a[3], a[2], a[1], a[0]};
        const uint8_t br[4] = {b[3], b[2], b[1], b[0]};
        from8.SetPixel(x, y, a);
        to8.SetPixel(x, y, b);
        // AlphaChannelOf 0 marks an alpha-first format, which takes the reversed bytes.
        from.SetPixel(x, y, AlphaChannelOf(c.from) == 0 ? ar : a);
        to.SetPixel(x, y, AlphaChannelOf(c.to) == 0 ? br : b);
      }
    FakeMemoryAllocator hostAllocator;
    FakeVideoHost host = HostWith(0.2f, 0.0f, 0.6f);
    host.allocator = &hostAllocator;
    const TimeRecord time = TimeAt(0.55);
    // This checks only that each pairing renders, writes inside its rows and gives every image
    // back; closeness to the reference follows.
    EXPECT_TRUE(RenderNegative(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time, c.work));
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
    EXPECT_EQ(hostAllocator.references, 0);
    ASSERT_TRUE(RenderNegative(&host, &from8.descriptor, &to8.descriptor, &out8.descriptor, &time));
    // Float steps on the way round may move a colour by a little.
    const bool reversed = AlphaChannelOf(c.out) == 0;
    const bool floats = IsQuadFloat(c.out);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x)
        for (int32_t k = 0; k < 4; ++k) {
          // Maps reference channel k to its place in the out frame's channel order.
          const int32_t slot = reversed ? 3 - k : k;
          // Float channels are scaled to the byte range before they are compared.
          const double value = floats ? out.FloatPixel(x, y)[slot] * 255.0 : out.Pixel(x, y)[slot];
          ASSERT_NEAR(value, out8.Pixel(x, y)[k], 3.0) << x << "," << y << " channel " << k;
        }
  }
}

TEST(RenderFrame, WorkIsDoneOnTheSmallestSizeAndAlphaOnTheWholeOutFrame) {
  // Widths are 9, 8 and 10 and heights are 7, 9 and 6, so the work size is 8 x 6, the smallest of
  // each.
  TestFrame from(9, 7, kFormatBgra8), to(8, 9, kFormatBgra8), out(10, 6, kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  out.FillPattern(3);
  TestFrame outBefore(10, 6, kFormatBgra8);
  outBefore.FillPattern(3);
  FakeVideoHost host = HostWith(0.5f, 0.0f, 1.0f);
  const TimeRecord time = TimeAt(0.25);
  int32_t width = 0, height = 0;
  {
    RenderFrame frame(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
    ASSERT_TRUE(frame.Accepted());
    ASSERT_TRUE(frame.CrossFade(1.0f, 0.0f, WorkFormat::Bytes));
    width = frame.Width();
    height = frame.Height();
    for (ImageBuffer* work : {&frame.WorkFrom(), &frame.WorkTo(), &frame.WorkOut(), &frame.WorkPlain()}) {
      EXPECT_EQ(work->width, 8);
      EXPECT_EQ(work->height, 6);
    }
    EXPECT_EQ(frame.Plain().width, 8);   // the clips' common size
    EXPECT_EQ(frame.Plain().height, 7);
    ASSERT_TRUE(InvertImage(&frame.WorkPlain(), &frame.WorkOut()));
    // With share 0.5, Deliver writes the 8 x 6 work area and makes all 10 x 6 out pixels opaque.
    ASSERT_TRUE(frame.Deliver(0.5f));
  }
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      EXPECT_EQ(out.Pixel(x, y)[3], 255) << x << "," << y;  // every pixel made opaque
      // Columns 8 and 9 lie outside the work area, so they keep their earlier colour bytes.
      if (x < 8) continue;
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(out.Pixel(x, y)[k], outBefore.Pixel(x, y)[k]);
    }
  EXPECT_TRUE(out.GuardsIntact());
}

TEST(RenderFrame, AlphaGoesToTheOutFramesAlphaChannel) {
  struct Case {
    int32_t format, channel;
  };
  // The alpha channel is 3 for alpha-last formats and 0 for alpha-first ones, in bytes or in
  // floats.
  const Case cases[] = {{kFormatBgra8, 3}, {kFormatArgb8, 0}, {kFormatBgraFloat, 3}, {kFormatArgbFloat, 0}};
  for (const Case& c : cases) {
    Scene scene(4, 3, c.format);
    FakeVideoHost host = HostWith(0.0f, 0.0f, 0.5f);
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(RenderNegative(&host, &scene.from.descriptor, &scene.to.descriptor,
                               &scene.out.descriptor, &time));
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        if (IsQuadFloat(c.format)) {
          EXPECT_EQ(scene.out.FloatPixel(x, y)[c.channel], 1.0f) << c.format;
        } else {
          EXPECT_EQ(scene.out.Pixel(x, y)[c.channel], 255) << c.format;
        }
      }
  }
}

TEST(RenderFrame, AtTheStartThePlainPictureIsTheOutgoingClip) {
  Scene scene(6, 4, kFormatBgra8);
  FakeVideoHost host = HostWith(1.0f, 0.7f, 0.5f);
  // Progress 0 makes the plain picture the outgoing clip, and share 1 mixes it back with nothing
  // else.
  const TimeRecord time = TimeAt(0.0);
  ASSERT_TRUE(RenderNegative(&host, &scene.from.descriptor, &scene.to.descriptor,
                             &scene.out.descriptor, &time));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      for (int32_t k = 0; k < 3; ++k) {
        // Full weight twice over: x * 255 >> 8, then again.
        const int once = scene.from.Pixel(x, y)[k] * 255 >> 8;
        // Example: byte 200 gives 200 * 255 >> 8 = 199, and then 199 * 255 >> 8 = 198.
        ASSERT_EQ(scene.out.Pixel(x, y)[k], once * 255 >> 8);
      }
      ASSERT_EQ(scene.out.Pixel(x, y)[3], 255);
    }
}

TEST(RenderFrame, FieldFlagFollowsTheTimeRecord) {
  struct Case {
    uint32_t flags;
    int16_t fieldCode;
    int32_t field;
  };
  // Under kTimeMayBeField the flag is 1 for field codes 1, 2 and -1 and 0 for code 3; without that
  // flag it is 0; with kTimeProgressValid added, code 0 also gives 1.
  const Case cases[] = {
      {kTimeMayBeField, 1, 1}, {kTimeMayBeField, 2, 1}, {kTimeMayBeField, 3, 0},
      {0, 1, 0},               {kTimeMayBeField | kTimeProgressValid, 0, 1},
      {kTimeMayBeField, -1, 1},  // signed comparison
  };
  Scene scene(2, 2, kFormatBgra8);
  FakeVideoHost host;
  for (const Case& c : cases) {
    const TimeRecord time = TimeAt(0.5, c.flags, c.fieldCode);
    RenderFrame frame(&host, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, &time);
    ASSERT_TRUE(frame.Accepted());
    EXPECT_EQ(frame.FieldFlag(), c.field) << c.flags << " " << c.fieldCode;
  }
}

// A render that fails once it has begun leaves the plain cross-fade of the
// clips, opaque, however far it got: drawn without memory, so also when the
// cross-fade's own picture could not be had.
TEST(RenderFrame, RefusedAllocationsLeaveThePlainCrossFade) {
  for (int32_t format : {kFormatBgra8, kFormatBgraFloat}) {
    // Requests a complete render makes: picture and pipeline image, plus four
    // copies for float frames.
    const int32_t requests = format == kFormatBgra8 ? 2 : 6;
    // served is how many images the host hands out before it refuses, so each allocation of a full
    // render is made to fail in turn.
    for (int32_t served = 0; served < requests; ++served) {
      SCOPED_TRACE(::testing::Message() << "format " << format << ", served " << served);
      Scene scene(70, 3, format);  // rows longer than the strips the plain picture is drawn in
      FakeMemoryAllocator hostAllocator;
      hostAllocator.imagesBeforeRefusal = served;
      FakeVideoHost host = HostWith(0.5f, 0.0f, 1.0f);
      host.allocator = &hostAllocator;
      const float weight = 0.25f;  // Cross Fade 1: the progress
      const TimeRecord time = TimeAt(weight);
      EXPECT_FALSE(RenderNegative(&host, &scene.from.descriptor, &scene.to.descriptor,
                                  &scene.out.descriptor, &time));
      // Whichever allocation failed, the out frame holds the plain blend with alpha opaque.
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 70; ++x)
          for (int32_t k = 0; k < 4; ++k) {
            if (format == kFormatBgra8) {
              const int expected =
                  k == 3 ? 255 : Blend8(scene.from.Pixel(x, y)[k], scene.to.Pixel(x, y)[k], 1 - weight, weight);
              ASSERT_EQ(scene.out.Pixel(x, y)[k], expected) << x << "," << y << " channel " << k;
            } else {
              const double expected = k == 3 ? 1.0
                                             : scene.from.FloatPixel(x, y)[k] * (1.0 - weight) +
                                                   scene.to.FloatPixel(x, y)[k] * static_cast<double>(weight);
              ASSERT_NEAR(scene.out.FloatPixel(x, y)[k], expected, 1e-6) << x << "," << y << " channel " << k;
            }
          }
      EXPECT_TRUE(scene.out.GuardsIntact());
      // The render stops at the first refusal: the served requests plus the one refused.
      EXPECT_EQ(static_cast<int32_t>(hostAllocator.imageRequests.size()), served + 1);
      // Everything that was served is given back even though the render failed.
      EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
      EXPECT_EQ(hostAllocator.strayFrees, 0);
      EXPECT_EQ(hostAllocator.references, 0);
    }
  }
}

TEST(RenderFrame, DescriptorsThatDescribeNoPictureAreRefused) {
  const TimeRecord time = TimeAt(0.5);
  struct Case {
    const char* what;
    std::function<void(FrameDescriptor&)> spoil;
  };
  // Each case spoils one field of a valid 6 x 4 frame; for more than 2 GB, height becomes
  // kMaxAllocationBytes / 24 + 1, so height times the 24-byte rows passes that limit.
  const Case cases[] = {
      {"null pixels", [](FrameDescriptor& f) { f.pixels = nullptr; }},
      {"width 0", [](FrameDescriptor& f) { f.width = 0; }},
      {"height 0", [](FrameDescriptor& f) { f.height = 0; }},
      {"height -1", [](FrameDescriptor& f) { f.height = -1; }},
      {"float pixel size for 8-bit format", [](FrameDescriptor& f) { f.bytesPerPixel = 16; }},
      {"8-bit pixel size for float format", [](FrameDescriptor& f) { f.format = kFormatBgraFloat; }},
      {"one-channel format", [](FrameDescriptor& f) { f.format = kFormatGray8; f.bytesPerPixel = 1; }},
      {"unknown format", [](FrameDescriptor& f) { f.format = 2; }},
      {"rows overlap", [](FrameDescriptor& f) { f.rowStride = 4 * f.width - 4; }},
      {"rows a byte short", [](FrameDescriptor& f) { f.rowStride = 4 * f.width - 1; }},
      {"rows spanning more than 2 GB",
       [](FrameDescriptor& f) { f.height = static_cast<int32_t>(prim::kMaxAllocationBytes / f.rowStride + 1); }},
      {"stride of zero", [](FrameDescriptor& f) { f.rowStride = 0; }},
  };
  // Every spoiled field is tried in each of the three frames: outgoing, incoming and out.
  for (int32_t which = 0; which < 3; ++which)
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " in frame " << which);
      Scene scene(6, 4, kFormatBgra8);
      FrameDescriptor* frames[3] = {&scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor};
      c.spoil(*frames[which]);
      const std::vector<uint8_t> before = scene.out.Snapshot();
      FakeMemoryAllocator hostAllocator;
      FakeVideoHost host = HostWith(0.5f, 0.5f, 0.5f);
      host.allocator = &hostAllocator;
      EXPECT_FALSE(RenderNegative(&host, frames[0], frames[1], frames[2], &time));
      // A refused render writes nothing, queries no allocator and reads no parameter.
      EXPECT_EQ(scene.out.Snapshot(), before);
      EXPECT_EQ(host.allocatorQueries, 0);
      EXPECT_TRUE(host.paramCalls.empty());
    }
  Scene scene(6, 4, kFormatBgra8);
  FakeVideoHost host;
  // Each null argument is refused the same way.
  EXPECT_FALSE(RenderNegative(nullptr, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, &time));
  EXPECT_FALSE(RenderNegative(&host, nullptr, &scene.to.descriptor, &scene.out.descriptor, &time));
  EXPECT_FALSE(RenderNegative(&host, &scene.from.descriptor, nullptr, &scene.out.descriptor, &time));
  EXPECT_FALSE(RenderNegative(&host, &scene.from.descriptor, &scene.to.descriptor, nullptr, &time));
  EXPECT_FALSE(RenderNegative(&host, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, nullptr));
  EXPECT_EQ(host.allocatorQueries, 0);
}

TEST(RenderFrame, ParametersFallBackToTheirDefaults) {
  Scene scene(2, 2, kFormatBgra8);
  const TimeRecord time = TimeAt(0.5);
  // Table: index 0 holds a plain slider, 1 holds NaN and 2 holds infinity; 3, 4 and 5 hold a
  // choice, a colour and a checkbox; 6 holds a slider just above 1.
  FakeVideoHost host({SliderEntry(0.25f), SliderEntry(std::numeric_limits<float>::quiet_NaN()),
                      SliderEntry(std::numeric_limits<float>::infinity()), ChoiceEntry(3),
                      ColourEntry(0x00C13E44), CheckBoxEntry(true), SliderEntry(1.0001f)});
  {
    RenderFrame frame(&host, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, &time);
    ASSERT_TRUE(frame.Accepted());
    EXPECT_EQ(frame.Slider(0, 0.9f), 0.25f);
    EXPECT_EQ(frame.Slider(1, 0.9f), 0.9f);   // not a number
    EXPECT_EQ(frame.Slider(2, 0.8f), 2.0f);   // infinite: held to the range
    EXPECT_EQ(frame.Choice(3, 1), 3);
    EXPECT_EQ(frame.Colour(4, 0), 0x00C13E44);
    EXPECT_TRUE(frame.CheckBox(5, false));
    EXPECT_EQ(frame.Slider(6, 0.5f), 1.0001f);  // a value beyond the control stays
    EXPECT_EQ(frame.Slider(7, 0.6f), 0.6f);   // beyond the host's table
    EXPECT_EQ(frame.Choice(0, 2), 2);         // a kind the host does not store
  }
  // Nine reads make nine host calls: reads beyond the table and of the wrong kind still ask the
  // host, and each call records the kind that was asked for.
  ASSERT_EQ(host.paramCalls.size(), 9u);
  EXPECT_EQ(host.paramCalls[3].kind, kParamChoice);
  EXPECT_EQ(host.paramCalls[4].kind, kParamColour);
  EXPECT_EQ(host.paramCalls[5].kind, kParamCheckBox);
  EXPECT_EQ(host.paramCalls[0].kind, kParamSlider);

  // A host that refuses every read leaves each reader with its default.
  host.refusal = FakeVideoHost::Refusal::All;
  RenderFrame frame(&host, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, &time);
  EXPECT_EQ(frame.Slider(0, 0.7f), 0.7f);
  EXPECT_EQ(frame.Colour(4, 0x123456), 0x123456);
  EXPECT_FALSE(frame.CheckBox(5, false));
}

// Every slider value is held to the range preset files accept, whatever a
// host stores; only NaN falls back.
TEST(RenderFrame, SlidersAreHeldToTheRangeOfPresetFiles) {
  Scene scene(2, 2, kFormatBgra8);
  const TimeRecord time = TimeAt(0.5);
  const float largest = std::numeric_limits<float>::max(), inf = std::numeric_limits<float>::infinity();
  const float tiny = std::numeric_limits<float>::denorm_min();
  // Values inside [-1, 2] come back unchanged, denormals included; even 2.0000002 reads as 2, and
  // every value past an end, up to infinity, reads as that end.
  const struct {
    float stored, read;
  } cases[] = {
      {-1.0f, -1.0f}, {2.0f, 2.0f},  {1.0001f, 1.0001f}, {tiny, tiny},    {-tiny, -tiny},
      {2.0000002f, 2.0f}, {3.0f, 2.0f}, {1e4f, 2.0f}, {largest, 2.0f}, {inf, 2.0f},
      {-1.0000001f, -1.0f}, {-1e30f, -1.0f}, {-largest, -1.0f}, {-inf, -1.0f},
  };
  for (const auto& c : cases) {
    FakeVideoHost host({SliderEntry(c.stored)});
    RenderFrame frame(&host, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, &time);
    EXPECT_EQ(frame.Slider(0, 0.5f), c.read) << c.stored;
  }
}

TEST(RenderFrame, CheckBoxesReadTheLowByte) {
  Scene scene(2, 2, kFormatBgra8);
  const TimeRecord time = TimeAt(0.5);
  ParamEntry on = {}, off = {};
  on.kind = off.kind = kParamCheckBox;
  on.value.colour = 0x3EF85101;   // preset words whose low byte is the value
  off.value.colour = 0x3F800000;
  FakeVideoHost host({on, off});
  RenderFrame frame(&host, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, &time);
  // A low byte of 01 reads as checked and a low byte of 00 as unchecked, whatever the higher bytes
  // hold.
  EXPECT_TRUE(frame.CheckBox(0, false));
  EXPECT_FALSE(frame.CheckBox(1, true));
}

TEST(RenderFrame, AnEffectWithItsOwnCrossFadeDeliversWithoutMixing) {
  // Alpha-first float frames, worked on through 8-bit copies.
  Scene scene(4, 3, kFormatArgbFloat);
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  const TimeRecord time = TimeAt(0.5);
  {
    RenderFrame frame(&host, &scene.from.descriptor, &scene.to.descriptor, &scene.out.descriptor, &time);
    // MakeWorkImages makes the work images without a plain picture, so WorkPlain stays empty.
    ASSERT_TRUE(frame.MakeWorkImages(WorkFormat::Bytes, 0.5f));
    EXPECT_EQ(frame.WorkPlain().data, nullptr);
    EXPECT_FALSE(frame.Deliver(0.5f));  // nothing to mix back
    ASSERT_TRUE(CopyImage(&frame.WorkTo(), &frame.WorkOut()));
    // DeliverUnmixed writes the work output into the out frame as it stands.
    EXPECT_TRUE(frame.DeliverUnmixed(false));
  }
  // Every work image is returned when the frame goes out of scope.
  EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      for (int32_t k = 0; k < 4; ++k)  // the incoming clip, alpha included, to 8 bits and back
        EXPECT_EQ(scene.out.FloatPixel(x, y)[k],
                  static_cast<float>(static_cast<int>(scene.to.FloatPixel(x, y)[k] * 255.0 + 0.5) *
                                     double(0.003921569f)));
}

}  // namespace
}  // namespace tw
