// What the plug-in tells the host at registration: the plug-in itself, then
// per effect an effect component and a parameter-update component, each a
// definition the host's definition factory makes and the plug-in fills.
// Failing host calls are thrown (avx_result.h).
#pragma once
#include <cstdint>

#include "adapters/avx/avx_api.h"
#include "adapters/avx/effect_table.h"

namespace tw::avx {

// The plug-in's definition into `out`; kAvxUnexpected without a library.
HResult RegisterPluginDefinition(IACFUnknown* host, void** out);
// Component `index`: 0..11 the effects, 12..23 their parameter-update
// components; any other index is refused with kAvxInvalidArgument.
HResult RegisterComponent(IACFUnknown* host, uint32_t index, void** out);
HResult RegisterEffectComponent(const EffectDescriptor& effect, IACFUnknown* host, void** out);
HResult RegisterParameterUpdateComponent(const EffectDescriptor& effect, IACFUnknown* host, void** out);

}  // namespace tw::avx
