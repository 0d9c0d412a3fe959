// Convolution with float and integer kernels.
//
// Every destination sample has its own accumulator, fed with the products of
// its source samples in address order (source rows top to bottom, each left to
// right) against the kernel walked from its last element backwards. Float
// kernels accumulate in double precision in exactly that order, integer kernels
// in 32-bit integers. The work runs tap by tap over a chunk of neighbouring
// samples of a row, so the additions of one sample keep their order while the
// compiler spreads neighbouring samples over vector lanes.
#include "primitives/filter/linear_filters.h"

#include <emmintrin.h>

#include <cstddef>

#include "primitives/core/memory.h"
#include "primitives/filter/tent_sums.h"

namespace prim {
namespace {

// Nearest integer with ties to even, for 8-bit results from a double value:
// 255 at or above 255, 0 at or below 0.5 (and for NaN).
uint8_t RoundToByte(double v) {
  if (v >= 255.0) return 255;
  if (!(v > 0.5)) return 0;
  int32_t n = TruncToInt(v + 0.5);
  if (n - v == 0.5 && (n & 1)) --n;
  return static_cast<uint8_t>(n);
}

// How an integer filter turns a sum into a byte, decided once per call.
class IntDivision {
 public:
  explicit IntDivision(int32_t divisor) : divisor_(divisor) {
    if (divisor >= 2 && (divisor & (divisor - 1)) == 0)
      while ((int32_t{1} << shift_) != divisor) ++shift_;
    reciprocal_ = 1.0 / divisor;
  }

  uint8_t operator()(int32_t s) const {
    if (divisor_ == 1) return static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
    if (shift_ > 0) {
      if (s <= 0) return 0;
      const int32_t q = s >> shift_, r = s & (divisor_ - 1);
      const int32_t n = q + ((r + divisor_ / 2 - 1 + (q & 1)) >> shift_);
      return static_cast<uint8_t>(n > 255 ? 255 : n);
    }
    return RoundToByte(s * reciprocal_);
  }

  // The same for n sums at once, four to a vector: every lane takes the
  // scalar form's operations (the same double products, truncations and
  // comparisons), so the bytes agree for every sum.
  void operator()(const int32_t* sums, uint8_t* out, int n) const {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i a = Quad(sums + i), b = Quad(sums + i + 4), c = Quad(sums + i + 8), d = Quad(sums + i + 12);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
    for (; i < n; ++i) out[i] = (*this)(sums[i]);
  }

 private:
  // Four results as int32 lanes; packing with saturation clamps the ones
  // outside 0..255 as the scalar form does.
  __m128i Quad(const int32_t* sums) const {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    if (divisor_ == 1) return s;
    if (shift_ > 0) {
      const __m128i count = _mm_cvtsi32_si128(shift_);
      const __m128i q = _mm_sra_epi32(s, count);
      const __m128i r = _mm_and_si128(s, _mm_set1_epi32(divisor_ - 1));
      const __m128i bias = _mm_add_epi32(_mm_set1_epi32(divisor_ / 2 - 1), _mm_and_si128(q, _mm_set1_epi32(1)));
      const __m128i n = _mm_add_epi32(q, _mm_sra_epi32(_mm_add_epi32(r, bias), count));
      return _mm_and_si128(n, _mm_cmpgt_epi32(s, _mm_setzero_si128()));
    }
    const __m128i low = Rounded(_mm_cvtepi32_pd(s));
    const __m128i high = Rounded(_mm_cvtepi32_pd(_mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2))));
    return _mm_unpacklo_epi64(low, high);
  }

  // RoundToByte(v * reciprocal) of two values, in the low two int32 lanes.
  __m128i Rounded(__m128d s) const {
    const __m128d v = _mm_mul_pd(s, _mm_set1_pd(reciprocal_));
    const __m128d half = _mm_set1_pd(0.5);
    __m128i n = _mm_cvttpd_epi32(_mm_add_pd(v, half));
    const __m128d tie = _mm_cmpeq_pd(_mm_sub_pd(_mm_cvtepi32_pd(n), v), half);
    n = _mm_sub_epi32(n, _mm_and_si128(Narrow(tie), _mm_and_si128(n, _mm_set1_epi32(1))));
    const __m128i top = Narrow(_mm_cmpge_pd(v, _mm_set1_pd(255.0)));
    const __m128i inside = Narrow(_mm_cmpgt_pd(v, half));
    return _mm_or_si128(_mm_and_si128(top, _mm_set1_epi32(255)), _mm_andnot_si128(top, _mm_and_si128(inside, n)));
  }

