// Parameter tables and built-in presets as data: each effect lists its
// parameters and presets in constant tables, and TableEffect answers
// GetName, GetFlags, GetParamInfo, GetPresetName and GetPresetValue from them.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

// The slider values preset files accept, and the range every slider value a
// render reads is held to: a stored, automated or damaged value beyond it can
// make no effect's work grow past what the range allows.
constexpr float kSliderLowest = -1.0f;
constexpr float kSliderHighest = 2.0f;

struct ParamSpec {
  int32_t kind;  // ParamKind
  const char* name;
  ParamValue defaultValue;
  float minimum;  // sliders: the range shown to the user
  float maximum;
  int32_t decimals;
  const char* const* choices;  // choices: the labels
  int32_t choiceCount;
  uint8_t groupStyle;  // groups: 0 heading line, 1 frame
  int32_t x, y, w, h;  // layout hint
};

// A choice's value: the label's index and four zero bytes.
constexpr ParamValue ChoiceValue(int32_t index) { return ParamValue{.choice = index}; }

constexpr ParamSpec ChoiceSpec(const char* name, int32_t defaultIndex, const char* const* labels,
                               int32_t labelCount, int32_t x, int32_t y, int32_t w, int32_t h) {
  return ParamSpec{kParamChoice, name, ChoiceValue(defaultIndex), 0, 0, 0, labels, labelCount, 0, x, y, w, h};
}

// A colour's value: 0x00BBGGRR and four zero bytes.
constexpr ParamValue ColourValue(int32_t colour) { return ParamValue{.colour = colour}; }

constexpr ParamSpec ColourSpec(const char* name, int32_t colour, int32_t x, int32_t y, int32_t w = 48,
                               int32_t h = 30) {
  return ParamSpec{kParamColour, name, ColourValue(colour), 0, 0, 0, nullptr, 0, 0, x, y, w, h};
}

// A slider's value as presets and defaults hold it: the float and four zero bytes.
constexpr ParamValue SliderValue(float value) { return ParamValue{{value, 0.0f}}; }

constexpr ParamSpec SliderSpec(const char* name, float defaultValue, float minimum, float maximum,
                               int32_t decimals, int32_t x, int32_t y, int32_t w = 48, int32_t h = 30) {
  return ParamSpec{kParamSlider, name, SliderValue(defaultValue), minimum, maximum, decimals,
                   nullptr, 0, 0, x, y, w, h};
}

// A check box's value: the byte 0 or 1 and seven zero bytes.
constexpr ParamValue CheckBoxValue(bool on) { return ParamValue{.checked = static_cast<uint8_t>(on ? 1 : 0)}; }

constexpr ParamSpec CheckBoxSpec(const char* name, bool on, int32_t x, int32_t y, int32_t w, int32_t h) {
  return ParamSpec{kParamCheckBox, name, CheckBoxValue(on), 0, 0, 0, nullptr, 0, 0, x, y, w, h};
}

// A group holds no value: a heading line (style 0) or a frame (style 1)
// around the rectangle.
constexpr ParamSpec GroupSpec(const char* name, uint8_t style, int32_t x, int32_t y, int32_t w, int32_t h) {
  return ParamSpec{kParamGroup, name, ParamValue{}, 0, 0, 0, nullptr, 0, style, x, y, w, h};
}

// Fills `out` (zeroed by the caller) with the fields of parameter `index`'s
// kind; false for an index outside the table.
bool DescribeParam(const ParamSpec* table, int32_t count, int32_t index, ParamDescriptor* out);

// An effect as data: its name and flags, its parameter table, and its
// built-in presets (`presetCount` names and a row of `paramCount` values each).
struct EffectTables {
  const char* name;
  int32_t flags;  // EffectFlags
  const ParamSpec* params;
  int32_t paramCount;
  const char* const* presetNames;
  const ParamValue* presetValues;  // presetCount rows of paramCount values
  int32_t presetCount;

  // DescribeParam over the parameter table.
  bool Describe(int32_t index, ParamDescriptor* out) const;
  // Null when the index is not below the preset count.
  const char* PresetName(int32_t preset) const;
  // False for a null out pointer or an index not below its count (unsigned).
  bool PresetValue(int32_t preset, int32_t param, ParamValue* out) const;
};

}  // namespace tw
