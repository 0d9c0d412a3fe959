// The parameter-update component: what a change in the host's parameters
// sets off (built-in presets, keys, preset files, the popup's reset).
#include <gtest/gtest.h>

#include <cstring>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/effect_table.h"
#include "tests/adapters/avx/avx_testing.h"

namespace tw::testing {
namespace {

using namespace avx;

// The host's parameters of one effect, every slider and colour animated
// (without keys), and the component that watches them.
struct ParameterSet {
  // Builds the host side for one effect index: a parameter-update component from that effect's
  // class factory, the two fixed preset controls, and one host parameter per effect parameter,
  // each filed under its parameter row's identifier.
  ParameterSet(LoadedAvx& avx, IVideoEffect& effect, int32_t index)
      : rows(EffectDescriptor::FromIndex(index)) {
    void* factory = nullptr;
    // The factory is looked up by the effect's parameter-update class id, not its effect class id.
    // If that fails the set keeps a null component, which each test checks before use.
    EXPECT_EQ(avx.getClassFactory(&host, &kEffectTable[index].parameterUpdateClassId, &kIidIACFClassFactory,
                                  &factory),
              kAvxOk);
    if (factory == nullptr) return;
    void* out = nullptr;
    EXPECT_EQ(
        static_cast<IACFClassFactory*>(factory)->CreateInstance(&host, nullptr, kIidIAVXUpdateParams, &out),
        kAvxOk);
    // The factory is released as soon as one instance exists; the component keeps its own
    // reference until the destructor releases it.
    static_cast<IACFClassFactory*>(factory)->Release();
    component = static_cast<IAVXUpdateParams*>(out);

    // Add hands out pointers into store, which context.parameters and byIndex keep, so the vector
    // must never reallocate. This reserve holds as long as the effect has at most 62 parameters
    // beside the two fixed controls.
    store.reserve(64);
    popup = &Add(kPresetPopup, IntParameter(kTypePresetPopup, 0));
    keyframeBox = &Add(kPresetAsKeyframe, IntParameter(kTypeCheckBox, 0));
    // Walks the effect's parameters until GetParamInfo refuses an index. Sliders start at their
    // minimum and are animated with no keys, and a colour gets three animated 0..1 component
    // sliders. Choices and check boxes are plain integers. Any other kind gets no host parameter
    // and no byIndex entry, so both maps skip that index.
    for (int32_t k = 0;; ++k) {
      ParamDescriptor d{};
      if (!effect.GetParamInfo(k, &d)) break;
      HostParameter* p = nullptr;
      switch (d.kind) {
        case kParamSlider:
          p = &Add(rows.GetParameterId(k), SliderParameter(d.minimum, d.minimum, d.maximum));
          p->animated = true;
          break;
        case kParamColour:
          p = &Add(rows.GetParameterId(k), ColourParameter(0.0, 0.0, 0.0));
          for (int32_t c = 0; c < 3; ++c) {
            p->components.push_back(SliderParameter(0.0, 0.0, 1.0));
            p->components.back().animated = true;
          }
          break;
        case kParamChoice:
          p = &Add(rows.GetParameterId(k), IntParameter(kTypeChoice, 0));
          break;
        case kParamCheckBox:
          p = &Add(rows.GetParameterId(k), IntParameter(kTypeCheckBox, 0));
          break;
        default:
          break;
      }
      if (p != nullptr) byIndex[k] = p;
    }
    // The clip's length: keys made for a slider that had none go at time 0 and at this end.
    context.length = 50;
  }
  ~ParameterSet() {
    if (component != nullptr) component->Release();
  }
  // Stores the parameter and files it under the text of its identifier, the key under which the
  // component finds it in the context.
  HostParameter& Add(const Guid& id, HostParameter parameter) {
    store.push_back(std::move(parameter));
    context.parameters[GuidString(id)] = &store.back();
    return store.back();
  }
  // Reports one changed identifier at the current time of 20. That is the time where a preset
  // written as keys adds its key.
  HResult Changed(const Guid& id) { return component->OnParameterChanged(&context, &second, &time, 1, &id); }

