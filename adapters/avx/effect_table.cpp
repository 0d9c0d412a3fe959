/*
 * Maps effect indexes and class identifiers to descriptors built from the two static tables, and
 * answers flag and preset questions by asking a fresh library effect that is released on return.
 * FromClassId and FindParameterUpdateComponent search kEffectTable by identifier and hand the
 * index to FromIndex, which finds that index's group in kParameterTable.
 */
#include "adapters/avx/effect_table.h"

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"

namespace tw::avx {

namespace {

// An effect made for one question, released afterwards.
Held<IVideoEffect> MakeEffect(int32_t index) {
  Held<IVideoEffect> effect(RequireLibrary().CreateEffect(index));
  if (!effect) throw kAvxUnexpected;
  return effect;
}

}  // namespace

EffectDescriptor EffectDescriptor::FromIndex(int32_t index) {
  EffectDescriptor d;
  d.index = index;
  // Groups are contiguous, so the first matching row starts the group and counting stops at the
  // first row of another effect or at the sentinel; rows 0,0,1,1,1,-1 give FromIndex(1) firstRow 2
  // and rowCount 3.
  for (int32_t row = 0; kParameterTable[row].effect != -1; ++row) {
    if (kParameterTable[row].effect != index) continue;
    d.firstRow = row;
    while (kParameterTable[row].effect == index) {
      ++d.rowCount;
      ++row;
    }
    break;
  }
  return d;
}

EffectDescriptor EffectDescriptor::FromClassId(const Guid& classId) {
  for (int32_t i = 0; i < kEffectCount; ++i) {
    if (IsEqualGuid(kEffectTable[i].classId, classId)) return FromIndex(i);
  }
  return FromIndex(-1);
}

EffectDescriptor FindParameterUpdateComponent(const Guid& classId) {
  for (int32_t i = 0; i < kEffectCount; ++i) {
    if (IsEqualGuid(kEffectTable[i].parameterUpdateClassId, classId)) return EffectDescriptor::FromIndex(i);
  }
  return EffectDescriptor::FromIndex(-1);
}

Guid EffectDescriptor::GetClassId() const {
  return IsValid() && index < kEffectCount ? kEffectTable[index].classId : kNullGuid;
}

Guid EffectDescriptor::GetParameterId(int32_t k) const {
  if (firstRow == -1 || k < 0 || k >= rowCount) return kNullGuid;
  return kParameterTable[firstRow + k].parameter;
}

int32_t EffectDescriptor::GetFlags() const { return MakeEffect(index)->GetFlags(); }

int32_t EffectDescriptor::CountPresets() const {
  if (!IsValid()) return 0;
  Held<IVideoEffect> effect = MakeEffect(index);
  int32_t count = 0;
  while (effect->GetPresetName(count) != nullptr) ++count;
  return count;
}

}  // namespace tw::avx
