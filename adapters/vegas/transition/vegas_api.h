// The Vegas host interfaces as this adapter serves and uses them. Vegas knows
// them only by identifier and slot, so each is declared here slot for slot,
// with the records that cross them. Every slot is a COM operation: HRESULT
// result, object first, the COM calling convention.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw::vegas {

inline constexpr IID kIidHostPresetList = {0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};
inline constexpr IID kIidTransitionInfo = {0x709BA0D3, 0xF965, 0x11D1, {0x9A, 0xA9, 0x00, 0xA0, 0xC9, 0x9B, 0x12, 0xC5}};
inline constexpr IID kIidParamStreams = {0x8D506FC4, 0x9541, 0x11D2, {0x96, 0x01, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}};
inline constexpr IID kIidParamAccess = {0x0CC91747, 0xEF4A, 0x11D3, {0x85, 0x58, 0x00, 0x80, 0x29, 0x68, 0x50, 0x2D}};
inline constexpr IID kIidFrameTiming = {0x709BA0D6, 0xF965, 0x11D1, {0x9A, 0xA9, 0x00, 0xA0, 0xC9, 0x9B, 0x12, 0xC5}};

// What ITransitionInfo::GetInfo hands the host. The host gives the words
// their meaning; the transition only states the values.
struct TransitionInfoRecord {
  int32_t word0;
  int32_t word4;
  double scale;
  int32_t word16;
  int32_t word20;
  int32_t word24;
  int32_t word28;
};
static_assert(sizeof(TransitionInfoRecord) == 32);
static_assert(offsetof(TransitionInfoRecord, scale) == 8 && offsetof(TransitionInfoRecord, word16) == 16 &&
              offsetof(TransitionInfoRecord, word24) == 24 && offsetof(TransitionInfoRecord, word28) == 28);

// The parameter state's record before a transition sets its own, and the
// transitions' record.
inline constexpr TransitionInfoRecord kStateInfoRecord = {2, 0, 1.0, 1, 1, 0, 0};
inline constexpr TransitionInfoRecord kTransitionInfoRecord = {5, 0, 1.0, 2, 2, 0x481, 0};

// A rendered frame's timing, read from a surface that answers IFrameTiming.
struct FrameTimingRecord {
  double unused;     // 1.0 when absent
  double frameRate;  // frames per second; 0.0 when absent
  int64_t time;      // of the frame, in 100 ns units; 0 when absent
};
static_assert(sizeof(FrameTimingRecord) == 24);
static_assert(offsetof(FrameTimingRecord, frameRate) == 8 && offsetof(FrameTimingRecord, time) == 16);

// The host's list of built-in presets.
class IHostPresetList : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL GetPresetCount(int32_t* count) = 0;
  virtual HRESULT TW_COMCALL GetPresetName(int32_t index, wchar_t* name, int32_t size) = 0;
  virtual HRESULT TW_COMCALL SelectPreset(int32_t index) = 0;
};

class ITransitionInfo : public ::IUnknown {
 public:
  // Copies the first min(size, 32) bytes of the TransitionInfoRecord.
  virtual HRESULT TW_COMCALL GetInfo(void* out, uint32_t size) = 0;
  virtual HRESULT TW_COMCALL SetValue(double value) = 0;
};

// The object the host hands IParamStreams::SetListener; slot 3 is the change
// notification. It has no identifier of its own.
class IParamListener : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL Changed() = 0;
};

// Parameter records as streams: the host's keyframes are streams it keeps.
class IParamStreams : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL SetInterpolate(int32_t on) = 0;
  virtual HRESULT TW_COMCALL SaveTo(IStream* stream) = 0;
  virtual HRESULT TW_COMCALL LoadFrom(IStream* stream) = 0;
  virtual HRESULT TW_COMCALL InterpolateStreams(IStream* out, IStream* a, IStream* b, double t) = 0;
  virtual HRESULT TW_COMCALL SetKeyframes(IStream* a, IStream* b) = 0;
  virtual HRESULT TW_COMCALL SetPosition(double t) = 0;
  virtual HRESULT TW_COMCALL SetListener(IParamListener* listener) = 0;
};

// The property page's way to the current record.
class IParamAccess : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL GetRecord(void* out) = 0;
  virtual HRESULT TW_COMCALL PutRecord(const void* in) = 0;
  virtual HRESULT TW_COMCALL SetNotifyWindow(HWND window, int32_t command) = 0;
};

// Offered by the host's surfaces.
class IFrameTiming : public ::IUnknown {
 public:
  virtual HRESULT TW_COMCALL GetInfo(void* out, uint32_t size) = 0;
};

}  // namespace tw::vegas
