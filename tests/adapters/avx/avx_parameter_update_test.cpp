// The parameter-update component: what a change in the host's parameters
// sets off (built-in presets, keys, preset files, the popup's reset).
#include <gtest/gtest.h>

#include <cstring>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/effect_table.h"
#include "adapters/avx/parameter_update.h"
#include "tests/adapters/avx/avx_testing.h"

namespace tw::testing {
namespace {

using namespace avx;

// The host's parameters of one effect, every slider and every component of
// a colour or point animated (without keys), and the component that watches
// them.
struct ParameterSet {
  ParameterSet(LoadedAvx& avx, IVideoEffect& effect, int32_t index)
      : rows(EffectDescriptor::FromIndex(index)) {
    void* factory = nullptr;
    EXPECT_EQ(avx.getClassFactory(&host, &kEffectTable[index].parameterUpdateClassId, &kIidIACFClassFactory,
                                  &factory),
              kAvxOk);
    if (factory == nullptr) return;
    void* out = nullptr;
    EXPECT_EQ(
        static_cast<IACFClassFactory*>(factory)->CreateInstance(&host, nullptr, kIidIAVXUpdateParams, &out),
        kAvxOk);
    static_cast<IACFClassFactory*>(factory)->Release();
    component = static_cast<IAVXUpdateParams*>(out);

    store.reserve(64);
    popup = &Add(kPresetPopup, IntParameter(kTypePresetPopup, 0));
    keyframeBox = &Add(kPresetAsKeyframe, IntParameter(kTypeCheckBox, 0));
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
        case kParamPoint:
          p = &Add(rows.GetParameterId(k), PointParameter(0.0, 0.0));
          for (int32_t c = 0; c < 2; ++c) {
            p->components.push_back(SliderParameter(0.0, -0.5, 0.5));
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
    context.length = 50;
  }
  ~ParameterSet() {
    if (component != nullptr) component->Release();
  }
  HostParameter& Add(const Guid& id, HostParameter parameter) {
    store.push_back(std::move(parameter));
    context.parameters[GuidString(id)] = &store.back();
    return store.back();
  }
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

std::vector<uint8_t> DoubleBytes(double v) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
  return std::vector<uint8_t>(bytes, bytes + sizeof v);
}

double SliderHostValue(const ParamDescriptor& d, float v) {
  return static_cast<float>(d.minimum + (d.maximum - d.minimum) * v);
}

// The stub library's effect, for its descriptors.
struct StubEffect {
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
  const int32_t seven = 7;
  set.popup->SetValue(kTypePresetPopup, &seven, sizeof seven);
  set.popup->writes = 0;

  const Guid amount = set.rows.GetParameterId(0), style = set.rows.GetParameterId(1);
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
  EXPECT_EQ(set.component->OnParameterChanged(&set.context, &set.second, &set.time, 0, &style),
            kAvxNullPointer);
  EXPECT_EQ(set.component->OnParameterChanged(nullptr, &set.second, &set.time, 1, &style), kAvxNullPointer);
  EXPECT_EQ(set.context.references, 0);
  for (const HostParameter& p : set.store) EXPECT_EQ(p.references, 0);
}

TEST(AvxParameterUpdate, SavingKeepsEveryValueInItsPlace) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  ASSERT_NE(avx.stub(), nullptr);
  avx.stub()->offersPresetSaver = true;
  StubEffect stub(avx);
  ASSERT_NE(stub.effect, nullptr);
  ParameterSet set(avx, *stub.effect, kEffectOil);
  ASSERT_NE(set.component, nullptr);
  // The host holds "Amount" at 80 of 0..100 and "Tint" (1, 0.5, 0); it
  // refuses "Style".
  *set.byIndex[0] = SliderParameter(80.0, 0.0, 100.0);
  *set.byIndex[3] = ColourParameter(1.0, 0.5, 0.0);
  set.context.parameters.erase(GuidString(set.rows.GetParameterId(1)));
  const int32_t save = 102;
  set.popup->SetValue(kTypePresetPopup, &save, sizeof save);
  ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);

