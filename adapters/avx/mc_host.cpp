/*
 * Renders one frame for the host. Render reads time, length and rate from the host's interfaces
 * into a TimeRecord in seconds, describes the output picture, and fetches one or two clip inputs.
 * It then makes their pixels opaque and has a freshly made library effect draw into the output.
 * The flags read once in Initialize choose between the single-clip and two-clip paths, decide
 * whether input frames go into the history cache, and decide whether the result is laid over input
 * 0. Held objects keep every host picture and input referenced until Render returns.
 */
#include "adapters/avx/mc_host.h"

#include <cmath>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"
#include "adapters/avx/effect_table.h"
#include "adapters/avx/video_host.h"

namespace tw::avx {

namespace {

// TimeRecord flags the render sets or clears.
constexpr uint32_t kUnusedTimeBit = 0x10;

// Reads one value through a host slot that answers in its last argument.
template <class Value, class Object, class Slot>
Value Ask(Object& object, Slot slot) {
  // The value is zero-initialised so it is defined before the slot writes; a failed slot throws
  // through ThrowIfFailed instead of returning.
  Value value{};
  ThrowIfFailed((object.*slot)(&value));
  return value;
}

// An input's picture with the counted objects that keep it.
struct InputPicture {
  Held<IAVXInput> input;
  Held<IAVXPicture> picture;
  FrameDescriptor frame{};
};

void FetchInput(IAVXContext& context, uint32_t index, double frameTime, int32_t field, int32_t layout,
                InputPicture& into) {
  ThrowIfFailed(context.GetInput(index, kIidInputA, kIidInputB, into.input.Out()));
  if (!into.input) throw kAvxFailure;
  ThrowIfFailed(into.input->GetPicture(frameTime, field, layout, into.picture.Out()));
  if (!into.picture) throw kAvxFailure;
  into.frame = DescribePicture(*into.picture.get());
}

}  // namespace

int16_t FieldCode(int32_t f, int32_t k) {
  switch (k) {
    case 0:
    case 1:
      // For example, field 3 with layout 1 gives 3, field 2 with layout 4 gives 0, and any layout
      // above 7 gives 0.
      return f == 0 || f == 3 ? 3 : 0;
    case 2:
    case 3:
      return f == 1 ? 1 : f == 2 ? 2 : 0;
    case 4:
    case 6:
      return f == 1 ? 1 : 0;
    case 5:
    case 7:
      return f == 2 ? 2 : 0;
    default:
      return 0;
  }
}

FrameDescriptor DescribePicture(IAVXPicture& picture) {
  void* pixels = nullptr;
  ThrowIfFailed(picture.GetPixels(&pixels));
  int32_t width = 0, height = 0, stride = 0, word1 = 0, word2 = 0;
  ThrowIfFailed(picture.GetWidth(&width));
  ThrowIfFailed(picture.GetHeight(&height));
  ThrowIfFailed(picture.GetRowStride(0, &stride));
  ThrowIfFailed(picture.GetHostWord1(&word1));
  ThrowIfFailed(picture.GetHostWord2(&word2));
  return FrameDescriptor(static_cast<uint8_t*>(pixels), width, height, stride, 4, word1, word2, true);
}

void ForceOpaque(FrameDescriptor& frame) {
  // The library is demanded before the pixel checks, so a missing library throws even for an empty
  // frame.
  IEffectLibrary& library = RequireLibrary();
  if (frame.pixels == nullptr || frame.width < 2 || frame.height < 1) return;
  // Bytes 3 and 7 are the alpha of the first two pixels; if either is already 255, the whole frame
  // is taken as opaque.
  if (frame.pixels[3] == 255 || frame.pixels[7] == 255) return;
  Held<IFrameProcessor> processor(library.NewFrameProcessor());
  if (processor) processor->SetChannel(&frame, 3, 255);
}

CMCHost::CMCHost(IACFUnknown* outer) : CACFUnknown(outer) { history_.Init(kHistoryLimitMs); }

CMCHost::~CMCHost() {
  HoldForDestruction();
  if (host_ != nullptr) host_->Release();
}

void* CMCHost::DeleteThis(uint32_t flags) {
  if (flags & 1) {
    delete this;
  } else {
    this->~CMCHost();
  }
  return this;
}

HResult CMCHost::Initialize(IACFUnknown* host, const Guid& classId) {
  if (host == nullptr) return kAvxInvalidArgument;
  // Flags are read before the host is referenced, so a throw from GetFlags leaves host_ empty and
  // nothing to release.
  const int32_t flags = EffectDescriptor::FromClassId(classId).GetFlags();
  host_ = AddRefed(host);
  classId_ = classId;
  needsNeighbours_ = EffectDescriptor::NeedsNeighbourFrames(flags) ? 1 : 0;
  twoInputs_ = EffectDescriptor::HasTwoInputs(flags) ? 1 : 0;
  composites_ = EffectDescriptor::CompositesOverBackground(flags) ? 1 : 0;
  return kAvxOk;
}

HResult CMCHost::NonDelegatingQueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kAvxInvalidArgument;
  IACFUnknown* face = nullptr;
  if (IsEqualGuid(iid, kIidIAVXEffect)) {
    // The static_cast picks the face's own IACFUnknown base, so the pointer handed out carries
    // that interface's table.
    face = static_cast<IAVXEffect*>(this);
  } else if (IsEqualGuid(iid, kIidIAVXTimeNeighborhood)) {
    face = static_cast<IAVXTimeNeighborhood*>(this);
  } else {
    return CACFUnknown::NonDelegatingQueryInterface(iid, out);
  }
  face->AddRef();
  *out = face;
  return kAvxOk;
}

