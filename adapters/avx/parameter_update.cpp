/*
 * Handles the host's parameter-change notifications for one effect class. OnParameterChanged drops
 * repeated notices, lends the host's context, second object and time source to the member fields
 * for the length of the call, and Dispatch sends the changed id to one of several actions: apply a
 * built-in preset, open or save a preset file, start a companion, or reset the preset popup. Every
 * value reaches the host through SetHostParameterValue. It converts a preset value by parameter
 * kind and writes it directly, component by component, or as keyframes through SetAllKeys,
 * SetKeyAtCurrentTime and SetOrAddKey. Because parameters_, second_ and time_ are set only during
 * OnParameterChanged, every helper that uses them must run under Dispatch.
 */
#include "adapters/avx/parameter_update.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"
#include "adapters/avx/companion.h"
#include "adapters/avx/effect_table.h"
#include "adapters/avx/parameter_definitions.h"
#include "adapters/avx/video_host.h"

namespace tw::avx {

namespace {

// A fresh effect object for the class id's table index, used to read descriptors and preset
// values; it throws kAvxUnexpected when the library returns none.
Held<IVideoEffect> MakeEffect(const Guid& classId) {
  Held<IVideoEffect> effect(RequireLibrary().CreateEffect(EffectDescriptor::FromClassId(classId).index));
  if (!effect) throw kAvxUnexpected;
  return effect;
}

}  // namespace

uint32_t SystemTicks() { return GetTickCount(); }

// Unsigned subtraction keeps the window right across the tick counter's wrap: if tick_ is
// 0xFFFFFF00 and the clock reads 0x100, the difference is 0x200 (512), which is not under 500, so
// the change counts as new.
bool RepeatGuard::Repeats(const Guid& changed) const {
  return IsEqualGuid(changed, last_) && clock_() - tick_ < kRepeatMs;
}

// Only called after a change was handled without failure, so a failed change that the host repeats
// is tried again.
void RepeatGuard::Handled(const Guid& changed) {
  tick_ = clock_();
  last_ = changed;
}

// Releases the host reference taken in Initialize.
CMCParameterUpdate::~CMCParameterUpdate() {
  HoldForDestruction();
  if (host_ != nullptr) host_->Release();
}

// With bit 1 of `flags` set, the object frees its own storage. Otherwise only the destructor runs
// and the storage stays with the caller. In both cases `this` is returned.
void* CMCParameterUpdate::DeleteThis(uint32_t flags) {
  if (flags & 1) {
    delete this;
  } else {
    this->~CMCParameterUpdate();
  }
  return this;
}

// Rejects a null host before any state changes; the reference kept here is released in the
// destructor.
HResult CMCParameterUpdate::Initialize(IACFUnknown* host, const Guid& classId) {
  if (host == nullptr) return kAvxInvalidArgument;
  host_ = AddRefed(host);
  classId_ = classId;
  return kAvxOk;
}

// Only IAVXUpdateParams is answered here, with a reference added for the caller. Every other
// interface goes to the base.
HResult CMCParameterUpdate::NonDelegatingQueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kAvxInvalidArgument;
  if (!IsEqualGuid(iid, kIidIAVXUpdateParams)) return CACFUnknown::NonDelegatingQueryInterface(iid, out);
  IAVXUpdateParams* face = this;
  face->AddRef();
  *out = face;
  return kAvxOk;
}

HResult CMCParameterUpdate::OnParameterChanged(IAVXContext* parameters, IACFUnknown* second,
                                               IAVXTimeSource* time, int32_t flag, const Guid* changed) {
  // A zero `flag` is refused with the same kAvxNullPointer as a missing pointer.
  if (parameters == nullptr || second == nullptr || time == nullptr || flag == 0 || changed == nullptr) {
    return kAvxNullPointer;
  }
  if (Library() == nullptr) return kAvxUnexpected;
  const Guid id = *changed;
  // A repeat is reported as success, so the host sees no error for a notice that was dropped.
  if (repeats_.Repeats(id)) return kAvxOk;
  // A host may report the plug-in's own writes while they are made: the
  // nested call works on its objects, then gives the outer call's back.
  IAVXContext* const outerParameters = std::exchange(parameters_, parameters);
  IACFUnknown* const outerSecond = std::exchange(second_, second);
  IAVXTimeSource* const outerTime = std::exchange(time_, time);
  // Guarded turns a result thrown anywhere under Dispatch into the returned HResult. Because of
  // that, the restore below always runs, even when Dispatch fails.
  const HResult result = Guarded([&] {
    Dispatch(id);
    return kAvxOk;
  });
  parameters_ = outerParameters;
  second_ = outerSecond;
  time_ = outerTime;
  // On failure Handled is skipped, so the guard does not suppress a retry.
  if (result < 0) return result;
  repeats_.Handled(id);
  return kAvxOk;
}

