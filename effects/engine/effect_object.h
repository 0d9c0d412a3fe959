// Bases of the twelve effect classes. EffectObject holds the shared
// IVideoEffect bodies (QueryInterface, AddRef, Release, GetFlags);
// TableEffect adds the bodies an effect answers from its tables, so an
// effect class writes only its Render:
//   constexpr EffectTables kWatercolor = {"Watercolor", kEffectFlagsCommon, ...};
//   class CWaterColor final : public TableEffect<CWaterColor, kWatercolor> { ... };
#pragma once
#include "effects/engine/contracts.h"
#include "effects/engine/param_table.h"
#include "effects/engine/unknown_bodies.h"

namespace tw {

template <class Effect>
class EffectObject : public Counted<Effect, IVideoEffect, kIidIVideoEffect> {
 public:
  int32_t GetFlags() override { return kEffectFlagsCommon; }

 protected:
  EffectObject() = default;
  ~EffectObject() = default;
};

// Overrides only: the slots stay those of IVideoEffect.
template <class Effect, const EffectTables& kTables>
class TableEffect : public EffectObject<Effect> {
 public:
  const char* GetName() override { return kTables.name; }
  int32_t GetFlags() override { return kTables.flags; }
  bool GetParamInfo(int32_t index, ParamDescriptor* out) override { return kTables.Describe(index, out); }
  const char* GetPresetName(int32_t index) override { return kTables.PresetName(index); }
  bool GetPresetValue(int32_t preset, int32_t param, ParamValue* out) override {
    return kTables.PresetValue(preset, param, out);
  }

 protected:
  TableEffect() = default;
  ~TableEffect() = default;
};

}  // namespace tw
