// ParamState: a transition object's parameter values. It keeps the current
// record (what the page edits and the streams store), two keyframe records
// and a position between them, and the render record the effects library
// reads during a frame; it offers the class's built-in presets, loads and
// saves the record through COM streams, and tells the property page (a
// posted WM_COMMAND) and the host's listener when the values change.
//
// The host reaches it through five faces whose IUnknown operations are those
// of the transition object (the controller). Objects are free-threaded: one
// lock guards every record, and also the switches, the position, the notify
// target and the listener, so that no thread sees half of a record.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <cstdint>

#include "adapters/vegas/transition/param_record.h"
#include "adapters/vegas/transition/vegas_api.h"

namespace tw::vegas {

// IHostPresetList followed, in the same table, by the state's own
// operations (slots 6 to 10).
class IParamStateSlots : public IHostPresetList {
 public:
  // Current record = preset slot `index` (0 .. kPresetSlots - 1).
  virtual HRESULT TW_COMCALL CopyPresetToCurrent(int32_t index) = 0;
  // Reads one record: exactly R bytes whose count is N, else a failure and
  // `record` untouched. S_FALSE with all R bytes is a success.
  virtual HRESULT TW_COMCALL ReadRecord(IStream* stream, ParamRecord* record) = 0;
  // Writes R bytes; a short write is a failure.
  virtual HRESULT TW_COMCALL WriteRecord(IStream* stream, const ParamRecord* record) = 0;
  // R bytes.
  virtual HRESULT TW_COMCALL CopyRecord(ParamRecord* destination, const ParamRecord* source) = 0;
  // out's values at t between a and b, by the parameters' kinds; nothing
  // else of out is written.
  virtual HRESULT TW_COMCALL InterpolateParams(ParamRecord* out, const ParamRecord* a, const ParamRecord* b,
                                               double t) = 0;
};

// Failed record reads: fewer than R bytes, or R bytes whose count is not N.
constexpr HRESULT kShortRecord = static_cast<HRESULT>(0x8003001E);    // STG_E_READFAULT
constexpr HRESULT kForeignRecord = static_cast<HRESULT>(0x8007000D);  // invalid data
// A write of fewer than R bytes.
constexpr HRESULT kShortWrite = static_cast<HRESULT>(0x80030070);     // STG_E_MEDIUMFULL

class ParamState final : public IParamStateSlots,
                         public ITransitionInfo,
                         public IParamStreams,
                         public IParamAccess,
                         public IPersistStreamInit {
 public:
  // `bound` is the class's N; `presets` its table of kPresetSlots records;
  // `params` and `classId` belong to the transition and outlive the state.
  // The current record starts as preset slot 0 as the table stands.
  ParamState(::IUnknown* controller, const EffectParams& params, int32_t bound, const ParamRecord* presets,
             const CLSID* classId);
  ~ParamState();
  ParamState(const ParamState&) = delete;
  ParamState& operator=(const ParamState&) = delete;

  // The face serving `iid` (not counted), or null: for the controller's
  // QueryInterface.
  void* Face(REFIID iid);
  // Set by the transition's construction.
  void SetPresetCount(int32_t count) { presetCount_ = count; }
  void SetInfoRecord(const TransitionInfoRecord& record) { info_ = record; }

  // Render record = the keyframes interpolated at the position when the
  // interpolate switch is on, else the current record.
  void PrepareRenderRecord();
  // Value `index` (below N) of the render record.
  ParamValue RenderValue(int32_t index);

  // The lock of the records.
  CRITICAL_SECTION& lock() { return lock_; }

  // IUnknown: the controller's.
  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override;
  ULONG TW_COMCALL AddRef() override;
  ULONG TW_COMCALL Release() override;

  // IHostPresetList.
  HRESULT TW_COMCALL GetPresetCount(int32_t* count) override;
  // The effect's name of preset `index`, converted by the C library and cut
  // to fit `size` characters with its terminator.
  HRESULT TW_COMCALL GetPresetName(int32_t index, wchar_t* name, int32_t size) override;
  // Current record = preset `index`; posts the notify command and calls the
  // listener; the dirty flag is not touched.
  HRESULT TW_COMCALL SelectPreset(int32_t index) override;

  // The state's own slots.
  HRESULT TW_COMCALL CopyPresetToCurrent(int32_t index) override;
  HRESULT TW_COMCALL ReadRecord(IStream* stream, ParamRecord* record) override;
  HRESULT TW_COMCALL WriteRecord(IStream* stream, const ParamRecord* record) override;
  HRESULT TW_COMCALL CopyRecord(ParamRecord* destination, const ParamRecord* source) override;
  HRESULT TW_COMCALL InterpolateParams(ParamRecord* out, const ParamRecord* a, const ParamRecord* b,
                                       double t) override;

  // ITransitionInfo.
  HRESULT TW_COMCALL GetInfo(void* out, uint32_t size) override;
  HRESULT TW_COMCALL SetValue(double value) override;

  // IParamStreams.
  HRESULT TW_COMCALL SetInterpolate(int32_t on) override;
  HRESULT TW_COMCALL SaveTo(IStream* stream) override;
  // A failed read resets the current record to preset 0; either way the
  // page is told and the state is dirty.
  HRESULT TW_COMCALL LoadFrom(IStream* stream) override;
  HRESULT TW_COMCALL InterpolateStreams(IStream* out, IStream* a, IStream* b, double t) override;
  // A failed read resets the current record to preset 0 and both keys to it.
  HRESULT TW_COMCALL SetKeyframes(IStream* a, IStream* b) override;
  HRESULT TW_COMCALL SetPosition(double t) override;
  HRESULT TW_COMCALL SetListener(IParamListener* listener) override;

  // IParamAccess.
  HRESULT TW_COMCALL GetRecord(void* out) override;
  HRESULT TW_COMCALL PutRecord(const void* in) override;
  HRESULT TW_COMCALL SetNotifyWindow(HWND window, int32_t command) override;

  // IPersistStreamInit.
  HRESULT TW_COMCALL GetClassID(CLSID* out) override;
  HRESULT TW_COMCALL IsDirty() override;
  // A failed read resets the current record to preset 0.
  HRESULT TW_COMCALL Load(IStream* stream) override;
  HRESULT TW_COMCALL Save(IStream* stream, BOOL clearDirty) override;
  HRESULT TW_COMCALL GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT TW_COMCALL InitNew() override;

 private:
  // Current record = preset slot `index` with count N. Under the lock.
  void CopyPreset(int32_t index);
  void PostNotify();
  void CallListener();

  ::IUnknown* controller_;
  const EffectParams& params_;
  const int32_t bound_;      // N
  const uint32_t bytes_;     // R
  const ParamRecord* presets_;
  const CLSID* classId_;
  int32_t presetCount_ = 0;
  TransitionInfoRecord info_ = kStateInfoRecord;
  double hostValue_ = 1.0;   // the host's; not used
  IParamListener* listener_ = nullptr;
  int32_t interpolate_ = 0;
  double position_ = 0.0;
  ParamRecord keyA_;
  ParamRecord keyB_;
  HWND notifyWindow_ = nullptr;
  int32_t notifyCommand_ = 0;
  bool dirty_ = false;
  CRITICAL_SECTION lock_;
  ParamRecord current_;
  ParamRecord render_;
};

}  // namespace tw::vegas
