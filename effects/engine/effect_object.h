// Base of the twelve effect classes: the shared IVideoEffect bodies
// (QueryInterface, AddRef, Release, GetFlags). An effect class derives as
//   class CWaterColor final : public EffectObject<CWaterColor> { ... };
// and writes GetName, GetParamInfo, Render, GetPresetName and GetPresetValue.
#pragma once
#include "effects/engine/contracts.h"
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

}  // namespace tw
