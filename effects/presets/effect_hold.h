// An effect the preset code makes for a look at its names and parameters,
// released on every path out.
#pragma once
#include "effects/engine/contracts.h"

namespace tw {

struct EffectHold {
  explicit EffectHold(IVideoEffect* e) : effect(e) {}
  ~EffectHold() {
    if (effect) effect->Release();
  }
  EffectHold(const EffectHold&) = delete;
  EffectHold& operator=(const EffectHold&) = delete;
  IVideoEffect* effect;
};

}  // namespace tw
