// Conversions between the four-channel pixel formats: the channel-order
// reversal between the two orders of one component type, and 8-bit to float
// and back. Each works on the common top-left rectangle of its images.
#pragma once

#include "effects/engine/image_buffer.h"

namespace tw {

// dst component k = src component 3 - k, 8-bit. With src and dst sharing
// their pixels the reversal is done in place over dst's whole size.
bool ReverseChannels8(const ImageBuffer* src, ImageBuffer* dst);

// The same for float pixels.
bool ReverseChannelsFloat(const ImageBuffer* src, ImageBuffer* dst);

// ReverseChannels8 or ReverseChannelsFloat by src's format.
bool ReverseChannels(const ImageBuffer* src, ImageBuffer* dst);

// Converts by the format pair: 0->3, 1->4, 0->4 (bytes to 0..1 floats), 3->0,
// 4->1, 4->0 (floats clamped to 0..1, to bytes rounded half up), 0<->1 and
// 3<->4 (reversal). Any other pair, including equal formats, writes nothing
// and gives false.
bool ConvertImage(const ImageBuffer* src, ImageBuffer* dst);

}  // namespace tw