  ASSERT_EQ(avx.stub()->presetSaves, 1);
  const PresetRecord& saved = avx.stub()->presetSaved;
  EXPECT_STREQ(saved.LibraryName, "Stub Library");
  EXPECT_STREQ(saved.EffectName, "Stub Effect 7");
  ASSERT_EQ(saved.count, kStubParamCount);
  EXPECT_EQ(saved.values[0].value.slider, 0.8f);
  EXPECT_EQ(saved.values[1].kind, kParamChoice);
  EXPECT_EQ(saved.values[1].value.choice, 2) << "the default of the refused parameter";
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
  EXPECT_EQ(keys[1].time, 50.0);
  for (const auto& key : keys) EXPECT_EQ(key.value, DoubleBytes(50.0));
  EXPECT_EQ(set.byIndex[1]->As<int32_t>(), 1);
  const double tint[3] = {0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0};
  for (int32_t c = 0; c < 3; ++c) {
    ASSERT_EQ(set.byIndex[3]->components[c].keys.keys.size(), 2u) << c;
    EXPECT_EQ(set.byIndex[3]->components[c].keys.keys[0].value.size(), 8u);
    double v;
    std::memcpy(&v, set.byIndex[3]->components[c].keys.keys[0].value.data(), 8);
    EXPECT_EQ(v, tint[c]) << c;
  }
  EXPECT_EQ(set.byIndex[4]->As<int32_t>(), 0);
  EXPECT_EQ(set.byIndex[4]->writes, 1);

  // A saver that reports more values than a record holds: only the record's
  // own places are read.
  state.presetToLoad.count = 1000;
  state.highestParamAsked = -1;
  set.popup->SetValue(kTypePresetPopup, &open, sizeof open);
  ASSERT_EQ(set.Changed(kPresetAsKeyframe), kAvxOk);
  ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);
  EXPECT_EQ(state.highestParamAsked, kMaxPresetValues - 1);
  EXPECT_EQ(set.byIndex[4]->writes, 2);
}

// With "Insert Preset as Keyframe" on only sliders get a key at the current
// time: colours and points overwrite every key. A choice of backgrounds
// offers no "Transparent", so a stored "Transparent" is written as the first
// item.
TEST(AvxParameterUpdate, WithKeysOnlySlidersKeyTheCurrentTime) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  StubLibraryState& state = *avx.stub();
  state.offersPresetSaver = true;
  state.moreParams = true;
  StubEffect stub(avx);
  ASSERT_NE(stub.effect, nullptr);
  ParameterSet set(avx, *stub.effect, kEffectOil);
  ASSERT_NE(set.component, nullptr);
  ASSERT_EQ(set.byIndex.size(), 6u);
  const ParamEntry entries[] = {SliderEntry(0.5f),
                                ChoiceEntry(1),
                                ParamEntry{{}, kParamGroup},
                                ColourEntry(0x00336699),
                                CheckBoxEntry(true),
                                ParamEntry{ParamValue{.point = {0.75f, 0.125f}}, kParamPoint},
                                ChoiceEntry(2)};
  for (const ParamEntry& e : entries) state.presetToLoad.AddValue(&e);
  const int32_t on = 1, open = 101;
  set.keyframeBox->SetValue(kTypeCheckBox, &on, sizeof on);
  set.popup->SetValue(kTypePresetPopup, &open, sizeof open);
  ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);

  const auto& slider = set.byIndex[0]->keys.keys;
  ASSERT_EQ(slider.size(), 1u);
  EXPECT_EQ(slider[0].time, 20.0);
  EXPECT_EQ(slider[0].value, DoubleBytes(50.0));
  // Every component from the start to the end: (R, G, B) of 0..1, and the
  // point's (x, y) on the host's scale of -0.5..0.5.
  const struct {
    int32_t index;
    std::vector<double> values;
  } compounds[] = {{3, {0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0}}, {5, {0.25, -0.375}}};
  for (const auto& c : compounds) {
    SCOPED_TRACE(c.index);
    const HostParameter& p = *set.byIndex[c.index];
    ASSERT_EQ(p.components.size(), c.values.size());
    for (size_t k = 0; k < c.values.size(); ++k) {
      const auto& keys = p.components[k].keys.keys;
      ASSERT_EQ(keys.size(), 2u) << k;
      EXPECT_EQ(keys[0].time, 0.0);
      EXPECT_EQ(keys[1].time, 50.0);
      for (const auto& key : keys) EXPECT_EQ(key.value, DoubleBytes(c.values[k])) << k;
    }
  }
  EXPECT_EQ(set.byIndex[1]->As<int32_t>(), 1);
  EXPECT_EQ(set.byIndex[4]->As<int32_t>(), 1);
  EXPECT_EQ(set.byIndex[6]->As<int32_t>(), 0) << "\"Transparent\" is no item";
  EXPECT_EQ(set.byIndex[6]->writes, 1);
}

