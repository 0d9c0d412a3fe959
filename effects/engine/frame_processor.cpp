#include "effects/engine/frame_processor.h"

#include <algorithm>

#include "effects/engine/frame_checks.h"
#include "effects/engine/routines/compositing.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "primitives/arith/arith.h"
#include "primitives/color/color_conversion.h"
#include "primitives/color/color_matrix.h"
#include "primitives/copy/copy.h"
#include "resample/resize.h"

namespace tw {

namespace {

// The resize primitives' interpolation for the slots' codes: 0 nearest,
// 1 linear, 2 cubic; any other code scales linearly.
int32_t ResizeInterpolation(int32_t code) {
  switch (code) {
    case 0:
      return prim::InterpolationNearest;
    case 2:
      return prim::InterpolationCubic;
    default:
      return prim::InterpolationLinear;
  }
}

// Both views cut to their common top-left rectangle, so that no routine that
// works over a whole view (an in-place reversal, say) reaches beyond it.
void KeepCommon(ImageBuffer& a, ImageBuffer& b) {
  const prim::ImageSize size = CommonSize(a, b);
  a.width = b.width = size.width;
  a.height = b.height = size.height;
}

// Studio-range YCbCr and RGB as float colour passes.
constexpr float kStudioOffsetUp[3] = {0.0f, 0.0627451f, 0.0627451f};  // 0, 16/255, 16/255
constexpr float kStudioOffsetDown[3] = {0.0f, -0.0627451f, -0.0627451f};
constexpr float kStudioExpand[3] = {1.1643835f, 1.1383928f, 1.1383928f};    // 255/219, 255/224
constexpr float kStudioCompress[3] = {0.8588235f, 0.8784314f, 0.8784314f};  // 219/255, 224/255
constexpr float kChromaCentre[3] = {0.0f, -0.5f, -0.5f};
constexpr float kYCbCrToRgb[12] = {1.0f, 0.0f,    1.402f,  0.0f,  //
                                   1.0f, -0.344f, -0.714f, 0.0f,  //
                                   1.0f, 1.772f,  0.0f,    0.0f};
constexpr float kRgbToYCbCr[12] = {0.299f,     0.587f,     0.114f,     0.0f,  //
                                   -0.168736f, -0.331264f, 0.5f,       0.5f,  //
                                   0.5f,       -0.418688f, -0.081312f, 0.5f};

// One pass of a colour chain over the three colour floats of every pixel of
// a format-4 view (floats 1..3): the pixel pointer is advanced by one float,
// so the fourth channel the primitives leave alone is the next pixel's alpha.
// The last column goes on its own, one pixel a row, so that no build of a
// primitive touches the float after a row's last pixel.
template <class Pass>
bool ColourPass(const ImageBuffer& src, const ImageBuffer& dst, Pass pass) {
  const auto colours = [](const ImageBuffer& view, int32_t x) {
    return reinterpret_cast<float*>(view.data + static_cast<ptrdiff_t>(x) * 16) + 1;
  };
  const int32_t last = dst.width - 1;
  if (last > 0 && pass(colours(src, 0), src.rowBytes, colours(dst, 0), dst.rowBytes,
                       prim::ImageSize{last, dst.height}) != prim::StatusOk) {
    return false;
  }
  return pass(colours(src, last), src.rowBytes, colours(dst, last), dst.rowBytes,
              prim::ImageSize{1, dst.height}) == prim::StatusOk;
}

// The pair of views a studio-range conversion works on, cut to their common
// rectangle; false when the descriptors do not describe pictures. Only a pair
// of format-4 pictures is converted (`convert`); any other pair is left alone
// and counts as done.
bool StudioRangeViews(const FrameDescriptor* source, FrameDescriptor* destination,
                      ImageBuffer& src, ImageBuffer& dst, bool& convert) {
  if (!DescribesPicture(source) || !DescribesPicture(destination)) return false;
  convert = source->format == kFormatArgbFloat && destination->format == kFormatArgbFloat;
  src.WrapFrame(source);
  dst.WrapFrame(destination);
  KeepCommon(src, dst);
  return true;
}

bool AddPass(const ImageBuffer& src, const ImageBuffer& dst, const float* values) {
  return ColourPass(src, dst, [values](const float* s, int32_t ss, float* d, int32_t ds,
                                       prim::ImageSize size) {
    return prim::AddConst_32f_AC4(s, ss, values, d, ds, size);
  });
}

bool MulPass(const ImageBuffer& image, const float* values) {
  return ColourPass(image, image, [values](const float*, int32_t, float* d, int32_t ds,
                                           prim::ImageSize size) {
    return prim::MulConst_32f_AC4_InPlace(values, d, ds, size);
  });
}

bool MatrixPass(const ImageBuffer& src, const ImageBuffer& dst, const float* matrix) {
  return ColourPass(src, dst, [matrix](const float* s, int32_t ss, float* d, int32_t ds,
                                       prim::ImageSize size) {
    return prim::ColorMatrix_32f_AC4(s, ss, d, ds, size, matrix);
  });
}

// Between the scratch picture's R, G, B bytes and B, G, R, A pixels: the
// three colour bytes in reversed order; 4-byte pixels take `alpha`.
template <int kInBytes, int kOutBytes>
void ReverseColourBytes(const ImageBuffer& in, ImageBuffer& out, prim::ImageSize size,
                        uint8_t alpha) {
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* from = RowOf(in, y);
    uint8_t* to = RowOf(out, y);
    for (int32_t x = 0; x < size.width; ++x, from += kInBytes, to += kOutBytes) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      if constexpr (kOutBytes == 4) to[3] = alpha;
    }
  }
}

}  // namespace