  const EffectDescriptor rows;
  AvxHost host;
  IAVXUpdateParams* component = nullptr;
  HostContext context;
  HostTime second{0.0};
  HostTime time{20.0};
  std::vector<HostParameter> store;
  std::map<int32_t, HostParameter*> byIndex;
  HostParameter* popup = nullptr;
  HostParameter* keyframeBox = nullptr;
};

// The memory bytes of a double, the form in which a key's value is stored.
std::vector<uint8_t> DoubleBytes(double v) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
  return std::vector<uint8_t>(bytes, bytes + sizeof v);
}

// Maps a preset fraction v onto the parameter's range: range 0..100 with v 0.5 gives 50. The sum
// is rounded through float before it widens back, so the expected key bytes are those of a
// single-precision result.
double SliderHostValue(const ParamDescriptor& d, float v) {
  return static_cast<float>(d.minimum + (d.maximum - d.minimum) * v);
}

// The stub library's effect, for its descriptors.
struct StubEffect {
  // Holds the library object and one effect, whose GetParamInfo shapes the ParameterSet; the
  // destructor releases them in the opposite order.
  explicit StubEffect(LoadedAvx& avx) : library(avx.NewLibraryObject()) {
    if (library != nullptr) effect = library->CreateEffect(kEffectOil);
  }
  ~StubEffect() {
    if (effect != nullptr) effect->Release();
    if (library != nullptr) library->Release();
  }
  IEffectLibrary* library;
  IVideoEffect* effect = nullptr;
};

TEST(AvxParameterUpdate, ChangesAreHandledOnceAndResetThePresetPopup) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  StubEffect stub(avx);
  ASSERT_NE(stub.effect, nullptr);
  ParameterSet set(avx, *stub.effect, kEffectOil);
  ASSERT_NE(set.component, nullptr);
  // The popup starts at 7 and its write count is then cleared, so every write counted below comes
  // from the component.
  const int32_t seven = 7;
  set.popup->SetValue(kTypePresetPopup, &seven, sizeof seven);
  set.popup->writes = 0;

  const Guid amount = set.rows.GetParameterId(0), style = set.rows.GetParameterId(1);
  // A change to Amount sets the popup back to "(None)" with one write; with no presets that value
  // is 0.
  ASSERT_EQ(set.Changed(amount), kAvxOk);
  EXPECT_EQ(set.popup->writes, 1);
  EXPECT_EQ(set.popup->As<int32_t>(), 0) << "\"(None)\": the stub has no presets";
  // The host's repeat of the same change is ignored; another change is not.
  ASSERT_EQ(set.Changed(amount), kAvxOk);
  EXPECT_EQ(set.popup->writes, 1);
  ASSERT_EQ(set.Changed(style), kAvxOk);
  EXPECT_EQ(set.popup->writes, 2);
  // The fixed controls and the host's own notifications change nothing.
  for (const Guid& id : {kPresetAsKeyframe, kHostNotificationA, kHostNotificationB}) {
    ASSERT_EQ(set.Changed(id), kAvxOk);
  }
  EXPECT_EQ(set.popup->writes, 2);

  // What the host must hand in.
  EXPECT_EQ(set.component->OnParameterChanged(&set.context, &set.second, &set.time, 1, nullptr),
            kAvxNullPointer);
  // A count of zero is refused just like a null list of identifiers.
  EXPECT_EQ(set.component->OnParameterChanged(&set.context, &set.second, &set.time, 0, &style),
            kAvxNullPointer);
  EXPECT_EQ(set.component->OnParameterChanged(nullptr, &set.second, &set.time, 1, &style), kAvxNullPointer);
  // None of the refused calls leaves a reference held on the context or on any parameter.
  EXPECT_EQ(set.context.references, 0);
  for (const HostParameter& p : set.store) EXPECT_EQ(p.references, 0);
}

