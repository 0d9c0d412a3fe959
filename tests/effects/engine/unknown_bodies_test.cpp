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
  EXPECT_EQ(effect->CountField(), 1);
  EXPECT_EQ(effect->AddRef(), 2u);
  EXPECT_EQ(effect->CountField(), 2);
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
    void* out = reinterpret_cast<void*>(0x10);
    EXPECT_EQ(effect->QueryInterface(*c.iid, &out), c.result);
    if (c.result == kOk) {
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

TEST(LiveObjects, OnlyDependentObjectsMoveTheCount) {
  const int32_t before = LiveObjectCount();
  {
    DLLDependentObject first;
    EXPECT_EQ(LiveObjectCount(), before + 1);
    auto* second = new DLLDependentObject;
    EXPECT_EQ(LiveObjectCount(), before + 2);
    bool destroyed = false;
    auto* effect = new ProbeEffect(&destroyed);
    EXPECT_EQ(LiveObjectCount(), before + 2);
    effect->Release();
    delete second;
    EXPECT_EQ(LiveObjectCount(), before + 1);
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
}  // namespace tw
