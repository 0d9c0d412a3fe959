/*
 * Implements CRTFHost, the IVideoHost that the effect library calls back into during one RTFx host
 * call. For a render, it builds a TimeRecord from the context and time info and, in field mode,
 * narrows each frame descriptor to one field before calling the effect's Render. For the dialog,
 * it answers Request messages with parameter block service, dialog timing or source frames. The
 * source frames are fetched once, on the first request for them, and copied into buffers the
 * object owns. The parameter block lives in block_, backup_ copies it on load and save, and it is
 * persisted through the context parameter named kParamBlockName.
 */
#include "adapters/rtfx/rtfx_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tw::rtfx {

namespace {

enum class ContextTime { Start, Duration, Current };

// The record starts zeroed, so a getter that writes nothing gives 0 ticks and rates, which Seconds
// and Frames turn into 0.
RtfxTime TimeOf(IContext* context, ContextTime which) {
  RtfxTime time{};
  switch (which) {
    case ContextTime::Start: context->StartTime(&time); break;
    case ContextTime::Duration: context->Duration(&time); break;
    case ContextTime::Current: context->CurrentTime(&time); break;
  }
  return time;
}

RtfxTime FieldTime(ITimeInfo* time, int32_t field) {
  RtfxTime at{};
  time->FieldTime(field, &at);
  return at;
}

// A whole frame of the host as the library reads it.
FrameDescriptor Describe(IFrame* frame) {
  // Bytes per pixel come from bits, so a 32-bit frame gives 4.
  return FrameDescriptor(frame->Pixels(), frame->Width(), frame->Height(), frame->RowBytes(),
                         frame->BitsPerPixel() / 8, 0, 0, false);
}

// True when some pixel of a 4-byte frame is not opaque black.
bool HasNonBlackPixel(IFrame* frame) {
  // A null pixel pointer or a depth other than 32 bits returns false, so such a frame counts as
  // black and the search goes on.
  const int32_t width = frame->Width(), height = frame->Height(), rowBytes = frame->RowBytes();
  const uint8_t* pixels = frame->Pixels();
  if (pixels == nullptr || frame->BitsPerPixel() != 32) return false;
  for (int32_t y = 0; y < height; ++y) {
    // The row offset is computed in ptrdiff_t so that y * rowBytes cannot overflow int32 on tall
    // frames.
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel;
      // memcpy reads pixels that may not be 4-byte aligned. On this little-endian platform,
      // 0xFF000000 is the bytes 0,0,0,255.
      std::memcpy(&pixel, row + 4 * x, 4);
      if (pixel != 0xFF000000u) return true;
    }
  }
  return false;
}

}  // namespace

// Height 5 gives field 0 the rows 0, 2 and 4 (height 3). Field 1 starts one row down and gets rows
// 1 and 3 (height 2). The doubled stride makes each step skip the other field's row.
void SplitField(FrameDescriptor& frame, int32_t field) {
  if (field == 0) {
    frame.height = frame.height / 2 + frame.height % 2;
  } else if (field == 1) {
    if (frame.pixels != nullptr) frame.pixels += frame.rowStride;
    frame.height /= 2;
  } else {
    return;
  }
  frame.rowStride *= 2;
}

CRTFHost::CRTFHost(const PluginSetup& setup, IFrame* output, IFrame* from, IFrame* to,
                   IContext* context, ITimeInfo* time)
    : setup_(setup), output_(output), from_(from), to_(to), context_(context), time_(time) {
  // Empty descriptors mean sourceFrame() has something defined to return before any fetch.
  for (FrameDescriptor& source : sources_) source.Clear();
  // processor_ stays null without a library. KeepSourceFrame then copies with memcpy and does not
  // scale.
  if (IEffectLibrary* library = setup_.link.GetLibrary()) processor_ = library->NewFrameProcessor();
}

CRTFHost::CRTFHost(const PluginSetup& setup, IContext* context, const DialogFrames& frames)
    : setup_(setup), context_(context), dialog_(frames) {
  for (FrameDescriptor& source : sources_) source.Clear();
  if (IEffectLibrary* library = setup_.link.GetLibrary()) processor_ = library->NewFrameProcessor();
}

