// The DirectX Transform interfaces and records the transitions meet, declared
// here because the platform's own headers are not ours to use (mingw-w64
// ships none). Identifiers, record layouts and slot orders are the
// platform's, so a host's surfaces and a host calling the transitions work
// with them. Covered:
// - IDXBaseObject and IDXTransform, whole: the transitions serve them;
// - IDXSurfacePick, whole: the transitions answer its one query;
// - IDXSurface and its sample pointers IDXARGBReadPtr and
//   IDXARGBReadWritePtr: the slots up to the last one this layer calls
//   (LockSurface, UnpackRect, PackRect); the platform's later slots follow
//   them and are neither called nor offered here;
// - the bounds and vector records, the sample formats, lock flags,
//   miscellaneous flags and in/out flags the layer uses.
// Slot parameters this layer never reads are declared as opaque pointers.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw::vegas {

// Native sample formats of a surface.
constexpr uint32_t DXPF_NONSTANDARD = 0;     // none of the formats below
constexpr uint32_t DXPF_PMARGB32 = 0x60001;  // 32-bit B, G, R, A in memory, premultiplied
constexpr uint32_t DXPF_ARGB32 = 0x70002;    // the same, straight alpha

// Lock flags of IDXSurface::LockSurface: 0 reads.
constexpr uint32_t DXLOCKF_READWRITE = 1;

// Miscellaneous flags of IDXTransform: options a host sets (low word) and
// what the transform supports (high word, read-only).
constexpr uint32_t DXTMF_BLEND_WITH_OUTPUT = 1u << 0;
constexpr uint32_t DXTMF_DITHER_OUTPUT = 1u << 1;
constexpr uint32_t DXTMF_OPTION_MASK = 0x0000FFFF;
constexpr uint32_t DXTMF_VALID_OPTIONS = DXTMF_BLEND_WITH_OUTPUT | DXTMF_DITHER_OUTPUT;
constexpr uint32_t DXTMF_BLEND_SUPPORTED = 1u << 16;
constexpr uint32_t DXTMF_DITHER_SUPPORTED = 1u << 17;
constexpr uint32_t DXTMF_BOUNDS_SUPPORTED = 1u << 25;
constexpr uint32_t DXTMF_PLACEMENT_SUPPORTED = 1u << 26;

// Flags of IDXTransform::GetInOutInfo.
constexpr uint32_t DXINOUTF_OPTIONAL = 1;