  // Two 64-bit lane masks as the low two 32-bit lanes.
  static __m128i Narrow(__m128d mask) {
    return _mm_shuffle_epi32(_mm_castpd_si128(mask), _MM_SHUFFLE(2, 2, 2, 0));
  }


  int32_t divisor_;
  int shift_ = 0;  // k for a divisor 2^k, else 0
  double reciprocal_;
};

// Shape of one convolution. Steps are in elements; the source origin is the
// top-left sample of the first destination sample's window.
struct Geometry {
  ptrdiff_t srcStep, dstStep;
  ImageSize roi;
  int pixelElems;    // interleaved elements per pixel
  bool colourOnly;   // four channels of which channel 3 is left alone
  int kernelWidth, kernelHeight;
};

template <class Src>
const Src* WindowOrigin(const Src* src, const Geometry& g, ImagePoint anchor) {
  return src + (static_cast<ptrdiff_t>(anchor.y) - (g.kernelHeight - 1)) * g.srcStep +
         (static_cast<ptrdiff_t>(anchor.x) - (g.kernelWidth - 1)) * g.pixelElems;
}

// Acc is double (float kernels) or uint32_t (integer kernels, whose 32-bit sums
// wrap as the caller's overflow would); `finish` turns an accumulator into a
// destination element.
template <class Acc, class Src, class Dst, class Kernel, class Finish>
void Convolve(const Src* origin, Dst* dst, const Geometry& g, const Kernel* kernel, Finish finish) {
  constexpr int kChunk = 256;
  const int64_t lanes = static_cast<int64_t>(g.roi.width) * g.pixelElems;
  const int taps = g.kernelWidth * g.kernelHeight;
  Acc acc[kChunk];
  for (int32_t y = 0; y < g.roi.height; ++y) {
    Dst* out = dst + y * g.dstStep;
    for (int64_t first = 0; first < lanes; first += kChunk) {
      const int n = static_cast<int>(lanes - first < kChunk ? lanes - first : kChunk);
      for (int i = 0; i < n; ++i) acc[i] = 0;
      for (int r = 0; r < g.kernelHeight; ++r) {
        const Src* row = origin + (static_cast<ptrdiff_t>(y) + r) * g.srcStep + first;
        for (int q = 0; q < g.kernelWidth; ++q) {
          const Acc k = static_cast<Acc>(kernel[taps - 1 - (r * g.kernelWidth + q)]);
          const Src* s = row + static_cast<ptrdiff_t>(q) * g.pixelElems;
          for (int i = 0; i < n; ++i) acc[i] = acc[i] + static_cast<Acc>(s[i]) * k;
        }
      }
      if (g.colourOnly) {
        for (int i = 0; i < n; ++i)
          if (((first + i) & 3) != 3) out[first + i] = finish(acc[i]);
      } else {
        for (int i = 0; i < n; ++i) out[first + i] = finish(acc[i]);
      }
    }
  }
}

// Checks of the two-dimensional filters; bytes per pixel of the image.
Status CheckFloatKernel2D(const void* src, int32_t srcStep, const void* dst, int32_t dstStep,
                          ImageSize roi, const float* kernel, ImageSize kernelSize, int64_t pixelBytes) {
  if (!src || !dst || !kernel) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1 || kernelSize.width < 1 || kernelSize.height < 1)
    return StatusSizeError;
  if (srcStep < (static_cast<int64_t>(roi.width) + kernelSize.width - 1) * pixelBytes) return StatusStepError;
  if (dstStep < roi.width * pixelBytes) return StatusStepError;
  return StatusOk;
}

// Checks of the one-dimensional filters; `divisor` is null for float kernels.
// A row filter's source row holds size - 1 more pixels than the region.
Status CheckKernel1D(const void* src, int32_t srcStep, const void* dst, int32_t dstStep, ImageSize roi,
                     const void* kernel, int32_t kernelSize, const int32_t* divisor, bool row,
                     int64_t pixelBytes) {
  if (!src || !dst || !kernel) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1 || kernelSize < 1) return StatusSizeError;
  if (divisor && *divisor == 0) return StatusDivisorZero;
  const int64_t sourcePixels = static_cast<int64_t>(roi.width) + (row ? kernelSize - 1 : 0);
  if (srcStep < sourcePixels * pixelBytes) return StatusStepError;
  if (dstStep < roi.width * pixelBytes) return StatusStepError;
  return StatusOk;
}

