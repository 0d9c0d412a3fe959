/*
 * Implements the shared DirectX Transform work for a transform with a fixed number of inputs and
 * one output. Setup queries and checks every host surface outside the lock, builds a common input
 * area from the largest width and height, and wraps any input that does not exactly fill that area
 * in a centred surface. It then swaps the new set in under the exclusive SRW lock. Execute holds
 * the same lock shared, cuts the area to the clip and the output, and calls the subclass's
 * WorkProc once with the matching read and write regions. Setup, progress, quality and flag
 * changes each increment the generation counter.
 */
#include "adapters/vegas/render/dx_transform.h"

#include <algorithm>

#include "adapters/vegas/render/centred_input.h"

namespace tw::vegas {

namespace {

// These are the high-word capabilities. SetMiscFlags shifts the requested options up 16 bits and
// checks them against this value. Blend (1 becomes bit 16) is therefore refused, and dither (2
// becomes bit 17) passes.
constexpr DWORD kSupported = DXTMF_DITHER_SUPPORTED | DXTMF_BOUNDS_SUPPORTED | DXTMF_PLACEMENT_SUPPORTED;

// Holds an SRW lock for a scope, shared or exclusive.
class SrwScope {
 public:
  SrwScope(SRWLOCK& lock, bool exclusive) : lock_(lock), exclusive_(exclusive) {
    if (exclusive_) {
      AcquireSRWLockExclusive(&lock_);
    } else {
      AcquireSRWLockShared(&lock_);
    }
  }
  ~SrwScope() {
    if (exclusive_) {
      ReleaseSRWLockExclusive(&lock_);
    } else {
      ReleaseSRWLockShared(&lock_);
    }
  }
  // A copy would release the lock a second time.
  SrwScope(const SrwScope&) = delete;
  SrwScope& operator=(const SrwScope&) = delete;

 private:
  SRWLOCK& lock_;
  bool exclusive_;
};

// `object`'s IDXSurface: E_INVALIDARG for none at all, E_NOINTERFACE for an
// object that is no surface.
HRESULT QuerySurface(::IUnknown* object, IDXSurface** surface) {
  *surface = nullptr;
  // A null entry gets E_INVALIDARG, unlike a null array, which Setup reports as E_POINTER.
  if (object == nullptr) return E_INVALIDARG;
  void* face = nullptr;
  // A success that still leaves a null pointer counts as no interface, so S_OK always comes with a
  // held surface.
  if (FAILED(object->QueryInterface(kIidDXSurface, &face)) || face == nullptr) return E_NOINTERFACE;
  *surface = static_cast<IDXSurface*>(face);
  return S_OK;
}

// The surface's bounds, refused unless whole coordinates of a real area.
HRESULT AreaOf(IDXSurface* surface, DXBounds* bounds) {
  const HRESULT result = surface->GetBounds(bounds);
  if (FAILED(result)) return result;
  // Only DXBT_DISCRETE passes, because later code reads u[].from/to as 32-bit values. Zero width
  // or height is accepted; negative is refused.
  return bounds->type == DXBT_DISCRETE && bounds->Width() >= 0 && bounds->Height() >= 0 ? S_OK : E_INVALIDARG;
}

// Null entries are skipped, so arrays that a failed Setup left partly filled can be released
// safely.
void ReleaseAll(IDXSurface* const* surfaces, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (surfaces[i] != nullptr) surfaces[i]->Release();
  }
}

}  // namespace

// The count is clamped so the fixed arrays are never overrun. A request for 3 inputs becomes 2.
DXTransformBase::DXTransformBase(uint32_t inputCount, ULONG objectBytes)
    : requiredInputs_(std::min(inputCount, kMaxInputs)), objectBytes_(objectBytes) {}

DXTransformBase::~DXTransformBase() {
  ReleaseSurfaces();
  if (site_ != nullptr) site_->Release();
}

// Call this with the exclusive lock held, or during destruction. The array slots keep stale
// pointers after inputCount_ returns to 0, but InputSurface and GetInOutInfo never read past
// inputCount_.
void DXTransformBase::ReleaseSurfaces() {
  ReleaseAll(hostInputs_, inputCount_);
  ReleaseAll(inputs_, inputCount_);
  if (output_ != nullptr) output_->Release();
  inputCount_ = 0;
  output_ = nullptr;
}

