// CMCVideoHost: the AVX plug-in's IVideoHost, made for one render or one
// preset save. It reads the effect's host parameters at the current time in
// the library's units and answers neighbour frames from the component's
// frame-history cache.
#pragma once
#include <cstdint>

#include "adapters/avx/avx_api.h"
#include "adapters/avx/frame_history.h"

namespace tw::avx {

class CMCVideoHost final : public IVideoHost {
 public:
  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override;
  // The count is plain: each object serves one thread.
  uint32_t TW_COMCALL AddRef() override;
  uint32_t TW_COMCALL Release() override;
  bool GetParam(int32_t index, ParamEntry* out, int32_t kind) override;
  bool SetParam(int32_t, const ParamEntry*, int32_t) override { return false; }
  uint8_t* GetNeighbourFrame(const TimeRecord* when, FrameDescriptor* out) override;
  bool ReleaseNeighbourFrame(uint8_t* pixels, FrameDescriptor* frame) override;
  int32_t TW_COMCALL Request(HostRequest*) override { return 0; }
  void GetHostInfo(HostInfo* out) override;
  // Slot 9: the deleting destructor (bit 0 of `flags` frees the memory).
  virtual void* DeleteThis(uint32_t flags);

 private:
  friend HResult CreateVideoHost(const Guid&, IAVXContext*, IACFUnknown*, IAVXTimeSource*, int32_t, int32_t,
                                 FrameHistoryCache*, const Guid&, void**);
  CMCVideoHost(const Guid& classId, IAVXContext* parameters, IACFUnknown* second, IAVXTimeSource* time,
               int32_t field, int32_t layout, FrameHistoryCache* cache);
  ~CMCVideoHost();

  int32_t count_ = 0;
  Guid classId_;
  FrameHistoryCache* cache_;
  IAVXContext* parameters_;  // finds the effect's parameters (slot 18)
  IACFUnknown* second_;      // kept, not used
  IAVXTimeSource* time_;     // the current time (slot 3)
  int32_t field_;
  int32_t layout_;
};

// A host object for the effect of `classId`, with counted references to the
// three host objects, answering `iid` into `out`.
HResult CreateVideoHost(const Guid& classId, IAVXContext* parameters, IACFUnknown* second,
                        IAVXTimeSource* time, int32_t field, int32_t layout, FrameHistoryCache* cache,
                        const Guid& iid, void** out);

}  // namespace tw::avx
