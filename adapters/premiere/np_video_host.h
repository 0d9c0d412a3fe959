// CNPVideoHost: how the effects library and the custom dialog see Premiere
// during one call of xEffect. Its first face, IVideoHost, keeps the effect's
// parameter block (stored in the record's settings handle) and fetches the
// dialog's source frames; its second, IMemoryAllocator, serves every buffer
// of a render from Premiere's own memory functions.
#pragma once
#include <cstdint>
#include <vector>

#include "adapters/link/host_request.h"
#include "adapters/link/lib_link.h"
#include "adapters/link/persisted_params.h"
#include "adapters/link/ui_lib_link.h"
#include "adapters/premiere/premiere_api.h"

namespace tw::premiere {

// What a plug-in build brings to its host objects.
struct PluginSetup {
  const CLibLinkBase& link;
  const CUILibLink& customUI;
  int32_t effectIndex;
};

class CNPVideoHost final : public IVideoHost, public IMemoryAllocator {
 public:
  CNPVideoHost(EffectHandle record, const PluginSetup& setup);
  ~CNPVideoHost() = default;
  CNPVideoHost(const CNPVideoHost&) = delete;
  CNPVideoHost& operator=(const CNPVideoHost&) = delete;

  // Both faces: IVideoHost and IUnknown give the object, IMemoryAllocator its
  // allocator face. The object lives on the stack, so the counts are constant.
  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }

  // IVideoHost.
  bool GetParam(int32_t index, ParamEntry* out, int32_t kind) override;
  bool SetParam(int32_t index, const ParamEntry* in, int32_t kind) override;
  uint8_t* GetNeighbourFrame(const TimeRecord*, FrameDescriptor*) override { return nullptr; }
  bool ReleaseNeighbourFrame(uint8_t*, FrameDescriptor*) override { return false; }
  int32_t TW_COMCALL Request(HostRequest* message) override;
  void GetHostInfo(HostInfo* out) override;

  // IMemoryAllocator: Premiere's blocks. Images of 1 to 4 bytes per pixel,
  // rows rounded up to a multiple of 4 bytes.
  bool Alloc(void** block, uint32_t bytes) override;
  void Free(void* block) override;
  bool AllocImage(uint8_t** pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                  int32_t* rowBytes) override;
  void FreeImage(uint8_t* pixels) override { Free(pixels); }

  // The block from the settings handle, read defensively and brought in line
  // with the effect's parameters (defaults for what is missing, foreign or of
  // another kind); the backup takes a copy.
  void LoadPremiereParams();
  // Writes the block into the settings handle, making the handle when the
  // record has none and sizing it to the block. False when it could not.
  bool SavePremiereParams();

  // Forgets the dialog's cached source frames.
  void ForgetSourceFrames();

  // The record, or null when the handle leads nowhere.
  EffectRecord* record() const { return record_ != nullptr ? *record_ : nullptr; }
  const ParamBlock& block() const { return block_; }

 private:
  const MemoryFunctions* Memory() const;
  // The stored bytes of the settings handle; null when it holds none.
  const char* StoredSettings(size_t* size) const;
  // Request 111, source frame: both sources at `time`, fetched once per time.
  void AnswerSourceFrame(HostRequest& message);
  // Copies frame index `frame` of clip `source` at `size` into its buffer;
  // the frame stays empty when Premiere cannot give it.
  void FetchSourceFrame(int32_t source, int32_t frame, int32_t width, int32_t height);

  EffectHandle record_;
  const PluginSetup& setup_;
  double cachedTime_ = -1.0;  // of the cached source frames; -1 when none
  ParamBlock block_{};
  ParamBlock backup_{};
  FrameDescriptor sources_[2] = {};
  std::vector<uint8_t> sourcePixels_[2];
};

}  // namespace tw::premiere
