#include "adapters/vegas/transition/param_record.h"

#include <cstring>

namespace tw::vegas {

ParamRecord EmptyRecord(int32_t n) {
  ParamRecord record;
  std::memset(&record, 0, sizeof(record));
  record.count = n;
  return record;
}

int32_t DescribeEffect(IVideoEffect* effect, int32_t bound, EffectParams& params, ParamRecord* presets) {
  params = EffectParams{};
  params.effect = effect;
  if (effect == nullptr) return 0;
  if (bound > kMaxRecordValues) bound = kMaxRecordValues;
  int32_t count = 0;
  for (ParamDescriptor descriptor{}; count < bound && effect->GetParamInfo(count, &descriptor);
       descriptor = ParamDescriptor{}) {
    params.kinds[count++] = descriptor.kind;
  }
  params.count = count;

  int32_t presetCount = 0;
  for (; presetCount < kPresetSlots && effect->GetPresetName(presetCount) != nullptr; ++presetCount) {
    ParamRecord& slot = presets[presetCount];
    for (int32_t i = 0; i < count; ++i) {
      ParamValue value;
      if (effect->GetPresetValue(presetCount, i, &value)) slot.values[i] = value;
    }
    // Count N, not the effect's count: every record the class builds has the
    // size and count its streams are checked against.
    slot.count = bound;
    slot.flag = 0;
  }
  return presetCount;
}

}  // namespace tw::vegas
