/*
 * Implements the Premiere host object that the effects library and the dialog talk to during one
 * xEffect call. LoadPremiereParams reads the settings handle into block_, conforms it to a freshly
 * created effect and copies it to backup_. GetParam, SetParam and Request then work on that block,
 * and SavePremiereParams writes it back into the handle, making or resizing the handle first.
 * Every allocation, image buffers included, goes through the record's memory functions, and a
 * missing table or function makes the call fail or do nothing instead of calling through null.
 * Source-frame requests fetch both clips once per requested time into owned buffers, which
 * sources_ point into.
 */
#include "adapters/premiere/np_video_host.h"

#include <cstring>
#include <limits>

#include "adapters/premiere/frame_timing.h"
#include "adapters/premiere/ppix_access.h"

namespace tw::premiere {

namespace {

constexpr int32_t kPixelBytes = 4;

}  // namespace

CNPVideoHost::CNPVideoHost(EffectHandle record, const PluginSetup& setup) : record_(record), setup_(setup) {}

// Each cast picks its own base subobject, so each interface gets the pointer its callers expect.
HResult TW_COMCALL CNPVideoHost::QueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kNoInterface;
  if (IsEqualGuid(iid, kIidIUnknown) || IsEqualGuid(iid, kIidIVideoHost)) {
    *out = static_cast<IVideoHost*>(this);
    return kOk;
  }
  if (IsEqualGuid(iid, kIidIMemoryAllocator)) {
    *out = static_cast<IMemoryAllocator*>(this);
    return kOk;
  }
  *out = nullptr;
  return kNoInterface;
}

// Indexes compare unsigned: a negative index never reaches the block.
bool CNPVideoHost::GetParam(int32_t index, ParamEntry* out, int32_t kind) {
  // A kind mismatch fails too, so the effect never reads a value as another kind; on failure out
  // is left untouched.
  if (out == nullptr || static_cast<uint32_t>(index) >= static_cast<uint32_t>(block_.count) ||
      block_.entries[index].kind != kind) {
    return false;
  }
  *out = block_.entries[index];
  return true;
}

bool CNPVideoHost::SetParam(int32_t index, const ParamEntry* in, int32_t) {
  // The kind is not checked, and true is returned even for an index that StoreParam ignores.
  StoreParam(block_, index, in);
  return true;
}

int32_t TW_COMCALL CNPVideoHost::Request(HostRequest* message) {
  // ServeBlockRequest handles the block's backup, restore and answer queries; only a source-frame
  // or time-record query gets past it.
  if (message == nullptr || ServeBlockRequest(*message, block_, backup_)) return 0;
  if (message->queryFlags & QuerySourceFrame) {
    AnswerSourceFrame(*message);
  } else {
    const EffectRecord* effect = record();
    // Without a record the fallback equals DialogTimeRecord's own defaults: 0 s of 1 s at 30
    // frames per second.
    message->timeRecord = effect != nullptr ? DialogTimeRecord(*effect) : TimeRecord(0.0, 0.0, 1.0, 30.0);
  }
  return 0;
}

void CNPVideoHost::GetHostInfo(HostInfo* out) {
  if (out == nullptr) return;
  *out = HostInfo{kPremiereIdentity.hostTag, kPremiereIdentity.helpFile, 1, 0};
}

const MemoryFunctions* CNPVideoHost::Memory() const {
  const EffectRecord* effect = record();
  // Premiere may omit the callback table; a null answer makes Alloc fail and Free do nothing.
  if (effect == nullptr || effect->callbacks == nullptr) return nullptr;
  return effect->callbacks->memory;
}

bool CNPVideoHost::Alloc(void** block, uint32_t bytes) {
  if (block == nullptr) return false;
  *block = nullptr;
  const MemoryFunctions* memory = Memory();
  if (memory == nullptr || memory->newBlock == nullptr) return false;
  *block = memory->newBlock(bytes);
  return *block != nullptr;
}

void CNPVideoHost::Free(void* block) {
  const MemoryFunctions* memory = Memory();
  if (block == nullptr || memory == nullptr || memory->disposeBlock == nullptr) return;
  memory->disposeBlock(static_cast<char*>(block));
}

