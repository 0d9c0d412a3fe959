// The separable tent (triangular) blur: a column pass from an edge-padded
// copy of the picture into a second padded image, then a row pass into the
// destination. 8-bit pictures use integer weights with a divisor, float
// pictures float weights that add up to 1.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

class MemoryAllocator;

// The longest tent, in taps.
constexpr int32_t kMaxTentSize = 100;

// Fills weights[0..K - 1] with 1, 2, .., m, .., 2, 1, m = (K + 1) / 2, the
// peak standing once for odd K and twice for even K; returns their sum.
int32_t TentWeightsInt(int32_t* weights, int32_t K);

// The same tent scaled to add up to 1; returns the unscaled total.
float TentWeightsFloat(int32_t K, float* weights);

// The column pass: every output row is the K-tap weighted sum of the source
// rows from K - 1 - gy above to gy below its centre, the window's centres
// starting at (gx, gy) of the padded src. 8-bit results are divided by the
// divisor (formats 0 and one-byte images round to nearest, ties to even;
// format 1 truncates and keeps channel 0, its alpha, unfiltered); float
// format 4 also keeps channel 0. False when the window would leave src, for
// differing pixel sizes or a format the kernel's type does not serve.
bool FilterColumns(ImageBuffer* dst, int32_t K, const ImageBuffer* src, const int32_t* kernel,
                   int32_t gx, int32_t gy, int32_t divisor);
bool FilterColumns(ImageBuffer* dst, int32_t K, const ImageBuffer* src, const float* kernel,
                   int32_t gx, int32_t gy);

// The row pass, the same along rows: K columns from K - 1 - gx to the left
// to gx to the right.
bool FilterRows(ImageBuffer* dst, const ImageBuffer* src, const int32_t* kernel, int32_t K,
                int32_t gx, int32_t gy, int32_t divisor);
bool FilterRows(ImageBuffer* dst, const ImageBuffer* src, const float* kernel, int32_t K,
                int32_t gx, int32_t gy);

// Blurs the common rectangle of src into dst (which may be src) with tents
// of trunc(sizeX) x trunc(sizeY) taps, each at most kMaxTentSize; below 1
// tap the picture is copied. The picture's outermost two rows and columns
// take part as the ones two pixels further in do (pictures under 5 pixels
// in a direction use their own edges there). A format-1 source into a
// format-0 destination (or 4 into 3) is reversed on the way in. Work images
// come from allocator. False for differing pixel sizes, formats other than
// 0, 1 and one-byte images (8-bit) or 3 and 4 (float), or a failed pass.
bool TentBlur(const ImageBuffer* src, ImageBuffer* dst, float sizeX, float sizeY,
              MemoryAllocator* allocator);

// What to do with each blurred row instead of storing it: `mix` gets the row
// as TentBlur would have stored it into an image of src's format (channel 3
// of blue-first pixels left unset), src's row (still unchanged) and dst's
// row, each `width` pixels long.
struct TentRowMix {
  void (*mix)(const uint8_t* blurred, const uint8_t* source, uint8_t* out, int32_t width, const void* context);
  const void* context;
};

// The 8-bit TentBlur of src into an image of its format and size, handed to
// `mix` row by row over the common rectangle of src and dst instead of
// being stored (dst may be src), without that image. False, having called
// nothing, where TentBlur would fail or for float pictures.
bool TentBlurMixed(const ImageBuffer* src, ImageBuffer* dst, float sizeX, float sizeY,
                   MemoryAllocator* allocator, TentRowMix mix);

}  // namespace tw