TEST(AvxParameterUpdate, SavingKeepsEveryValueInItsPlace) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  ASSERT_NE(avx.stub(), nullptr);
  // With the saver offered, the popup value this test names save hands the current values to the
  // stub as one preset record.
  avx.stub()->offersPresetSaver = true;
  StubEffect stub(avx);
  ASSERT_NE(stub.effect, nullptr);
  ParameterSet set(avx, *stub.effect, kEffectOil);
  ASSERT_NE(set.component, nullptr);
  // The host holds "Amount" at 80 of 0..100 and "Tint" (1, 0.5, 0); it
  // refuses "Style".
  *set.byIndex[0] = SliderParameter(80.0, 0.0, 100.0);
  *set.byIndex[3] = ColourParameter(1.0, 0.5, 0.0);
  // Taking Style's entry out of the context is how the host refuses that parameter.
  set.context.parameters.erase(GuidString(set.rows.GetParameterId(1)));
  const int32_t save = 102;
  set.popup->SetValue(kTypePresetPopup, &save, sizeof save);
  ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);

  ASSERT_EQ(avx.stub()->presetSaves, 1);
  const PresetRecord& saved = avx.stub()->presetSaved;
  EXPECT_STREQ(saved.LibraryName, "Stub Library");
  EXPECT_STREQ(saved.EffectName, "Stub Effect 7");
  ASSERT_EQ(saved.count, kStubParamCount);
  // 80 within 0..100 is saved as the fraction 0.8.
  EXPECT_EQ(saved.values[0].value.slider, 0.8f);
  EXPECT_EQ(saved.values[1].kind, kParamChoice);
  EXPECT_EQ(saved.values[1].value.choice, 2) << "the default of the refused parameter";
  // Colour packs red in the low byte: (1, 0.5, 0) gives 0xFF, 0x80 and 0x00, which reads as
  // 0x000080FF.
  EXPECT_EQ(saved.values[3].value.colour, 0x000080FF) << "on its own place";
  EXPECT_EQ(saved.values[4].kind, kParamCheckBox);
  EXPECT_EQ(set.popup->As<int32_t>(), 0) << "back at \"(None)\"";
}

TEST(AvxParameterUpdate, OpeningAPresetFileWritesItsValues) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  ASSERT_NE(avx.stub(), nullptr);
  StubLibraryState& state = *avx.stub();
  state.offersPresetSaver = true;
  StubEffect stub(avx);
  ASSERT_NE(stub.effect, nullptr);
  ParameterSet set(avx, *stub.effect, kEffectOil);
  ASSERT_NE(set.component, nullptr);
  const int32_t open = 101;

  // A cancelled dialog: nothing changes.
  set.popup->SetValue(kTypePresetPopup, &open, sizeof open);
  ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);
  for (const auto& [k, p] : set.byIndex) EXPECT_EQ(p->writes, 0) << k;
  for (const auto& [k, p] : set.byIndex) EXPECT_TRUE(p->keys.keys.empty()) << k;
  EXPECT_EQ(set.popup->As<int32_t>(), 0);

  // The group entry takes place 2, so the colour and the check box land on places 3 and 4, the
  // indices of their parameters.
  const ParamEntry entries[] = {SliderEntry(0.5f), ChoiceEntry(1), ParamEntry{{}, kParamGroup},
                                ColourEntry(0x00336699), CheckBoxEntry(false)};
  for (const ParamEntry& e : entries) state.presetToLoad.AddValue(&e);
  set.popup->SetValue(kTypePresetPopup, &open, sizeof open);
  ASSERT_EQ(set.Changed(kPresetAsKeyframe), kAvxOk);  // not the popup again at once: the host's repeat
  ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);
  // A slider without keys gets two, at the start and at the end.
  const auto& keys = set.byIndex[0]->keys.keys;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].time, 0.0);
  // The end key sits at the context's length of 50, and both keys hold 50.0, which is what 0.5
  // maps to in the stub's slider range.
  EXPECT_EQ(keys[1].time, 50.0);
  for (const auto& key : keys) EXPECT_EQ(key.value, DoubleBytes(50.0));
  EXPECT_EQ(set.byIndex[1]->As<int32_t>(), 1);
  // 0x00336699 unpacks from the low byte: red 0x99, green 0x66 and blue 0x33, each divided by 255.
  const double tint[3] = {0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0};
  for (int32_t c = 0; c < 3; ++c) {
    ASSERT_EQ(set.byIndex[3]->components[c].keys.keys.size(), 2u) << c;
    EXPECT_EQ(set.byIndex[3]->components[c].keys.keys[0].value.size(), 8u);
    double v;
    std::memcpy(&v, set.byIndex[3]->components[c].keys.keys[0].value.data(), 8);
    EXPECT_EQ(v, tint[c]) << c;
  }
  EXPECT_EQ(set.byIndex[4]->As<int32_t>(), 0);
  // The check box is written once even though false leaves it at 0.
  EXPECT_EQ(set.byIndex[4]->writes, 1);
}