bool FrameProcessor::HoldScratch(int32_t width, int32_t height) {
  if (scratch_.data && scratch_.width >= width && scratch_.height >= height) return true;
  scratch_.Release();
  scratch_.Allocate(width, height, 3, nullptr, kFormatBgra8, false);
  return scratch_.data != nullptr;
}

void* FrameProcessor::DeleteThis(uint32_t flags) {
  this->~FrameProcessor();
  if (flags & 1) ::operator delete(this);
  return this;
}

bool FrameProcessor::Copy(const FrameDescriptor* source, FrameDescriptor* destination) {
  // Every frame is copied as 4-byte pixels whatever its format says, so a
  // frame qualifies when its pixels hold at least 4 bytes.
  const auto fits = [](const FrameDescriptor* frame) {
    return frame && frame->bytesPerPixel >= 4 && DescribesPixels(frame, frame->bytesPerPixel);
  };
  if (!fits(source) || !fits(destination)) return false;
  ImageBuffer src, dst;
  src.WrapPixels(source->pixels, source->width, source->height, source->rowStride, 4,
                 kFormatBgra8, false);
  dst.WrapPixels(destination->pixels, destination->width, destination->height,
                 destination->rowStride, 4, kFormatBgra8, false);
  return CopyImage(&src, &dst);
}

bool FrameProcessor::Resize(const FrameDescriptor* source, FrameDescriptor* destination,
                            int32_t interpolation) {
  // Pointers and strides as the descriptors hold them, whatever the format
  // code says: 4-byte pixels scale as 8-bit four-channel ones, 16-byte
  // (float) pixels through the float resampler; other sizes, or two sizes
  // that differ, would be read or written past their rows.
  const bool floats = source && source->bytesPerPixel == 16;
  const int32_t bytes = floats ? 16 : 4;
  if (!DescribesPixels(source, bytes) || !DescribesPixels(destination, bytes)) return false;
  const double xFactor = double(destination->width) / double(source->width);
  const double yFactor = double(destination->height) / double(source->height);
  const prim::ImageSize size = {source->width, source->height};
  const prim::ImageRect region = {0, 0, source->width, source->height};
  const prim::ImageSize target = {destination->width, destination->height};
  const int32_t code = ResizeInterpolation(interpolation);
  if (floats) {
    return prim::Resize_32f_C4(reinterpret_cast<const float*>(source->pixels), size, source->rowStride, region,
                               reinterpret_cast<float*>(destination->pixels), destination->rowStride, target,
                               xFactor, yFactor, code) == prim::StatusOk;
  }
  return prim::Resize_8u_C4(source->pixels, size, source->rowStride, region, destination->pixels,
                            destination->rowStride, target, xFactor, yFactor, code) == prim::StatusOk;
}

bool FrameProcessor::CropResize(const FrameDescriptor* source, const int32_t rect[4],
                                FrameDescriptor* destination, int32_t interpolation) {
  if (!rect || !DescribesPicture(source)) return false;
  if (!DescribesPixels(destination, source->bytesPerPixel)) return false;
  const int32_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  // The rectangle is inclusive and must lie inside the source, else the crop
  // would read outside it.
  if (left < 0 || top < 0 || right < left || bottom < top || right >= source->width ||
      bottom >= source->height) {
    return false;
  }
  // A crop larger than the destination is cut to it, not scaled down.
  const int32_t cropWidth = std::min(right - left + 1, destination->width);
  const int32_t cropHeight = std::min(bottom - top + 1, destination->height);
  const double xFactor = double(destination->width) / cropWidth;
  const double yFactor = double(destination->height) / cropHeight;
  const uint8_t* origin = source->pixels + static_cast<ptrdiff_t>(top) * source->rowStride +
                          static_cast<ptrdiff_t>(left) * source->bytesPerPixel;
  const prim::ImageSize crop = {cropWidth, cropHeight};
  const prim::ImageRect region = {0, 0, cropWidth, cropHeight};
  const prim::ImageSize target = {destination->width, destination->height};
  const int32_t code = ResizeInterpolation(interpolation);
  prim::Status status;
  if (IsQuad8(source->format)) {
    status = prim::Resize_8u_C4(origin, crop, source->rowStride, region, destination->pixels,
                                destination->rowStride, target, xFactor, yFactor, code);
  } else {
    status = prim::Resize_32f_C4(reinterpret_cast<const float*>(origin), crop, source->rowStride,
                                 region, reinterpret_cast<float*>(destination->pixels),
                                 destination->rowStride, target, xFactor, yFactor, code);
  }
  return status == prim::StatusOk;
}

