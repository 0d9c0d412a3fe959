/*
 * Answers parameter and preset queries from an effect's constant tables: DescribeParam copies one
 * ParamSpec into the caller's descriptor, filling only the fields its kind uses, and EffectTables
 * hands its table to it or indexes its preset rows.
 */
#include "effects/engine/param_table.h"

#include <cstdio>

namespace tw {

bool DescribeParam(const ParamSpec* table, int32_t count, int32_t index, ParamDescriptor* out) {
  // Cast to unsigned, a negative index such as -1 becomes 4294967295 and fails like one past the
  // end.
  if (!out || static_cast<uint32_t>(index) >= static_cast<uint32_t>(count)) return false;
  const ParamSpec& spec = table[index];
  out->defaultValue = spec.defaultValue;
  out->kind = spec.kind;
  switch (spec.kind) {
    case kParamSlider:
      out->minimum = spec.minimum;
      out->maximum = spec.maximum;
      out->decimals = spec.decimals;
      break;
    case kParamChoice:
      out->choiceCount = spec.choiceCount;
      // At most kMaxChoices labels are copied, each cut to fit kChoiceLabelBytes; choiceCount
      // still keeps the table's count.
      for (int32_t i = 0; i < spec.choiceCount && i < kMaxChoices; ++i)
        std::snprintf(out->choiceLabels[i], kChoiceLabelBytes, "%s", spec.choices[i]);
      break;
    case kParamGroup:
      out->groupStyle = spec.groupStyle;
      break;
    default:
      break;
  }
  std::snprintf(out->name, kParamNameBytes, "%s", spec.name);
  out->x = spec.x;
  out->y = spec.y;
  out->w = spec.w;
  out->h = spec.h;
  out->described = 1;
  return true;
}

bool EffectTables::Describe(int32_t index, ParamDescriptor* out) const {
  return DescribeParam(params, paramCount, index, out);
}

const char* EffectTables::PresetName(int32_t preset) const {
  return static_cast<uint32_t>(preset) < static_cast<uint32_t>(presetCount) ? presetNames[preset] : nullptr;
}

// Rows are paramCount wide, so preset 2, parameter 3 of 5 reads element 13, the product taken in
// 64 bits.
bool EffectTables::PresetValue(int32_t preset, int32_t param, ParamValue* out) const {
  if (!out || static_cast<uint32_t>(preset) >= static_cast<uint32_t>(presetCount) ||
      static_cast<uint32_t>(param) >= static_cast<uint32_t>(paramCount))
    return false;
  *out = presetValues[static_cast<int64_t>(preset) * paramCount + param];
  return true;
}

}  // namespace tw
