// Filling an image with one colour, and setting one channel of every pixel
// (the step that makes a picture opaque). Both work on the whole image.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// Every pixel from the 32-bit value, whose bytes b0 (bits 0..7) to b3 go to
// channels 0..3 (8-bit), as b/255 to channels 0..3 (float, reversed for the
// reversed order), b0/255 to one-channel 32-bit images or b0 to one-byte
// images.
bool FillImage(ImageBuffer* image, uint32_t value);

// Channel `channel` (0..3) of every pixel of a four-channel image set to the
// byte value (value/255 for float pictures).
bool SetChannel(ImageBuffer* image, uint8_t value, int32_t channel);

}  // namespace tw
