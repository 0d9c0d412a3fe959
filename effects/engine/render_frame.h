// The frame around every effect's pipeline. An effect's Render makes one
// RenderFrame on its stack and goes through it step by step:
//
//   RenderFrame frame(host, from, to, out, time);    // checks, allocator, views
//   if (!frame.Accepted()) return false;              // nothing written
//   const float brush = frame.Slider(4, kDefaultBrush);   // parameters
//   ...
//   if (!frame.CrossFade(crossFade, tempo, WorkFormat::Bytes)) return false;
//   const float contrast = FadeTowardMiddle(contrastValue, frame.Amount());
//   ... pipeline: reads frame.WorkPlain() (and WorkFrom(), WorkTo()), writes
//       frame.WorkOut(), allocates through frame.Allocator() ...
//   return frame.Deliver(plainShare);                 // mix back, alpha
//
// Every image the frame holds is released, and the host allocator given
// back, when the frame goes out of scope, on every path; pipeline images
// declared after the frame are released before it. The frame keeps no state
// beyond the call.
//
// A render that fails once it has begun its cross-fade (and so may have
// written into the out frame) still leaves a whole picture there: unless the
// effect delivered one of its own, the frame draws the plain cross-fade of
// the clips into the out frame as it goes out of scope, opaque. Hosts that
// ignore the result show it.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"
#include "effects/engine/image_buffer.h"
#include "effects/engine/param_table.h"
#include "effects/engine/memory_allocator.h"
#include "effects/engine/transition_curve.h"

namespace tw {

// How the pipeline sees the pictures.
enum class WorkFormat {
  Bytes,        // 8-bit four-channel images in the adapters' order (format 0)
  FrameFormat,  // the outgoing frame's own format
};

// value' = 0.5 + (value - 0.5) * amount: a slider pulled toward the middle of
// its range as the look fades out.
inline float FadeTowardMiddle(float value, float amount) {
  return static_cast<float>(0.5 + (static_cast<double>(value) - 0.5) * amount);
}

class RenderFrame {
 public:
  // Checks the render's arguments and, when they describe pictures, asks the
  // host for its allocator and views the three frames. A frame is refused
  // (nothing is asked, nothing written) when any argument is null, or a
  // descriptor has no pixels, a size below 1, a format other than the
  // four-channel ones (0, 1, 3, 4), a pixel size that does not match its
  // format, rows shorter than a row of pixels, or (float formats) pixels or
  // a row stride not aligned to a whole float.
  RenderFrame(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time);
  // Draws the plain cross-fade when the render failed after it began.
  ~RenderFrame();
  RenderFrame(const RenderFrame&) = delete;
  RenderFrame& operator=(const RenderFrame&) = delete;

  bool Accepted() const { return accepted_; }

  // Parameter values. A value the host refuses, or a slider that is not a
  // number, gives `fallback` (the parameter's default); every other slider
  // value is held to kSliderLowest..kSliderHighest.
  float Slider(int32_t index, float fallback);
  int32_t Choice(int32_t index, int32_t fallback);
  int32_t Colour(int32_t index, int32_t fallback);  // 0x00BBGGRR
  bool CheckBox(int32_t index, bool fallback);

  // The plain cross-fade with its amount and weight, then the work images.
  // False when the picture or a work image could not be had; the render then
  // ends with false.
  bool CrossFade(float crossFade, float tempo, WorkFormat work);
  // The same in 8-bit work images for a pipeline that reads the plain
  // picture only in its first step, in place, and mixes none of it back
  // (Deliver with a plain share of 0): where the clips and the out frame are
  // all 8-bit pictures of format 0 in one row order and the out frame holds
  // the clips' common size, the cross-fade is made in the out frame itself,
  // so that WorkPlain and WorkOut show the same pixels and no picture is
  // allocated. Otherwise the plain CrossFade.
  bool CrossFadeIntoOut(float crossFade, float tempo);
  // The work images alone, for an effect that makes its own cross-fade with
  // the incoming clip's share `weight` (the share a failed render's plain
  // cross-fade takes).
  bool MakeWorkImages(WorkFormat work, float weight);

  float Amount() const { return result_.amount; }
  float Weight() const { return result_.weight; }
  // 1 when the picture is one field of an interlaced frame, else 0.
  int32_t FieldFlag() const;
  const TimeRecord& Time() const { return *time_; }
  // The working size: the smallest width and height of the three frames.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  MemoryAllocator* Allocator() { return &allocator_; }

  // Work images of the working size: views of the pictures when they have
  // the work format, else converted copies.
  ImageBuffer& WorkFrom() { return workFrom_; }
  ImageBuffer& WorkTo() { return workTo_; }
  ImageBuffer& WorkOut() { return workOut_; }
  ImageBuffer& WorkPlain() { return workPlain_; }
  // The plain cross-fade in the outgoing frame's format and at the clips'
  // common size.
  const ImageBuffer& Plain() const { return result_.picture; }

  // Writes the work output into the out frame and mixes the plain cross-fade
  // back with share `plainShare` (out = plain * share + out * (1 - share)),
  // then sets the alpha of the whole out frame to opaque.
  bool Deliver(float plainShare);
  // The same with both shares given (out = plain * plainShare + out *
  // outShare): a mix of 1 - amount and amount keeps the drawing's byte
  // weight trunc(255 amount), which 1 - (1 - amount) in float may miss.
  bool Deliver(float plainShare, float outShare);
  // The same without the mix; `opaque` false leaves the alpha as written.
  bool DeliverUnmixed(bool opaque = true);
  // The plain cross-fade alone, opaque, for a picture the look cannot use.
  bool DeliverPlain();

 private:
  bool MakeWorkImage(const ImageBuffer& picture, int32_t format, ImageBuffer* work);
  bool MakeWorkImagesOf(WorkFormat work);
  bool WriteBack();
  bool MakeOpaque();
  bool ReadParam(int32_t index, int32_t kind);
  // From here on a failed render leaves the plain cross-fade at `weight`.
  void Begin(float weight);
  // The plain cross-fade of the clips straight into the out frame, through
  // strips on the stack (it needs no memory), then opaque alpha.
  bool DrawPlainCrossFade();

  bool accepted_;
  bool begun_ = false;
  bool delivered_ = false;
  float plainWeight_ = 0;
  IVideoHost* host_;
  const TimeRecord* time_;
  // Declared before every image: destroyed after all of them.
  MemoryAllocator allocator_;
  ParamEntry entry_ = {};
  int32_t width_ = 0;
  int32_t height_ = 0;
  ImageBuffer fromFrame_;
  ImageBuffer toFrame_;
  ImageBuffer outFrame_;
  ImageBuffer toForBlend_;  // the incoming clip in the outgoing clip's format
  TransitionResult result_;
  ImageBuffer workFrom_;
  ImageBuffer workTo_;
  ImageBuffer workOut_;
  ImageBuffer workPlain_;
};

}  // namespace tw
