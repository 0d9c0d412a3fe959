// Locks on the host's surfaces for one work call: the region's pixels as
// premultiplied (or straight) 32-bit B, G, R, A samples, in place when the
// surface holds them so, else through a buffer of the lock's own, and the
// frame timing the surface carries.
#pragma once
#include <cstdint>
#include <memory>

#include "adapters/vegas/render/dx_interfaces.h"
#include "adapters/vegas/transition/vegas_api.h"

namespace tw::vegas {

// The timing of a surface that does not answer IFrameTiming.
FrameTimingRecord DefaultFrameTiming();
// The surface's IFrameTiming record, or DefaultFrameTiming().
FrameTimingRecord ReadFrameTiming(::IUnknown* surface);

// What both locks share. A lock whose construction failed holds nothing.
class SurfaceLock {
 public:
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;

  const DXBounds& bounds() const { return bounds_; }
  uint8_t* pixels() const { return pixels_; }
  // Signed distance between rows.
  int32_t rowBytes() const { return rowBytes_; }
  bool ownBuffer() const { return buffer_ != nullptr; }
  const FrameTimingRecord& timing() const { return timing_; }

 protected:
  // Steps of both constructions; `iid` names the sample pointer.
  SurfaceLock(HRESULT* result, IDXSurface* surface, const DXBounds* bounds, bool premultiplied,
              uint32_t flags, REFIID iid);
  ~SurfaceLock();

  IDXARGBReadPtr* pointer_ = nullptr;
  DXPackedRectDesc desc_{};

 private:
  HRESULT Lock(IDXSurface* surface, const DXBounds* bounds, bool premultiplied, uint32_t flags, REFIID iid);

  DXBounds bounds_{};
  uint8_t* pixels_ = nullptr;
  int32_t rowBytes_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  FrameTimingRecord timing_ = DefaultFrameTiming();
};

// An input.
class SurfaceReadLock final : public SurfaceLock {
 public:
  // `result` receives the lock's outcome; `bounds` null locks the whole surface.
  SurfaceReadLock(HRESULT* result, IDXSurface* surface, const DXBounds* bounds, bool premultiplied)
      : SurfaceLock(result, surface, bounds, premultiplied, 0, kIidDXARGBReadPtr) {}
};

// The output; a converted buffer is packed back to the surface on release.
class SurfaceWriteLock final : public SurfaceLock {
 public:
  SurfaceWriteLock(HRESULT* result, IDXSurface* surface, const DXBounds* bounds, bool premultiplied)
      : SurfaceLock(result, surface, bounds, premultiplied, DXLOCKF_READWRITE, kIidDXARGBReadWritePtr) {}
  ~SurfaceWriteLock();
};

}  // namespace tw::vegas
