// What every effect's tests check of its object before rendering: that its
// parameters and presets are the expected rows, every byte of them.
// Header-only: it uses the test framework of the program that includes it.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "effects/engine/contracts.h"

namespace tw::testing {

// A value as the tables hold it: the kind's own bytes, the rest zero.
inline ParamValue SliderBytes(double value) {
  ParamValue v = {};
  v.slider = static_cast<float>(value);
  return v;
}
inline ParamValue WordBytes(uint32_t word) {  // a colour, a choice's index
  ParamValue v = {};
  std::memcpy(v.bytes, &word, sizeof word);
  return v;
}

// One parameter as GetParamInfo should describe it.
struct ParamRow {
  const char* name;
  int32_t kind;
  ParamValue value;
  float minimum, maximum;  // sliders
  int32_t decimals;        // sliders
  std::vector<const char*> labels;  // choices
  uint8_t groupStyle;               // groups
  int32_t x, y, w, h;

  // A slider showing another number of digits than one.
  ParamRow Decimals(int32_t digits) const {
    ParamRow row = *this;
    row.decimals = digits;
    return row;
  }
};

inline ParamRow SliderParam(const char* name, double value, float minimum, float maximum, int32_t x, int32_t y,
                            int32_t w = 48, int32_t h = 30) {
  return ParamRow{name, kParamSlider, SliderBytes(value), minimum, maximum, 1, {}, 0, x, y, w, h};
}
inline ParamRow ColourParam(const char* name, uint32_t colour, int32_t x, int32_t y, int32_t w = 48,
                            int32_t h = 30) {
  return ParamRow{name, kParamColour, WordBytes(colour), 0, 0, 0, {}, 0, x, y, w, h};
}
inline ParamRow ChoiceParam(const char* name, int32_t index, std::vector<const char*> labels, int32_t x,
                            int32_t y, int32_t w, int32_t h) {
  return ParamRow{name, kParamChoice, WordBytes(static_cast<uint32_t>(index)), 0, 0, 0, std::move(labels),
                  0, x, y, w, h};
}
inline ParamRow CheckBoxParam(const char* name, bool on, int32_t x, int32_t y, int32_t w, int32_t h) {
  ParamValue v = {};
  v.checked = on ? 1 : 0;
  return ParamRow{name, kParamCheckBox, v, 0, 0, 0, {}, 0, x, y, w, h};
}
inline ParamRow GroupParam(const char* name, uint8_t style, int32_t x, int32_t y, int32_t w, int32_t h) {
  return ParamRow{name, kParamGroup, ParamValue{}, 0, 0, 0, {}, style, x, y, w, h};
}

// Every parameter's name, kind, all eight bytes of its default, its kind's
// fields and its layout box; the fields of other kinds are left zero. The
// indices past either end are refused with the descriptor left zeroed.
template <size_t N>
void ExpectParams(IVideoEffect* effect, const ParamRow (&rows)[N]) {
  for (int32_t i = 0; i < static_cast<int32_t>(N); ++i) {
    const ParamRow& row = rows[i];
    SCOPED_TRACE(::testing::Message() << "parameter " << i << " " << row.name);
    ParamDescriptor d = {};
    ASSERT_TRUE(effect->GetParamInfo(i, &d));
    EXPECT_STREQ(d.name, row.name);
    ASSERT_EQ(d.kind, row.kind);
    EXPECT_EQ(std::memcmp(d.defaultValue.bytes, row.value.bytes, sizeof(ParamValue)), 0)
        << "default read as a slider " << d.defaultValue.slider << ", as a word " << d.defaultValue.colour;
    const size_t kindFields = offsetof(ParamDescriptor, minimum), kindFieldsEnd = offsetof(ParamDescriptor, name);
    ParamDescriptor expected = {};  // only the kind's own fields set
    switch (row.kind) {
      case kParamSlider:
        EXPECT_EQ(d.minimum, row.minimum);
        EXPECT_EQ(d.maximum, row.maximum);
        EXPECT_EQ(d.decimals, row.decimals);
        expected.minimum = row.minimum;
        expected.maximum = row.maximum;
        expected.decimals = row.decimals;
        break;
      case kParamChoice:
        EXPECT_EQ(d.choiceCount, static_cast<int32_t>(row.labels.size()));
        expected.choiceCount = static_cast<int32_t>(row.labels.size());
        for (size_t k = 0; k < row.labels.size(); ++k) {
          std::snprintf(expected.choiceLabels[k], kChoiceLabelBytes, "%s", row.labels[k]);
          EXPECT_STREQ(d.choiceLabels[k], row.labels[k]) << "label " << k;
        }
        break;
      case kParamGroup:
        EXPECT_EQ(d.groupStyle, row.groupStyle);
        expected.groupStyle = row.groupStyle;
        break;
      default:
        break;
    }
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&d) + kindFields,
                          reinterpret_cast<const char*>(&expected) + kindFields, kindFieldsEnd - kindFields),
              0)
        << "bytes of the range, labels or style beyond the kind's own";
    EXPECT_EQ(d.x, row.x);
    EXPECT_EQ(d.y, row.y);
    EXPECT_EQ(d.w, row.w);
    EXPECT_EQ(d.h, row.h);
    EXPECT_EQ(d.described, 1);
  }
  const ParamDescriptor zero = {};
  for (const int32_t index : {static_cast<int32_t>(N), -1}) {
    ParamDescriptor past = {};
    EXPECT_FALSE(effect->GetParamInfo(index, &past)) << index;
    EXPECT_EQ(std::memcmp(&zero, &past, sizeof past), 0) << index;
  }
}