// Returns a pointer with no reference added. Both transform IIDs map to the same base, because
// IDXTransform derives from IDXBaseObject.
void* DXTransformBase::BaseFace(REFIID iid) {
  if (IsEqualIID(iid, kIidDXTransform) || IsEqualIID(iid, kIidDXBaseObject)) return static_cast<IDXTransform*>(this);
  if (IsEqualIID(iid, IID_IObjectWithSite)) return static_cast<IObjectWithSite*>(this);
  if (IsEqualIID(iid, kIidDXSurfacePick)) return static_cast<IDXSurfacePick*>(this);
  return nullptr;
}

void DXTransformBase::SetProgress(float progress) {
  // progress_ is written without the lock; only the generation increment is atomic.
  progress_ = progress;
  InterlockedIncrement(&generation_);
}

HRESULT DXTransformBase::GetGenerationId(ULONG* id) {
  if (id == nullptr) return E_POINTER;
  *id = static_cast<ULONG>(InterlockedCompareExchange(&generation_, 0, 0));
  return S_OK;
}

// `refresh` is ignored; every call simply increments the generation.
HRESULT DXTransformBase::IncrementGenerationId(BOOL) {
  InterlockedIncrement(&generation_);
  return S_OK;
}

HRESULT DXTransformBase::GetObjectSize(ULONG* bytes) {
  if (bytes == nullptr) return E_POINTER;
  *bytes = objectBytes_;
  return S_OK;
}

HRESULT DXTransformBase::Setup(::IUnknown* const* inputs, ULONG inputCount, ::IUnknown* const* outputs,
                               ULONG outputCount, DWORD) {
  // The counts are checked before the arrays, so a clearing call may pass null arrays.
  if (inputCount == 0 && outputCount == 0) {
    SrwScope scope(lock_, true);
    ReleaseSurfaces();
    InterlockedIncrement(&generation_);
    return S_OK;
  }
  // For a two-input transform, one input or two outputs gives E_INVALIDARG.
  if (inputCount != requiredInputs_ || outputCount != 1) return E_INVALIDARG;
  if (inputs == nullptr || outputs == nullptr) return E_POINTER;

  // Everything is queried and checked before the earlier setup is let go.
  IDXSurface* hostInputs[kMaxInputs] = {};
  // Each entry gets either an extra reference to the host input or a newly created centred
  // surface.
  IDXSurface* presented[kMaxInputs] = {};
  IDXSurface* output = nullptr;
  DXBounds bounds[kMaxInputs] = {};
  DXBounds area{};
  // The area starts at 0..0 and only its `to` values grow. Inputs of 640×480 and 720×400 give
  // 0..720 × 0..480.
  area.type = DXBT_DISCRETE;
  HRESULT result = QuerySurface(outputs[0], &output);
  for (uint32_t i = 0; i < inputCount && SUCCEEDED(result); ++i) {
    result = QuerySurface(inputs[i], &hostInputs[i]);
    if (SUCCEEDED(result)) result = AreaOf(hostInputs[i], &bounds[i]);
    if (SUCCEEDED(result)) {
      area.u[0].to = std::max(area.u[0].to, bounds[i].Width());
      area.u[1].to = std::max(area.u[1].to, bounds[i].Height());
      // The z and time ranges are taken from the last input that was checked.
      area.u[2] = bounds[i].u[2];
      area.u[3] = bounds[i].u[3];
    }
  }
  for (uint32_t i = 0; i < inputCount && SUCCEEDED(result); ++i) {
    // A 640×480 input in a 720×480 area is wrapped and centred at x = 40. An input of the right
    // size that starts at (10,10) is wrapped too, because its origin is not 0.
    if (bounds[i].u[0].from == 0 && bounds[i].u[1].from == 0 && bounds[i].Width() == area.Width() &&
        bounds[i].Height() == area.Height()) {
      presented[i] = hostInputs[i];
      presented[i]->AddRef();
    } else {
      result = CreateCentredInput(hostInputs[i], bounds[i], area.Width(), area.Height(), &presented[i]);
    }
  }
  // The members have not been touched yet, so the earlier setup survives. Entries never reached
  // are null, and ReleaseAll skips them.
  if (FAILED(result)) {
    ReleaseAll(hostInputs, inputCount);
    ReleaseAll(presented, inputCount);
    if (output != nullptr) output->Release();
    return result;
  }

  // The lock is held only for the swap; the queries and the wrapping happen before it.
  SrwScope scope(lock_, true);
  ReleaseSurfaces();
  for (uint32_t i = 0; i < inputCount; ++i) {
    hostInputs_[i] = hostInputs[i];
    inputs_[i] = presented[i];
  }
  inputCount_ = inputCount;
  output_ = output;
  inputArea_ = area;
  InterlockedIncrement(&generation_);
  return S_OK;
}

