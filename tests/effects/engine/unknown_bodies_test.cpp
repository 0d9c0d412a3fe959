/*
 * Tests the shared bodies that effects inherit from EffectObject: reference counting,
 * QueryInterface and flags. It also tests TableEffect, which answers an effect's name, flags,
 * parameter descriptions and presets from constant tables. A probe effect marks its own
 * destruction through a bool it is handed, and it reads the count field at its fixed offset, so
 * each test can follow AddRef, Release and QueryInterface through the raw count. The last test
 * checks that the live-object count moves with DLLDependentObject instances and not with effects.
 */
#include "effects/engine/effect_object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "effects/engine/live_objects.h"

namespace tw {
namespace {

// A minimal effect on the shared bodies; it reports its own destruction.
class ProbeEffect final : public EffectObject<ProbeEffect> {
 public:
  explicit ProbeEffect(bool* destroyed) : destroyed_(destroyed) {}
  ~ProbeEffect() { *destroyed_ = true; }
  const char* GetName() override { return "Probe"; }
  bool GetParamInfo(int32_t, ParamDescriptor*) override { return false; }
  bool Render(IVideoHost*, const FrameDescriptor*, const FrameDescriptor*, FrameDescriptor*,
              const TimeRecord*) override {
    return false;
  }
  const char* GetPresetName(int32_t) override { return nullptr; }
  bool GetPresetValue(int32_t, int32_t, ParamValue*) override { return false; }
  int32_t CountField() const {
    // The count sits right after the interface pointer, where the shared
    // AddRef of every counted class expects it.
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(this) + sizeof(void*));
  }