// Any id not listed is taken as a hand edit of an effect parameter, and the popup goes back to its
// "(None)" value.
void CMCParameterUpdate::Dispatch(const Guid& changed) {
  if (IsEqualGuid(changed, kPresetPopup)) {
    ApplyPresetSelection();
  } else if (IsEqualGuid(changed, kButtonInfo)) {
    StartInfoCompanion();
  } else if (IsEqualGuid(changed, kButtonHelp)) {
    StartHelpCompanion(EffectDescriptor::FromClassId(classId_).index);
  } else if (IsEqualGuid(changed, kPresetAsKeyframe) || IsEqualGuid(changed, kHostNotificationA) ||
             IsEqualGuid(changed, kHostNotificationB)) {
    // Not parameters of the effect.
  } else {
    ResetPresetPopup();
  }
}

// Uses the context of the change in progress, so it is only valid under OnParameterChanged. The
// caller owns the detached reference.
IAVXParameter* CMCParameterUpdate::FindParameter(const Guid& id) {
  Held<IAVXParameter> parameter;
  if (parameters_->FindParameter(id, kIidParameterLookup, parameter.OutVoid()) < 0) return nullptr;
  return parameter.Detach();
}

// Popup values 0 to count-1 are the presets, and the value count itself means "(None)". With 4
// presets, 4 is "(None)", 101 opens a file and 102 saves one.
int32_t CMCParameterUpdate::PresetCount() const {
  return EffectDescriptor::FromClassId(classId_).CountPresets();
}

void CMCParameterUpdate::ResetPresetPopup() {
  Held<IAVXParameter> popup(FindParameter(kPresetPopup));
  if (!popup) return;
  const int32_t none = PresetCount();
  ThrowIfFailed(popup->SetValue(kTypePresetPopup, &none, sizeof none));
}

// A value the effect names a preset for writes that preset into every row. Otherwise only 101 and
// 102 act, and any other value, including "(None)", changes nothing.
void CMCParameterUpdate::ApplyPresetSelection() {
  Held<IAVXParameter> popup(FindParameter(kPresetPopup));
  if (!popup) return;
  int32_t chosen = 0;
  ThrowIfFailed(popup->GetValue(kTypePresetPopup, &chosen, sizeof chosen));
  Held<IVideoEffect> effect = MakeEffect(classId_);
  if (effect->GetPresetName(chosen) != nullptr) {
    const EffectDescriptor rows = EffectDescriptor::FromClassId(classId_);
    for (int32_t k = 0; k < rows.rowCount; ++k)
      ApplyPresetValue(rows.GetParameterId(k), *effect.get(), chosen, k);
    return;
  }
  if (chosen == kPopupOpenPreset) {
    OpenPresetIntoParameters(*effect.get());
    ResetPresetPopup();
  } else if (chosen == kPopupSavePreset) {
    SavePresetFromParameters(*effect.get());
    ResetPresetPopup();
  }
}

// Copies the values of a preset file chosen by the user into the host parameters. Record entry i
// goes to parameter row i, the same order SavePresetFromParameters writes.
void CMCParameterUpdate::OpenPresetIntoParameters(IVideoEffect& effect) {
  IEffectLibrary& library = RequireLibrary();
  Held<IPresetSaver> saver(library.NewPresetSaver());
  if (!saver) return;
  PresetRecord record;
  std::memset(&record, 0, sizeof record);
  const EffectDescriptor rows = EffectDescriptor::FromClassId(classId_);
  // A cancelled dialog also answers 0, with no values.
  if (saver->Load(GetActiveWindow(), &library, rows.index, &record, nullptr) != 0) return;
  const bool twoInputs = EffectDescriptor::HasTwoInputs(effect.GetFlags());
  // The record holds at most kMaxPresetValues, whatever count the saver wrote.
  const int32_t count = std::min(record.count, kMaxPresetValues);
  for (int32_t i = 0; i < count; ++i) {
    ParamDescriptor d{};
    // Group rows carry no value, and rows without a descriptor are skipped.
    if (!effect.GetParamInfo(i, &d) || d.kind == kParamGroup) continue;
    const ParamEntry* entry = record.GetValue(i);
    Held<IAVXParameter> parameter(FindParameter(rows.GetParameterId(i)));
    // Entries missing from the record and parameters the host lacks are passed over.
    if (entry != nullptr && parameter) SetHostParameterValue(*parameter.get(), d, entry->value, twoInputs);
  }
}

