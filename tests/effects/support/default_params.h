// The parameter entries a host stores for an effect's defaults.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/engine/contracts.h"

namespace tw::testing {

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
