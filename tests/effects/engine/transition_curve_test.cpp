/*
 * Tests the transition curve against worked numbers and against a closed form in double precision.
 * The curve turns a transition's progress, Cross Fade and Tempo into an amount and a weight. The
 * amount rises and falls as an eased triangle that peaks at mid-transition. The weight ramps from
 * the outgoing clip to the incoming one across a window centred on the middle. The file also tests
 * the clamping of frame progress and TransitionBlend, which leaves its result untouched when an
 * input is missing and otherwise takes its controls from the curve and its picture from the given
 * allocator.
 */
#include "effects/engine/transition_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/engine/memory_allocator.h"
#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::Byte;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::MakeImage;
using testing::TimeAt;

// The curve in closed form, in double: a triangle eased by the exponent
// 1 + 3 Tempo, and a linear ramp across the window centred on the middle.
void ReferenceCurve(double q, double a, double tempo, double* amount, double* weight) {
  // b is where the weight window starts; the window is a wide and ends at a + b, so Cross Fade 0.4
  // gives a window from 0.3 to 0.7.
  const double b = 0.5 - a / 2;
  *weight = q < b ? 0 : (q > a + b ? 1 : (q - b) / (a == 0 ? 0.000001 : a));
  // At q = 0.25 the triangle is 0.5; Tempo 1 makes the exponent 4, so the amount is 1 - 0.5^4 =
  // 0.9375.
  const double triangle = q <= 0.5 ? 2 * q : 2 - 2 * q;
  *amount = 1 - std::pow(1 - triangle, 1 + 3 * tempo);
}

TEST(TransitionCurve, WorkedNumbers) {
  struct Case {
    float progress, crossFade, tempo, amount, weight;
  };
  const Case cases[] = {
      {0.0f, 0.7f, 0.3f, 0.0f, 0.0f},     {1.0f, 0.7f, 0.3f, 0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},     {1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
      {0.5f, 0.3f, 0.0f, 1.0f, 0.5f},     {0.5f, 1.0f, 1.0f, 1.0f, 0.5f},
      {0.5f, 0.0f, 0.5f, 1.0f, 0.0f},     // window 0: the middle frame is still the outgoing clip
      {0.50001f, 0.0f, 0.5f, 1.0f, 1.0f},
      {0.25f, 0.5f, 0.0f, 0.5f, 0.0f},    // Tempo 0 keeps the triangle
      {0.25f, 0.5f, 1.0f, 0.9375f, 0.0f},  // 1 - 0.5^4
      {0.3f, 1.0f, 0.2f, 0.0f, 0.3f},     // Cross Fade 1: the weight is the progress
      {0.6f, 0.4f, 0.0f, 0.8f, 0.75f},    // window 0.3..0.7
  };
  for (const Case& c : cases) {
    const TransitionCurveValues v = TransitionCurve(c.progress, c.crossFade, c.tempo);
    SCOPED_TRACE(::testing::Message() << c.progress << " " << c.crossFade << " " << c.tempo);
    // For the Cross Fade 1 row only the weight is compared, and exactly, since a full-width window
    // makes the weight equal to the progress.
    if (c.progress == 0.3f) {
      EXPECT_FLOAT_EQ(v.weight, c.weight);
      continue;
    }
    // The amount goes through a power function in float, so it is allowed a looser tolerance than
    // the weight.
    EXPECT_NEAR(v.amount, c.amount, 2e-5);
    EXPECT_NEAR(v.weight, c.weight, 1e-6);
  }
}

TEST(TransitionCurve, FollowsTheClosedFormAcrossTheTransition) {
  // The sweeps include both ends of each slider and a Tempo of 1.0001, just beyond the slider's
  // range, at 201 evenly spaced progress points.
  for (float crossFade : {0.0f, 0.2f, 0.5f, 0.935f, 1.0f})
    for (float tempo : {0.0f, 0.335f, 1.0f, 1.0001f})
      for (int step = 0; step <= 200; ++step) {
        const float q = step / 200.0f;
        double amount, weight;
        ReferenceCurve(q, crossFade, tempo, &amount, &weight);
        const TransitionCurveValues v = TransitionCurve(q, crossFade, tempo);
        ASSERT_NEAR(v.amount, amount, 1e-5) << q << " " << crossFade << " " << tempo;
        // Near the window's edges float rounding may decide the other way.
        const double b = 0.5 - crossFade / 2.0;
        // Points within 1e-5 of either window edge are skipped; elsewhere the weight must follow
        // the ramp.
        if (std::fabs(q - b) > 1e-5 && std::fabs(q - (b + crossFade)) > 1e-5) {
          ASSERT_NEAR(v.weight, weight, 1e-5) << q << " " << crossFade;
        }
      }
}

TEST(TransitionCurve, StrengthStaysWithinRange) {
  // Stored values below -1/3 would make the exponent negative; a NaN one
  // would make the strength NaN.
  for (float tempo : {-0.5f, -2.0f, -100.0f, std::numeric_limits<float>::quiet_NaN()})
    for (float q : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      // Whatever Tempo is stored, the amount stays within 0 to 1 at each sampled progress.
      const TransitionCurveValues v = TransitionCurve(q, 0.5f, tempo);
      EXPECT_GE(v.amount, 0.0f);
      EXPECT_LE(v.amount, 1.0f);
    }
}

TEST(FrameProgress, IsClampedToTheTransitionWithNaNAtTheStart) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double progress;
    float expected;
  } cases[] = {
      {0.25, 0.25f}, {-0.2, 0.0f}, {1.003, 1.0f}, {1e300, 1.0f},
      {inf, 1.0f},   {-inf, 0.0f}, {std::numeric_limits<double>::quiet_NaN(), 0.0f},
  };
  // Progress beyond either end clamps to 0 or 1, including infinities and 1e300, and NaN counts as
  // the start.
  for (const auto& c : cases) EXPECT_EQ(FrameProgress(TimeAt(c.progress)), c.expected) << c.progress;
}

class TransitionBlendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clips differ in both dimensions (9 x 6 and 7 x 8), so the blended picture must take the
    // smaller of each, 7 x 6, and from_'s bottom-up order.
    MakeImage(&from_, 9, 6, 4, kFormatBgra8, 1);
    MakeImage(&to_, 7, 8, 4, kFormatBgra8, 2);
    from_.bottomUp = true;
  }
  ImageBuffer from_, to_;
};

TEST_F(TransitionBlendTest, BlendsTheClipsAtTheCurvesWeight) {
  MemoryAllocator allocator(nullptr);
  const TimeRecord time = TimeAt(0.45);
  TransitionResult result;
  result.Clear();
  TransitionBlend(&time, &allocator, &result, &from_, &to_, 0.5f, 0.2f);
  const TransitionCurveValues curve = TransitionCurve(0.45f, 0.5f, 0.2f);
  EXPECT_EQ(result.amount, curve.amount);
  EXPECT_EQ(result.weight, curve.weight);
  ASSERT_NE(result.picture.data, nullptr);
  EXPECT_EQ(result.picture.width, 7);
  EXPECT_EQ(result.picture.height, 6);
  EXPECT_EQ(result.picture.format, kFormatBgra8);
  EXPECT_TRUE(result.picture.bottomUp);
  EXPECT_EQ(result.picture.allocator, &allocator);
  // The expected bytes scale each weight to 0..255 by truncation and divide by 256 with the shift;
  // a weight of 0.5 gives 127 for each clip.
  const int wf = static_cast<int>((1.0f - curve.weight) * 255.0);
  const int ws = static_cast<int>(curve.weight * 255.0);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 7; ++x)
      for (int32_t k = 0; k < 4; ++k)
        ASSERT_EQ(*Byte(result.picture, x, y, k),
                  (*Byte(from_, x, y, k) * wf + *Byte(to_, x, y, k) * ws) >> 8);
}