// Writes the current host values to a preset file. The library and effect names are stored first,
// and then one entry per row that has a descriptor, read through a video host built on this
// change's context and time.
void CMCParameterUpdate::SavePresetFromParameters(IVideoEffect& effect) {
  IEffectLibrary& library = RequireLibrary();
  Held<IPresetSaver> saver(library.NewPresetSaver());
  if (!saver) return;
  PresetRecord record;
  std::memset(&record, 0, sizeof record);
  record.SetLibraryName(library.GetName());
  record.SetEffectName(effect.GetName());
  Held<IVideoHost> host;
  ThrowIfFailed(
      CreateVideoHost(classId_, parameters_, second_, time_, 3, 0, nullptr, kIidIVideoHost, host.OutVoid()));
  const EffectDescriptor rows = EffectDescriptor::FromClassId(classId_);
  for (int32_t i = 0; i < rows.rowCount; ++i) {
    ParamDescriptor d{};
    if (!effect.GetParamInfo(i, &d)) continue;
    // A value the host cannot give is saved as the default, so that every
    // later value keeps its own place in the file.
    ParamEntry entry{d.defaultValue, d.kind};
    if (!host->GetParam(i, &entry, d.kind)) entry = ParamEntry{d.defaultValue, d.kind};
    record.AddValue(&entry);
  }
  saver->Save(GetForegroundWindow(), &library, rows.index, &record, nullptr);
}

bool CMCParameterUpdate::ApplyPresetValue(const Guid& id, IVideoEffect& effect, int32_t preset, int32_t k) {
  if (IsEqualGuid(id, kNullGuid)) return false;
  ParamDescriptor d{};
  if (!effect.GetParamInfo(k, &d)) return false;
  if (d.kind == kParamGroup) return true;
  ParamValue value;
  if (!effect.GetPresetValue(preset, k, &value)) return false;
  Held<IAVXParameter> parameter(FindParameter(id));
  if (!parameter) return false;
  return SetHostParameterValue(*parameter.get(), d, value, EffectDescriptor::HasTwoInputs(effect.GetFlags()));
}

// Returns false only for an unknown kind. The "as keyframe" box matters only for sliders. Choices
// and check boxes are written at time 0.0, and compound values have every key of each component
// overwritten.
bool CMCParameterUpdate::SetHostParameterValue(IAVXParameter& parameter, const ParamDescriptor& d,
                                               const ParamValue& value, bool twoInputs) {
  int32_t asKeyframe = 0;
  if (Held<IAVXParameter> box{FindParameter(kPresetAsKeyframe)}) {
    ThrowIfFailed(box->GetValue(kTypeCheckBox, &asKeyframe, sizeof asKeyframe));
  }
  // Compound values go component by component.
  const auto setComponents = [&](const double* parts, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      Held<IAVXParameter> component;
      ThrowIfFailed(parameter.GetComponent(i, component.Out()));
      if (component) SetAllKeys(*component.get(), kTypeSlider, &parts[i], sizeof(double));
    }
  };
  switch (d.kind) {
    case kParamPoint: {
      // The preset point is shifted by 0.5: a point of (0.75, 0.25) is written as (0.25, -0.25).
      const double xy[2] = {value.point.x - 0.5, value.point.y - 0.5};
      setComponents(xy, 2);
      return true;
    }
    case kParamChoice: {
      // A hidden label such as "Transparent" on a two-input effect becomes choice 0.
      const int32_t choice = HidesChoiceLabel(twoInputs, d, value.choice) ? 0 : value.choice;
      ThrowIfFailed(parameter.SetValueAt(0.0, kTypeChoice, &choice, sizeof choice));
      return true;
    }
    case kParamSlider: {
      // In single precision, as the host's defaults.
      const double h = static_cast<float>(d.minimum + (d.maximum - d.minimum) * value.slider);
      if (asKeyframe != 0) {
        SetKeyAtCurrentTime(parameter, kTypeSlider, &h, sizeof h);
      } else {
        SetAllKeys(parameter, kTypeSlider, &h, sizeof h);
      }
      return true;
    }
    case kParamColour: {
      // The low byte is the first component: 0x0080FF gives 1.0, 128/255 (about 0.502) and 0.0.
      const double rgb[3] = {(value.colour & 0xFF) / 255.0, (value.colour >> 8 & 0xFF) / 255.0,
                             (value.colour >> 16 & 0xFF) / 255.0};
      setComponents(rgb, 3);
      return true;
    }
    case kParamCheckBox: {
      const int32_t checked = value.checked != 0 ? 1 : 0;
      ThrowIfFailed(parameter.SetValueAt(0.0, kTypeCheckBox, &checked, sizeof checked));
      return true;
    }
    case kParamGroup:
      return true;
    default:
      return false;
  }
}