 private:
  bool* destroyed_;
};

TEST(SharedBodies, CountStartsAtOneAndTheLastReleaseDeletes) {
  bool destroyed = false;
  auto* effect = new ProbeEffect(&destroyed);
  // A new object starts with a count of 1, so the creator's single Release destroys it.
  EXPECT_EQ(effect->CountField(), 1);
  EXPECT_EQ(effect->AddRef(), 2u);
  EXPECT_EQ(effect->CountField(), 2);
  // AddRef and Release return the count as it stands after the call, and only the release that
  // reaches 0 deletes the object.
  EXPECT_EQ(effect->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(effect->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(SharedBodies, QueryInterfaceAnswersOnlyItsOwnFaces) {
  bool destroyed = false;
  auto* effect = new ProbeEffect(&destroyed);
  const struct {
    const Guid* iid;
    HResult result;
  } cases[] = {
      {&kIidIUnknown, kOk},          {&kIidIVideoEffect, kOk},        {&kIidIEffectLibrary, kNoInterface},
      {&kIidIVideoHost, kNoInterface}, {&kIidIFrameProcessor, kNoInterface},
  };
  int32_t expectedCount = 1;
  for (const auto& c : cases) {
    // The out pointer starts non-null so that each refusal can be seen to write nullptr.
    void* out = reinterpret_cast<void*>(0x10);
    EXPECT_EQ(effect->QueryInterface(*c.iid, &out), c.result);
    if (c.result == kOk) {
      // Both accepted identifiers hand back the IVideoEffect face and add one reference each.
      EXPECT_EQ(out, static_cast<IVideoEffect*>(effect));
      ++expectedCount;
    } else {
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(effect->CountField(), expectedCount);
  }
  // A null out pointer is refused, not written through.
  EXPECT_EQ(effect->QueryInterface(kIidIUnknown, nullptr), kFail);
  EXPECT_EQ(effect->CountField(), expectedCount);
  EXPECT_EQ(effect->GetFlags(), 706);
  // Drops the creator's reference and the two taken by the successful queries.
  while (effect->Release() != 0) {
  }
  EXPECT_TRUE(destroyed);
}

TEST(SharedBodies, CountsSurviveConcurrentReferences) {
  bool destroyed = false;
  auto* effect = new ProbeEffect(&destroyed);
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Four threads each run 20000 AddRef and Release pairs at once; the count must never reach 0
    // on the way and must end at 1.
    threads.emplace_back([effect] {
      for (int i = 0; i < kRounds; ++i) {
        effect->AddRef();
        effect->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(effect->CountField(), 1);
  EXPECT_EQ(effect->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

// A table-driven effect answers every question but Render from its tables.
constexpr ParamSpec kProbeParams[] = {
    SliderSpec("Amount", 0.25f, 0, 100, 1, 0, 0),
    CheckBoxSpec("Invert", true, 0, 40, 80, 10),
};
constexpr const char* kProbePresetNames[] = {"First", "Second", "Third"};
// Preset values are stored row by row, one row of two values per preset in parameter order.
constexpr ParamValue kProbePresetValues[] = {
    SliderValue(0.1f), CheckBoxValue(false),  // First
    SliderValue(0.2f), CheckBoxValue(true),   // Second
    SliderValue(0.3f), CheckBoxValue(false),  // Third
};
// The tables hold the name, the flags, two parameters and three presets; TableProbe supplies only
// Render.
constexpr EffectTables kProbeTables = {"Table Probe", kEffectFlagsDotMatrix, kProbeParams, 2,
                                       kProbePresetNames, kProbePresetValues, 3};

class TableProbe final : public TableEffect<TableProbe, kProbeTables> {
 public:
  bool Render(IVideoHost*, const FrameDescriptor*, const FrameDescriptor*, FrameDescriptor*,
              const TimeRecord*) override {
    return false;
  }
};

TEST(SharedBodies, ATableEffectAnswersFromItsTables) {
  // The tables are the class's, not the object's: no data beyond the shared bodies'.
  static_assert(sizeof(TableProbe) == sizeof(EffectObject<TableProbe>));
  IVideoEffect* effect = new TableProbe();
  EXPECT_STREQ(effect->GetName(), "Table Probe");
  EXPECT_EQ(effect->GetFlags(), kEffectFlagsDotMatrix);
  ParamDescriptor box = {};
  ASSERT_TRUE(effect->GetParamInfo(1, &box));
  EXPECT_STREQ(box.name, "Invert");
  EXPECT_EQ(box.kind, kParamCheckBox);
  EXPECT_EQ(box.defaultValue.checked, 1);
  EXPECT_EQ(box.described, 1);
  ParamValue v = {};
  const float amounts[] = {0.1f, 0.2f, 0.3f};
  for (int32_t preset = 0; preset < 3; ++preset) {
    EXPECT_STREQ(effect->GetPresetName(preset), kProbePresetNames[preset]);
    ASSERT_TRUE(effect->GetPresetValue(preset, 0, &v));
    EXPECT_EQ(v.slider, amounts[preset]) << "row by row: preset " << preset;
    ASSERT_TRUE(effect->GetPresetValue(preset, 1, &v));
    EXPECT_EQ(v.checked, preset == 1 ? 1 : 0) << preset;
  }
  for (const int32_t outside : {-1, 3, INT32_MAX, INT32_MIN}) {
    ParamDescriptor d = {};
    // For parameter indices the first value past the end is 2, not 3, because there are two
    // parameters but three presets.
    EXPECT_FALSE(effect->GetParamInfo(outside == 3 ? 2 : outside, &d)) << outside;
    EXPECT_EQ(effect->GetPresetName(outside), nullptr) << outside;
    EXPECT_FALSE(effect->GetPresetValue(outside, 0, &v)) << outside;
    EXPECT_FALSE(effect->GetPresetValue(0, outside == 3 ? 2 : outside, &v)) << outside;
  }
  // A null out pointer is refused rather than written through.
  EXPECT_FALSE(effect->GetPresetValue(0, 0, nullptr));
  EXPECT_EQ(effect->Release(), 0u);
}

TEST(LiveObjects, OnlyDependentObjectsMoveTheCount) {
  const int32_t before = LiveObjectCount();
  {
    DLLDependentObject first;
    EXPECT_EQ(LiveObjectCount(), before + 1);
    auto* second = new DLLDependentObject;
    EXPECT_EQ(LiveObjectCount(), before + 2);
    bool destroyed = false;
    auto* effect = new ProbeEffect(&destroyed);
    // Creating an effect leaves the live-object count unchanged; only the two dependent objects
    // move it, and the stack one undoes its step at the end of the scope.
    EXPECT_EQ(LiveObjectCount(), before + 2);
    effect->Release();
    delete second;
    EXPECT_EQ(LiveObjectCount(), before + 1);
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
}  // namespace tw
