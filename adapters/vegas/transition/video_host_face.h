// The IVideoHost face a transition object hands the effects library when it
// renders: the library reads the parameter values of the frame from the
// parameter state's render record through GetParam. Its IUnknown operations
// are the transition object's, which answers neither IVideoHost nor
// IMemoryAllocator, so the library renders with its own allocators.
#pragma once
#include <windows.h>

#include "adapters/vegas/transition/param_record.h"
#include "adapters/vegas/transition/param_state.h"
#include "effects/engine/contracts.h"

namespace tw::vegas {

// The Vegas adapter to the library: {"VEGAS", its help file, 0, 0}.
HostInfo VegasHostInfo();

class VideoHostFace final : public IVideoHost {
 public:
  VideoHostFace(::IUnknown* controller, const EffectParams& params, ParamState& state)
      : controller_(controller), params_(params), state_(state) {}
  VideoHostFace(const VideoHostFace&) = delete;
  VideoHostFace& operator=(const VideoHostFace&) = delete;

  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_COMCALL AddRef() override { return controller_->AddRef(); }
  uint32_t TW_COMCALL Release() override { return controller_->Release(); }
  // Value `index` of the render record when the index is one of the
  // effect's parameters and `kind` is its kind; out's kind is not written.
  bool GetParam(int32_t index, ParamEntry* out, int32_t kind) override;
  bool SetParam(int32_t, const ParamEntry*, int32_t) override { return false; }
  uint8_t* GetNeighbourFrame(const TimeRecord*, FrameDescriptor*) override { return nullptr; }
  bool ReleaseNeighbourFrame(uint8_t*, FrameDescriptor*) override { return false; }
  int32_t TW_COMCALL Request(HostRequest*) override { return 0; }
  void GetHostInfo(HostInfo* out) override;

 private:
  ::IUnknown* controller_;
  const EffectParams& params_;
  ParamState& state_;
};

}  // namespace tw::vegas
