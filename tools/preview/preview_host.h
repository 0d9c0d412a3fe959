// The preview tool's host: hands the effect the parameter values chosen on the
// command line (defaults, a built-in preset, explicit values), as an editor's
// adapter hands it the values it stores.
#pragma once
#include <string>
#include <vector>

#include "effects/engine/contracts.h"

namespace preview {

struct Parameter {
  tw::ParamDescriptor descriptor;
  tw::ParamEntry entry;
};

class PreviewHost final : public tw::IVideoHost {
 public:
  // Reads the effect's parameter table with its defaults.
  explicit PreviewHost(tw::IVideoEffect* effect);

  // Takes every value of built-in preset `preset`; false when there is none.
  bool UsePreset(int32_t preset);
  // Sets the parameter named `name` from text: a number for sliders, a label or
  // index for choices, #RRGGBB for colours, 0/1/on/off for check boxes.
  bool Set(const std::string& name, const std::string& text, std::string* error);

  const std::vector<Parameter>& parameters() const { return parameters_; }

  tw::HResult TW_COMCALL QueryInterface(const tw::Guid& iid, void** out) override;
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }
  bool GetParam(int32_t index, tw::ParamEntry* out, int32_t kind) override;
  bool SetParam(int32_t index, const tw::ParamEntry* in, int32_t kind) override;
  uint8_t* GetNeighbourFrame(const tw::TimeRecord*, tw::FrameDescriptor*) override { return nullptr; }
  bool ReleaseNeighbourFrame(uint8_t*, tw::FrameDescriptor*) override { return false; }
  int32_t TW_COMCALL Request(tw::HostRequest*) override { return 0; }
  void GetHostInfo(tw::HostInfo* out) override;

 private:
  tw::IVideoEffect* effect_;
  std::vector<Parameter> parameters_;
};

// Text form of a value, for the tool's listing.
std::string ValueText(const Parameter& parameter);

}  // namespace preview
