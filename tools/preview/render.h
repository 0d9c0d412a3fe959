// Renders one frame of a transition through the effect's Render, as an
// adapter would: host frames of 8-bit B, G, R, A, whole frames or fields.
#pragma once
#include "effects/engine/contracts.h"
#include "tools/preview/image.h"

namespace preview {

struct Timing {
  double duration = 2.0;     // seconds
  double frameRate = 25.0;   // frames per second
};

// Renders the frame at `progress` (0..1). With `fields` the frame is rendered
// as two fields, the second half a frame later, each through descriptors that
// address every other row, as interlaced material reaches the effect.
// False when the effect reports a failure.
bool RenderFrame(tw::IVideoEffect* effect, tw::IVideoHost* host, const Picture& from,
                 const Picture& to, double progress, bool fields, const Timing& timing,
                 Picture* out);

}  // namespace preview