HRESULT DXTransformBase::Execute(const GUID*, const DXBounds* clip, const DXVector* placement) {
  // The records are checked before the lock is taken.
  if ((clip != nullptr && clip->type != DXBT_DISCRETE) || (placement != nullptr && placement->type != DXBT_DISCRETE)) {
    return E_INVALIDARG;
  }
  // A shared hold keeps Setup from releasing the surfaces while WorkProc reads them.
  SrwScope scope(lock_, false);
  if (output_ == nullptr) return E_UNEXPECTED;
  DXBounds outputArea;
  HRESULT result = AreaOf(output_, &outputArea);
  if (FAILED(result)) return result;

  DXWorkInfo work;
  // The clip narrows only x and y. The z and time ranges of the area carry through unchanged.
  work.doBounds = inputArea_;
  if (clip != nullptr) {
    for (int d = 0; d < 2; ++d) {
      work.doBounds.u[d].from = std::max(work.doBounds.u[d].from, clip->u[d].from);
      work.doBounds.u[d].to = std::min(work.doBounds.u[d].to, clip->u[d].to);
    }
  }
  if (work.doBounds.Width() <= 0 || work.doBounds.Height() <= 0) return S_FALSE;
  // Where the region lands in the output, cut to the output; the region
  // read shrinks with it. Coordinates are widened so no sum can wrap.
  for (int d = 0; d < 2; ++d) {
    DXRange& read = work.doBounds.u[d];
    // shift turns an input coordinate into an output coordinate. With area x 0..720, placement x =
    // 100 and output 0..640: shift = 100, output 100..640, read 0..540. With no placement, shift
    // is 0.
    const int64_t shift = placement != nullptr ? static_cast<int64_t>(placement->d[d]) - read.from : 0;
    const int64_t from = std::max<int64_t>(read.from + shift, outputArea.u[d].from);
    const int64_t to = std::min<int64_t>(read.to + shift, outputArea.u[d].to);
    // No overlap with the output means nothing is written.
    if (from >= to) return S_FALSE;
    work.outputBounds.u[d] = {static_cast<int32_t>(from), static_cast<int32_t>(to)};
    read = {static_cast<int32_t>(from - shift), static_cast<int32_t>(to - shift)};
  }
  // outputBounds takes its type and its z/time ranges from the output, not from the inputs.
  work.outputBounds.type = DXBT_DISCRETE;
  work.outputBounds.u[2] = outputArea.u[2];
  work.outputBounds.u[3] = outputArea.u[3];
  // The flag WorkProc may clear is not read afterwards.
  BOOL continueProcessing = TRUE;
  return WorkProc(work, &continueProcessing);
}

HRESULT DXTransformBase::MapBoundsIn2Out(const DXBounds* inBounds, ULONG count, ULONG outIndex,
                                         DXBounds* outBounds) {
  if (inBounds == nullptr || outBounds == nullptr) return E_POINTER;
  if (outIndex != 0 || count == 0 || count > requiredInputs_) return E_INVALIDARG;
  // Every dimension is unioned. [0,100) and [50,200) give [0,200). Entry 0 seeds the union and is
  // then type-checked by the loop.
  DXBounds all = inBounds[0];
  for (ULONG i = 0; i < count; ++i) {
    if (inBounds[i].type != DXBT_DISCRETE) return E_INVALIDARG;
    for (int d = 0; d < 4; ++d) {
      all.u[d].from = std::min(all.u[d].from, inBounds[i].u[d].from);
      all.u[d].to = std::max(all.u[d].to, inBounds[i].u[d].to);
    }
  }
  *outBounds = all;
  return S_OK;
}

