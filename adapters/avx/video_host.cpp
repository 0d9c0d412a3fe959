/*
 * Implements the host object that the library's effect calls back into during one AVX render or
 * preset save. CreateVideoHost builds it with a zero count, takes a temporary reference, lets
 * QueryInterface hand out the wanted interface, then drops its own reference, so the object lives
 * only if the query succeeded. GetParam finds the effect's host parameter by the id that the
 * effect table gives for the index, reads the host's current time, and converts the value through
 * ReadValue. Neighbour frames are lent and taken back through the borrowed frame-history cache.
 */
#include "adapters/avx/video_host.h"

#include <cstring>
#include <limits>
#include <new>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"
#include "adapters/avx/effect_table.h"
#include "effects/engine/bounded_trunc.h"

namespace tw::avx {

namespace {

constexpr HResult kComNullPointer = static_cast<HResult>(0x80004003u);

// A host colour channel 0..1 as a byte.
uint32_t ChannelByte(double c) {
  constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // Adds 0.5 before truncating, which rounds to nearest: channel 0.5 gives 128.0, so 128, and 1.0
  // gives 255.5, so 255.
  return static_cast<uint32_t>(TruncWithin(c * 255.0 + 0.5, lo, hi)) & 0xFF;
}

// Reads the value of `parameter` at `time` as `kind`; a failing host call
// is thrown.
bool ReadValue(IAVXParameter& parameter, double time, int32_t kind, ParamValue& value) {
  // Each case asks the host for the type that matches the library's kind. A kind without a case
  // returns false, which GetParam turns into kAvxFailure.
  switch (kind) {
    case kParamPoint: {
      double h[2] = {};
      ThrowIfFailed(parameter.GetValueAt(time, kTypePoint, h, sizeof h));
      // Each coordinate is shifted by 0.5 before narrowing, so host (10, 20) becomes (10.5, 20.5).
      value.point.x = static_cast<float>(h[0] + 0.5);
      value.point.y = static_cast<float>(h[1] + 0.5);
      return true;
    }
    case kParamChoice: {
      int32_t choice = 0;
      ThrowIfFailed(parameter.GetValueAt(time, kTypeChoice, &choice, sizeof choice));
      value.choice = choice;
      return true;
    }
    case kParamSlider: {
      double minimum = 0.0, maximum = 0.0, h = 0.0;
      ThrowIfFailed(parameter.GetAttribute(kAttributeSliderMinimum, kTypeSlider, &minimum, sizeof minimum));
      ThrowIfFailed(parameter.GetAttribute(kAttributeSliderMaximum, kTypeSlider, &maximum, sizeof maximum));
      ThrowIfFailed(parameter.GetValueAt(time, kTypeSlider, &h, sizeof h));
      const double range = maximum - minimum;
      // Normalises the slider to its host range: minimum 0, maximum 200 and value 50 give 0.25. A
      // range below 0.00001, whether empty or reversed, stores the raw minimum instead of
      // dividing.
      value.slider = static_cast<float>(range < 0.00001 ? minimum : (h - minimum) / range);
      return true;
    }
    case kParamColour: {
      double rgb[3] = {};
      ThrowIfFailed(parameter.GetValueAt(time, kTypeColour, rgb, sizeof rgb));
      // Red goes in bits 0..7, green in 8..15 and blue in 16..23, so (1, 0.5, 0) packs to 0x80FF.
      value.colour =
          static_cast<int32_t>(ChannelByte(rgb[0]) | ChannelByte(rgb[1]) << 8 | ChannelByte(rgb[2]) << 16);
      return true;
    }
    case kParamCheckBox: {
      int32_t checked = 0;
      ThrowIfFailed(parameter.GetValueAt(time, kTypeCheckBox, &checked, sizeof checked));
      // Only exactly 1 counts as checked; any other host integer becomes 0.
      value.checked = checked == 1 ? 1 : 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// The three host objects are reference-counted and released by the destructor. The cache is a
// plain pointer, so it must outlive this object.
CMCVideoHost::CMCVideoHost(const Guid& classId, IAVXContext* parameters, IACFUnknown* second,
                           IAVXTimeSource* time, int32_t field, int32_t layout, FrameHistoryCache* cache)
    : classId_(classId),
      cache_(cache),
      parameters_(AddRefed(parameters)),
      second_(AddRefed(second)),
      time_(AddRefed(time)),
      field_(field),
      layout_(layout) {}

CMCVideoHost::~CMCVideoHost() {
  if (parameters_ != nullptr) parameters_->Release();
  if (second_ != nullptr) second_->Release();
  if (time_ != nullptr) time_->Release();
}

// Destroys in place, and frees the memory only when bit 0 is set, as Release does by passing 1.
void* CMCVideoHost::DeleteThis(uint32_t flags) {
  this->~CMCVideoHost();
  if (flags & 1) ::operator delete(this);
  return this;
}

HResult CMCVideoHost::QueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kComNullPointer;
  // Only IVideoHost and IUnknown are answered, and both get the IVideoHost pointer. A successful
  // query adds a reference for the caller.
  if (!IsEqualGuid(iid, kIidIVideoHost) && !IsEqualGuid(iid, kIidIUnknown)) return kNoInterface;
  *out = static_cast<IVideoHost*>(this);
  AddRef();
  return kOk;
}

uint32_t CMCVideoHost::AddRef() { return static_cast<uint32_t>(++count_); }

// The count is read into a local before DeleteThis, because the object is gone once the count
// reaches zero.
uint32_t CMCVideoHost::Release() {
  const int32_t left = --count_;
  if (left == 0) DeleteThis(1);
  return static_cast<uint32_t>(left);
}

// out->kind is written first, so even a failed read reports the requested kind. Groups carry no
// value and succeed without asking the host.
bool CMCVideoHost::GetParam(int32_t index, ParamEntry* out, int32_t kind) {
  if (out == nullptr) return false;
  out->kind = kind;
  if (kind == kParamGroup) return true;
  if (parameters_ == nullptr || time_ == nullptr) return false;
  const Guid id = EffectDescriptor::FromClassId(classId_).GetParameterId(index);
  // Only kAvxOk counts as success. A failed lookup, or a kind without a conversion, returns
  // kAvxFailure, and failing host calls inside are thrown to Guarded.
  const HResult result = Guarded([&]() -> HResult {
    Held<IAVXParameter> parameter;
    if (parameters_->FindParameter(id, kIidParameterLookup, parameter.OutVoid()) < 0 || !parameter) {
      return kAvxFailure;
    }
    double time = 0.0;
    ThrowIfFailed(time_->GetTime(&time));
    ParamValue value;
    // Zeroed first, so any bytes that the chosen kind leaves unwritten are copied out as zero.
    std::memset(&value, 0, sizeof value);
    if (!ReadValue(*parameter.get(), time, kind, value)) return kAvxFailure;
    out->value = value;
    return kAvxOk;
  });
  return result == kAvxOk;
}

uint8_t* CMCVideoHost::GetNeighbourFrame(const TimeRecord* when, FrameDescriptor* out) {
  // The cache fills `out`, and its pixel pointer is returned. Null means there is no cache or no
  // frame for `when`.
  if (cache_ == nullptr || !cache_->Find(when, out, Library())) return nullptr;
  return out->pixels;
}

bool CMCVideoHost::ReleaseNeighbourFrame(uint8_t* pixels, FrameDescriptor* frame) {
  // Both null and the all-ones pointer are refused as "no frame". Only a frame that holds pixels
  // goes back to the cache.
  if (pixels == nullptr || pixels == reinterpret_cast<uint8_t*>(intptr_t{-1})) return false;
  if (frame == nullptr || frame->pixels == nullptr || cache_ == nullptr) return false;
  cache_->Release(frame);
  return true;
}

void CMCVideoHost::GetHostInfo(HostInfo* out) {
  if (out != nullptr) *out = HostInfo{"AVID", kHelpFile, 1, 0};
}

HResult CreateVideoHost(const Guid& classId, IAVXContext* parameters, IACFUnknown* second,
                        IAVXTimeSource* time, int32_t field, int32_t layout, FrameHistoryCache* cache,
                        const Guid& iid, void** out) {
  if (out == nullptr) return kAvxNullPointer;
  *out = nullptr;
  // The object starts with count 0. The temporary AddRef keeps it alive through QueryInterface,
  // and the Release that follows frees it when the query failed, leaving *out null.
  auto* host = new (std::nothrow) CMCVideoHost(classId, parameters, second, time, field, layout, cache);
  if (host == nullptr) return kAvxOutOfMemory;
  host->AddRef();
  const HResult result = host->QueryInterface(iid, out);
  host->Release();
  return result;
}

}  // namespace tw::avx
