// What the effect tests share: an effect that releases itself, the 8-bit
// weighting of the cross-fade and final mix, the comparison of a rendered
// frame with a model's bytes, the allocator's books after a render, and the
// plain clips at both ends.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/image_buffer.h"
#include "effects/engine/transition_curve.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw::testing {

struct EffectRelease {
  void operator()(IVideoEffect* effect) const { effect->Release(); }
};
using Effect = std::unique_ptr<IVideoEffect, EffectRelease>;

inline Effect MakeEffect(int32_t index) {
  Effect effect(NewEffect(index));
  EXPECT_NE(effect, nullptr);
  return effect;
}

// The 8-bit cross-fade and final mix weigh by whole 255ths and divide by 256:
// at weights 127 + 127 (mid-transition) and at full weight 255 a byte x comes
// out as (x * weights) >> 8.
inline int Blend8(int x, int weights) { return (x * weights) >> 8; }

// A model's plain cross-fade of a format-0 clip shown as both the outgoing
// and the incoming clip, at a progress where the cross-fade weight is 0 or
// 1/2 (so it only scales the clip by its two whole-255th weights): fills
// `plain` (allocated here) and gives the look's amount.
inline float ModelPlainPicture(TestFrame& clip, double progress, float crossFade, float tempo, ImageBuffer* plain) {
  const int32_t w = clip.descriptor.width, h = clip.descriptor.height;
  const TransitionCurveValues curve = TransitionCurve(static_cast<float>(progress), crossFade, tempo);
  EXPECT_TRUE(curve.weight == 0.0f || curve.weight == 0.5f) << "the model's cross-fade needs weight 0 or 1/2";
  const int weights = curve.weight == 0.0f ? 255 : 254;
  plain->Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k)
        plain->data[y * plain->rowBytes + x * 4 + k] = static_cast<uint8_t>(Blend8(clip.Pixel(x, y)[k], weights));
  return curve.amount;
}

// A model's final mix: plain * f + work * (1 - f) in whole 255ths, then
// opaque alpha, as width x height pixels row after row.
inline std::vector<uint8_t> ModelFinalMix(const ImageBuffer& plain, const ImageBuffer& work, float f) {
  const int wf = static_cast<int>(f * 255.0f), ws = static_cast<int>((1.0f - f) * 255.0f);
  EXPECT_LE(wf + ws, 255);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < plain.height; ++y)
    for (int32_t x = 0; x < plain.width; ++x) {
      for (int c = 0; c < 3; ++c)
        out.push_back(static_cast<uint8_t>(
            (plain.data[y * plain.rowBytes + x * 4 + c] * wf + work.data[y * work.rowBytes + x * 4 + c] * ws) >> 8));
      out.push_back(255);
    }
  return out;
}

// Every byte of width x height four-byte pixels (`pixel(x, y)` gives one)
// against the model's, which holds them row after row; reports the first few
// that differ.
template <class PixelAt>
void ExpectPixelsMatch(int32_t width, int32_t height, PixelAt pixel, const std::vector<uint8_t>& model,
                       const std::string& what) {
  ASSERT_EQ(model.size(), static_cast<size_t>(width) * height * 4) << what;
  int wrong = 0;
  for (int32_t y = 0; y < height && wrong < 5; ++y)
    for (int32_t x = 0; x < width && wrong < 5; ++x)
      for (int k = 0; k < 4; ++k) {
        const uint8_t expected = model[(static_cast<size_t>(y) * width + x) * 4 + k];
        if (pixel(x, y)[k] != expected) {
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " channel " << k << " is " << int{pixel(x, y)[k]}
                        << ", the model says " << int{expected};
          ++wrong;
        }
      }
}

// The out frame's pixels against the model's.
inline void ExpectFrameMatches(TestFrame& out, const std::vector<uint8_t>& model, const std::string& what) {
  ExpectPixelsMatch(out.descriptor.width, out.descriptor.height,
                    [&out](int32_t x, int32_t y) { return out.Pixel(x, y); }, model, what);
}

// One parameter read of a render: its index and the kind it was asked for.
struct ParamRead {
  int32_t index, kind;
};