CRTFHost::~CRTFHost() {
  ReleaseIf(processor_);
  FreeSourceFrames();
}

// AddRef and Release are constants, so a pointer handed out here does not keep the object alive.
// The object's life is the host call that made it.
HResult TW_COMCALL CRTFHost::QueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kNoInterface;
  if (IsEqualGuid(iid, kIidIUnknown) || IsEqualGuid(iid, kIidIVideoHost)) {
    *out = static_cast<IVideoHost*>(this);
    return kOk;
  }
  *out = nullptr;
  return kNoInterface;
}

// Indexes compare unsigned: a negative index never reaches the block.
bool CRTFHost::GetParam(int32_t index, ParamEntry* out, int32_t) {
  // The kind argument is ignored, and a null `out` is refused as well.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(block_.count) || out == nullptr) {
    return false;
  }
  *out = block_.entries[index];
  return true;
}

bool CRTFHost::SetParam(int32_t index, const ParamEntry* in, int32_t) {
  // Range handling is left to StoreParam. The host is told true whatever it does.
  StoreParam(block_, index, in);
  return true;
}

void CRTFHost::GetHostInfo(HostInfo* out) {
  if (out == nullptr) return;
  *out = HostInfo{setup_.build.identity.hostTag, setup_.build.identity.helpFile, 1, 0};
}

int32_t TW_COMCALL CRTFHost::Request(HostRequest* message) {
  // The shared block requests are served first. Source-frame queries come next, and every other
  // message is answered with dialog timing. The return value is always 0.
  if (message == nullptr || ServeBlockRequest(*message, block_, backup_)) return 0;
  if (message->queryFlags & QuerySourceFrame) {
    // Frames are fetched only on the first source query, at that query's wanted size. Later
    // queries reuse them even if they ask for another size.
    if (sourceFramesPending_) FetchSourceFrames(message->wantedWidth, message->wantedHeight);
    // A source index other than 0 or 1 leaves message->frame as the caller set it.
    if (message->source == 0 || message->source == 1) message->frame = sources_[message->source];
  } else {
    message->timeRecord = DialogTiming();
  }
  return 0;
}

IParamValue* CRTFHost::StoredValue() const {
  // The returned interface is counted, and each caller releases it.
  if (context_ == nullptr) return nullptr;
  return Query<IParamValue>(context_->FindParam(kParamBlockName), kIidParamValue);
}

bool CRTFHost::HasStoredBlock() const {
  IParamValue* value = StoredValue();
  if (value == nullptr) return false;
  const void* data = nullptr;
  uint32_t size = 0;
  bool worth = value->GetValue(&data, &size) && data != nullptr && size >= sizeof(int32_t);
  if (worth) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    int32_t count = 0;
    std::memcpy(&count, bytes, sizeof count);
    // The stored layout is an int32 count followed by `count` ParamEntry records, so count 3 needs
    // size 4 + 3 * sizeof(ParamEntry). The product is taken in 64 bits so a huge count cannot wrap
    // into a match.
    worth = count > 0 && static_cast<uint64_t>(count) * sizeof(ParamEntry) + sizeof(int32_t) == size &&
            std::any_of(bytes, bytes + size, [](uint8_t b) { return b != 0; });
  }
  value->Release();
  return worth;
}

void CRTFHost::LoadParamBlock() {
  // The block is reset first, so a missing parameter or a failed read still leaves an empty block
  // to conform.
  block_ = ParamBlock{};
  if (IParamValue* value = StoredValue()) {
    const void* data = nullptr;
    uint32_t size = 0;
    if (value->GetValue(&data, &size)) block_ = PersistedParams::Read(data, size);
    value->Release();
  }
  if (IVideoEffect* effect = setup_.link.CreateEffect(setup_.build.effectIndex)) {
    // A fresh effect instance supplies the parameter list. Without one, the block read from the
    // host stays as read.
    ConformParamBlock(block_, *effect);
    effect->Release();
  }
  // The backup is taken after conforming, so it matches the effect's parameters.
  backup_ = block_;
}

