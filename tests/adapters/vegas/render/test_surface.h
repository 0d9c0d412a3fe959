// Host surfaces for the Vegas adapter's tests: pictures of 32-bit B, G, R, A
// samples, premultiplied or straight, with rows of any pitch (bottom-up
// pictures have a negative one), locked through sample pointers that unpack
// and pack with the conversion between the two forms. A surface records its
// locks and releases in a log shared by the surfaces of one test, can refuse
// a lock, and may carry a frame timing record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "adapters/vegas/render/dx_interfaces.h"
#include "adapters/vegas/transition/vegas_api.h"

namespace tw::testing {

using vegas::DXBounds;

// Premultiplication as this host does it: (c * a + 127) / 255.
uint8_t Premultiply(uint8_t c, uint8_t a);
// Its inverse, rounded and saturated; 0 for a transparent pixel.
uint8_t Unpremultiply(uint8_t c, uint8_t a);

DXBounds Bounds(int32_t left, int32_t top, int32_t right, int32_t bottom);

class TestSurface final : public vegas::IDXSurface, public vegas::IFrameTiming {
 public:
  // `rowPadding` bytes after each row; `bottomUp` stores the last row first.
  TestSurface(std::string name, int32_t width, int32_t height, uint32_t sampleFormat, int32_t rowPadding = 0,
              bool bottomUp = false, std::vector<std::string>* log = nullptr);
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  // Answers IDXSurface (and IDXBaseObject) unless `answersSurface` is off.
  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override;
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(++references); }
  ULONG TW_COMCALL Release() override { return static_cast<ULONG>(--references); }
  HRESULT TW_COMCALL GetGenerationId(ULONG* id) override;
  HRESULT TW_COMCALL IncrementGenerationId(BOOL) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL GetObjectSize(ULONG*) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL GetPixelFormat(GUID* format, uint32_t* sampleFormat) override;
  HRESULT TW_COMCALL GetBounds(DXBounds* bounds) override;
  HRESULT TW_COMCALL GetStatusFlags(DWORD*) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL SetStatusFlags(DWORD) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL LockSurface(const DXBounds* bounds, ULONG timeout, DWORD flags, REFIID iid, void** pointer,
                                 ULONG* generationId) override;
  // IFrameTiming, answered when `answersTiming`.
  HRESULT TW_COMCALL GetInfo(void* out, uint32_t size) override;

  // The surface as the objects a host hands to IDXTransform::Setup.
  ::IUnknown* unknown() { return static_cast<vegas::IDXSurface*>(this); }
  // Pixel (x, y) of the picture in memory (4 bytes).
  uint8_t* Pixel(int32_t x, int32_t y);
  int32_t pitch() const { return pitch_; }
  uint32_t sampleFormat() const { return sampleFormat_; }
  // The picture's rows top first, in the surface's own form.
  std::vector<uint8_t> Rows();
  // Fills every pixel from `pattern` (x, y, channel -> byte) in straight
  // form, stored in the surface's form.
  template <class Pattern>
  void Fill(Pattern pattern) {
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) {
        uint8_t straight[4];
        for (int c = 0; c < 4; ++c) straight[c] = static_cast<uint8_t>(pattern(x, y, c));
        Store(Pixel(x, y), straight);
      }
    }
  }

  const std::string name;
  int32_t references = 0;
  HRESULT lockResult = S_OK;       // a failure here refuses the lock
  bool answersSurface = true;
  bool addressable = true;         // off: the native view gives no address
  bool answersTiming = false;
  vegas::FrameTimingRecord timing{};
  int32_t pointersAlive = 0;       // sample pointers not yet released
  DWORD lastLockFlags = 0xFFFFFFFF;
  IID lastLockIid{};
  int32_t packs = 0, unpacks = 0;

 private:
  friend class TestSamplePointer;
  void Store(uint8_t* pixel, const uint8_t straight[4]) const;
  void Note(const std::string& event);

  int32_t width_, height_;
  uint32_t sampleFormat_;
  int32_t pitch_;
  std::vector<uint8_t> memory_;
  uint8_t* top_;  // row 0
  std::vector<std::string>* log_;
};

}  // namespace tw::testing
