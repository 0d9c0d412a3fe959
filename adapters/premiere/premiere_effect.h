// What xEffect does with each selector: render a frame of the transition,
// run the custom dialog, answer the pixel-format query. Every call builds its
// own CNPVideoHost with the parameters loaded from the record's settings
// handle, and destroys it when the selector is done.
#pragma once
#include <cstdint>

#include "adapters/premiere/np_video_host.h"
#include "adapters/premiere/premiere_api.h"

namespace tw::premiere {

// xEffect's answer to `selector` for the build in `setup`; kResultError for a
// record handle that leads nowhere.
int32_t RunSelector(int16_t selector, EffectHandle record, const PluginSetup& setup);

// The three pictures of a render as the library reads them (from the
// outgoing clip, to the incoming clip, out the destination), each at the
// destination's size with its own row bytes. False when a picture's pixels
// or row bytes cannot be had, a row is shorter than the destination's width,
// or a source is smaller than the destination: nothing may then be rendered.
bool DescribeFrames(const EffectRecord& record, FrameDescriptor* from, FrameDescriptor* to, FrameDescriptor* out);

}  // namespace tw::premiere