// Does nothing for a parameter with no keyframe interface. Existing keys are overwritten from the
// last to the first, and each gets kKeyInterpolation.
void CMCParameterUpdate::SetAllKeys(IAVXParameter& parameter, const Guid& type, const void* value,
                                    int32_t size) {
  Held<IAVXKeyframes> keys;
  if (parameter.QueryInterface(kIidKeyframes, keys.OutVoid()) < 0 || !keys) return;
  int32_t count = 0;
  ThrowIfFailed(keys->GetKeyCount(&count));
  if (count > 0) {
    for (int32_t i = count - 1; i >= 0; --i) {
      ThrowIfFailed(keys->SetKey(i, type, value, size));
      ThrowIfFailed(keys->SetInterpolation(i, kKeyInterpolation));
    }
    return;
  }
  uint32_t length = 0;
  ThrowIfFailed(parameters_->GetLength(&length));
  // The end key is added first. With a length under 0.1, the key at 0.0 then matches that end key
  // and overwrites it, so no second key is added.
  SetOrAddKey(*keys.get(), static_cast<double>(length), type, value, size);
  SetOrAddKey(*keys.get(), 0.0, type, value, size);
}

// Puts the value at the host's current time, reusing a key within 0.1 of it.
void CMCParameterUpdate::SetKeyAtCurrentTime(IAVXParameter& parameter, const Guid& type, const void* value,
                                             int32_t size) {
  Held<IAVXKeyframes> keys;
  if (parameter.QueryInterface(kIidKeyframes, keys.OutVoid()) < 0 || !keys) return;
  double now = 0.0;
  ThrowIfFailed(time_->GetTime(&now));
  SetOrAddKey(*keys.get(), now, type, value, size);
}

void CMCParameterUpdate::SetOrAddKey(IAVXKeyframes& keys, double time, const Guid& type, const void* value,
                                     int32_t size) {
  int32_t index = -1;
  double distance = 0.0;
  // With keys at 10, a time of 10.05 overwrites that key and 10.2 adds a new one. A failed FindKey
  // also adds a key.
  if (keys.FindKey(time, &index, &distance) >= 0 && std::fabs(distance) < 0.1) {
    ThrowIfFailed(keys.SetKey(index, type, value, size));
  } else {
    ThrowIfFailed(keys.AddKey(time, type, value, size));
  }
}

// The temporary NonDelegatingAddRef keeps the object alive through Initialize and the interface
// query, and the NonDelegatingRelease at the end balances it. The result of the first failing step
// is returned.
HResult CreateParameterUpdateComponent(const Guid& effectClassId, IACFUnknown* host, IACFUnknown* outer,
                                       const Guid& iid, void** out) {
  auto* component = new (std::nothrow) CMCParameterUpdate(outer);
  if (component == nullptr) return kAvxOutOfMemory;
  component->NonDelegatingAddRef();
  HResult result = component->Initialize(host, effectClassId);
  if (result >= 0) result = component->NonDelegatingQueryInterface(iid, out);
  component->NonDelegatingRelease();
  return result;
}

}  // namespace tw::avx
