// CMCHost: the effect component, one per effect instance in the host. It
// renders each frame the host asks for by handing the host's pictures to the
// effects library, and for the effect that asks for it composites the result
// over the background input.
#pragma once
#include <cstdint>

#include "adapters/avx/acf_unknown.h"
#include "adapters/avx/avx_api.h"
#include "adapters/avx/frame_history.h"

namespace tw::avx {

// The time record's field code for the output picture's field value `f` and
// layout value `k`.
int16_t FieldCode(int32_t f, int32_t k);

// The descriptor of a host picture: 8-bit B, G, R, A, bottom row first.
FrameDescriptor DescribePicture(IAVXPicture& picture);

// Makes every pixel of `frame` opaque through the library's frame processor
// when the first two pixels' alpha bytes are both below 255; a picture
// without pixels, without rows or with fewer than two pixels in its first row
// is left alone. Throws kAvxUnexpected without a library.
void ForceOpaque(FrameDescriptor& frame);

class CMCHost final : public IAVXEffect, public IAVXTimeNeighborhood, public CACFUnknown {
 public:
  static constexpr int32_t kHistoryLimitMs = 2000;

  explicit CMCHost(IACFUnknown* outer);
  // Keeps the host and reads the effect's flags. kAvxInvalidArgument without
  // a host; a missing library or effect is thrown as kAvxUnexpected.
  HResult Initialize(IACFUnknown* host, const Guid& classId);

  void* DeleteThis(uint32_t flags) override;
  HResult TW_AVX_CALL NonDelegatingQueryInterface(const Guid& iid, void** out) override;

  // Both faces' IACFUnknown slots go to the outer unknown. The two faces share
  // the names, so each is written out once here for both.
  HResult TW_AVX_CALL QueryInterface(const Guid& iid, void** out) override {
    return outer()->QueryInterface(iid, out);
  }
  uint32_t TW_AVX_CALL AddRef() override { return outer()->AddRef(); }
  uint32_t TW_AVX_CALL Release() override { return outer()->Release(); }

  // IAVXEffect.
  HResult TW_AVX_CALL Slot3(void*, void*, void*, void*, void*, void*, void*) override {
    return kAvxNotImplemented;
  }
  HResult TW_AVX_CALL Slot4(void*) override { return kAvxOk; }
  HResult TW_AVX_CALL Slot5(void*, void*) override { return kAvxOk; }
  HResult TW_AVX_CALL Slot6(void*, void*, void*) override { return kAvxOk; }
  HResult TW_AVX_CALL Slot7(void*, void*, void*, void*, void*) override { return kAvxOk; }
  HResult TW_AVX_CALL RenderFrame(IAVXContext* context, void* unused2, void* unused3,
                                  IAVXTimeSource* frameTime, void* unused5, IAVXTimeSource* position,
                                  IAVXOutputSource* output) override;
  HResult TW_AVX_CALL Slot9(void*, void*, void*, void*, void*) override { return kAvxOk; }
  HResult TW_AVX_CALL Slot10(void*, void*, void*) override { return kAvxOk; }
  HResult TW_AVX_CALL Slot11(void*, void*) override { return kAvxOk; }

  // IAVXTimeNeighborhood.
  HResult TW_AVX_CALL WantsNeighbours(void*) override { return needsNeighbours_ ? 1 : 0; }
  HResult TW_AVX_CALL NeighbourSlot4(void*, void*, void*, void*, void*) override {
    return kAvxNotImplemented;
  }
  HResult TW_AVX_CALL NeighbourSlot5(void*, void*, void*, void*, void*) override {
    return kAvxNotImplemented;
  }

 private:
  ~CMCHost();
  HResult Render(IAVXContext* context, IAVXTimeSource* frameTime, IAVXTimeSource* position,
                 IAVXOutputSource* output);

  IACFUnknown* host_ = nullptr;
  Guid classId_ = {};
  uint8_t needsNeighbours_ = 0;
  uint8_t twoInputs_ = 0;
  uint8_t composites_ = 0;
  FrameHistoryCache history_;
};

}  // namespace tw::avx