bool CNPVideoHost::AllocImage(uint8_t** pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                              int32_t* rowBytes) {
  if (pixels != nullptr) *pixels = nullptr;
  if (pixels == nullptr || rowBytes == nullptr || width <= 0 || height <= 0 || bytesPerPixel <= 0 ||
      bytesPerPixel > 4) {
    return false;
  }
  // Rows are rounded up to 4 bytes: width 3 at 3 bytes per pixel is 9 bytes, padded to 12.
  const int64_t row = (static_cast<int64_t>(width) * bytesPerPixel + 3) / 4 * 4;
  // Computed in 64 bits, so the product cannot wrap before the size check.
  const int64_t bytes = row * height;
  // Sizes whose bytes no 32-bit count holds are refused, never wrapped.
  if (bytes > std::numeric_limits<int32_t>::max()) return false;
  void* block = nullptr;
  if (!Alloc(&block, static_cast<uint32_t>(bytes))) return false;
  *pixels = static_cast<uint8_t*>(block);
  *rowBytes = static_cast<int32_t>(row);
  return true;
}

const char* CNPVideoHost::StoredSettings(size_t* size) const {
  const EffectRecord* effect = record();
  const MemoryFunctions* memory = Memory();
  // Without the host's size of the handle its bytes cannot be read safely.
  if (effect == nullptr || effect->settings == nullptr || *effect->settings == nullptr ||
      memory == nullptr || memory->handleSize == nullptr) {
    return nullptr;
  }
  // Zero or a negative size counts as nothing stored, so Read is never handed a bogus length.
  const int32_t held = memory->handleSize(effect->settings);
  if (held <= 0) return nullptr;
  *size = static_cast<size_t>(held);
  return *effect->settings;
}

void CNPVideoHost::LoadPremiereParams() {
  // Reset first, so a missing handle leaves an empty block instead of the previous one.
  block_ = ParamBlock{};
  size_t size = 0;
  if (const char* stored = StoredSettings(&size)) block_ = PersistedParams::Read(stored, size);
  // A temporary effect supplies the parameter list to conform against and is released at once;
  // without one, the block stays as read.
  if (IVideoEffect* effect = setup_.link.CreateEffect(setup_.effectIndex)) {
    ConformParamBlock(block_, *effect);
    effect->Release();
  }
  // The backup starts equal to the loaded block; Request's backup and restore queries move values
  // between the two.
  backup_ = block_;
}

bool CNPVideoHost::SavePremiereParams() {
  EffectRecord* effect = record();
  const MemoryFunctions* memory = Memory();
  if (effect == nullptr || memory == nullptr || memory->handleSize == nullptr) return false;
  // Example: a block of 3 entries writes 3 * 12 + 4 = 40 bytes.
  const std::vector<uint8_t> bytes = PersistedParams::Write(block_);
  const auto needed = static_cast<uint32_t>(bytes.size());
  if (effect->settings == nullptr) {
    if (memory->newHandle == nullptr) return false;
    // The new handle goes straight into the record, so Premiere keeps it even if a later step
    // fails.
    effect->settings = memory->newHandle(needed);
    if (effect->settings == nullptr) return false;
  }
  Handle settings = effect->settings;
  // An empty handle, or one of another size, is sized to the block first:
  // writing into it as it is would lose the block or run past its end.
  if (memory->handleSize(settings) != static_cast<int32_t>(needed) && memory->setHandleSize != nullptr) {
    memory->setHandleSize(settings, needed);
  }
  // The result of setHandleSize is not relied on: the size is read again, and a handle still too
  // small, or with no block, refuses the write.
  if (memory->handleSize(settings) < static_cast<int32_t>(needed) || *settings == nullptr) return false;
  // The handle is read through at copy time because the host may move its block between calls.
  std::memcpy(*settings, bytes.data(), bytes.size());
  return true;
}

void CNPVideoHost::ForgetSourceFrames() {
  // -1 marks no cached time; a request at any other time fetches both frames again.
  cachedTime_ = -1.0;
  for (FrameDescriptor& source : sources_) source.Clear();
}