void CRTFHost::DefaultParamBlock() {
  // backup_ is not touched here; only LoadParamBlock and SaveParamBlock refresh it.
  block_ = ParamBlock{};
  if (IVideoEffect* effect = setup_.link.CreateEffect(setup_.build.effectIndex)) {
    block_ = tw::DefaultParamBlock(*effect);
    effect->Release();
  }
}

bool CRTFHost::SaveParamBlock() {
  // The backup takes the block even when there is nowhere to store it or the store fails.
  backup_ = block_;
  IParamValue* value = StoredValue();
  if (value == nullptr) return false;
  const std::vector<uint8_t> bytes = PersistedParams::Write(block_);
  const bool stored = value->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size())) == kResultOk;
  value->Release();
  return stored;
}

TimeRecord CRTFHost::FillTimingInfo() const {
  // These defaults (position 0, duration 1 s, 30 fps) are what the record gets without both a
  // context and time info.
  double position = 0.0, duration = 1.0, frameRate = 30.0;
  uint32_t flags = 0x0F;
  double pixelAspect = 0.0;
  int16_t fieldCode = 3;
  if (context_ != nullptr && time_ != nullptr) {
    const float aspect = time_->PixelAspect();
    if (std::fabs(aspect - 1.0f) > 0.00000011920929f) {
      flags |= kTimePixelAspectValid;
      // The inverse of the host's aspect is stored, so 0.9 becomes about 1.111. Aspects within the
      // tolerance of 1 leave the flag unset and pixelAspect at 0.
      pixelAspect = 1.0 / aspect;
    }
    const RtfxTime current = TimeOf(context_, ContextTime::Current);
    const RtfxTime start = TimeOf(context_, ContextTime::Start);
    // A host without frames per tick keeps the default rate.
    if (current.ticksPerFrame != 0) {
      // With 30000 ticks per second and 1001 per frame, the rate is about 29.97.
      frameRate = static_cast<double>(current.ticksPerSecond) / static_cast<double>(current.ticksPerFrame);
    }
    duration = TimeOf(context_, ContextTime::Duration).Seconds();
    if (time_->FieldMode() == 1) {
      flags |= kTimeMayBeField;
      time_->Dominance();
      const int32_t which = time_->WhichFields();
      if (which == 0 || which == 1) {
        // Field 0 maps to fieldCode 1 and field 1 to 2. For any other value (such as both fields),
        // fieldCode stays 3 and position stays 0.
        fieldCode = static_cast<int16_t>(which + 1);
        position = (FieldTime(time_, 0) - start).Seconds();
      }
    } else {
      position = (current - start).Seconds();
    }
  }
  // No progress can be had from an empty transition.
  const double progress = duration == 0.0 ? 0.0 : position / duration;
  TimeRecord record(position, progress, duration, frameRate);
  record.flags = flags;
  record.pixelAspect = pixelAspect;
  record.fieldCode = fieldCode;
  return record;
}

void CRTFHost::RenderFrame(IVideoEffect& effect) {
  TimeRecord time = FillTimingInfo();
  // Without time info, the frame is rendered whole. A field mode other than 0 or 1 renders
  // nothing.
  const int32_t fieldMode = time_ == nullptr ? 0 : time_->FieldMode();
  const FrameDescriptor from = Describe(from_), to = Describe(to_), out = Describe(output_);
  if (fieldMode == 0) {
    // Each render gets its own descriptor copies, so SplitField never changes the ones shared
    // across passes.
    FrameDescriptor output = out;
    effect.Render(this, &from, &to, &output, &time);
    return;
  }
  if (fieldMode != 1) return;
  const int32_t which = time_->WhichFields();
  if (which != 2) {
    FrameDescriptor a = from, b = to, output = out;
    SplitField(a, which);
    SplitField(b, which);
    SplitField(output, which);
    effect.Render(this, &a, &b, &output, &time);
    return;
  }
  // Both fields, in the order the host shows them; the frame number stays
  // as the timing gave it. Without a context there is no start to place the
  // fields against: both keep the record's place, as the timing does.
  const int32_t first = time_->Dominance() == 1 ? 1 : 0;
  for (int32_t field = 0; field < 2; ++field) {
    time.fieldCode = static_cast<int16_t>(field + 1);
    if (context_ != nullptr) {
      const int32_t timeIndex = field == 0 ? first : 1 - first;
      time.position = FieldTime(time_, timeIndex).Seconds() - TimeOf(context_, ContextTime::Start).Seconds();
      time.progress = time.duration == 0.0 ? 0.0 : time.position / time.duration;
    }
    FrameDescriptor a = from, b = to, output = out;
    SplitField(a, field);
    SplitField(b, field);
    SplitField(output, field);
    effect.Render(this, &a, &b, &output, &time);
  }
}