HResult CMCHost::RenderFrame(IAVXContext* context, void*, void*, IAVXTimeSource* frameTime, void*,
                             IAVXTimeSource* position, IAVXOutputSource* output) {
  return Guarded([&] { return Render(context, frameTime, position, output); });
}

HResult CMCHost::Render(IAVXContext* context, IAVXTimeSource* frameTime, IAVXTimeSource* position,
                        IAVXOutputSource* output) {
  if (context == nullptr || frameTime == nullptr || position == nullptr || output == nullptr) {
    return kAvxNullPointer;
  }
  IEffectLibrary& library = RequireLibrary();

  // Timing: the host counts in frames.
  const double t = Ask<double>(*position, &IAVXTimeSource::GetTime);
  const uint32_t length = Ask<uint32_t>(*context, &IAVXContext::GetLength);
  const double rate = Ask<double>(*context, &IAVXContext::GetFrameRate);
  const double n = static_cast<double>(length);
  // With rate 25, frame time t = 50 and length 101, this gives 0.04 seconds per frame, position
  // 2.0 s, progress 50/100.5 ≈ 0.4975 and duration 4.04 s. A rate near zero falls back to 0.04,
  // and a length near zero to progress 0.
  const double secondsPerFrame = std::fabs(rate) > 0.1 ? 1.0 / rate : 0.04;
  const double progress = std::fabs(n) > 0.1 ? t / (n - 0.5) : 0.0;
  TimeRecord time(t * secondsPerFrame, progress, n * secondsPerFrame, rate);
  time.flags &= ~kUnusedTimeBit;

  Held<IAVXPicture> outPicture;
  ThrowIfFailed(output->GetPicture(0, kIidOutputA, kIidOutputB, outPicture.Out()));
  if (!outPicture) throw kAvxFailure;
  const int32_t field = Ask<int32_t>(*outPicture.get(), &IAVXPicture::GetField);
  const int32_t layout = Ask<int32_t>(*outPicture.get(), &IAVXPicture::GetLayout);
  time.fieldCode = FieldCode(field, layout);
  const uint32_t frameRows = Ask<uint32_t>(*context, &IAVXContext::GetFrameHeight);
  const int32_t outputRows = Ask<int32_t>(*outPicture.get(), &IAVXPicture::GetHeight);
  // An output shorter than the frame, for example 540 rows of 1080, marks the time as possibly a
  // field.
  if (frameRows > static_cast<uint32_t>(outputRows)) time.flags |= kTimeMayBeField;
  time.pixelAspect = Ask<double>(*outPicture.get(), &IAVXPicture::GetPixelAspect);
  time.flags |= kTimePixelAspectValid;
  FrameDescriptor out = DescribePicture(*outPicture.get());

  const double inputTime = Ask<double>(*frameTime, &IAVXTimeSource::GetTime);
  const uint32_t inputs = Ask<uint32_t>(*context, &IAVXContext::GetInputCount);

  // A new library effect is made for every frame and released when Render returns.
  Held<IVideoEffect> effect(library.CreateEffect(EffectDescriptor::FromClassId(classId_).index));
  if (!effect) throw kAvxUnexpected;
  Held<IVideoHost> host;
  ThrowIfFailed(CreateVideoHost(classId_, context, frameTime, position, field, layout, &history_,
                                kIidIVideoHost, host.OutVoid()));
  Held<IFrameProcessor> processor(library.NewFrameProcessor());

  InputPicture clips[2], background;
  bool rendered;
  uint32_t inputsBeyondBackground;
  if (twoInputs_) {
    // With a background input the clips are inputs 1 ("Incoming") and 2
    // ("Outgoing"), else 0 and 1.
    const uint32_t first = inputs > 2 ? 1 : 0;
    FetchInput(*context, first, inputTime, field, layout, clips[0]);
    FetchInput(*context, first + 1, inputTime, field, layout, clips[1]);
    ForceOpaque(clips[0].frame);
    ForceOpaque(clips[1].frame);
    rendered = effect->Render(host.get(), &clips[0].frame, &clips[1].frame, &out, &time);
    inputsBeyondBackground = 2;
  } else {
    // A single input is input 0; with more than one, input 0 is the background and the clip is
    // input 1.
    FetchInput(*context, inputs == 1 ? 0 : 1, inputTime, field, layout, clips[0]);
    // The history copy is taken before ForceOpaque, so it keeps the input's own alpha.
    if (needsNeighbours_) history_.Add(&clips[0].frame, &time, &library);
    ForceOpaque(clips[0].frame);
    rendered = effect->Render(host.get(), &clips[0].frame, nullptr, &out, &time);
    inputsBeyondBackground = 1;
  }
  // An effect that reports no success ends the frame with kAvxFailure before any compositing.
  if (!rendered) return kAvxFailure;
  // Compositing needs one input beyond the clips, which is input 0; the output is passed as both
  // destination and source.
  if (composites_ && inputs > inputsBeyondBackground) {
    // The rendered picture laid over the background by its own alpha.
    FetchInput(*context, 0, inputTime, field, layout, background);
    ForceOpaque(background.frame);
    if (processor) processor->Composite(&out, &out, &background.frame, 0);
  }
  return kAvxOk;
}

}  // namespace tw::avx