void CNPVideoHost::AnswerSourceFrame(HostRequest& message) {
  // Both sources are fetched together, so the other source's request at the same time reuses this
  // fetch.
  if (message.time != cachedTime_) {
    cachedTime_ = message.time;
    const EffectRecord* effect = record();
    ProjectFrame project{};
    const UtilityFunctions* utility =
        effect != nullptr && effect->callbacks != nullptr ? effect->callbacks->utility : nullptr;
    // projectFrame answers 0 on success; otherwise the wanted size is used unfitted and the field
    // step is 0.
    const bool hasProject =
        utility != nullptr && utility->projectFrame != nullptr && utility->projectFrame(&project) == 0;
    const FrameSize size = FitToProject(message.wantedWidth, message.wantedHeight, hasProject ? &project : nullptr);
    const int32_t frame = effect != nullptr ? SourceFrameIndex(effect->total, message.time, effect->fieldFlags,
                                                               hasProject ? project.fieldStep : 0)
                                            : 0;
    // Both clips use the same frame index and size.
    for (int32_t source = 0; source < 2; ++source) FetchSourceFrame(source, frame, size.width, size.height);
  }
  // Any nonzero source selects the incoming clip; the copied descriptor still points into
  // sourcePixels_.
  message.frame = sources_[message.source != 0 ? 1 : 0];
}

void CNPVideoHost::FetchSourceFrame(int32_t source, int32_t frame, int32_t width, int32_t height) {
  // Cleared first, so every early return leaves an empty frame rather than the previous time's.
  sources_[source].Clear();
  const EffectRecord* effect = record();
  if (effect == nullptr || effect->fetchFrame == nullptr || effect->callbacks == nullptr || width <= 0 ||
      height <= 0) {
    return;
  }
  const PPixFunctions* ppix = effect->callbacks->ppix;
  if (ppix == nullptr || ppix->newPPix == nullptr || ppix->dispose == nullptr) return;
  const Rect wanted = {0, 0, width, height};
  PPixHandle picture = ppix->newPPix(&wanted);
  if (picture == nullptr) return;
  if (effect->fetchFrame(source, frame, picture, effect->fetchUserData) != kFetchFailed) {
    // The picture as the host made it, which may differ from what was asked.
    Rect bounds = wanted;
    // If the bounds cannot be read, bounds keeps the wanted rectangle.
    PictureBounds(*effect, picture, &bounds);
    int32_t w = 0, h = 0;
    // The suite is held only for this copy and is released at the end of the block, before the
    // picture is disposed.
    PPixSuiteLease suite(*effect);
    const char* pixels = suite.Pixels(picture, kAccessRead);
    int32_t rowBytes = 0;
    // Rows must hold w four-byte pixels and the whole frame must fit 32-bit bytes; a w of 720
    // needs rowBytes of at least 2880.
    if (pixels != nullptr && suite.RowBytes(picture, &rowBytes) && SizeOf(bounds, &w, &h) &&
        static_cast<int64_t>(rowBytes) >= static_cast<int64_t>(w) * kPixelBytes &&
        static_cast<int64_t>(rowBytes) * h <= std::numeric_limits<int32_t>::max()) {
      std::vector<uint8_t>& buffer = sourcePixels_[source];
      // The buffer keeps the host's row stride, so the descriptor can reuse rowBytes.
      buffer.resize(static_cast<size_t>(h) * rowBytes);
      // Row by row: the host's last row need not have its padding.
      for (int32_t y = 0; y < h; ++y) {
        std::memcpy(buffer.data() + static_cast<size_t>(y) * rowBytes, pixels + static_cast<ptrdiff_t>(y) * rowBytes,
                    static_cast<size_t>(w) * kPixelBytes);
      }
      // The descriptor points into the buffer, which stays valid until the next fetch for this
      // source resizes it.
      sources_[source] = FrameDescriptor(buffer.data(), w, h, rowBytes, kPixelBytes, 0, 0, false);
    }
  }
  // Reached on every path after the picture was made, whether or not it was copied.
  ppix->dispose(picture);
}

}  // namespace tw::premiere
