// Neighbourhood operations over image records: laying a picture into a larger
// image with replicated edges, square float-kernel convolution of a padded
// picture, and dilation with an elliptical element.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// Copies a picture into dst at (left, top) and fills the rest of dst by
// repeating the picture's nearest edge pixel (corners the corner pixel).
// The picture is src as a whole, or src's interior from (left, top) of width
// - 2 left by height - 2 top when src and dst are one image (same pixels) or
// have equal sizes; on one image only the margin is rewritten. Formats 3 and
// 4 move 16- or 4-byte pixels whole; formats 0 and 1 (or any pair of one-byte
// images) take 4- or 1-byte pixels. False for other formats, differing pixel
// sizes, an empty picture or one that does not fit in dst.
bool ReplicateBorder(const ImageBuffer* src, ImageBuffer* dst, int32_t left, int32_t top);

// Convolves the padded src with the n x n kernel (row 0 first, applied
// flipped: kernel[0][0] weighs the window's bottom-right pixel), r = n / 2.
// The output covers src's pixels from (r, r), (width - 2r) x (height - 2r) of
// them, and lands in dst at (r, r), or at (0, 0) when dstIsInner; only what
// dst has room for is written. Formats 3 and 4 in float, 0 and 1 as 8-bit
// four-channel, one-byte images as one channel; dst must share src's pixel
// size.
bool Convolve(ImageBuffer* dst, const ImageBuffer* src, const float* kernel, int32_t n,
              bool dstIsInner);

// Convolve of src padded by n / 2 of its own edge pixels on every side (as
// ReplicateBorder lays it out), landing in dst at (0, 0), without the padded
// copy: the interior comes straight from src, the margins through narrow
// padded strips from `allocator`. The same bytes and the same refusals.
bool ConvolveReplicated(ImageBuffer* dst, const ImageBuffer* src, const float* kernel, int32_t n,
                        MemoryAllocator* allocator);

// Every pixel of the common rectangle takes the channel-wise maximum over the
// ellipse inscribed in a maskWidth x maskHeight window centred on it, src's
// edges replicated. A window 1 wide or high holds no element and copies.
// Formats other than 0, 1, 3 and 4 are left alone (true); false when the
// element or the dilation's state cannot be prepared or the images'
// pixel sizes do not fit their format.
bool DilateEllipse(const ImageBuffer* src, ImageBuffer* dst, int32_t maskWidth, int32_t maskHeight);

}  // namespace tw
