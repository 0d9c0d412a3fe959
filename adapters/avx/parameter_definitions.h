// The host parameters and controls of an effect component, defined at
// registration from the effect's parameter descriptors: one host parameter
// per parameter (identified by the parameter table), grouped as the effect
// groups them, then the "Options" and "Presets" groups. Failing host calls
// are thrown (avx_result.h).
#pragma once
#include "adapters/avx/avx_api.h"

namespace tw::avx {

// The built-in presets' popup: preset i is value i, then these.
constexpr int32_t kPopupOpenPreset = 101;
constexpr int32_t kPopupSavePreset = 102;

// The inputs ("Incoming" and "Outgoing" beside the background for two-input
// effects) and the output of the effect of `classId`.
HResult DefineInputs(const Guid& classId, IACFDefinitionFactory* factory, IACFEffectDefinition* effect);
// The effect's parameters and controls; kAvxUnexpected without its effect.
HResult DefineParameters(const Guid& classId, IACFDefinitionFactory* factory, IACFEffectDefinition* effect);

// A group headed `name` into `out` (the caller's reference).
HResult DefineGroup(IACFDefinitionFactory* factory, const wchar_t* name, const Guid& id, IACFUIElement** out);
// A push button: into `group` when given, else at the effect's top level.
HResult DefineButton(IACFDefinitionFactory* factory, IACFEffectDefinition* effect, const Guid& id,
                     const wchar_t* name, IACFUIElement* group);
// "Options" with "Info..." and "Help...", when the library has its services.
HResult DefineOptionsGroup(IACFDefinitionFactory* factory, IACFEffectDefinition* effect);
// "Presets": the preset popup and "Insert Preset as Keyframe".
HResult DefinePresetControls(const Guid& classId, IACFDefinitionFactory* factory,
                             IACFEffectDefinition* effect);
HResult DefineExtraGroups(const Guid& classId, IACFDefinitionFactory* factory, IACFEffectDefinition* effect);

// True for the label "Transparent" of a choice named "Background" of a
// two-input effect: a transition has no background to show through, so the
// label is not offered and a value naming it becomes 0.
bool HidesChoiceLabel(bool twoInputs, const ParamDescriptor& d, int32_t label);

}  // namespace tw::avx
