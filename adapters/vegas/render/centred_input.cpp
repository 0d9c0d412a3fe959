/*
 * Presents an input DirectX surface centred in a width by height area. CreateCentredInput wraps
 * the input in a CentredInput whose bounds are the whole area from the origin, with placed_
 * marking where the input lies. Only ARGB read locks are served: each lock clips the requested
 * region against placed_, locks the matching part of the input, and returns a CentredReadPtr. That
 * pointer zeroes whole rectangles and copies the input's pixels into the part that overlaps.
 * Generation ids and status flags pass straight through to the input.
 */
#include "adapters/vegas/render/centred_input.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tw::vegas {

namespace {

// The common part of two regions (x and y); false when it is empty.
bool Overlap(const DXBounds& a, const DXBounds& b, DXBounds* out) {
  *out = a;
  // Only x and y are clipped, and the other dimensions keep a's values. For example, a x 0..100
  // against b x 30..70 gives 30..70; the function returns false when the clipped area has no width
  // or height.
  for (int d = 0; d < 2; ++d) {
    out->u[d].from = std::max(a.u[d].from, b.u[d].from);
    out->u[d].to = std::min(a.u[d].to, b.u[d].to);
  }
  return out->Width() > 0 && out->Height() > 0;
}

// True when the region lies inside the area in x and y and is not inverted; the other dimensions
// are not checked.
bool Within(const DXBounds& region, const DXBounds& area) {
  for (int d = 0; d < 2; ++d) {
    if (region.u[d].from < area.u[d].from || region.u[d].to > area.u[d].to || region.u[d].from > region.u[d].to) {
      return false;
    }
  }
  return true;
}

// A read lock of a region of the presented area: the part of it that shows
// the input is read through the input's own lock (null when the region
// shows none of it).
class CentredReadPtr final : public IDXARGBReadPtr {
 public:
  // surface_ is the CentredInput, kept alive by this lock; inner_ arrives already referenced from
  // the input's LockSurface and is released with the lock.
  CentredReadPtr(IDXSurface* surface, const DXBounds& region, const DXBounds& part, IDXARGBReadPtr* inner)
      : surface_(surface), region_(region), part_(part), inner_(inner) {
    surface_->AddRef();
  }

  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, kIidDXARGBReadPtr)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDXARGBReadPtr*>(this);
    AddRef();
    return S_OK;
  }
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG TW_COMCALL Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
      if (inner_ != nullptr) inner_->Release();
      surface_->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  HRESULT TW_COMCALL GetSurface(REFIID iid, void** surface) override {
    return surface_->QueryInterface(iid, surface);
  }
  uint32_t TW_COMCALL GetNativeType(DXNativeTypeInfo* info) override {
    if (info != nullptr) *info = DXNativeTypeInfo{};
    return DXPF_NONSTANDARD;
  }
  // The cursor operations are not served: the work calls unpack rectangles.
  void TW_COMCALL Move(LONG) override {}
  void TW_COMCALL MoveToRow(ULONG) override {}
  void TW_COMCALL MoveToXY(ULONG, ULONG) override {}
  ULONG TW_COMCALL MoveAndGetRunInfo(ULONG, const void** runInfo) override {
    if (runInfo != nullptr) *runInfo = nullptr;
    return 0;
  }
  void* TW_COMCALL Unpack(void*, ULONG, BOOL) override { return nullptr; }
  void* TW_COMCALL UnpackPremult(void*, ULONG, BOOL) override { return nullptr; }

  void TW_COMCALL UnpackRect(const DXPackedRectDesc* desc) override {
    if (desc == nullptr || desc->samples == nullptr) return;
    const RECT& rect = desc->rect;
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    // The stride is counted in samples: a 10-wide rectangle with 2 samples of padding steps 12
    // samples (48 bytes) per row.
    const ptrdiff_t stride = static_cast<ptrdiff_t>(width) + desc->rowPadding;  // samples
    // Every row is zeroed first, so any part of the area outside the input reads as zero samples.
    for (int32_t y = 0; y < height; ++y) std::memset(desc->samples + 4 * y * stride, 0, 4 * static_cast<size_t>(width));

    // The rectangle in the presented area's coordinates, and its part that
    // shows the input.
    DXBounds wanted = region_;
    // rect is relative to the locked region, so adding region_'s origin gives area coordinates;
    // region x from 50 and rect.left 10 gives 60.
    wanted.u[0] = {region_.u[0].from + rect.left, region_.u[0].from + rect.right};
    wanted.u[1] = {region_.u[1].from + rect.top, region_.u[1].from + rect.bottom};
    DXBounds shown;
    // With no input lock, or a rectangle wholly outside the input, the zeros stay.
    if (inner_ == nullptr || !Overlap(wanted, part_, &shown)) return;
    DXPackedRectDesc sub = *desc;
    // The destination starts where shown begins inside wanted; 3 rows and 5 columns in with a
    // stride of 12 gives 4*(3*12+5) = 164 bytes.
    sub.samples = desc->samples +
                  4 * ((shown.u[1].from - wanted.u[1].from) * stride + (shown.u[0].from - wanted.u[0].from));
    // part_ is the origin of the input's lock, because that lock covered part_ shifted into input
    // coordinates, so rect coordinates are taken relative to it.
    sub.rect = RECT{shown.u[0].from - part_.u[0].from, shown.u[1].from - part_.u[1].from,
                    shown.u[0].to - part_.u[0].from, shown.u[1].to - part_.u[1].from};
    // Padding is widened so each sub-row still ends at the full stride: a stride of 12 and a shown
    // width of 4 give a padding of 8.
    sub.rowPadding = static_cast<LONG>(stride - shown.Width());
    inner_->UnpackRect(&sub);
  }

 private:
  IDXSurface* surface_;
  DXBounds region_;  // the locked region of the presented area
  DXBounds part_;    // its part showing the input, in the presented area
  IDXARGBReadPtr* inner_;
  // Starts at 1, the reference LockSurface hands to its caller.
  LONG references_ = 1;
};

