// The one constant that makes a plug-in build: its effect and host flavour,
// given by the build as TW_RTFX_EFFECT_INDEX and TW_RTFX_IDENTITY.
#include "adapters/rtfx/rtfx_build.h"

namespace tw::rtfx {

extern const RtfxBuild kThisBuild;
const RtfxBuild kThisBuild = {TW_RTFX_EFFECT_INDEX, TW_RTFX_IDENTITY};

}  // namespace tw::rtfx
