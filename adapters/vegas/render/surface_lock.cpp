/*
 * Locks a surface region for one work call and exposes its pixels. When the surface already stores
 * the requested kind of samples, the lock points at the surface memory itself; otherwise the
 * samples are unpacked into a buffer the lock owns, which the write lock packs back when it is
 * destroyed. Each successful lock also reads the surface's frame timing, or the default record.
 */
#include "adapters/vegas/render/surface_lock.h"

#include <new>

namespace tw::vegas {

FrameTimingRecord DefaultFrameTiming() { return FrameTimingRecord{1.0, 0.0, 0}; }

FrameTimingRecord ReadFrameTiming(::IUnknown* surface) {
  void* face = nullptr;
  if (surface == nullptr || FAILED(surface->QueryInterface(kIidFrameTiming, &face)) || face == nullptr) {
    return DefaultFrameTiming();
  }
  auto* timing = static_cast<IFrameTiming*>(face);
  FrameTimingRecord record = DefaultFrameTiming();
  // On a failed read, whatever GetInfo wrote is dropped in favour of the default.
  const bool read = SUCCEEDED(timing->GetInfo(&record, sizeof(record)));
  timing->Release();
  return read ? record : DefaultFrameTiming();
}

SurfaceLock::SurfaceLock(HRESULT* result, IDXSurface* surface, const DXBounds* bounds, bool premultiplied,
                         uint32_t flags, REFIID iid) {
  *result = Lock(surface, bounds, premultiplied, flags, iid);
}

HRESULT SurfaceLock::Lock(IDXSurface* surface, const DXBounds* bounds, bool premultiplied, uint32_t flags,
                          REFIID iid) {
  if (surface == nullptr) return E_POINTER;
  void* pointer = nullptr;
  HRESULT result = surface->LockSurface(bounds, 0, flags, iid, &pointer, nullptr);
  if (FAILED(result)) return result;
  // pointer_ stays null on this path, so the destructor releases nothing.
  if (pointer == nullptr) return E_POINTER;
  pointer_ = static_cast<IDXARGBReadPtr*>(pointer);

  if (bounds != nullptr) {
    bounds_ = *bounds;
  } else if (FAILED(result = surface->GetBounds(&bounds_))) {
    return result;
  }
  uint32_t sampleFormat = 0;
  if (FAILED(result = surface->GetPixelFormat(nullptr, &sampleFormat))) return result;

  const int32_t width = bounds_.Width(), height = bounds_.Height();
  if (width < 0 || height < 0) return E_INVALIDARG;
  // Any stored format other than the exact one requested goes through the buffer.
  if ((sampleFormat == DXPF_PMARGB32 && premultiplied) || (sampleFormat == DXPF_ARGB32 && !premultiplied)) {
    DXNativeTypeInfo info{};
    pointer_->GetNativeType(&info);
    if (info.firstByte == nullptr) return E_FAIL;  // a surface that cannot be addressed after all
    pixels_ = info.firstByte;
    rowBytes_ = info.pitch;
  } else {
    // Computed in 64 bits: 70000 x 70000 x 4 exceeds UINT32_MAX and is refused. A zero area still
    // allocates one byte, so pixels_ is never null.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (bytes > UINT32_MAX || bytes > SIZE_MAX) return E_OUTOFMEMORY;
    buffer_.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : static_cast<size_t>(bytes)]);
    if (buffer_ == nullptr) return E_OUTOFMEMORY;
    pixels_ = buffer_.get();
    // The buffer has no row padding, so rows are exactly width * 4 bytes apart.
    rowBytes_ = width * 4;
    desc_.samples = pixels_;
    desc_.premultiplied = premultiplied ? TRUE : FALSE;
    desc_.rect = RECT{0, 0, width, height};
    desc_.rowPadding = 0;
    pointer_->UnpackRect(&desc_);
  }
  timing_ = ReadFrameTiming(surface);
  return S_OK;
}

SurfaceLock::~SurfaceLock() {
  if (pointer_ != nullptr) pointer_->Release();
}

SurfaceWriteLock::~SurfaceWriteLock() {
  if (pointer_ != nullptr && ownBuffer()) static_cast<IDXARGBReadWritePtr*>(pointer_)->PackRect(&desc_);
}

}  // namespace tw::vegas
