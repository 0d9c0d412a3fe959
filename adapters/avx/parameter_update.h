// CMCParameterUpdate: the parameter-update component of an effect. The host
// tells it of every parameter change; it applies the built-in preset chosen in
// the "Preset" popup (slider values as keys at the current time when "Insert
// Preset as Keyframe" is on), opens and saves preset files through the
// library's preset saver, sets the popup back to "(None)" when the user
// changes a parameter by hand, and starts the companion for "Info..." and
// "Help...".
#pragma once
#include <cstdint>

#include "adapters/avx/acf_unknown.h"
#include "adapters/avx/avx_api.h"

namespace tw::avx {

// Milliseconds since the system started, wrapping (GetTickCount).
uint32_t SystemTicks();

// Hosts repeat their notifications: the same change again within kRepeatMs
// of the last one handled is ignored.
class RepeatGuard {
 public:
  static constexpr uint32_t kRepeatMs = 500;
  using Clock = uint32_t (*)();

  explicit RepeatGuard(Clock clock = SystemTicks) : clock_(clock) {}
  // True for the change handled last, within kRepeatMs of its handling.
  bool Repeats(const Guid& changed) const;
  // Notes `changed` as handled now.
  void Handled(const Guid& changed);

 private:
  Clock clock_;
  Guid last_ = {};
  uint32_t tick_ = 0;
};

class CMCParameterUpdate final : public IAVXUpdateParams, public CACFUnknown {
 public:
  explicit CMCParameterUpdate(IACFUnknown* outer) : CACFUnknown(outer) {}
  // Keeps the host; `classId` names the effect. kAvxInvalidArgument without a
  // host.
  HResult Initialize(IACFUnknown* host, const Guid& classId);

  void* DeleteThis(uint32_t flags) override;
  HResult TW_AVX_CALL NonDelegatingQueryInterface(const Guid& iid, void** out) override;
  TW_AVX_DELEGATE_UNKNOWN(CACFUnknown)

  HResult TW_AVX_CALL OnParameterChanged(IAVXContext* parameters, IACFUnknown* second, IAVXTimeSource* time,
                                         int32_t flag, const Guid* changed) override;

 private:
  ~CMCParameterUpdate();
  void Dispatch(const Guid& changed);
  void ResetPresetPopup();
  void ApplyPresetSelection();
  void OpenPresetIntoParameters(IVideoEffect& effect);
  void SavePresetFromParameters(IVideoEffect& effect);
  bool ApplyPresetValue(const Guid& id, IVideoEffect& effect, int32_t preset, int32_t k);
  bool SetHostParameterValue(IAVXParameter& parameter, const ParamDescriptor& d, const ParamValue& value,
                             bool twoInputs);
  // The host parameter `id` (a new reference), or null.
  IAVXParameter* FindParameter(const Guid& id);
  // Keys of `parameter`: every key gets the value, or, without keys, two keys
  // at the start and the end.
  void SetAllKeys(IAVXParameter& parameter, const Guid& type, const void* value, int32_t size);
  void SetKeyAtCurrentTime(IAVXParameter& parameter, const Guid& type, const void* value, int32_t size);
  void SetOrAddKey(IAVXKeyframes& keys, double time, const Guid& type, const void* value, int32_t size);
  int32_t PresetCount() const;

  IACFUnknown* host_ = nullptr;
  Guid classId_ = {};
  RepeatGuard repeats_;
  // The objects of the change being handled.
  IAVXContext* parameters_ = nullptr;
  IACFUnknown* second_ = nullptr;
  IAVXTimeSource* time_ = nullptr;
};

// A parameter-update component for the effect of `effectClassId`, answering
// `iid` into `out`.
HResult CreateParameterUpdateComponent(const Guid& effectClassId, IACFUnknown* host, IACFUnknown* outer,
                                       const Guid& iid, void** out);

}  // namespace tw::avx