bool FrameProcessor::Convert(const FrameDescriptor* source, FrameDescriptor* destination) {
  if (!DescribesPicture(source) || !DescribesPixels(destination, source->bytesPerPixel)) {
    return false;
  }
  ImageBuffer src, dst;
  src.WrapFrame(source);
  dst.WrapFrame(destination);
  KeepCommon(src, dst);
  return ReverseChannels(&src, &dst);
}

bool FrameProcessor::UnpackYCbCr422(const FrameDescriptor* source, FrameDescriptor* destination,
                                    uint8_t alpha, int32_t) {
  if (!DescribesPixels(source, 2) || !DescribesPixels(destination, 4)) return false;
  ImageBuffer src, dst;
  src.WrapFrame(source);
  dst.WrapFrame(destination);
  if (!HoldScratch(src.width, src.height)) return false;
  // The whole source, so that every pixel pair keeps both of its chroma bytes.
  if (prim::YCbCr422ToRgb_8u_C2C3(src.data, src.rowBytes, scratch_.data, scratch_.rowBytes,
                                  WholeSize(src)) != prim::StatusOk) {
    return false;
  }
  // Only what this source filled reaches the destination.
  ReverseColourBytes<3, 4>(scratch_, dst, CommonSize(src, dst), alpha);
  return true;
}

bool FrameProcessor::PackYCbCr422(const FrameDescriptor* source, FrameDescriptor* destination,
                                  int32_t) {
  if (!DescribesPixels(source, 4) || !DescribesPixels(destination, 2)) return false;
  ImageBuffer src, dst;
  src.WrapFrame(source);
  dst.WrapFrame(destination);
  if (!HoldScratch(dst.width, dst.height)) return false;
  // Only what this source fills is packed: no earlier call's scratch bytes.
  const prim::ImageSize size = CommonSize(src, dst);
  ReverseColourBytes<4, 3>(src, scratch_, size, 0);
  return prim::RgbToYCbCr422_8u_C3C2(scratch_.data, scratch_.rowBytes, dst.data, dst.rowBytes,
                                     size) == prim::StatusOk;
}

bool FrameProcessor::SetChannel(FrameDescriptor* frame, int32_t channel, int32_t value) {
  if (!DescribesPicture(frame)) return false;
  ImageBuffer view;
  view.WrapFrame(frame);
  return tw::SetChannel(&view, static_cast<uint8_t>(value & 0xFF), channel);
}

bool FrameProcessor::Composite(FrameDescriptor* destination, const FrameDescriptor* top,
                               const FrameDescriptor* bottom, int32_t mode) {
  // The top's format code chooses the path; codes without an own loop take
  // the 8-bit one and need 4-byte pixels.
  const bool ownLoop = top && (top->format == kFormatArgb8 || IsQuadFloat(top->format));
  if (!(ownLoop ? DescribesPicture(top) : DescribesPixels(top, 4)) ||
      !DescribesPixels(destination, top->bytesPerPixel) || !DescribesPixels(bottom, top->bytesPerPixel)) {
    return false;
  }
  ImageBuffer dst, over, under;
  dst.WrapFrame(destination);
  over.WrapFrame(top);
  under.WrapFrame(bottom);
  return CompositeImages(&dst, &over, &under, (mode & 0xFF) != 0);
}

bool FrameProcessor::ReorderChannels(FrameDescriptor* frame, const int32_t order[4]) {
  if (!order || !DescribesPicture(frame) || !IsQuad8(frame->format)) return false;
  ImageBuffer view;
  view.WrapFrame(frame);
  return prim::SwapChannels_8u_C4_InPlace(view.data, view.rowBytes, WholeSize(view), order) ==
         prim::StatusOk;
}

bool FrameProcessor::YCbCrToRGB(const FrameDescriptor* source, FrameDescriptor* destination) {
  ImageBuffer src, dst;
  bool convert = false;
  if (!StudioRangeViews(source, destination, src, dst, convert)) return false;
  // The first pass reads the source; the later ones work on the destination.
  return !convert || (AddPass(src, dst, kStudioOffsetDown) && MulPass(dst, kStudioExpand) &&
                      AddPass(dst, dst, kChromaCentre) && MatrixPass(dst, dst, kYCbCrToRgb));
}

bool FrameProcessor::RGBToYCbCr(const FrameDescriptor* source, FrameDescriptor* destination) {
  ImageBuffer src, dst;
  bool convert = false;
  if (!StudioRangeViews(source, destination, src, dst, convert)) return false;
  return !convert || (MatrixPass(src, dst, kRgbToYCbCr) && MulPass(dst, kStudioCompress) &&
                      AddPass(dst, dst, kStudioOffsetUp));
}

}  // namespace tw