TimeRecord CRTFHost::DialogTiming() const {
  // Without a context, the dialog sees position 0, progress 0, a 1 s duration and 30 fps.
  TimeRecord record(0.0, 0.0, 1.0, 30.0);
  if (context_ != nullptr) {
    const RtfxTime current = TimeOf(context_, ContextTime::Current);
    // The position is the current time as it stands, not measured from the transition start,
    // against a fixed 2 s duration.
    record.position = current.Seconds();
    record.duration = 2.0;
    if (current.ticksPerFrame != 0) {
      record.frameRate = static_cast<double>(current.ticksPerSecond) / static_cast<double>(current.ticksPerFrame);
    }
  }
  record.frameNumber = 0;
  return record;
}

void CRTFHost::FreeSourceFrames() {
  for (int32_t i = 0; i < 2; ++i) {
    sources_[i].Clear();
    // Swapping with an empty vector frees the capacity, not only the contents. The descriptors are
    // cleared first so none points at freed memory.
    std::vector<uint8_t>().swap(sourcePixels_[i]);
  }
}

IFrame* CRTFHost::FetchFrame(int32_t input, const RtfxTime& at, int32_t width, int32_t height) const {
  // Both the renderer and the clip source are needed. A dialog built without them gets no frames.
  if (dialog_.renderer == nullptr || dialog_.clips == nullptr) return nullptr;
  IFrame* frame = nullptr;
  const Result made = dialog_.laterFetch
                          ? dialog_.renderer->NewFrameEx(kIidFrame, width, height, kFrameFormatBgra, true, true, &frame)
                          : dialog_.renderer->NewFrame(kIidFrame, width, height, kFrameFormatBgra, &frame);
  // The frame returned from here belongs to the caller, who must Release it. Every failure path
  // releases what it made.
  if (made != kResultOk || frame == nullptr) return nullptr;
  if (dialog_.clips->RenderInput(input, at, frame) != kResultOk) {
    frame->Release();
    return nullptr;
  }
  // Only BGRA with variant 0 passes unchanged. Any other result goes through the renderer's
  // converter, if it offers one.
  if (frame->Format() == kFrameFormatBgra && frame->FormatVariant() == 0) return frame;
  IFrame* converted = nullptr;
  if (IFrameConverter* converter = Query<IFrameConverter>(dialog_.renderer, kIidFrameConverter)) {
    if (converter->Convert(frame, kFrameFormatBgra, &converted) != kResultOk) converted = nullptr;
    converter->Release();
  }
  // The rendered frame is released in every case, so the caller holds only the converted one, or
  // nothing.
  frame->Release();
  return converted;
}

IFrame* CRTFHost::FetchFirstNonBlack(const RtfxTime& start, const RtfxTime& duration, int32_t width,
                                     int32_t height) const {
  // Studio 12 hands over black frames until its outgoing clip is ready;
  // the search walks from the start, but never further than the transition
  // is long.
  const RtfxTime frame = {start.ticksPerFrame, start.ticksPerSecond, start.ticksPerFrame};
  const int64_t n = ((start - duration) - frame).Frames();
  // For a start at frame 100 and a duration of 30 frames, n = 100 - 30 - 1 = 69 and tries =
  // min(69, 30) = 30. The search then steps forward one frame at a time from the start.
  const int64_t tries = std::min<int64_t>(std::llabs(n), std::max<int64_t>(duration.Frames(), 1));
  const RtfxTime step = {n >= 1 ? frame.ticks : -frame.ticks, frame.ticksPerSecond, frame.ticksPerFrame};
  RtfxTime at = start;
  for (int64_t i = 0; i < tries; ++i, at = at + step) {
    IFrame* fetched = FetchFrame(1, at, width, height);
    // A failed fetch costs one try and the search continues. After the last try the result is
    // null.
    if (fetched == nullptr) continue;
    if (HasNonBlackPixel(fetched)) return fetched;
    fetched->Release();
  }
  return nullptr;
}

