// A library object over the portable factory, so preset checks meet real
// effects without loading Tintwell.dll.
#pragma once
#include <cstring>

#include "effects/engine/contracts.h"
#include "effects/engine/effect_factory.h"

namespace tw::testing {

// An effect with one choice of three, for the checks that read choices.
class ChoiceEffect final : public IVideoEffect {
 public:
  HResult TW_COMCALL QueryInterface(const Guid&, void** out) override {
    if (out) *out = nullptr;
    return kNoInterface;
  }
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }
  const char* GetName() override { return "Chooser"; }
  int32_t GetFlags() override { return 0; }
  bool GetParamInfo(int32_t index, ParamDescriptor* out) override {
    if (index != 0) return false;
    out->kind = kParamChoice;
    out->choiceCount = 3;
    return true;
  }
  bool Render(IVideoHost*, const FrameDescriptor*, const FrameDescriptor*, FrameDescriptor*,
              const TimeRecord*) override {
    return false;
  }
  const char* GetPresetName(int32_t) override { return nullptr; }
  bool GetPresetValue(int32_t, int32_t, ParamValue*) override { return false; }
};

// Index -1 gives the choice effect; the others come from the factory.
class FactoryLibrary final : public IEffectLibrary {
 public:
  explicit FactoryLibrary(const char* name = "Veltrane Tintwell") : name_(name) {}
  HResult TW_COMCALL QueryInterface(const Guid&, void** out) override {
    if (out) *out = nullptr;
    return kNoInterface;
  }
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }
  const char* GetName() override { return name_; }
  IVideoEffect* CreateEffect(int32_t index) override {
    return index == kChoiceEffect ? &chooser_ : NewEffect(index);
  }
  void ShowHelp(HWND, int32_t) override {}
  IProductServices* GetProductServices() override { return nullptr; }
  IFrameProcessor* NewFrameProcessor() override { return nullptr; }
  IPresetSaver* NewPresetSaver() override { return nullptr; }

  static constexpr int32_t kChoiceEffect = -1;

 private:
  const char* name_;
  ChoiceEffect chooser_;
};

// The effect's defaults as a record of its library and name.
inline bool DefaultsRecord(IVideoEffect* effect, const char* library, PresetRecord* record) {
  std::memset(record, 0, sizeof(*record));
  std::strcpy(record->LibraryName, library);
  std::strcpy(record->EffectName, effect->GetName());
  for (int32_t i = 0; i < kMaxPresetValues; ++i) {
    ParamDescriptor descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    if (!effect->GetParamInfo(i, &descriptor)) break;
    ParamEntry entry{descriptor.defaultValue, descriptor.kind};
    if (!record->AddValue(&entry)) return false;
  }
  return record->count > 0;
}

}  // namespace tw::testing
