// CRTFHost: how the effects library and the custom dialog see an RTFx host
// during one host call. It keeps the effect's parameter block (stored by the
// host in the parameter "CustomUI-Parm"), builds the render's time record and
// field descriptors, and fetches the dialog's preview frames.
#pragma once
#include <cstdint>
#include <vector>

#include "adapters/link/host_request.h"
#include "adapters/link/lib_link.h"
#include "adapters/link/persisted_params.h"
#include "adapters/rtfx/rtfx_api.h"
#include "adapters/rtfx/rtfx_build.h"

namespace tw::rtfx {

// The host parameter that holds the stored block.
inline constexpr char kParamBlockName[] = "CustomUI-Parm";

// Rewrites `frame` to address one field: field 0 the even rows (height
// rounded up), field 1 the odd rows (height rounded down). Other values leave
// it unchanged.
void SplitField(FrameDescriptor& frame, int32_t field);

// What a plug-in build brings to its host objects.
struct PluginSetup {
  const CLibLinkBase& link;
  const RtfxBuild& build;
  bool studio12;  // running inside Pinnacle Studio 12
};

// The dialog's way to new frames: the renderer and which of its operations.
struct DialogFrames {
  IRenderer* renderer;
  bool laterFetch;  // NewFrameEx with both flags set, else NewFrame
  IClipSource* clips;
};

class CRTFHost final : public IVideoHost {
 public:
  // For a render.
  CRTFHost(const PluginSetup& setup, IFrame* output, IFrame* from, IFrame* to, IContext* context,
           ITimeInfo* time);
  // For the dialog and parameter work; `frames` may be empty.
  CRTFHost(const PluginSetup& setup, IContext* context, const DialogFrames& frames);
  ~CRTFHost();
  CRTFHost(const CRTFHost&) = delete;
  CRTFHost& operator=(const CRTFHost&) = delete;

  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 0; }
  bool GetParam(int32_t index, ParamEntry* out, int32_t kind) override;
  bool SetParam(int32_t index, const ParamEntry* in, int32_t kind) override;
  uint8_t* GetNeighbourFrame(const TimeRecord*, FrameDescriptor*) override { return nullptr; }
  bool ReleaseNeighbourFrame(uint8_t*, FrameDescriptor*) override { return false; }
  int32_t TW_COMCALL Request(HostRequest* message) override;
  void GetHostInfo(HostInfo* out) override;

  // The stored block read defensively and brought in line with the effect's
  // parameters (defaults for what is missing or of another kind); the backup
  // takes a copy.
  void LoadParamBlock();
  // The effect's defaults; empty without a library or effect.
  void DefaultParamBlock();
  // Stores the block in the host; the backup takes a copy. False when the
  // host has no parameter to store it in.
  bool SaveParamBlock();
  // True when the host holds a stored block worth keeping: its size matches
  // its count, the count is not 0 and not every byte is 0.
  bool HasStoredBlock() const;

  // The render's time record.
  TimeRecord FillTimingInfo() const;
  // Renders the frame through `effect` in the time information's field mode.
  void RenderFrame(IVideoEffect& effect);

  // Fetches the dialog's source frames at about the wanted size.
  void FetchSourceFrames(int32_t wantedWidth, int32_t wantedHeight);
  void FreeSourceFrames();

  const ParamBlock& block() const { return block_; }
  const FrameDescriptor& sourceFrame(int32_t index) const { return sources_[index]; }

 private:
  IParamValue* StoredValue() const;  // counted; null when none
  // The dialog timing (Request 111, time record).
  TimeRecord DialogTiming() const;
  // The clip `input` rendered by the host at `at` into a frame of our own
  // format; null when that fails.
  IFrame* FetchFrame(int32_t input, const RtfxTime& at, int32_t width, int32_t height) const;
  // Copies `frame` into source `index` and scales it to the wanted size.
  void KeepSourceFrame(int32_t index, IFrame* frame, int32_t wantedWidth, int32_t wantedHeight);
  // The outgoing clip's first frame that is not all opaque black, searched
  // from `start` within the transition's length.
  IFrame* FetchFirstNonBlack(const RtfxTime& start, const RtfxTime& duration, int32_t width,
                             int32_t height) const;

  const PluginSetup& setup_;
  IFrame* output_ = nullptr;
  IFrame* from_ = nullptr;
  IFrame* to_ = nullptr;
  IContext* context_ = nullptr;
  ITimeInfo* time_ = nullptr;
  DialogFrames dialog_{};
  IFrameProcessor* processor_ = nullptr;
  ParamBlock block_{};
  ParamBlock backup_{};
  FrameDescriptor sources_[2];
  std::vector<uint8_t> sourcePixels_[2];
  bool sourceFramesPending_ = true;
};

}  // namespace tw::rtfx
