#include "effects/engine/render_frame.h"

#include <algorithm>
#include <cmath>

#include "effects/engine/frame_checks.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/pixel_formats.h"

namespace tw {

namespace {

// ConvertImage pairs every four-channel format with every other but the
// 8-bit reversed order with the float normal order, either way round. Such a
// pair changes type in the source's channel order, then dst's common
// rectangle is reversed in place.
bool ConvertFrameImage(const ImageBuffer* src, ImageBuffer* dst) {
  const bool unpaired = (src->format == kFormatArgb8 && dst->format == kFormatBgraFloat) ||
                        (src->format == kFormatBgraFloat && dst->format == kFormatArgb8);
  if (!unpaired) return ConvertImage(src, dst);
  ImageBuffer view;
  view.SubRect(*dst, 0, 0, std::min(src->width, dst->width), std::min(src->height, dst->height));
  view.format = src->format == kFormatArgb8 ? kFormatArgbFloat : kFormatBgra8;
  return ConvertImage(src, &view) && ReverseChannels(&view, &view);
}

// True when `image` spans every pixel of the out frame.
bool Covers(const ImageBuffer& image, const ImageBuffer& frame) {
  return image.width >= frame.width && image.height >= frame.height;
}

}  // namespace

RenderFrame::RenderFrame(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                         FrameDescriptor* out, const TimeRecord* time)
    : accepted_(host && time && DescribesPicture(from) && DescribesPicture(to) &&
                DescribesPicture(out)),
      host_(host),
      time_(time),
      allocator_(accepted_ ? host : nullptr) {
  if (!accepted_) return;
  fromFrame_.WrapFrame(from);
  toFrame_.WrapFrame(to);
  outFrame_.WrapFrame(out);
  width_ = std::min({from->width, to->width, out->width});
  height_ = std::min({from->height, to->height, out->height});
}

RenderFrame::~RenderFrame() {
  if (begun_ && !delivered_) DrawPlainCrossFade();
}

void RenderFrame::Begin(float weight) {
  begun_ = true;
  plainWeight_ = weight;
}

bool RenderFrame::ReadParam(int32_t index, int32_t kind) {
  entry_ = {};
  return host_->GetParam(index, &entry_, kind);
}

float RenderFrame::Slider(int32_t index, float fallback) {
  if (!accepted_ || !ReadParam(index, kParamSlider)) return fallback;
  const float value = entry_.value.slider;
  return std::isnan(value) ? fallback : std::clamp(value, kSliderLowest, kSliderHighest);
}

int32_t RenderFrame::Choice(int32_t index, int32_t fallback) {
  if (!accepted_ || !ReadParam(index, kParamChoice)) return fallback;
  return entry_.value.choice;
}

int32_t RenderFrame::Colour(int32_t index, int32_t fallback) {
  if (!accepted_ || !ReadParam(index, kParamColour)) return fallback;
  return entry_.value.colour;
}

bool RenderFrame::CheckBox(int32_t index, bool fallback) {
  if (!accepted_ || !ReadParam(index, kParamCheckBox)) return fallback;
  return entry_.value.checked != 0;
}

int32_t RenderFrame::FieldFlag() const {
  return (time_->flags & kTimeMayBeField) != 0 && time_->fieldCode < 3 ? 1 : 0;
}

bool RenderFrame::MakeWorkImage(const ImageBuffer& picture, int32_t format, ImageBuffer* work) {
  if (picture.format == format) {
    work->SubRect(picture, 0, 0, width_, height_);
    work->bottomUp = picture.bottomUp;
    return true;
  }
  return work->Allocate(width_, height_, FormatPixelBytes(format), &allocator_, format, false) &&
         ConvertFrameImage(&picture, work);
}

bool RenderFrame::CrossFade(float crossFade, float tempo, WorkFormat work) {
  if (!accepted_) return false;
  Begin(TransitionCurve(FrameProgress(*time_), crossFade, tempo).weight);
  // The cross-fade blends pixels of one format: an incoming clip of another
  // format is converted first.
  const ImageBuffer* incoming = &toFrame_;
  if (toFrame_.format != fromFrame_.format) {
    if (!toForBlend_.Allocate(std::min(fromFrame_.width, toFrame_.width),
                              std::min(fromFrame_.height, toFrame_.height),
                              fromFrame_.bytesPerPixel, &allocator_, fromFrame_.format, false) ||
        !ConvertFrameImage(&toFrame_, &toForBlend_)) {
      return false;
    }
    incoming = &toForBlend_;
  }
  TransitionBlend(time_, &allocator_, &result_, &fromFrame_, incoming, crossFade, tempo);
  toForBlend_.Release();
  if (!HasPixels(&result_.picture)) return false;
  return MakeWorkImagesOf(work);
}

bool RenderFrame::CrossFadeIntoOut(float crossFade, float tempo) {
  if (!accepted_) return false;
  const int32_t width = std::min(fromFrame_.width, toFrame_.width);
  const int32_t height = std::min(fromFrame_.height, toFrame_.height);
  const bool fits = fromFrame_.format == kFormatBgra8 && toFrame_.format == kFormatBgra8 &&
                    outFrame_.format == kFormatBgra8 && fromFrame_.bottomUp == toFrame_.bottomUp &&
                    fromFrame_.bottomUp == outFrame_.bottomUp && outFrame_.width >= width &&
                    outFrame_.height >= height;
  if (!fits) return CrossFade(crossFade, tempo, WorkFormat::Bytes);
  // TransitionBlend's picture, made in a view of the out frame.
  const TransitionCurveValues curve = TransitionCurve(FrameProgress(*time_), crossFade, tempo);
  Begin(curve.weight);
  result_.amount = curve.amount;
  result_.weight = curve.weight;
  result_.picture.SubRect(outFrame_, 0, 0, width, height);
  result_.picture.bottomUp = fromFrame_.bottomUp;
  return WeightedBlend(&fromFrame_, &toFrame_, &result_.picture, 1.0f - curve.weight, curve.weight) &&
         MakeWorkImagesOf(WorkFormat::Bytes);
}

bool RenderFrame::MakeWorkImages(WorkFormat work, float weight) {
  if (!accepted_) return false;
  Begin(weight);
  return MakeWorkImagesOf(work);
}

bool RenderFrame::MakeWorkImagesOf(WorkFormat work) {
  const int32_t format = work == WorkFormat::Bytes ? kFormatBgra8 : fromFrame_.format;
  if (!MakeWorkImage(fromFrame_, format, &workFrom_) ||
      !MakeWorkImage(toFrame_, format, &workTo_) ||
      !MakeWorkImage(outFrame_, format, &workOut_)) {
    return false;
  }
  return !HasPixels(&result_.picture) || MakeWorkImage(result_.picture, format, &workPlain_);
}

bool RenderFrame::WriteBack() {
  return !workOut_.ownsData || ConvertFrameImage(&workOut_, &outFrame_);
}

bool RenderFrame::MakeOpaque() {
  return SetChannel(&outFrame_, 255, AlphaChannelOf(outFrame_.format));
}

bool RenderFrame::Deliver(float plainShare) { return Deliver(plainShare, 1.0f - plainShare); }

bool RenderFrame::Deliver(float plainShare, float outShare) {
  if (!HasPixels(&workOut_) || !HasPixels(&workPlain_)) return false;
  // A mix that covers the whole out frame in its own format writes the alpha
  // in the same pass; otherwise the alpha is a pass of its own.
  const int32_t alpha = AlphaChannelOf(outFrame_.format);
  bool done, fused;
  if (workOut_.ownsData && result_.picture.format == outFrame_.format) {
    // Mixed in the frame's own format, after the work output went back.
    fused = Covers(result_.picture, outFrame_);
    done = WriteBack() && WeightedBlend(&result_.picture, &outFrame_, &outFrame_, plainShare, outShare,
                                        fused ? alpha : -1);
  } else {
    // The plain picture in the work format and the work output share one
    // format; the mix happens there and the result goes back. A work output
    // that owns no pixels is a view of the out frame in its format.
    fused = !workOut_.ownsData && Covers(workPlain_, outFrame_) && Covers(workOut_, outFrame_);
    done = WeightedBlend(&workPlain_, &workOut_, &workOut_, plainShare, outShare, fused ? alpha : -1) &&
           WriteBack();
  }
  delivered_ = done && (fused || MakeOpaque());
  return delivered_;
}

bool RenderFrame::DeliverUnmixed(bool opaque) {
  if (!HasPixels(&workOut_)) return false;
  delivered_ = WriteBack() && (!opaque || MakeOpaque());
  return delivered_;
}

bool RenderFrame::DeliverPlain() {
  delivered_ = DrawPlainCrossFade();
  return delivered_;
}

bool RenderFrame::DrawPlainCrossFade() {
  if (!accepted_) return false;
  // Blended in the outgoing clip's format, the incoming clip converted to it
  // first, as the cross-fade's picture is made; then converted into the out
  // frame's format.
  constexpr int32_t kStrip = 64;
  alignas(16) uint8_t incoming[kStrip * 16], blended[kStrip * 16];
  const int32_t format = fromFrame_.format, bytes = fromFrame_.bytesPerPixel;
  bool done = true;
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; x += kStrip) {
      const int32_t n = std::min(kStrip, width_ - x);
      ImageBuffer from, to, converted, blend, out;
      from.SubRect(fromFrame_, x, y, n, 1);
      to.SubRect(toFrame_, x, y, n, 1);
      out.SubRect(outFrame_, x, y, n, 1);
      blend.WrapPixels(blended, n, 1, n * bytes, bytes, format, false);
      const ImageBuffer* second = &to;
      if (to.format != format) {
        converted.WrapPixels(incoming, n, 1, n * bytes, bytes, format, false);
        done = ConvertFrameImage(&to, &converted) && done;
        second = &converted;
      }
      done = WeightedBlend(&from, second, &blend, 1.0f - plainWeight_, plainWeight_) &&
             (out.format == format ? CopyImage(&blend, &out) : ConvertFrameImage(&blend, &out)) && done;
    }
  return MakeOpaque() && done;
}

}  // namespace tw
