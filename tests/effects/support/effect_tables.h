// What every effect's tests check of its object before rendering: that the
// factory makes it, and that its sliders and presets are the expected rows.
// Header-only: it uses the test framework of the program that includes it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "effects/engine/contracts.h"
#include "effects/engine/effect_factory.h"
#include "tests/effects/support/effect_testing.h"

namespace tw::testing {

struct SliderRow {
  const char* name;
  float value, minimum, maximum;
  int32_t x, y;
};

// Every slider with one decimal and the 48 x 30 layout box; the index past
// the last is refused with the descriptor left zeroed.
template <size_t N>
void ExpectSliders(IVideoEffect* effect, const SliderRow (&rows)[N]) {
  for (int32_t i = 0; i < static_cast<int32_t>(N); ++i) {
    ParamDescriptor d = {};
    ASSERT_TRUE(effect->GetParamInfo(i, &d)) << i;
    EXPECT_STREQ(d.name, rows[i].name);
    EXPECT_EQ(d.kind, kParamSlider) << rows[i].name;
    EXPECT_EQ(d.defaultValue.slider, rows[i].value) << rows[i].name;
    EXPECT_EQ(d.minimum, rows[i].minimum) << rows[i].name;
    EXPECT_EQ(d.maximum, rows[i].maximum) << rows[i].name;
    EXPECT_EQ(d.decimals, 1) << rows[i].name;
    EXPECT_EQ(d.x, rows[i].x) << rows[i].name;
    EXPECT_EQ(d.y, rows[i].y) << rows[i].name;
    EXPECT_EQ(d.w, 48) << rows[i].name;
    EXPECT_EQ(d.h, 30) << rows[i].name;
    EXPECT_EQ(d.described, 1) << rows[i].name;
  }
  ParamDescriptor zero = {}, past = {};
  EXPECT_FALSE(effect->GetParamInfo(static_cast<int32_t>(N), &past));
  EXPECT_EQ(std::memcmp(&zero, &past, sizeof past), 0);
  EXPECT_FALSE(effect->GetParamInfo(-1, &past));
}

template <size_t P>
struct PresetRow {
  const char* name;
  float values[P];
};

// Every preset's name and slider values (the float and four zero bytes);
// names and values past the tables are refused.
template <size_t N, size_t P>
void ExpectPresets(IVideoEffect* effect, const PresetRow<P> (&presets)[N]) {
  for (int32_t p = 0; p < static_cast<int32_t>(N); ++p) {
    ASSERT_STREQ(effect->GetPresetName(p), presets[p].name);
    for (int32_t i = 0; i < static_cast<int32_t>(P); ++i) {
      ParamValue v;
      std::memset(&v, 0xEE, sizeof v);
      ASSERT_TRUE(effect->GetPresetValue(p, i, &v));
      EXPECT_EQ(v.slider, presets[p].values[i]) << presets[p].name << " " << i;
      const uint8_t zeros[4] = {};
      EXPECT_EQ(std::memcmp(v.bytes + 4, zeros, 4), 0) << presets[p].name << " " << i;
    }
  }
  ParamValue v;
  EXPECT_EQ(effect->GetPresetName(static_cast<int32_t>(N)), nullptr);
  EXPECT_EQ(effect->GetPresetName(-1), nullptr);
  EXPECT_FALSE(effect->GetPresetValue(0, 0, nullptr));
  EXPECT_FALSE(effect->GetPresetValue(static_cast<int32_t>(N), 0, &v));
  EXPECT_FALSE(effect->GetPresetValue(0, static_cast<int32_t>(P), &v));
  EXPECT_FALSE(effect->GetPresetValue(-1, 0, &v));
}

}  // namespace tw::testing