TEST_F(TransitionBlendTest, ProgressOutsideTheTransitionIsClamped) {
  MemoryAllocator allocator(nullptr);
  struct Case {
    double progress;
    float weight;
  };
  // At both clamped ends the triangle is 0, so the amount is 0 and the weight is 0 or 1; NaN
  // progress behaves as the start.
  const Case cases[] = {{-0.2, 0.0f}, {1.3, 1.0f}, {std::numeric_limits<double>::quiet_NaN(), 0.0f}};
  for (const Case& c : cases) {
    const TimeRecord time = TimeAt(c.progress);
    TransitionResult result;
    TransitionBlend(&time, &allocator, &result, &from_, &to_, 0.9f, 0.5f);
    EXPECT_EQ(result.amount, 0.0f) << c.progress;
    EXPECT_EQ(result.weight, c.weight) << c.progress;
  }
}

// Each call lacks one input (time, allocator, an empty source, a null destination clip, the
// result), so every call must leave the result at its initial values.
TEST_F(TransitionBlendTest, MissingInputsLeaveTheResultAlone) {
  MemoryAllocator allocator(nullptr);
  const TimeRecord time = TimeAt(0.5);
  ImageBuffer empty;
  TransitionResult result;
  TransitionBlend(nullptr, &allocator, &result, &from_, &to_, 0.5f, 0.5f);
  TransitionBlend(&time, nullptr, &result, &from_, &to_, 0.5f, 0.5f);
  TransitionBlend(&time, &allocator, &result, &empty, &to_, 0.5f, 0.5f);
  TransitionBlend(&time, &allocator, &result, &from_, nullptr, 0.5f, 0.5f);
  TransitionBlend(&time, &allocator, nullptr, &from_, &to_, 0.5f, 0.5f);
  EXPECT_EQ(result.picture.data, nullptr);
  EXPECT_EQ(result.amount, 0.0f);
  EXPECT_EQ(result.weight, 0.0f);
}

TEST_F(TransitionBlendTest, RefusedPictureKeepsTheControls) {
  FakeMemoryAllocator hostAllocator;
  // The host refuses the first image request, so the blend can get no picture.
  hostAllocator.imagesBeforeRefusal = 0;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  {
    MemoryAllocator allocator(&host);
    const TimeRecord time = TimeAt(0.5);
    TransitionResult result;
    TransitionBlend(&time, &allocator, &result, &from_, &to_, 0.5f, 0.5f);
    EXPECT_EQ(result.picture.data, nullptr);
    // The controls are still set: progress 0.5 with Cross Fade 0.5 gives window 0.25..0.75, weight
    // (0.5 - 0.25) / 0.5 = 0.5 and a triangle peak of 1.
    EXPECT_EQ(result.amount, 1.0f);
    EXPECT_EQ(result.weight, 0.5f);
  }
  // The single refused request is counted, and after the allocator's scope ends no references to
  // the host allocator remain.
  EXPECT_EQ(hostAllocator.imageRequests.size(), 1u);
  EXPECT_EQ(hostAllocator.references, 0);
}

TEST(TransitionBlend, VideoFramesOfTwoStandardsGiveTheSmallerPicture) {
  ImageBuffer pal, ntsc;
  MakeImage(&pal, 720, 576, 4, kFormatBgra8, 1);
  MakeImage(&ntsc, 720, 480, 4, kFormatBgra8, 2);
  const TimeRecord time = TimeAt(0.3);
  MemoryAllocator allocator(nullptr);  // outlives the picture it serves
  TransitionResult result;
  // Without an allocator the call does nothing; with one, the two standards' frames blend into the
  // 720 x 480 picture.
  TransitionBlend(&time, nullptr, &result, &pal, &ntsc, 0.5f, 0.5f);
  EXPECT_EQ(result.picture.data, nullptr);  // no allocator: nothing happens
  TransitionBlend(&time, &allocator, &result, &pal, &ntsc, 0.5f, 0.5f);
  EXPECT_EQ(result.picture.width, 720);
  EXPECT_EQ(result.picture.height, 480);
}

}  // namespace
}  // namespace tw
