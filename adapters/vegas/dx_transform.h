// The DirectX Transform side of the Vegas adapter, as far as the transitions
// use it: the host's surfaces and their sample pointers, the bounds records,
// and DXTransformBase, the base of a transform with several inputs and one
// output that calls its class's work procedure. The platform's own
// definitions are not ours to use; this layer holds what the transitions call
// and what their test client needs to play the host.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw::vegas {

// Native sample formats of a surface.
constexpr uint32_t DXPF_PMARGB32 = 0x60001;  // 32-bit B, G, R, A in memory, premultiplied
constexpr uint32_t DXPF_ARGB32 = 0x70002;    // the same, straight alpha

// Lock flags of IDXSurface::LockSurface: 0 reads.
constexpr uint32_t DXLOCKF_READWRITE = 1;

inline constexpr IID kIidDXARGBReadPtr = {0xEAAAC2D6, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID kIidDXARGBReadWritePtr = {0xEAAAC2D7, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

// One dimension of a bounds record: from (included) to (excluded).
struct DXRange {
  int32_t from;
  int32_t to;
};

// A region of a surface; dimension 0 is x, 1 is y, 2 and 3 (z, time) are
// carried and not looked at.
struct DXBounds {
  DXRange u[4];

  int32_t Width() const { return u[0].to - u[0].from; }
  int32_t Height() const { return u[1].to - u[1].from; }
};

// Where a locked region lies in the surface's own memory.
struct DXNativeTypeInfo {
  uint8_t* firstByte;  // the region's first pixel
  int32_t pitch;       // signed distance between its rows
};

// A buffer of 32-bit B, G, R, A samples that a sample pointer unpacks the
// locked region into or packs it back from.
struct DXPackedRectDesc {
  uint8_t* samples;
  BOOL premultiplied;  // the samples are (to be) premultiplied
  RECT rect;           // the part of the locked region, relative to its origin
  uint32_t rowPadding; // samples between the buffer's rows
};

// The sample pointer of a read lock.
class IDXARGBReadPtr : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL GetNativeType(DXNativeTypeInfo* info) = 0;
  virtual void TW_COMCALL UnpackRect(const DXPackedRectDesc* desc) = 0;
};

// The sample pointer of a read-write lock.
class IDXARGBReadWritePtr : public IDXARGBReadPtr {
 public:
  virtual void TW_COMCALL PackRect(const DXPackedRectDesc* desc) = 0;
};

// A host picture.
class IDXSurface : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL GetBounds(DXBounds* bounds) = 0;
  // `format` may be null; `sampleFormat` receives DXPF_PMARGB32, DXPF_ARGB32
  // or another format of the host's.
  virtual HRESULT TW_COMCALL GetPixelFormat(GUID* format, uint32_t* sampleFormat) = 0;
  // Locks `bounds` (null: the whole surface) and hands out the sample
  // pointer `iid`. `generationId` may be null.
  virtual HRESULT TW_COMCALL LockSurface(const DXBounds* bounds, uint32_t timeout, uint32_t flags,
                                         REFIID iid, void** pointer, uint32_t* generationId) = 0;
};

// What the base hands the work procedure: the region of the inputs to read
// and the region of the output to write.
struct DXWorkInfo {
  DXBounds doBounds;
  DXBounds outputBounds;
};

// A transform with `inputCount` required inputs and one output. The host
// sets the surfaces and the progress, then executes; the base produces the
// requested region in one call of the work procedure.
class DXTransformBase {
 public:
  DXTransformBase(const DXTransformBase&) = delete;
  DXTransformBase& operator=(const DXTransformBase&) = delete;

  // Keeps counted references to the surfaces, releasing earlier ones.
  // Refuses (E_INVALIDARG) other counts, missing surfaces and inputs whose
  // bounds differ from the output's; no count at all clears the setup.
  HRESULT Setup(IDXSurface* const* inputs, uint32_t inputCount, IDXSurface* const* outputs,
                uint32_t outputCount);
  // Produces `clip` of the output (null: the whole output), clipped to the
  // output's bounds. E_UNEXPECTED before a setup; S_FALSE for an empty region.
  HRESULT Execute(const DXBounds* clip);

  float Progress() const { return progress_; }
  void SetProgress(float progress) { progress_ = progress; }
  IDXSurface* InputSurface(uint32_t index) const { return index < inputCount_ ? inputs_[index] : nullptr; }
  IDXSurface* OutputSurface() const { return output_; }

 protected:
  explicit DXTransformBase(uint32_t inputCount) : requiredInputs_(inputCount) {}
  ~DXTransformBase();

  // The class's work procedure. `continueProcessing` may be cleared to stop.
  virtual HRESULT WorkProc(const DXWorkInfo& work, BOOL* continueProcessing) = 0;

 private:
  static constexpr uint32_t kMaxInputs = 2;
  void ReleaseSurfaces();

  uint32_t requiredInputs_;
  uint32_t inputCount_ = 0;
  IDXSurface* inputs_[kMaxInputs] = {};
  IDXSurface* output_ = nullptr;
  float progress_ = 0.0f;
};

}  // namespace tw::vegas