class CentredInput final : public IDXSurface {
 public:
  // left and top centre the input: a 640-wide area and a 320-wide input give left 160, so placed_
  // x is 160..480. Odd differences round toward zero, and a larger input gives negative offsets.
  CentredInput(IDXSurface* input, const DXBounds& inputBounds, int32_t width, int32_t height)
      : input_(input), inputBounds_(inputBounds) {
    input_->AddRef();
    area_.type = DXBT_DISCRETE;
    area_.u[0] = {0, width};
    area_.u[1] = {0, height};
    // The third and fourth dimensions are copied from the input unchanged.
    area_.u[2] = inputBounds.u[2];
    area_.u[3] = inputBounds.u[3];
    const int32_t left = (width - inputBounds.Width()) / 2, top = (height - inputBounds.Height()) / 2;
    placed_ = area_;
    placed_.u[0] = {left, left + inputBounds.Width()};
    placed_.u[1] = {top, top + inputBounds.Height()};
  }

  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, kIidDXBaseObject) && !IsEqualIID(iid, kIidDXSurface)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDXSurface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG TW_COMCALL Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
      input_->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  HRESULT TW_COMCALL GetGenerationId(ULONG* id) override { return input_->GetGenerationId(id); }
  HRESULT TW_COMCALL IncrementGenerationId(BOOL refresh) override { return input_->IncrementGenerationId(refresh); }
  HRESULT TW_COMCALL GetObjectSize(ULONG* bytes) override {
    if (bytes == nullptr) return E_POINTER;
    *bytes = sizeof(*this);
    return S_OK;
  }

  HRESULT TW_COMCALL GetPixelFormat(GUID* format, uint32_t* sampleFormat) override {
    if (sampleFormat == nullptr) return E_POINTER;
    if (format != nullptr) *format = GUID{};
    *sampleFormat = DXPF_NONSTANDARD;
    return S_OK;
  }
  HRESULT TW_COMCALL GetBounds(DXBounds* bounds) override {
    if (bounds == nullptr) return E_POINTER;
    *bounds = area_;
    return S_OK;
  }
  HRESULT TW_COMCALL GetStatusFlags(DWORD* flags) override { return input_->GetStatusFlags(flags); }
  HRESULT TW_COMCALL SetStatusFlags(DWORD flags) override { return input_->SetStatusFlags(flags); }

  // Read locks only.
  HRESULT TW_COMCALL LockSurface(const DXBounds* bounds, ULONG timeout, DWORD flags, REFIID iid, void** pointer,
                                 ULONG* generationId) override {
    if (pointer == nullptr) return E_POINTER;
    *pointer = nullptr;
    // Write locks are refused, so nothing is written to the input through this wrapper.
    if ((flags & DXLOCKF_READWRITE) != 0) return E_ACCESSDENIED;
    if (!IsEqualIID(iid, kIidDXARGBReadPtr)) return E_NOINTERFACE;
    // No bounds means the whole area.
    const DXBounds region = bounds != nullptr ? *bounds : area_;
    if (region.type != DXBT_DISCRETE || !Within(region, area_)) return E_INVALIDARG;
    DXBounds part;
    void* inner = nullptr;
    if (Overlap(region, placed_, &part)) {
      DXBounds inputRegion = part;
      for (int d = 0; d < 2; ++d) {
        // shift maps area coordinates to input coordinates: input x from 0 and placed_ x from 160
        // give -160, so area x 200 is input x 40.
        const int32_t shift = inputBounds_.u[d].from - placed_.u[d].from;
        inputRegion.u[d] = {part.u[d].from + shift, part.u[d].to + shift};
      }
      // The caller's flags are replaced with 0 for the input lock.
      const HRESULT result = input_->LockSurface(&inputRegion, timeout, 0, kIidDXARGBReadPtr, &inner, generationId);
      if (FAILED(result)) return result;
      if (inner == nullptr) return E_POINTER;
    } else if (generationId != nullptr) {
      // With no overlap no input lock is taken, but the caller still receives the input's
      // generation id.
      input_->GetGenerationId(generationId);
    }
    // With no overlap, inner stays null and the lock only zeroes what it unpacks.
    auto* lock = new (std::nothrow) CentredReadPtr(this, region, part, static_cast<IDXARGBReadPtr*>(inner));
    if (lock == nullptr) {
      if (inner != nullptr) static_cast<IDXARGBReadPtr*>(inner)->Release();
      return E_OUTOFMEMORY;
    }
    *pointer = static_cast<IDXARGBReadPtr*>(lock);
    return S_OK;
  }

 private:
  IDXSurface* input_;
  DXBounds inputBounds_;
  DXBounds area_{};    // the presented area, from the origin
  DXBounds placed_{};  // where the input lies in it
  LONG references_ = 1;
};

}  // namespace

// CentredInput starts with one reference, which goes to the caller through *out; on allocation
// failure *out is null.
HRESULT CreateCentredInput(IDXSurface* input, const DXBounds& inputBounds, int32_t width, int32_t height,
                           IDXSurface** out) {
  auto* surface = new (std::nothrow) CentredInput(input, inputBounds, width, height);
  *out = surface;
  return surface != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace tw::vegas
