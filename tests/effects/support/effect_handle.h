// An effect object held for a test or benchmark, released at the end of its
// scope, and the parameter entries a host stores for its defaults.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/engine/contracts.h"

namespace tw::testing {

struct EffectReleaser {
  void operator()(IVideoEffect* effect) const { effect->Release(); }
};
using EffectHandle = std::unique_ptr<IVideoEffect, EffectReleaser>;

// One entry per parameter the effect describes, holding its default.
inline std::vector<ParamEntry> DefaultParams(IVideoEffect* effect) {
  std::vector<ParamEntry> entries;
  for (int32_t i = 0;; ++i) {
    ParamDescriptor d = {};
    if (!effect->GetParamInfo(i, &d)) break;
    entries.push_back(ParamEntry{d.defaultValue, d.kind});
  }
  return entries;
}

}  // namespace tw::testing