// One preset value as GetPresetValue gives it, all eight bytes: a slider's
// float (from a number), or a word: a colour, a choice's index, a check box.
struct PresetValue {
  PresetValue() : value() {}  // a group's: no value, eight zero bytes
  PresetValue(double slider) : value(SliderBytes(slider)) {}
  static PresetValue Word(uint32_t word) {
    PresetValue v;
    v.value = WordBytes(word);
    return v;
  }
  ParamValue value;
};
inline PresetValue Colour(uint32_t colour) { return PresetValue::Word(colour); }
inline PresetValue Choice(int32_t index) { return PresetValue::Word(static_cast<uint32_t>(index)); }
inline PresetValue Checked(bool on) { return PresetValue::Word(on ? 1 : 0); }

template <size_t P>
struct PresetRow {
  const char* name;
  PresetValue values[P];
};

// Every preset's name and all eight bytes of each of its values; names and
// values past the tables (either end) and a null out pointer are refused.
template <size_t N, size_t P>
void ExpectPresets(IVideoEffect* effect, const PresetRow<P> (&presets)[N]) {
  for (int32_t p = 0; p < static_cast<int32_t>(N); ++p) {
    SCOPED_TRACE(presets[p].name);
    ASSERT_STREQ(effect->GetPresetName(p), presets[p].name);
    for (int32_t i = 0; i < static_cast<int32_t>(P); ++i) {
      ParamValue v;
      std::memset(&v, 0xEE, sizeof v);
      ASSERT_TRUE(effect->GetPresetValue(p, i, &v)) << i;
      const ParamValue& want = presets[p].values[i].value;
      EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0)
          << "parameter " << i << ": read as a slider " << v.slider << " (expected " << want.slider
          << "), as a word " << v.colour << " (expected " << want.colour << ")";
    }
  }
  ParamValue v;
  EXPECT_EQ(effect->GetPresetName(static_cast<int32_t>(N)), nullptr);
  EXPECT_EQ(effect->GetPresetName(-1), nullptr);
  EXPECT_FALSE(effect->GetPresetValue(0, 0, nullptr));
  EXPECT_FALSE(effect->GetPresetValue(static_cast<int32_t>(N), 0, &v));
  EXPECT_FALSE(effect->GetPresetValue(-1, 0, &v));
  EXPECT_FALSE(effect->GetPresetValue(0, static_cast<int32_t>(P), &v));
  EXPECT_FALSE(effect->GetPresetValue(0, -1, &v));
}

}  // namespace tw::testing