void CRTFHost::KeepSourceFrame(int32_t index, IFrame* frame, int32_t wantedWidth, int32_t wantedHeight) {
  const int32_t width = frame->Width(), height = frame->Height(), rowBytes = frame->RowBytes();
  const int32_t pixelBytes = frame->BitsPerPixel() / 8;
  // Checking the row size against width * pixelBytes keeps the copy below from reading short rows.
  if (frame->Pixels() == nullptr || width <= 0 || height <= 0 || pixelBytes <= 0 ||
      rowBytes < width * pixelBytes) {
    return;
  }
  std::vector<uint8_t>& pixels = sourcePixels_[index];
  // The buffer matches the fetched frame's own row layout, so the memcpy fallback copies height *
  // rowBytes bytes straight across.
  pixels.assign(static_cast<size_t>(height) * rowBytes, 0);
  FrameDescriptor kept(pixels.data(), width, height, rowBytes, pixelBytes, 0, 0, false);
  const FrameDescriptor fetched = Describe(frame);
  if (processor_ != nullptr) {
    processor_->Copy(&fetched, &kept);
  } else {
    std::memcpy(pixels.data(), frame->Pixels(), pixels.size());
  }
  // Scaling needs the processor, positive wanted sizes, and both dimensions differing from the
  // fetched frame.
  if (processor_ != nullptr && height != wantedHeight && width != wantedWidth && wantedWidth > 0 &&
      wantedHeight > 0) {
    // The scaled rows are packed tightly, with a stride of wantedWidth * pixelBytes.
    std::vector<uint8_t> scaled(static_cast<size_t>(wantedWidth) * wantedHeight * pixelBytes, 0);
    FrameDescriptor resized(scaled.data(), wantedWidth, wantedHeight, wantedWidth * pixelBytes,
                            pixelBytes, 0, 0, false);
    processor_->Resize(&kept, &resized, 0);
    // After the swap, sourcePixels_ owns the scaled buffer, and the unscaled one is freed with
    // `scaled`. The descriptor is pointed at the buffer it now lives in.
    pixels.swap(scaled);
    kept = resized;
    kept.pixels = pixels.data();
  }
  // The descriptor stays valid until FreeSourceFrames or the next keep for this index.
  sources_[index] = kept;
}

void CRTFHost::FetchSourceFrames(int32_t wantedWidth, int32_t wantedHeight) {
  FreeSourceFrames();
  // Pending is cleared before any fetch, so a failed fetch is not retried on later requests.
  sourceFramesPending_ = false;
  if (context_ == nullptr) return;
  const RtfxTime start = TimeOf(context_, ContextTime::Start);
  const RtfxTime duration = TimeOf(context_, ContextTime::Duration);
  const RtfxTime frame = {start.ticksPerFrame, start.ticksPerSecond, start.ticksPerFrame};
  // The last frame of the transition: start 100 plus 30 frames, minus one frame, gives frame 129.
  const RtfxTime last = (start + duration) - frame;
  // Source 0 is input 1 at the start, searched past black frames when setup_.studio12 is set.
  // Source 1 is input 0 at the last frame.
  IFrame* fetched[2] = {
      setup_.studio12 ? FetchFirstNonBlack(start, duration, wantedWidth, wantedHeight)
                      : FetchFrame(1, start, wantedWidth, wantedHeight),
      FetchFrame(0, last, wantedWidth, wantedHeight)};
  for (int32_t i = 0; i < 2; ++i) {
    if (fetched[i] == nullptr) continue;
    KeepSourceFrame(i, fetched[i], wantedWidth, wantedHeight);
    // Each fetched frame is released once its pixels are copied, because the kept copy no longer
    // depends on it.
    fetched[i]->Release();
  }
}

}  // namespace tw::rtfx
