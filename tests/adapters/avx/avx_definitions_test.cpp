// The host parameters and controls an effect component defines at
// registration: inputs, the "Options" and "Presets" groups, and one host
// parameter per effect parameter with its default in the host's units.
#include <gtest/gtest.h>

#include <cstring>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/effect_table.h"
#include "tests/adapters/avx/avx_testing.h"

namespace tw::testing {
namespace {

using namespace avx;

// Copies the object representation of `value`, `sizeof value` bytes, so attribute values can be
// compared byte for byte. For an array argument such as `double[3]` the copy covers every element,
// 24 bytes.
template <class T>
std::vector<uint8_t> Bytes(const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  return std::vector<uint8_t>(bytes, bytes + sizeof value);
}

// Widens each `char` to `wchar_t` one at a time, with no code-page conversion.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// The effect definition the host recorded for component `index`.
const RecordedDefinition& Register(LoadedAvx& avx, AvxHost& host, uint32_t index) {
  // `out` only receives the component's result; the checks below read what the host's factory
  // recorded instead.
  void* out = nullptr;
  EXPECT_EQ(avx.registerComponent(&host, index, &out), kAvxOk);
  // Shared, empty fallback. When the factory recorded zero or several definitions, callers get
  // this, so their checks fail on content instead of indexing an empty vector.
  static RecordedDefinition none;
  const std::vector<RecordedDefinition*> definitions = host.factory.Definitions();
  return definitions.size() == 1 ? *definitions[0] : none;
}

void ExpectButton(const RecordedDefinition* button, const Guid& id, const wchar_t* name) {
  // `ASSERT_` in a void helper returns from this helper only; the calling test goes on.
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(GuidString(button->guids[1]), GuidString(kUIPushButton));
  ASSERT_NE(button->parameter, nullptr);
  const RecordedDefinition& p = *button->parameter;
  EXPECT_EQ(GuidString(p.guids[0]), GuidString(id));
  EXPECT_EQ(GuidString(p.guids[1]), GuidString(kTypeCheckBox));
  EXPECT_EQ(p.texts, (std::vector<std::wstring>{name, name}));
  EXPECT_EQ(p.numbers, (std::vector<int32_t>{0, 0, 0, 0}));
  // Besides type and texts, a button is told apart from a plain check box only by the button
  // attribute being 1.
  EXPECT_EQ(p.Int(kAttributeButton), 1);
}

// Checks the groups every effect has and returns the popup's item names.
std::vector<std::wstring> CheckFixedGroups(const RecordedDefinition& effect, int32_t presets) {
  std::vector<std::wstring> names;
  // An effect with fewer than two children returns no names, so the caller's comparison with the
  // expected item list fails instead of dereferencing a missing group.
  EXPECT_GE(effect.children.size(), 2u);
  if (effect.children.size() < 2) return names;
  const RecordedDefinition& options = *effect.children[0];
  EXPECT_EQ(GuidString(options.guids[0]), GuidString(kGroupOptions));
  EXPECT_TRUE(options.noKind);
  EXPECT_EQ(options.texts, (std::vector<std::wstring>{L"Options", L"Options"}));
  EXPECT_EQ(options.Int(kAttributeGroup), 1);
  EXPECT_EQ(options.children.size(), 2u);
  if (options.children.size() == 2) {
    ExpectButton(options.children[0], kButtonInfo, L"Info...");
    ExpectButton(options.children[1], kButtonHelp, L"Help...");
  }

  const RecordedDefinition& group = *effect.children[1];
  EXPECT_EQ(GuidString(group.guids[0]), GuidString(kGroupPresets));
  EXPECT_EQ(group.texts, (std::vector<std::wstring>{L"Presets", L"Presets"}));
  EXPECT_EQ(group.Int(kAttributeGroup), 1);
  EXPECT_EQ(group.children.size(), 2u);
  if (group.children.size() != 2) return names;
  const RecordedDefinition& list = *group.children[0];
  EXPECT_EQ(GuidString(list.guids[1]), GuidString(kUIChoice));
  const RecordedDefinition* popup = list.parameter;
  EXPECT_NE(popup, nullptr);
  if (popup == nullptr) return names;
  EXPECT_EQ(GuidString(popup->guids[0]), GuidString(kPresetPopup));
  EXPECT_EQ(GuidString(popup->guids[1]), "4EB1A950-7103-11D6-A663-0030658A6504");
  EXPECT_EQ(popup->texts, (std::vector<std::wstring>{L"Preset", L"Preset"}));
  EXPECT_EQ(popup->numbers, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(popup->Int(kAttributePresetControl), 1);
  EXPECT_EQ(popup->Int(kAttributeDefault), 0);
  // Every list item points at the same popup parameter and carries its own value as its default
  // attribute.
  for (size_t i = 0; i < list.children.size(); ++i) {
    const RecordedDefinition& item = *list.children[i];
    names.push_back(item.texts[0]);
    EXPECT_EQ(item.texts[1], item.texts[0]);
    EXPECT_EQ(GuidString(item.guids[1]), GuidString(kUIListItem));
    EXPECT_EQ(item.parameter, popup);
    // Items up to and including index `presets` (the presets, then "(None)") take their index. The
    // two after it take 101 and 102. With two presets: 0, 1, "(None)" 2, "Open preset..." 101,
    // "Save preset..." 102.
    const int32_t expected = i < static_cast<size_t>(presets) + 1
                                 ? static_cast<int32_t>(i)
                                 : 101 + static_cast<int32_t>(i) - presets - 1;
    EXPECT_EQ(item.Int(kAttributeDefault), expected) << i;
  }
  const RecordedDefinition& box = *group.children[1];
  EXPECT_EQ(GuidString(box.guids[1]), GuidString(kUICheckBox));
  EXPECT_NE(box.parameter, nullptr);
  if (box.parameter != nullptr) {
    EXPECT_EQ(GuidString(box.parameter->guids[0]), "E0F214B5-3018-42A4-AE00-6B82CB840968");
    EXPECT_EQ(box.parameter->texts[0], L"Insert Preset as Keyframe");
    EXPECT_EQ(box.parameter->Int(kAttributePresetControl), 1);
  }
  return names;
}

// The controls below `node` that carry a parameter, depth first.
void CollectControls(const RecordedDefinition& node, std::vector<const RecordedDefinition*>& out) {
  // Depth first in child order. A child with a parameter is a control and is not descended into,
  // so a choice's list items stay out. A kind-less child is a group and is searched. Anything else
  // is skipped.
  for (const RecordedDefinition* child : node.children) {
    // List items also carry a parameter (their list's), so they are excluded by their UI type.
    if (child->parameter != nullptr && !IsEqualGuid(child->guids[1], kUIListItem)) {
      out.push_back(child);
    } else if (child->noKind) {
      CollectControls(*child, out);
    }
  }
}

// A parameter's default in the host's units, by the host's own rules.
std::vector<uint8_t> HostDefaultOf(const ParamDescriptor& d, const ParamValue& v) {
  // Returns an empty vector for any kind not handled here, which then matches no recorded default.
  switch (d.kind) {
    case kParamChoice:
      return Bytes(v.choice);
    case kParamSlider:
      // In single precision, as the plug-in's hosts have always received it.
      return Bytes(static_cast<double>(d.minimum + (d.maximum - d.minimum) * v.slider));
    case kParamColour: {
      // Red is the low byte. 0x00336699 gives 0x99/255 = 0.6, 0x66/255 = 0.4, 0x33/255 = 0.2.
      const double rgb[3] = {(v.colour & 0xFF) / 255.0, (v.colour >> 8 & 0xFF) / 255.0,
                             (v.colour >> 16 & 0xFF) / 255.0};
      return Bytes(rgb);
    }
    case kParamCheckBox:
      // The low byte: a word 0x3F800000 is off.
      return Bytes(int32_t{v.bytes[0] != 0 ? 1 : 0});
    default:
      return {};
  }
}

TEST(AvxDefinitions, EveryEffectDefinesItsParametersAndControls) {
  RealLibrary real;
  ASSERT_NE(real.object, nullptr);
  ASSERT_TRUE(real.installed.registered());
  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  // Each effect gets a fresh `AvxHost`, so `Register` sees only that effect's definition.
  for (int32_t index = 0; index < kEffectCount; ++index) {
    IVideoEffect* effect = real.object->CreateEffect(index);
    ASSERT_NE(effect, nullptr);
    SCOPED_TRACE(effect->GetName());
    AvxHost host;
    const RecordedDefinition& e = Register(avx, host, index);

    // Inputs in the order the render numbers them, then the output.
    ASSERT_EQ(e.inputs.size(), 4u);
    EXPECT_EQ(GuidString(e.inputs[0].first), "1867872D-DA5C-4192-ABEA-AC39A45F2B8A");
    EXPECT_EQ(e.inputs[0].second, L"");
    EXPECT_EQ(GuidString(e.inputs[1].first), "1867872A-DA5C-4192-ABEA-AC39A45F2B8A");
    EXPECT_EQ(e.inputs[1].second, L"Incoming");
    EXPECT_EQ(GuidString(e.inputs[2].first), "1867872A-DA5C-4192-ABEA-AC39A45F2B8A");
    EXPECT_EQ(e.inputs[2].second, L"Outgoing");
    EXPECT_EQ(GuidString(e.inputs[3].first), "1867872B-DA5C-4192-ABEA-AC39A45F2B8A");
    EXPECT_EQ(e.format, (std::vector<int32_t>{4, 1, 0}));

    std::vector<std::wstring> presets;
    // Counts presets by asking for names until the effect returns null.
    while (const char* name = effect->GetPresetName(static_cast<int32_t>(presets.size()))) {
      presets.push_back(Wide(name));
    }
    std::vector<std::wstring> items = presets;
    // The popup lists the effect's presets first, then the three fixed items.
    items.insert(items.end(), {L"(None)", L"Open preset...", L"Save preset..."});
    EXPECT_EQ(CheckFixedGroups(e, static_cast<int32_t>(presets.size())), items);

    // One control per parameter that is not a group, in order.
    std::vector<const RecordedDefinition*> controls;
    RecordedDefinition own = e;
    // Drops the "Options" and "Presets" groups so only the effect's own controls are collected.
    // `std::min` keeps the erase in range when fewer than two children were recorded.
    own.children.erase(own.children.begin(), own.children.begin() + std::min<size_t>(2, own.children.size()));
    CollectControls(own, controls);
    const EffectDescriptor rows = EffectDescriptor::FromIndex(index);
    // `c` walks the collected controls in step with the non-group parameters.
    size_t c = 0;
    for (int32_t k = 0;; ++k) {
      ParamDescriptor d{};
      // The parameter list ends at the first index `GetParamInfo` rejects.
      if (!effect->GetParamInfo(k, &d)) break;
      // Groups produce no control of their own, so they do not advance `c`.
      if (d.kind == kParamGroup) continue;
      SCOPED_TRACE(d.name);
      ASSERT_LT(c, controls.size());
      const RecordedDefinition& control = *controls[c++];
      const RecordedDefinition& p = *control.parameter;
      EXPECT_EQ(GuidString(p.guids[0]), GuidString(rows.GetParameterId(k)));
      const std::wstring name = Wide(d.name);
      // A slider's long name carries eight trailing spaces; its short name does not.
      EXPECT_EQ(p.texts[0], d.kind == kParamSlider ? name + L"        " : name);
      EXPECT_EQ(p.texts[1], name);
      // Indexed by `d.kind`, so this order has to match the numbering of the parameter kinds.
      const Guid* types[] = {&kTypePoint, &kTypeChoice, &kTypeSlider, &kTypeColour, &kTypeCheckBox};
      EXPECT_EQ(GuidString(p.guids[1]), GuidString(*types[d.kind]));
      EXPECT_EQ(p.numbers,
                (std::vector<int32_t>{d.kind == kParamChoice || d.kind == kParamCheckBox ? 0 : 1, 0, 0, 0}));
      ParamValue value = d.defaultValue;
      // When the effect has presets, preset 0's value replaces the descriptor's default as the
      // expected host default.
      if (!presets.empty()) effect->GetPresetValue(0, k, &value);
      const RecordedAttribute* initial = p.Find(kAttributeDefault);
      ASSERT_NE(initial, nullptr);
      EXPECT_EQ(GuidString(initial->type), GuidString(*types[d.kind]));
      EXPECT_EQ(initial->value, HostDefaultOf(d, value));
      if (index == kEffectDotMatrix && d.kind == kParamCheckBox) {
        // "Transparent" of preset 0 is the whole word 0x3F800000: off.
        EXPECT_EQ(static_cast<uint32_t>(value.colour), 0x3F800000u);
        EXPECT_EQ(initial->value, Bytes(int32_t{0}));
      }
      if (d.kind == kParamSlider) {
        // `Find` is dereferenced directly: a slider must define both range attributes.
        EXPECT_EQ(p.Find(kAttributeSliderMinimum)->value, Bytes(static_cast<double>(d.minimum)));
        EXPECT_EQ(p.Find(kAttributeSliderMaximum)->value, Bytes(static_cast<double>(d.maximum)));
      }
      if (d.kind == kParamChoice) {
        // The list sits in a group of the parameter's name.
        ASSERT_EQ(control.children.size(), static_cast<size_t>(d.choiceCount));
        for (int32_t i = 0; i < d.choiceCount; ++i) {
          EXPECT_EQ(control.children[i]->texts[0], Wide(d.choiceLabels[i]));
          EXPECT_EQ(control.children[i]->Int(kAttributeDefault), i);
        }
      }
    }
    // Every collected control was matched, so no control exists without a parameter.
    EXPECT_EQ(c, controls.size());

    if (index == kEffectInkbrightPlus) {
      std::vector<std::wstring> top;
      for (const RecordedDefinition* child : e.children) {
        // Groups are labelled by their own text, controls by their parameter's short name.
        top.push_back(child->noKind ? child->texts[0] : child->parameter->texts[1]);
      }
      EXPECT_EQ(top, (std::vector<std::wstring>{L"Options", L"Presets", L"Lines", L"Paint", L"Tempo",
                                                L"Cross Fade"}));
      ASSERT_EQ(e.children.size(), 6u);
      EXPECT_EQ(e.children[2]->children.size(), 4u);
      EXPECT_EQ(e.children[3]->children.size(), 8u);
      // The "Lines" group takes parameter 0's identifier, so a group parameter still fills its row
      // in the identifier table.
      EXPECT_EQ(GuidString(e.children[2]->guids[0]), GuidString(rows.GetParameterId(0)));
    }
    effect->Release();
  }
}

TEST(AvxDefinitions, DefaultsInTheHostsUnits) {
  // The stub's parameters: "Amount" 0.25 of 0..100, "Style" 2, a closing
  // group without an open one, "Tint" 0x00336699, "Invert" on.
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  AvxHost host;
  const RecordedDefinition& e = Register(avx, host, kEffectOil);
  std::vector<const RecordedDefinition*> controls;
  RecordedDefinition own = e;
  // No `std::min` here: the stub always yields both fixed groups, and the check at 249 relies on
  // the rest.
  own.children.erase(own.children.begin(), own.children.begin() + 2);
  CollectControls(own, controls);
  // Four controls from five parameters: the closing group makes none.
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0]->parameter->Find(kAttributeDefault)->value, Bytes(25.0));
  EXPECT_EQ(controls[1]->parameter->Find(kAttributeDefault)->value, Bytes(int32_t{2}));
  const double tint[3] = {0.6, 0.4, 0.2};
  EXPECT_EQ(controls[2]->parameter->Find(kAttributeDefault)->value, Bytes(tint));
  EXPECT_EQ(controls[3]->parameter->Find(kAttributeDefault)->value, Bytes(int32_t{1}));
  // The choice's list in a group of its name, without an identifier.
  ASSERT_EQ(own.children.size(), 4u);
  EXPECT_TRUE(own.children[1]->noKind);
  EXPECT_EQ(own.children[1]->texts[0], L"Style");
  EXPECT_EQ(GuidString(own.children[1]->guids[0]), GuidString(kNullGuid));
  // The stub has no presets: the popup offers only the three fixed items.
  EXPECT_EQ(CheckFixedGroups(e, 0),
            (std::vector<std::wstring>{L"(None)", L"Open preset...", L"Save preset..."}));
}

TEST(AvxDefinitions, APointAndAChoiceOfBackgrounds) {
  // The stub's two further parameters: "Centre" (0.25, 0.75), and
  // "Background" with "Black", "White", "Transparent", at "Transparent".
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  // Set before `Register`, so the two extra parameters are part of the definitions the host
  // records.
  avx.stub()->moreParams = true;
  AvxHost host;
  const RecordedDefinition& e = Register(avx, host, kEffectOil);
  std::vector<const RecordedDefinition*> controls;
  RecordedDefinition own = e;
  own.children.erase(own.children.begin(), own.children.begin() + std::min<size_t>(2, own.children.size()));
  CollectControls(own, controls);
  // The four earlier controls plus "Centre" at index 4 and "Background" at index 5.
  ASSERT_EQ(controls.size(), 6u);

  // A point's default on the host's scale of -500..500, animated.
  const RecordedDefinition& point = *controls[4]->parameter;
  EXPECT_EQ(point.texts[0], L"Centre");
  EXPECT_EQ(GuidString(point.guids[1]), GuidString(kTypePoint));
  EXPECT_EQ(GuidString(controls[4]->guids[1]), "0939E237-D8B8-0083-8357-AB474940BA18");
  EXPECT_EQ(point.numbers[0], 1);
  // On −500..500, 0.25 maps to −500 + 1000 × 0.25 = −250 and 0.75 to 250.
  const double centre[2] = {-250.0, 250.0};
  EXPECT_EQ(point.Find(kAttributeDefault)->value, Bytes(centre));

  // Two inputs and a choice named "Background": no "Transparent" item, the
  // others keep their numbers, and the default falls back to the first.
  const RecordedDefinition& list = *controls[5];
  EXPECT_EQ(list.parameter->texts[0], L"Background");
  // A choice's default is an `int32` index.
  EXPECT_EQ(list.parameter->Find(kAttributeDefault)->value, Bytes(int32_t{0}));
  ASSERT_EQ(list.children.size(), 2u);
  EXPECT_EQ(list.children[0]->texts[0], L"Black");
  EXPECT_EQ(list.children[0]->Int(kAttributeDefault), 0);
  EXPECT_EQ(list.children[1]->texts[0], L"White");
  EXPECT_EQ(list.children[1]->Int(kAttributeDefault), 1);
}

}  // namespace
}  // namespace tw::testing
