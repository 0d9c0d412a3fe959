// What tells the 24 RTFx plug-in builds apart: the effect (one of twelve) and
// the host flavour ("LIQUID" or "STUDIO"). Everything else is shared code.
#pragma once
#include <cstdint>

#include "adapters/link/lib_link.h"
#include "effects/engine/contracts.h"

namespace tw::rtfx {

// One effect as the RTFx hosts know it. Both flavours of an effect share it.
struct RtfxEffect {
  const char* fileName;        // of the plug-in, without ".fex"
  const wchar_t* displayName;  // the library's name of the effect
  // The effect's identifier in the host, in the letter case the
  // certification string carries.
  const char* guidText;
  const char* certification;   // "{PINNCERTIFIED-START}\"<guidText>\"{PINNCERTIFIED-END}"
};

// By effect index.
extern const RtfxEffect kRtfxEffects[kEffectCount];

// The identifier that guidText spells; all zero when it is malformed.
Guid ParseGuid(const char* text);

struct RtfxBuild {
  int32_t effectIndex;
  AdapterIdentity identity;  // host tag and help file

  const RtfxEffect& effect() const { return kRtfxEffects[effectIndex]; }
};

}  // namespace tw::rtfx
