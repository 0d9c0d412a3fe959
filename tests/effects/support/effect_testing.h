// What the effect tests share: an effect made by the factory and released
// at the end of its scope, and the comparison of a rendered frame with a
// model's pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw::testing {

struct EffectDeleter {
  void operator()(IVideoEffect* e) const { e->Release(); }
};
using Effect = std::unique_ptr<IVideoEffect, EffectDeleter>;

inline Effect MakeEffect(int32_t index) {
  Effect effect(NewEffect(index));
  EXPECT_NE(effect, nullptr);
  return effect;
}

// Every byte of the out frame's pixels against `expected` (four bytes a
// pixel, row by row); the first few differences are reported.
inline void ExpectPixels(TestFrame& out, const std::vector<uint8_t>& expected, const std::string& what) {
  const int32_t width = out.descriptor.width, height = out.descriptor.height;
  ASSERT_EQ(expected.size(), static_cast<size_t>(width) * height * 4) << what;
  int wrong = 0;
  for (int32_t y = 0; y < height && wrong < 5; ++y)
    for (int32_t x = 0; x < width && wrong < 5; ++x)
      for (int k = 0; k < 4; ++k) {
        const int got = out.Pixel(x, y)[k], want = expected[(static_cast<size_t>(y) * width + x) * 4 + k];
        if (got != want) {
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " channel " << k << " is " << got
                        << ", the model says " << want;
          ++wrong;
        }
      }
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

}  // namespace tw::testing
