/*
 * Implements the test doubles. The allocator mallocs blocks and images and records every request.
 * It refuses one chosen request, or any request once a served count is reached. It remembers each
 * live pointer and whether it is an image, so a free of the wrong kind or of an unknown pointer is
 * only counted as stray. The video host serves a parameter table with selectable refusals and
 * hands out the allocator through QueryInterface.
 */
#include "tests/effects/support/fake_host.h"

#include <cstdlib>

namespace tw::testing {

namespace {

// Answers IUnknown or the object's own id with the object, adding a reference; any other id gets
// null and kNoInterface.
HResult Answer(IUnknown* object, const Guid& own, const Guid& iid, void** out) {
  if (IsEqualGuid(iid, kIidIUnknown) || IsEqualGuid(iid, own)) {
    *out = object;
    object->AddRef();
    return kOk;
  }
  *out = nullptr;
  return kNoInterface;
}

// True while a limit of served requests is not reached (-1: no limit).
bool Serves(int32_t before, int32_t served) { return before < 0 || served < before; }

}  // namespace

FakeMemoryAllocator::~FakeMemoryAllocator() {
  // Frees every pointer still live, blocks and images alike, so a test that leaks still returns
  // the memory.
  for (auto& [pointer, isImage] : live_) std::free(pointer);
}

HResult FakeMemoryAllocator::QueryInterface(const Guid& iid, void** out) {
  return Answer(this, kIidIMemoryAllocator, iid, out);
}

bool FakeMemoryAllocator::Alloc(void** block, uint32_t bytes) {
  *block = nullptr;
  blockRequests.push_back(bytes);
  // The request counter advances even on refusal, so refusedRequest counts every request. Example:
  // blocksBeforeRefusal 2 serves blocks while blocksServed is 0 and 1, then refuses.
  if (requests++ == refusedRequest || !Serves(blocksBeforeRefusal, blocksServed)) return false;
  *block = std::malloc(bytes);
  if (!*block) return false;
  live_[*block] = false;
  ++blocksServed;
  return true;
}

void FakeMemoryAllocator::Free(void* block) {
  if (!block) return;
  auto found = live_.find(block);
  // A block free needs a pointer recorded as a block; an image or unknown pointer is counted stray
  // and not freed.
  if (found == live_.end() || found->second) {
    ++strayFrees;
    return;
  }
  live_.erase(found);
  std::free(block);
  ++blocksFreed;
}

bool FakeMemoryAllocator::AllocImage(uint8_t** pixels, int32_t width, int32_t height,
                                     int32_t bytesPerPixel, int32_t* rowBytes) {
  *pixels = nullptr;
  imageRequests.push_back({width, height, bytesPerPixel});
  if (requests++ == refusedRequest || !Serves(imagesBeforeRefusal, imagesServed)) return false;
  // Example: width 10 at 4 bytes per pixel with padding 8 gives 48-byte rows; rowShortfall 4 then
  // reports 44.
  const int32_t row = width * bytesPerPixel + rowPadding;
  *pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(row) * height));
  if (!*pixels) return false;
  *rowBytes = row - rowShortfall;
  live_[*pixels] = true;
  ++imagesServed;
  return true;
}

void FakeMemoryAllocator::FreeImage(uint8_t* pixels) {
  auto found = live_.find(pixels);
  if (found == live_.end() || !found->second) {
    ++strayFrees;
    return;
  }
  live_.erase(found);
  std::free(pixels);
  ++imagesFreed;
}

HResult FakeVideoHost::QueryInterface(const Guid& iid, void** out) {
  if (IsEqualGuid(iid, kIidIMemoryAllocator)) {
    ++allocatorQueries;
    // Reports success but leaves *out as the caller had it.
    if (answerWithoutPointer) return kOk;
    if (!allocator) {
      *out = nullptr;
      return kNoInterface;
    }
    *out = static_cast<IMemoryAllocator*>(allocator);
    allocator->AddRef();
    return kOk;
  }
  return Answer(this, kIidIVideoHost, iid, out);
}

bool FakeVideoHost::GetParam(int32_t index, ParamEntry* out, int32_t kind) {
  // Logged before any check, so refused and out-of-range calls appear too.
  paramCalls.push_back({index, kind});
  if (refusal == Refusal::All || index < 0 || index >= static_cast<int32_t>(params.size())) {
    return false;
  }
  const ParamEntry& stored = params[static_cast<size_t>(index)];
  // Under the default KindMismatch a request for another kind fails even at a valid index; None
  // serves the stored entry whatever kind is asked.
  if (refusal == Refusal::KindMismatch && stored.kind != kind) return false;
  *out = stored;
  return true;
}

bool FakeVideoHost::SetParam(int32_t index, const ParamEntry* in, int32_t kind) {
  if (index < 0 || index >= static_cast<int32_t>(params.size())) return false;
  params[static_cast<size_t>(index)] = *in;
  // The stored kind comes from the argument, not from *in; refusal settings do not apply here.
  params[static_cast<size_t>(index)].kind = kind;
  return true;
}

void FakeVideoHost::GetHostInfo(HostInfo* out) {
  out->hostTag = "TEST";
  out->helpFile = L"";
  out->fromHostObject = 1;
  out->reserved = 0;
}

ParamEntry SliderEntry(float value) {
  // Zeroed first so every field not set here is zero.
  ParamEntry entry = {};
  entry.value.slider = value;
  entry.kind = kParamSlider;
  return entry;
}

ParamEntry ChoiceEntry(int32_t index) {
  ParamEntry entry = {};
  entry.value.choice = index;
  entry.kind = kParamChoice;
  return entry;
}

ParamEntry ColourEntry(int32_t colour) {
  ParamEntry entry = {};
  entry.value.colour = colour;
  entry.kind = kParamColour;
  return entry;
}

ParamEntry CheckBoxEntry(bool checked) {
  ParamEntry entry = {};
  entry.value.checked = checked ? 1 : 0;
  entry.kind = kParamCheckBox;
  return entry;
}

}  // namespace tw::testing