HRESULT DXTransformBase::MapBoundsOut2In(ULONG outIndex, const DXBounds* outBounds, ULONG inIndex,
                                         DXBounds* inBounds) {
  if (outBounds == nullptr || inBounds == nullptr) return E_POINTER;
  if (outIndex != 0 || inIndex >= requiredInputs_ || outBounds->type != DXBT_DISCRETE) return E_INVALIDARG;
  *inBounds = *outBounds;
  return S_OK;
}

HRESULT DXTransformBase::SetMiscFlags(DWORD flags) {
  // The high word is dropped, so a value read back from GetMiscFlags can be passed in again.
  // Unknown option bits are refused by the first test and blending by the second.
  const DWORD options = flags & DXTMF_OPTION_MASK;
  if ((options & ~DXTMF_VALID_OPTIONS) != 0 || ((options << 16) & ~kSupported) != 0) return E_INVALIDARG;
  options_ = options;
  InterlockedIncrement(&generation_);
  return S_OK;
}

HRESULT DXTransformBase::GetMiscFlags(DWORD* flags) {
  if (flags == nullptr) return E_POINTER;
  *flags = options_ | kSupported;
  return S_OK;
}

HRESULT DXTransformBase::GetInOutInfo(BOOL isOutput, ULONG index, DWORD* flags, GUID* ids, ULONG* idCount,
                                      ::IUnknown** current) {
  // A caller that passes an id buffer must also pass its capacity.
  if (ids != nullptr && idCount == nullptr) return E_POINTER;
  // current is cleared first, so even the S_FALSE path returns it as null.
  if (current != nullptr) *current = nullptr;
  if (index >= (isOutput ? 1u : requiredInputs_)) return S_FALSE;
  if (flags != nullptr) *flags = 0;  // required
  if (idCount != nullptr) {
    // One id is written only when the capacity is at least 1. The count is always set to 1, so a
    // caller can ask for the size first.
    if (ids != nullptr && *idCount >= 1) ids[0] = kIidDXSurface;
    *idCount = 1;
  }
  if (current != nullptr) {
    SrwScope scope(lock_, false);
    // This gives the host's own input, not the centred wrapper. Before setup, or when the index is
    // past the current count, it gives null.
    IDXSurface* surface = isOutput ? output_ : index < inputCount_ ? hostInputs_[index] : nullptr;
    if (surface != nullptr) {
      surface->AddRef();
      *current = surface;
    }
  }
  return S_OK;
}

HRESULT DXTransformBase::SetQuality(float quality) {
  // The negated test also refuses NaN.
  if (!(quality >= 0.0f && quality <= 1.0f)) return E_INVALIDARG;
  quality_ = quality;
  InterlockedIncrement(&generation_);
  return S_OK;
}

HRESULT DXTransformBase::GetQuality(float* quality) {
  if (quality == nullptr) return E_POINTER;
  *quality = quality_;
  return S_OK;
}

HRESULT DXTransformBase::SetSite(::IUnknown* site) {
  // The new site gets its reference before the swap. The old one is released after the scope ends,
  // so its release code never runs while the lock is held.
  if (site != nullptr) site->AddRef();
  ::IUnknown* old = nullptr;
  {
    SrwScope scope(lock_, true);
    old = site_;
    site_ = site;
  }
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT DXTransformBase::GetSite(REFIID iid, void** site) {
  if (site == nullptr) return E_POINTER;
  *site = nullptr;
  ::IUnknown* held = nullptr;
  {
    SrwScope scope(lock_, false);
    held = site_;
    // The extra reference taken under the lock keeps a concurrent SetSite from freeing the site
    // during QueryInterface.
    if (held != nullptr) held->AddRef();
  }
  // E_FAIL means no site is set.
  if (held == nullptr) return E_FAIL;
  const HRESULT result = held->QueryInterface(iid, site);
  held->Release();
  return result;
}

}  // namespace tw::vegas