// A render at mid-transition with `params` asks the host for exactly these
// parameters, in this order and by these kinds.
inline void ExpectParamReads(int32_t effect, const std::vector<ParamEntry>& params,
                             const std::vector<ParamRead>& reads) {
  TestFrame from(8, 6, kFormatBgra8), to(8, 6, kFormatBgra8), out(8, 6, kFormatBgra8);
  FakeVideoHost host(params);
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(MakeEffect(effect)->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  ASSERT_EQ(host.paramCalls.size(), reads.size());
  for (size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(host.paramCalls[i].index, reads[i].index) << "call " << i;
    EXPECT_EQ(host.paramCalls[i].kind, reads[i].kind) << "call " << i;
  }
}

// Parameters 0..count - 1 in order, each read as `kind`.
inline std::vector<ParamRead> ReadsInOrder(int32_t count, int32_t kind) {
  std::vector<ParamRead> reads;
  for (int32_t i = 0; i < count; ++i) reads.push_back({i, kind});
  return reads;
}

// Everything a render took from the host's allocator came back through it,
// and no reference to the allocator was kept.
inline void ExpectAllGivenBack(const FakeMemoryAllocator& allocator, const std::string& what = "") {
  EXPECT_EQ(allocator.OutstandingImages(), 0) << what << " kept a host image";
  EXPECT_EQ(allocator.OutstandingBlocks(), 0) << what << " kept a host block";
  EXPECT_EQ(allocator.strayFrees, 0) << what << " freed what the allocator never served";
  EXPECT_EQ(allocator.references, 0) << what << " kept the host allocator";
}

// Refuses the allocator's first `requests` requests, one in each render:
// every such render answers false, gives back everything it took and writes
// nothing outside the out frame.
inline void ExpectEachRefusalFails(int32_t effect, FakeVideoHost& host, TestFrame& from, TestFrame& to,
                                   TestFrame& out, const TimeRecord& time, int32_t requests) {
  FakeMemoryAllocator* const served = host.allocator;
  for (int32_t refused = 0; refused < requests; ++refused) {
    FakeMemoryAllocator refusing;
    refusing.refusedRequest = refused;
    host.allocator = &refusing;
    const std::string what = "refusing request " + std::to_string(refused) + ":";
    EXPECT_FALSE(MakeEffect(effect)->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time))
        << what;
    ExpectAllGivenBack(refusing, what);
    EXPECT_TRUE(out.GuardsIntact()) << what;
  }
  host.allocator = served;
}

// At both ends of the transition an effect whose plain share is then whole
// shows the clip alone, as the 8-bit cross-fade and final mix reproduce it
// at full weight ((x 255) >> 8, twice), with opaque alpha.
inline void ExpectPlainClipsAtTheEnds(int32_t effect, const std::vector<ParamEntry>& params) {
  TestFrame from(24, 16, kFormatBgra8), to(24, 16, kFormatBgra8), out(24, 16, kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  for (const double progress : {0.0, 1.0}) {
    FakeVideoHost host(params);
    const TimeRecord time = TimeAt(progress);
    ASSERT_TRUE(MakeEffect(effect)->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    TestFrame& clip = progress == 0.0 ? from : to;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(out.Pixel(x, y)[k], (((clip.Pixel(x, y)[k] * 255) >> 8) * 255) >> 8) << "progress " << progress;
        ASSERT_EQ(out.Pixel(x, y)[3], 255);
      }
  }
}

// What a failed render leaves in an out frame of format 0 from clips of
// format 0: their plain cross-fade at `progress` (the cross-fade weighs by
// whole 255ths and divides by 256), opaque. Reports the first pixel that
// differs.
inline void ExpectPlainCrossFadeLeft(TestFrame& out, TestFrame& from, TestFrame& to, double progress,
                                     float crossFade, const std::string& what) {
  const float weight = TransitionCurve(static_cast<float>(progress), crossFade, 0).weight;
  const int kFrom = static_cast<int>(static_cast<double>(1.0f - weight) * 255);
  const int kTo = static_cast<int>(static_cast<double>(weight) * 255);
  for (int32_t y = 0; y < out.descriptor.height; ++y)
    for (int32_t x = 0; x < out.descriptor.width; ++x)
      for (int k = 0; k < 4; ++k) {
        const int expected = k == 3 ? 255 : (from.Pixel(x, y)[k] * kFrom + to.Pixel(x, y)[k] * kTo) >> 8;
        if (out.Pixel(x, y)[k] != expected) {
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " channel " << k << " is "
                        << int{out.Pixel(x, y)[k]} << ", the plain cross-fade has " << expected;
          return;
        }
      }
}

}  // namespace tw::testing
