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

}  // namespace tw::testing