// A host may report a value while the plug-in is still writing it, from
// inside the write: the nested report is handled on its own, and the preset
// goes on with the rest of its values.
TEST(AvxParameterUpdate, AReportFromInsideAWriteDoesNotEndThePreset) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  StubLibraryState& state = *avx.stub();
  state.offersPresetSaver = true;
  StubEffect stub(avx);
  ASSERT_NE(stub.effect, nullptr);
  ParameterSet set(avx, *stub.effect, kEffectOil);
  ASSERT_NE(set.component, nullptr);
  const ParamEntry entries[] = {SliderEntry(0.5f), ChoiceEntry(1), ParamEntry{{}, kParamGroup},
                                ColourEntry(0x00336699), CheckBoxEntry(false)};
  for (const ParamEntry& e : entries) state.presetToLoad.AddValue(&e);
  // "Style" is written before "Tint" and "Invert".
  std::vector<HResult> reports;
  set.byIndex[1]->afterWrite = [&] { reports.push_back(set.Changed(set.rows.GetParameterId(1))); };
  const int32_t open = 101;
  set.popup->SetValue(kTypePresetPopup, &open, sizeof open);
  ASSERT_EQ(set.Changed(kPresetPopup), kAvxOk);

  EXPECT_EQ(reports, std::vector<HResult>{kAvxOk});
  EXPECT_EQ(set.byIndex[1]->As<int32_t>(), 1);
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(set.byIndex[3]->components[c].keys.keys.size(), 2u) << c;
  EXPECT_EQ(set.byIndex[4]->writes, 1);
  EXPECT_EQ(set.popup->As<int32_t>(), 0);
  // Both calls let go of every host object.
  EXPECT_EQ(set.context.references, 0);
  for (const HostParameter& p : set.store) EXPECT_EQ(p.references, 0);
}

uint32_t g_ticks = 0;
uint32_t TestTicks() { return g_ticks; }

TEST(AvxParameterUpdate, TheRepeatGuardHoldsForItsWindowOnly) {
  const Guid handled = EffectDescriptor::FromIndex(0).GetParameterId(0);
  const Guid other = EffectDescriptor::FromIndex(0).GetParameterId(1);
  struct Case {
    const char* name;
    uint32_t handledAt, askedAt;
    const Guid* asked;
    bool repeats;
  };
  const Case cases[] = {
      {"at once", 1000, 1000, &handled, true},
      {"at the window's last tick", 1000, 1499, &handled, true},
      {"once the window has passed", 1000, 1500, &handled, false},
      {"long after", 1000, 90000, &handled, false},
      {"another change", 1000, 1000, &other, false},
      {"across the counter's wrap", 0xFFFFFF00u, 0xF3, &handled, true},
      {"past the window across the wrap", 0xFFFFFF00u, 0xF4, &handled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepeatGuard guard(TestTicks);
    g_ticks = c.handledAt;
    guard.Handled(handled);
    g_ticks = c.askedAt;
    EXPECT_EQ(guard.Repeats(*c.asked), c.repeats);
  }
}

TEST(AvxParameterUpdate, BuiltInPresetsAsValuesOrAsKeys) {
  RealLibrary real;
  ASSERT_NE(real.object, nullptr);
  ASSERT_TRUE(real.installed.registered());
  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  int32_t tested = 0, colours = 0;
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
          p->keys.keys = {{0.0, std::vector<uint8_t>(8, 0), false},
                          {50.0, std::vector<uint8_t>(8, 0), false}};
        }
      }
      const int32_t on = asKeys ? 1 : 0, three = 3;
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
            EXPECT_EQ(keys[1].time, 20.0);
            EXPECT_EQ(keys[1].value, DoubleBytes(h));
            EXPECT_EQ(keys[0].value, std::vector<uint8_t>(8, 0));
          } else {
            ASSERT_EQ(keys.size(), 2u);
            for (const auto& key : keys) {
              EXPECT_EQ(key.value, DoubleBytes(h));
              EXPECT_TRUE(key.interpolated);
            }
          }
        } else if (d.kind == kParamChoice) {
          EXPECT_EQ(p->As<int32_t>(), v.choice);
        } else if (d.kind == kParamCheckBox) {
          EXPECT_EQ(p->As<int32_t>(), v.bytes[0] != 0 ? 1 : 0);
        } else if (d.kind == kParamColour) {
          // Every key of every component, whatever the box says.
          ++colours;
          const double rgb[3] = {(v.colour & 0xFF) / 255.0, (v.colour >> 8 & 0xFF) / 255.0,
                                 (v.colour >> 16 & 0xFF) / 255.0};
          for (int32_t c = 0; c < 3; ++c) {
            const auto& keys = p->components[c].keys.keys;
            ASSERT_EQ(keys.size(), 2u) << c;
            for (const auto& key : keys) EXPECT_EQ(key.value, DoubleBytes(rgb[c])) << c;
          }
        }
      }
      // A change by hand sets the popup back to "(None)".
      ASSERT_EQ(set.Changed(set.rows.GetParameterId(set.byIndex.begin()->first)), kAvxOk);
      EXPECT_EQ(set.popup->As<int32_t>(), presets);
    }
    effect->Release();
  }
  EXPECT_GT(tested, 0);
  EXPECT_GT(colours, 0);
}

}  // namespace
}  // namespace tw::testing