// Covers every effect of the installed library that has at least four presets. Preset 3 is applied
// once as plain values and once as keys at the current time.
TEST(AvxParameterUpdate, BuiltInPresetsAsValuesOrAsKeys) {
  RealLibrary real;
  ASSERT_NE(real.object, nullptr);
  ASSERT_TRUE(real.installed.registered());
  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  int32_t tested = 0;
  for (int32_t index = 0; index < kEffectCount; ++index) {
    IVideoEffect* effect = real.object->CreateEffect(index);
    ASSERT_NE(effect, nullptr);
    int32_t presets = 0;
    while (effect->GetPresetName(presets) != nullptr) ++presets;
    if (presets < 4) {
      effect->Release();
      continue;
    }
    SCOPED_TRACE(effect->GetName());
    ++tested;
    for (const bool asKeys : {false, true}) {
      SCOPED_TRACE(asKeys ? "as keys" : "as values");
      ParameterSet set(avx, *effect, index);
      ASSERT_NE(set.component, nullptr);
      // Every slider has keys at 0 and 50 already.
      for (const auto& [k, p] : set.byIndex) {
        if (p->animated) {
          // Two zeroed keys at 0 and 50 show which keys the preset overwrites and which it leaves
          // alone.
          p->keys.keys = {{0.0, std::vector<uint8_t>(8, 0), false},
                          {50.0, std::vector<uint8_t>(8, 0), false}};
        }
      }
      const int32_t on = asKeys ? 1 : 0, three = 3;
      // The keyframe box chooses the mode: 1 writes keys and 0 writes values.
      set.keyframeBox->SetValue(kTypeCheckBox, &on, sizeof on);
      set.popup->SetValue(kTypePresetPopup, &three, sizeof three);
      ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);
      for (const auto& [k, p] : set.byIndex) {
        ParamDescriptor d{};
        ASSERT_TRUE(effect->GetParamInfo(k, &d));
        ParamValue v;
        ASSERT_TRUE(effect->GetPresetValue(3, k, &v));
        SCOPED_TRACE(d.name);
        if (d.kind == kParamSlider) {
          const double h = SliderHostValue(d, v.slider);
          const auto& keys = p->keys.keys;
          if (asKeys) {
            // One new key at the current time; the others keep their values.
            ASSERT_EQ(keys.size(), 3u);
            // The new key falls between the keys at 0 and 50, at the time of 20 that Changed
            // reports.
            EXPECT_EQ(keys[1].time, 20.0);
            EXPECT_EQ(keys[1].value, DoubleBytes(h));
            EXPECT_EQ(keys[0].value, std::vector<uint8_t>(8, 0));
          } else {
            // As values, no key is added; both existing keys take the preset's value and are
            // marked interpolated.
            ASSERT_EQ(keys.size(), 2u);
            for (const auto& key : keys) {
              EXPECT_EQ(key.value, DoubleBytes(h));
              EXPECT_TRUE(key.interpolated);
            }
          }
        } else if (d.kind == kParamChoice) {
          EXPECT_EQ(p->As<int32_t>(), v.choice);
        } else if (d.kind == kParamCheckBox) {
          // A check box's preset value is its first byte, with any nonzero byte read as 1.
          EXPECT_EQ(p->As<int32_t>(), v.bytes[0] != 0 ? 1 : 0);
        }
      }
      // A change by hand sets the popup back to "(None)".
      ASSERT_EQ(set.Changed(set.rows.GetParameterId(set.byIndex.begin()->first)), kAvxOk);
      // The popup's "(None)" value equals the preset count: 0 for the stub in the first test,
      // presets here.
      EXPECT_EQ(set.popup->As<int32_t>(), presets);
    }
    effect->Release();
  }
  // At least one effect must have had four presets, or the loop checked nothing.
  EXPECT_GT(tested, 0);
}

}  // namespace
}  // namespace tw::testing