inline constexpr IID kIidDXBaseObject = {0x17B59B2B, 0x9CC8, 0x11D1, {0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID kIidDXTransform = {0x30A5FB78, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID kIidDXSurfacePick = {0x30A5FB79, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID kIidDXSurface = {0xB39FD73F, 0xE139, 0x11D1, {0x90, 0x65, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID kIidDXARGBReadPtr = {0xEAAAC2D6, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID kIidDXARGBReadWritePtr = {0xEAAAC2D7, 0xC290, 0x11D1, {0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

// The form of a bounds or vector record; this layer reads only whole
// 32-bit coordinates.
enum DXBoundType : int32_t {
  DXBT_DISCRETE = 0,
  DXBT_DISCRETE64 = 1,
  DXBT_CONTINUOUS = 2,
  DXBT_CONTINUOUS64 = 3,
};

// One dimension of a bounds record: from (included) to (excluded).
struct DXRange {
  int32_t from;
  int32_t to;
};

// A region; dimension 0 is x, 1 is y, 2 and 3 (z, time) are carried and not
// looked at. The other forms' wider coordinates share the union.
struct DXBounds {
  int32_t type;  // DXBoundType
  union {
    DXRange u[4];
    int64_t wide_[8];
  };

  int32_t Width() const { return u[0].to - u[0].from; }
  int32_t Height() const { return u[1].to - u[1].from; }
};

// A point; d[0] is x, d[1] is y.
struct DXVector {
  int32_t type;  // DXBoundType
  union {
    int32_t d[4];
    int64_t wide_[4];
  };
};

static_assert(offsetof(DXBounds, u) == 8 && sizeof(DXBounds) == 72, "the platform's bounds record");
static_assert(offsetof(DXVector, d) == 8 && sizeof(DXVector) == 40, "the platform's vector record");

// Where a locked region lies in the surface's own memory.
struct DXNativeTypeInfo {
  uint8_t* currentData;  // the sample at the pointer's cursor
  uint8_t* firstByte;    // the region's first pixel
  LONG pitch;            // signed distance between its rows
  DWORD colorKey;
};

// A buffer of 32-bit B, G, R, A samples that a sample pointer unpacks the
// locked region into or packs it back from.
struct DXPackedRectDesc {
  uint8_t* samples;
  BOOL premultiplied;  // the samples are (to be) premultiplied
  RECT rect;           // the part of the locked region, relative to its origin
  LONG rowPadding;     // samples between the buffer's rows
};

// What every DirectX Transform object has: a generation that changes
// whenever the object does.
class IDXBaseObject : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL GetGenerationId(ULONG* id) = 0;
  virtual HRESULT TW_COMCALL IncrementGenerationId(BOOL refresh) = 0;
  virtual HRESULT TW_COMCALL GetObjectSize(ULONG* bytes) = 0;
};

// The sample pointer of a read lock. The cursor operations are the
// platform's; this layer uses only the native view and UnpackRect.
class IDXARGBReadPtr : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL GetSurface(REFIID iid, void** surface) = 0;
  // Returns the surface's sample format; fills `info` where the samples can
  // be addressed in place.
  virtual uint32_t TW_COMCALL GetNativeType(DXNativeTypeInfo* info) = 0;
  virtual void TW_COMCALL Move(LONG samples) = 0;
  virtual void TW_COMCALL MoveToRow(ULONG y) = 0;
  virtual void TW_COMCALL MoveToXY(ULONG x, ULONG y) = 0;
  virtual ULONG TW_COMCALL MoveAndGetRunInfo(ULONG row, const void** runInfo) = 0;
  virtual void* TW_COMCALL Unpack(void* samples, ULONG count, BOOL move) = 0;
  virtual void* TW_COMCALL UnpackPremult(void* samples, ULONG count, BOOL move) = 0;
  virtual void TW_COMCALL UnpackRect(const DXPackedRectDesc* desc) = 0;
};

// The sample pointer of a read-write lock (declared through PackRect).
class IDXARGBReadWritePtr : public IDXARGBReadPtr {
 public:
  virtual void TW_COMCALL PackAndMove(const void* samples, ULONG count) = 0;
  virtual void TW_COMCALL PackPremultAndMove(const void* samples, ULONG count) = 0;
  virtual void TW_COMCALL PackRect(const DXPackedRectDesc* desc) = 0;
};

// A host picture (declared through LockSurface).
class IDXSurface : public IDXBaseObject {
 public:
  // `format` may be null; `sampleFormat` receives DXPF_PMARGB32, DXPF_ARGB32
  // or another format of the host's.
  virtual HRESULT TW_COMCALL GetPixelFormat(GUID* format, uint32_t* sampleFormat) = 0;
  virtual HRESULT TW_COMCALL GetBounds(DXBounds* bounds) = 0;
  virtual HRESULT TW_COMCALL GetStatusFlags(DWORD* flags) = 0;
  virtual HRESULT TW_COMCALL SetStatusFlags(DWORD flags) = 0;
  // Locks `bounds` (null: the whole surface) and hands out the sample
  // pointer `iid`. `generationId` may be null.
  virtual HRESULT TW_COMCALL LockSurface(const DXBounds* bounds, ULONG timeout, DWORD flags, REFIID iid,
                                         void** pointer, ULONG* generationId) = 0;
};

// A transform: the host hands it its input and output objects, then
// executes it over a region of its output.
class IDXTransform : public IDXBaseObject {
 public:
  virtual HRESULT TW_COMCALL Setup(::IUnknown* const* inputs, ULONG inputCount, ::IUnknown* const* outputs,
                                   ULONG outputCount, DWORD flags) = 0;
  virtual HRESULT TW_COMCALL Execute(const GUID* requestId, const DXBounds* clip, const DXVector* placement) = 0;
  virtual HRESULT TW_COMCALL MapBoundsIn2Out(const DXBounds* inBounds, ULONG count, ULONG outIndex,
                                             DXBounds* outBounds) = 0;
  virtual HRESULT TW_COMCALL MapBoundsOut2In(ULONG outIndex, const DXBounds* outBounds, ULONG inIndex,
                                             DXBounds* inBounds) = 0;
  virtual HRESULT TW_COMCALL SetMiscFlags(DWORD flags) = 0;
  virtual HRESULT TW_COMCALL GetMiscFlags(DWORD* flags) = 0;
  virtual HRESULT TW_COMCALL GetInOutInfo(BOOL isOutput, ULONG index, DWORD* flags, GUID* ids, ULONG* idCount,
                                          ::IUnknown** current) = 0;
  virtual HRESULT TW_COMCALL SetQuality(float quality) = 0;
  virtual HRESULT TW_COMCALL GetQuality(float* quality) = 0;
};

// Which input, and where in it, a point of the output shows.
class IDXSurfacePick : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL PointPick(const DXVector* point, ULONG* inputIndex, DXVector* inputPoint) = 0;
};

}  // namespace tw::vegas
