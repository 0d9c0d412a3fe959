// Stand-ins for what an adapter hands an effect's Render: a video host with a
// parameter table and ways to refuse, and a host allocator that counts what it
// serves and can refuse. Both live on the test's stack; their reference
// counts are checked, never used to delete them.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "effects/engine/contracts.h"

namespace tw::testing {

class FakeMemoryAllocator : public IMemoryAllocator {
 public:
  FakeMemoryAllocator() = default;
  ~FakeMemoryAllocator();
  FakeMemoryAllocator(const FakeMemoryAllocator&) = delete;
  FakeMemoryAllocator& operator=(const FakeMemoryAllocator&) = delete;

  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_COMCALL AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t TW_COMCALL Release() override { return static_cast<uint32_t>(--references); }
  bool Alloc(void** block, uint32_t bytes) override;
  void Free(void* block) override;
  bool AllocImage(uint8_t** pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                  int32_t* rowBytes) override;
  void FreeImage(uint8_t* pixels) override;

  // Requests served before every further one is refused (-1: never refuse).
  int32_t imagesBeforeRefusal = -1;
  int32_t blocksBeforeRefusal = -1;
  // The one request (images and blocks counted together, from 0) that is
  // refused while every other is served (-1: none).
  int32_t refusedRequest = -1;
  // Extra bytes at the end of every image row (rows are otherwise exact).
  int32_t rowPadding = 0;
  // A host that reports rows shorter than asked for, by this many bytes.
  int32_t rowShortfall = 0;

  struct ImageRequest {
    int32_t width, height, bytesPerPixel;
  };
  std::vector<ImageRequest> imageRequests;
  std::vector<uint32_t> blockRequests;
  int32_t requests = 0;  // image and block requests, served or refused
  int32_t imagesServed = 0, imagesFreed = 0, blocksServed = 0, blocksFreed = 0;
  // Frees of pointers this allocator did not serve (or served and freed).
  int32_t strayFrees = 0;
  int32_t references = 0;

  int32_t OutstandingImages() const { return imagesServed - imagesFreed; }
  int32_t OutstandingBlocks() const { return blocksServed - blocksFreed; }

 private:
  std::map<void*, bool> live_;  // served pointer -> is an image
};

class FakeVideoHost : public IVideoHost {
 public:
  explicit FakeVideoHost(std::vector<ParamEntry> params = {}) : params(std::move(params)) {}
  FakeVideoHost(const FakeVideoHost&) = delete;
  FakeVideoHost& operator=(const FakeVideoHost&) = delete;

  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_COMCALL AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t TW_COMCALL Release() override { return static_cast<uint32_t>(--references); }
  bool GetParam(int32_t index, ParamEntry* out, int32_t kind) override;
  bool SetParam(int32_t index, const ParamEntry* in, int32_t kind) override;
  uint8_t* GetNeighbourFrame(const TimeRecord*, FrameDescriptor*) override { return nullptr; }
  bool ReleaseNeighbourFrame(uint8_t*, FrameDescriptor*) override { return false; }
  int32_t TW_COMCALL Request(HostRequest*) override { return 0; }
  void GetHostInfo(HostInfo* out) override;

  enum class Refusal {
    None,          // answers every stored index with the stored entry
    KindMismatch,  // refuses a kind that differs from the stored one
    All,           // refuses every parameter
  };
  Refusal refusal = Refusal::KindMismatch;
  // Offered through QueryInterface when set.
  FakeMemoryAllocator* allocator = nullptr;
  // A host that answers success for the allocator without storing a pointer.
  bool answerWithoutPointer = false;

  std::vector<ParamEntry> params;
  struct ParamCall {
    int32_t index, kind;
  };
  std::vector<ParamCall> paramCalls;
  int32_t allocatorQueries = 0;
  int32_t references = 0;
};

// Entries of each kind, for parameter tables.
ParamEntry SliderEntry(float value);
ParamEntry ChoiceEntry(int32_t index);
ParamEntry ColourEntry(int32_t colour);
ParamEntry CheckBoxEntry(bool checked);

}  // namespace tw::testing
