/*
 * Describes an effect to the host through definition factories. DefineInputs declares the
 * background and clip inputs. DefineParameters walks the library effect's GetParamInfo list and
 * turns each parameter into a host parameter with a control. DefineExtraGroups adds the Options
 * buttons and the preset controls. Library defaults are converted to the host's units and written
 * as the raw bytes of the parameter's value type, and heading parameters open groups that later
 * parameters join until a closing heading adds the group to the effect.
 */
#include "adapters/avx/parameter_definitions.h"

#include <cstring>
#include <string>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"
#include "adapters/avx/effect_table.h"
#include "util/vt_string.h"

namespace tw::avx {

namespace {

// DefineParameters returns this when the class is not in the effect table or has no parameter
// rows.
constexpr HResult kNoSuchEffect = static_cast<HResult>(0xA0000069u);

struct HostDefault {
  // There is room for the largest default, the three doubles of a colour; size is the byte count
  // written, or 0 for an unknown kind.
  uint8_t bytes[24];
  int32_t size;
};

const Guid* ValueTypeOf(int32_t kind) {
  switch (kind) {
    case kParamPoint:
      return &kTypePoint;
    case kParamChoice:
      return &kTypeChoice;
    case kParamSlider:
      return &kTypeSlider;
    case kParamColour:
      return &kTypeColour;
    case kParamCheckBox:
      return &kTypeCheckBox;
    default:
      // Any other kind gives null, and DefineParameters skips such a parameter.
      return nullptr;
  }
}

// A parameter's default in the host's units: the bytes of its value type.
HostDefault HostDefaultOf(const ParamDescriptor& d, const ParamValue& value) {
  HostDefault host{};
  const auto put = [&host](const auto& v) {
    std::memcpy(host.bytes, &v, sizeof v);
    host.size = sizeof v;
  };
  switch (d.kind) {
    case kParamPoint: {
      // Defaults are on the host's ±500 scale (its values on a ±0.5 one).
      const double xy[2] = {-500.0 + 1000.0 * value.point.x, -500.0 + 1000.0 * value.point.y};
      put(xy);
      break;
    }
    case kParamChoice:
      put(value.choice);
      break;
    case kParamSlider: {
      // In single precision, as the hosts have always received it.
      const float h = d.minimum + (d.maximum - d.minimum) * value.slider;
      put(static_cast<double>(h));
      break;
    }
    case kParamColour: {
      // The low byte is red: 0x336699 gives red 0x99/255 = 0.6, green 0.4 and blue 0.2.
      const double rgb[3] = {(value.colour & 0xFF) / 255.0, (value.colour >> 8 & 0xFF) / 255.0,
                             (value.colour >> 16 & 0xFF) / 255.0};
      put(rgb);
      break;
    }
    case kParamCheckBox:
      put(int32_t{value.checked != 0 ? 1 : 0});
      break;
    default:
      break;
  }
  return host;
}

// The UI kind of a parameter kind, or null.
const Guid* UIKindOf(int32_t kind) {
  switch (kind) {
    case kParamPoint:
      return &kUIPoint;
    case kParamChoice:
      return &kUIChoice;
    case kParamSlider:
      return &kUISlider;
    case kParamColour:
      return &kUIColour;
    case kParamCheckBox:
      return &kUICheckBox;
    default:
      return nullptr;
  }
}

// Choices and check boxes are set once; the others may be animated.
int32_t AnimatableFlagOf(int32_t kind) { return kind == kParamChoice || kind == kParamCheckBox ? 0 : 1; }

// A library text (at most `size` bytes, maybe unterminated) in UTF-16.
std::wstring Wide(const char* text, size_t size) {
  // strnlen keeps the read within size bytes when the library's field has no terminator; a
  // conversion without a buffer gives an empty string.
  const std::string bytes(text, strnlen(text, size));
  const VtUnicodeString wide = VtString(bytes.c_str()).ToUnicode();
  return wide.GetBuffer() != nullptr ? std::wstring(wide.GetBuffer()) : std::wstring();
}

template <class Definition>
Held<Definition> Create(IACFDefinitionFactory& factory, const Guid& classId, const Guid& iid) {
  Held<Definition> made;
  ThrowIfFailed(factory.CreateInstance(classId, nullptr, iid, made.OutVoid()));
  // A factory that reports success but returns nothing is treated as a failure too.
  if (!made) throw kAvxUnexpected;
  return made;
}

void SetInt(IACFDefinition& definition, const Guid& attribute, const Guid& type, int32_t value) {
  ThrowIfFailed(definition.SetAttribute(attribute, type, &value, sizeof value));
}

// Each call makes a new library effect, which is released when the Held goes.
Held<IVideoEffect> MakeEffect(int32_t index) {
  Held<IVideoEffect> effect(RequireLibrary().CreateEffect(index));
  if (!effect) throw kAvxUnexpected;
  return effect;
}

// One parameter's host parameter and control (a choice's list inside a group
// of its name); the caller's reference.
Held<IACFUIElement> DefineParameter(IACFDefinitionFactory& factory, const Guid& id, const ParamDescriptor& d,
                                    ParamValue value, bool twoInputs) {
  Held<IACFParameterDefinition> parameter =
      Create<IACFParameterDefinition>(factory, kClassParameterDefinition, kIidParameterDefinition);
  const std::wstring name = Wide(d.name, sizeof d.name);
  // Sliders carry room for the value after their name.
  const std::wstring longName = d.kind == kParamSlider ? name + L"        " : name;
  // DefineParameter is only reached for kinds with a value type, because DefineParameters skips
  // the rest, so the dereference has an object.
  const Guid& type = *ValueTypeOf(d.kind);
  ThrowIfFailed(
      parameter->Initialize(id, longName.c_str(), name.c_str(), type, AnimatableFlagOf(d.kind), 0, 0, 0));
  // A default that selects a hidden label falls back to item 0, since the hidden label gets no
  // list item.
  if (d.kind == kParamChoice && HidesChoiceLabel(twoInputs, d, value.choice)) value.choice = 0;
  const HostDefault initial = HostDefaultOf(d, value);
  ThrowIfFailed(parameter->SetAttribute(kAttributeDefault, type, initial.bytes, initial.size));
  if (d.kind == kParamSlider) {
    const double minimum = d.minimum, maximum = d.maximum;
    // Slider bounds go to the host as doubles, in the same value type as the default.
    ThrowIfFailed(parameter->SetAttribute(kAttributeSliderMinimum, type, &minimum, sizeof minimum));
    ThrowIfFailed(parameter->SetAttribute(kAttributeSliderMaximum, type, &maximum, sizeof maximum));
  }

  Held<IACFUIElement> control = Create<IACFUIElement>(factory, kClassUIElement, kIidUIElement);
  ThrowIfFailed(control->Initialize(kNullGuid, nullptr, nullptr, UIKindOf(d.kind), parameter.get()));
  // Only choices get list items and an enclosing group; other controls are returned directly.
  if (d.kind != kParamChoice) return control;

  // Items keep their label's index as value, also after a hidden label.
  const int32_t labels = d.choiceCount < kMaxChoices ? d.choiceCount : kMaxChoices;
  for (int32_t i = 0; i < labels; ++i) {
    // With labels Opaque, Transparent and Blurred on a two-input effect's Background parameter,
    // only items 0 and 2 are made.
    if (HidesChoiceLabel(twoInputs, d, i)) continue;
    const std::wstring label = Wide(d.choiceLabels[i], kChoiceLabelBytes);
    Held<IACFUIElement> item = Create<IACFUIElement>(factory, kClassUIElement, kIidUIElement);
    ThrowIfFailed(item->Initialize(kNullGuid, label.c_str(), label.c_str(), &kUIListItem, parameter.get()));
    SetInt(*item.get(), kAttributeDefault, kTypeChoice, i);
    ThrowIfFailed(control->AddItem(item.get()));
  }
  // The group carries the parameter's name and the null identifier, and the caller receives the
  // group instead of the list.
  Held<IACFUIElement> group;
  ThrowIfFailed(DefineGroup(&factory, name.c_str(), kNullGuid, group.Out()));
  ThrowIfFailed(group->AddItem(control.get()));
  return group;
}

}  // namespace

bool HidesChoiceLabel(bool twoInputs, const ParamDescriptor& d, int32_t label) {
  // Only two-input effects hide anything, and both text comparisons are exact.
  if (!twoInputs || label < 0 || label >= kMaxChoices) return false;
  return Wide(d.name, sizeof d.name) == L"Background" &&
         Wide(d.choiceLabels[label], kChoiceLabelBytes) == L"Transparent";
}

HResult DefineInputs(const Guid& classId, IACFDefinitionFactory* factory, IACFEffectDefinition* effect) {
  if (factory == nullptr || effect == nullptr) return kAvxNullPointer;
  // The background input is declared first for every effect, which matches Render reading input 0
  // as the background.
  ThrowIfFailed(effect->DefineInput(kInputBackground, nullptr, 0));
  // GetFlags makes a library effect, so a missing library or effect throws from here.
  if (EffectDescriptor::HasTwoInputs(EffectDescriptor::FromClassId(classId).GetFlags())) {
    ThrowIfFailed(effect->DefineInput(kInputNamed, L"Incoming", 0));
    ThrowIfFailed(effect->DefineInput(kInputNamed, L"Outgoing", 0));
  } else {
    ThrowIfFailed(effect->DefineInput(kInputNamed, nullptr, 0));
  }
  ThrowIfFailed(effect->DefineOutput(kOutput, 0, 0));
  ThrowIfFailed(effect->SetFormat(4, 1, 0));
  return kAvxOk;
}

HResult DefineParameters(const Guid& classId, IACFDefinitionFactory* factory, IACFEffectDefinition* effect) {
  if (factory == nullptr || effect == nullptr) return kAvxNullPointer;
  const EffectDescriptor rows = EffectDescriptor::FromClassId(classId);
  // An unknown class, or one without parameter rows, is refused.
  if (!rows.IsValid()) return kNoSuchEffect;
  if (rows.rowCount == 0) return kAvxOk;
  Held<IVideoEffect> object = MakeEffect(rows.index);
  const bool twoInputs = EffectDescriptor::HasTwoInputs(object->GetFlags());
  const bool hasPresets = object->GetPresetName(0) != nullptr;

  // Options and preset groups come before the parameters; Guarded's result is discarded, so the
  // parameters are defined whatever it returns.
  Guarded([&] { return DefineExtraGroups(classId, factory, effect); });

  Held<IACFUIElement> group;  // the open group
  ParamDescriptor d;
  // The descriptor is zeroed once before the loop, not once per parameter.
  std::memset(&d, 0, sizeof d);
  // Parameter k's host identifier is row k of the effect's group, so the library's GetParamInfo
  // order must match kParameterTable; beyond the group the identifier is all zero. The loop ends
  // at the first k the library does not describe.
  for (int32_t k = 0; object->GetParamInfo(k, &d); ++k) {
    const Guid id = rows.GetParameterId(k);
    if (d.kind == kParamGroup) {
      if (d.groupStyle == 0) {
        // A heading opens a group; one still open is dropped.
        const std::wstring name = Wide(d.name, sizeof d.name);
        ThrowIfFailed(DefineGroup(factory, name.c_str(), id, group.Out()));
      } else if (group) {
        ThrowIfFailed(effect->AddControl(group.get()));
        group.Reset();
      }
      continue;
    }
    if (ValueTypeOf(d.kind) == nullptr) continue;
    ParamValue value = d.defaultValue;
    // When the library gives one, preset 0's value replaces the parameter's own default.
    if (hasPresets) {
      ParamValue preset;
      if (object->GetPresetValue(0, k, &preset)) value = preset;
    }
    Held<IACFUIElement> control = DefineParameter(*factory, id, d, value, twoInputs);
    if (group) {
      ThrowIfFailed(group->AddItem(control.get()));
    } else {
      ThrowIfFailed(effect->AddControl(control.get()));
    }
  }
  return kAvxOk;
}

HResult DefineGroup(IACFDefinitionFactory* factory, const wchar_t* name, const Guid& id,
                    IACFUIElement** out) {
  if (factory == nullptr) return kAvxNullPointer;
  if (name == nullptr || out == nullptr) return kAvxUnexpected;
  Held<IACFUIElement> group = Create<IACFUIElement>(*factory, kClassUIElement, kIidUIElement);
  ThrowIfFailed(group->Initialize(id, name, name, nullptr, nullptr));
  SetInt(*group.get(), kAttributeGroup, kTypeInt32, 1);
  *out = group.Detach();
  return kAvxOk;
}

HResult DefineButton(IACFDefinitionFactory* factory, IACFEffectDefinition* effect, const Guid& id,
                     const wchar_t* name, IACFUIElement* group) {
  if (factory == nullptr || effect == nullptr) return kAvxNullPointer;
  if (IsEqualGuid(id, kNullGuid) || name == nullptr) return kAvxUnexpected;
  Held<IACFParameterDefinition> parameter =
      Create<IACFParameterDefinition>(*factory, kClassParameterDefinition, kIidParameterDefinition);
  // A button is a non-animated check-box parameter marked by the button attribute and shown as a
  // push button.
  ThrowIfFailed(parameter->Initialize(id, name, name, kTypeCheckBox, 0, 0, 0, 0));
  SetInt(*parameter.get(), kAttributeButton, kTypeInt32, 1);
  Held<IACFUIElement> button = Create<IACFUIElement>(*factory, kClassUIElement, kIidUIElement);
  ThrowIfFailed(button->Initialize(kNullGuid, nullptr, nullptr, &kUIPushButton, parameter.get()));
  // Without a group, the button goes straight onto the effect.
  return ThrowIfFailed(group != nullptr ? group->AddItem(button.get()) : effect->AddControl(button.get()));
}

HResult DefineOptionsGroup(IACFDefinitionFactory* factory, IACFEffectDefinition* effect) {
  if (factory == nullptr || effect == nullptr) return kAvxNullPointer;
  // Without product services, no Options group is defined and the call still succeeds.
  if (RequireLibrary().GetProductServices() == nullptr) return kAvxOk;
  Held<IACFUIElement> group;
  ThrowIfFailed(DefineGroup(factory, L"Options", kGroupOptions, group.Out()));
  ThrowIfFailed(DefineButton(factory, effect, kButtonInfo, L"Info...", group.get()));
  ThrowIfFailed(DefineButton(factory, effect, kButtonHelp, L"Help...", group.get()));
  return ThrowIfFailed(effect->AddControl(group.get()));
}

HResult DefinePresetControls(const Guid& classId, IACFDefinitionFactory* factory,
                             IACFEffectDefinition* effect) {
  if (factory == nullptr || effect == nullptr) return kAvxNullPointer;
  Held<IVideoEffect> object = MakeEffect(EffectDescriptor::FromClassId(classId).index);

  Held<IACFUIElement> group;
  ThrowIfFailed(DefineGroup(factory, L"Presets", kGroupPresets, group.Out()));
  Held<IACFParameterDefinition> popup =
      Create<IACFParameterDefinition>(*factory, kClassParameterDefinition, kIidParameterDefinition);
  ThrowIfFailed(popup->Initialize(kPresetPopup, L"Preset", L"Preset", kTypePresetPopup, 0, 0, 0, 0));
  SetInt(*popup.get(), kAttributePresetControl, kTypeInt32, 1);
  Held<IACFUIElement> list = Create<IACFUIElement>(*factory, kClassUIElement, kIidUIElement);
  ThrowIfFailed(list->Initialize(kNullGuid, nullptr, nullptr, &kUIChoice, popup.get()));

  const auto addItem = [&](const std::wstring& name, int32_t value) {
    Held<IACFUIElement> item = Create<IACFUIElement>(*factory, kClassUIElement, kIidUIElement);
    ThrowIfFailed(item->Initialize(kNullGuid, name.c_str(), name.c_str(), &kUIListItem, popup.get()));
    SetInt(*item.get(), kAttributeDefault, kTypePresetPopup, value);
    ThrowIfFailed(list->AddItem(item.get()));
  };
  int32_t presets = 0;
  // With three presets the items have values 0, 1 and 2 and (None) has 3; the open and save items
  // use their own constants.
  for (const char* name; (name = object->GetPresetName(presets)) != nullptr; ++presets) {
    addItem(Wide(name, std::strlen(name)), presets);
  }
  addItem(L"(None)", presets);
  addItem(L"Open preset...", kPopupOpenPreset);
  addItem(L"Save preset...", kPopupSavePreset);
  // Default 0 selects the first preset, or (None) when the effect has no presets, since (None)
  // then has value 0.
  SetInt(*popup.get(), kAttributeDefault, kTypePresetPopup, 0);

  Held<IACFParameterDefinition> keyframe =
      Create<IACFParameterDefinition>(*factory, kClassParameterDefinition, kIidParameterDefinition);
  ThrowIfFailed(keyframe->Initialize(kPresetAsKeyframe, L"Insert Preset as Keyframe",
                                     L"Insert Preset as Keyframe", kTypeCheckBox, 0, 0, 0, 0));
  SetInt(*keyframe.get(), kAttributePresetControl, kTypeInt32, 1);
  Held<IACFUIElement> box = Create<IACFUIElement>(*factory, kClassUIElement, kIidUIElement);
  ThrowIfFailed(box->Initialize(kNullGuid, nullptr, nullptr, &kUICheckBox, keyframe.get()));

  // The list and the keyframe box are added to the group only after both are set up, and the group
  // is added to the effect last.
  ThrowIfFailed(group->AddItem(list.get()));
  ThrowIfFailed(group->AddItem(box.get()));
  return ThrowIfFailed(effect->AddControl(group.get()));
}

HResult DefineExtraGroups(const Guid& classId, IACFDefinitionFactory* factory, IACFEffectDefinition* effect) {
  // A failing Options group throws, so the preset controls are only defined after it succeeds.
  ThrowIfFailed(DefineOptionsGroup(factory, effect));
  return DefinePresetControls(classId, factory, effect);
}

}  // namespace tw::avx