Status Float8u(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
               const float* kernel, ImageSize kernelSize, ImagePoint anchor, int channels) {
  const Status status = CheckFloatKernel2D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, channels);
  if (status != StatusOk) return status;
  const Geometry g{srcStep, dstStep, roi, channels, false, kernelSize.width, kernelSize.height};
  Convolve<double>(WindowOrigin(src, g, anchor), dst, g, kernel, RoundToByte);
  return StatusOk;
}

Status Int8u(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
             const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor, bool row,
             int channels) {
  const Status status =
      CheckKernel1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, &divisor, row, channels);
  if (status != StatusOk) return status;
  const Geometry g{srcStep, dstStep, roi, channels, channels == 4, row ? kernelSize : 1, row ? 1 : kernelSize};
  const IntDivision divide(divisor);
  const uint8_t* origin = WindowOrigin(src, g, row ? ImagePoint{anchor, 0} : ImagePoint{0, anchor});
  if (filter_detail::IsTent(kernel, kernelSize)) {
    // The tent blur's kernels: running sums instead of a pass per tap.
    const auto emit = [&](int32_t y, int64_t first, int n, const int32_t* sums) {
      uint8_t* out = dst + y * g.dstStep + first;
      if (!g.colourOnly) return divide(sums, out, n);
      uint8_t bytes[filter_detail::kTentChunk];
      divide(sums, bytes, n);
      for (int i = 0; i < n; ++i)
        if (((first + i) & 3) != 3) out[i] = bytes[i];
    };
    if (!row)
      filter_detail::TentColumnSums(origin, g.srcStep, static_cast<int64_t>(roi.width) * channels, roi.height,
                                    kernelSize, emit);
    else if (channels == 4)
      filter_detail::TentRowSums<4>(origin, g.srcStep, roi.width, roi.height, kernelSize, emit);
    else
      filter_detail::TentRowSums<1>(origin, g.srcStep, roi.width, roi.height, kernelSize, emit);
    return StatusOk;
  }
  Convolve<uint32_t>(origin, dst, g, kernel, [&](uint32_t sum) { return divide(static_cast<int32_t>(sum)); });
  return StatusOk;
}

Status Float32f1D(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                  const float* kernel, int32_t kernelSize, int32_t anchor, bool row) {
  const Status status =
      CheckKernel1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, nullptr, row, 16);
  if (status != StatusOk) return status;
  const Geometry g{srcStep / 4, dstStep / 4, roi, 4, true, row ? kernelSize : 1, row ? 1 : kernelSize};
  Convolve<double>(WindowOrigin(src, g, row ? ImagePoint{anchor, 0} : ImagePoint{0, anchor}), dst, g, kernel,
                   [](double v) { return static_cast<float>(v); });
  return StatusOk;
}

}  // namespace

namespace generic {

Status FilterFloat_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                         const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  return Float8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, 1);
}

Status FilterFloat_8u_C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                         const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  return Float8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, 3);
}

Status FilterFloat_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                         const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  return Float8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, 4);
}

Status FilterFloat_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                          const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  const Status status = CheckFloatKernel2D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, 16);
  if (status != StatusOk) return status;
  const Geometry g{srcStep / 4, dstStep / 4, roi, 4, false, kernelSize.width, kernelSize.height};
  Convolve<double>(WindowOrigin(src, g, anchor), dst, g, kernel, [](double v) { return static_cast<float>(v); });
  return StatusOk;
}

Status FilterRowInt_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                          const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, true, 1);
}

Status FilterRowInt_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                          const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, true, 4);
}

Status FilterColumnInt_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                             const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, false, 1);
}

Status FilterColumnInt_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                             const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, false, 4);
}

Status FilterRowFloat_32f_AC4(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                              const float* kernel, int32_t kernelSize, int32_t anchor) {
  return Float32f1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, true);
}

Status FilterColumnFloat_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                                const float* kernel, int32_t kernelSize, int32_t anchor) {
  return Float32f1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, false);
}

}  // namespace generic
}  // namespace prim
