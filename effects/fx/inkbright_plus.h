// "Inkbright Plus"'s own image steps, shared with its tests. Every step works
// on 8-bit pictures of four bytes per pixel (blue, green, red, alpha) or on
// one-byte masks, over the common top-left rectangle of its images.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

class MemoryAllocator;

namespace inkbright {

// The sine tone curve: d = base^(2 shape - 1), x = (i / 256)^d, entry i the
// low byte of trunc(256 (weight (sin(pi x - pi/2) + 1) / 2 + (1 - weight) x)).
void BuildToneCurve(float weight, float shape, float base, uint8_t table[256]);
// The tone curve's table applied twice, as one table: entry v is
// curve[curve[v]].
void BuildTwiceToneTable(float weight, float shape, float base, uint8_t table[256]);
// Maps bytes 0..2 of four-byte pixels (byte 3 copied) or the one byte of a
// mask through `table`. False for missing pixels or differing or unsupported
// pixel sizes.
bool ApplyTable(const ImageBuffer* src, ImageBuffer* dst, const uint8_t table[256]);

// Brightness levels: trunc(layers * 14 + 2) equal bands, each value pulled
// toward its band's population-weighted mean by strength (1: onto it).
void BuildLevelTable(const int32_t histogram[256], int32_t table[256], float layers, float strength);

// An n x n sharpen that sums to 1: centre strength + 1, the rest -1 / d^2
// scaled to add up to -strength.
void BuildSharpenKernel(float* kernel, float strength, int32_t n);
// The 5 x 5 sharpen of a picture padded by 2 on every side, written at the
// top-left of dst.
bool SharpenFromPadded(const ImageBuffer* padded, ImageBuffer* dst, float strength);

// An n x n kernel weighing every cell by weight / fourth root of its distance
// (the centre 1), normalised to sum 1.
void BuildRadialKernel(float* kernel, int32_t n, double weight);
// Radial smoothing with radius r of src (padded by at least r) into dst at
// (r, r); a plain copy for r 0.
bool RadialFilter(uint8_t r, const ImageBuffer* src, ImageBuffer* dst, double weight);

// The sizes the sliders drive on a picture `height` rows high whose larger
// side is `largerSide`, each bounded by the picture. The paint median's
// radius across (halved down a field): trunc(height smooth 0.05 (field + 1)
// + 1) within 0..largerSide + 1. The line mask's border: trunc(height width
// 0.02 + 2) within 0..largerSide + 2; its low byte is the radial filter's
// radius.
int32_t PaintMedianRadius(int32_t height, float smooth, bool field, int32_t largerSide);
int32_t LineBorder(int32_t height, float width, int32_t largerSide);

// The painted colour layer of src into dst: median, tone curve, brightness
// levels (layers up to 1.96), saturation and hue, optional sharpen, tone
// curve again. False, with dst untouched, when a step could not be done.
bool InkPaintLayer(const ImageBuffer* src, ImageBuffer* dst, float levelStrength, float layers,
                   float smooth, float colorShift, float color, float sharpen, float contrast,
                   float brightness, bool field);

// The pencil-sketch line mask of src into the one-byte mask (dark = line).
// False, with the mask untouched, when its work images cannot be had.
bool InkLineMask(const ImageBuffer* src, ImageBuffer* mask, float cleanUp, float density,
                 float width, bool field, MemoryAllocator* allocator);

// Draws the lines: where the mask is darker than a pixel's luma, the pixel
// takes the mask's value by mix.
void InkDarkenByLines(ImageBuffer* image, const ImageBuffer* mask, float mix);

// The boost of one row at q = trunc(amount x 10000): every colour byte
// becomes s + floor(s q / 10000) - floor(b q / 10000) clamped to 0..255 (b
// its blurred value); alpha bytes of out are kept.
class ShadingBoost {
 public:
  explicit ShadingBoost(int64_t q);
  void Row(const uint8_t* blurred, const uint8_t* source, uint8_t* out, int32_t width) const;

 private:
  int32_t low_[256], high_[256];  // floor(i q / 10000), and i plus that
  // Up to q = 1009999 the floors come from 16-bit lanes (see Row).
  bool lanes_ = false;
  uint16_t whole_ = 0, reciprocalHigh_ = 0, reciprocalLow_ = 0;
};

// The wide local-contrast boost: dst = src + amount (src - tent-blurred src).
// Nothing to do (a copy) for size or amount at most 0; false when the blur
// cannot be made (then a copy).
bool InkShading(const ImageBuffer* src, ImageBuffer* dst, float amount, float size,
                MemoryAllocator* allocator);

}  // namespace inkbright
}  // namespace tw
