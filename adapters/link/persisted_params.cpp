/*
 * Serialises a ParamBlock as an int32 count followed by that many raw ParamEntry records, and
 * reads it back, trusting neither the stored count nor the byte length. ConformParamBlock reshapes
 * any block to what the effect now declares: stored entries whose kind still matches are kept, and
 * the rest are reset to defaults. DefaultParamBlock is that applied to an empty block. StoreParam
 * and ServeBlockRequest serve the dialog's writes and its backup and restore requests.
 */
#include "adapters/link/persisted_params.h"

#include <algorithm>
#include <cstring>

namespace tw {

namespace {

constexpr size_t kCountBytes = sizeof(int32_t);

int32_t ClampedCount(int32_t count) { return std::clamp(count, 0, kMaxParamBlockEntries); }

}  // namespace

std::vector<uint8_t> PersistedParams::Write(const ParamBlock& block) {
  // Clamped to 0..kMaxParamBlockEntries, so a count of -3 writes only the 4-byte count 0.
  const int32_t count = ClampedCount(block.count);
  std::vector<uint8_t> bytes(kCountBytes + count * sizeof(ParamEntry));
  std::memcpy(bytes.data(), &count, kCountBytes);
  std::memcpy(bytes.data() + kCountBytes, block.entries, count * sizeof(ParamEntry));
  return bytes;
}

ParamBlock PersistedParams::Read(const void* data, size_t size) {
  ParamBlock block{};
  if (data == nullptr || size < kCountBytes) return block;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int32_t stored = 0;
  std::memcpy(&stored, bytes, kCountBytes);
  const size_t held = (size - kCountBytes) / sizeof(ParamEntry);
  // Takes the smaller of the clamped stored count and the whole entries the bytes hold. A trailing
  // partial entry is ignored: a stored 10 with room for 3 reads 3.
  block.count = static_cast<int32_t>(std::min<size_t>(ClampedCount(stored), held));
  std::memcpy(block.entries, bytes + kCountBytes, block.count * sizeof(ParamEntry));
  return block;
}

void ConformParamBlock(ParamBlock& block, IVideoEffect& effect) {
  const int32_t stored = ClampedCount(block.count);
  int32_t index = 0;
  for (; index < kMaxParamBlockEntries; ++index) {
    ParamDescriptor descriptor{};
    if (!effect.GetParamInfo(index, &descriptor)) break;
    ParamEntry& entry = block.entries[index];
    // An entry is kept only when it was among the stored ones and its kind still matches.
    // Otherwise it takes the descriptor's default and kind.
    if (index >= stored || entry.kind != descriptor.kind) {
      entry.value = descriptor.defaultValue;
      entry.kind = descriptor.kind;
    }
  }
  // The loop stops at the first index that the effect refuses. Every entry from there to the end
  // is zeroed, and that index becomes the count.
  std::fill(block.entries + index, block.entries + kMaxParamBlockEntries, ParamEntry{});
  block.count = index;
}

ParamBlock DefaultParamBlock(IVideoEffect& effect) {
  ParamBlock block{};
  ConformParamBlock(block, effect);
  return block;
}

void StoreParam(ParamBlock& block, int32_t index, const ParamEntry* in) {
  // The unsigned compare rejects negative indices, and those at or past count, in one test.
  if (static_cast<uint32_t>(index) < static_cast<uint32_t>(block.count) && in != nullptr) {
    block.entries[index] = *in;
  }
}

// Returns false for a query that asks for a source frame or a time record without the answer bit.
// Every other request returns true, unknown codes included.
bool ServeBlockRequest(HostRequest& message, ParamBlock& block, ParamBlock& backup) {
  switch (message.code) {
    case RequestBackupParams:
      backup = block;
      return true;
    case RequestRestoreParams:
      block = backup;
      return true;
    case RequestQuery:
      if (message.queryFlags & QueryAnswer) {
        message.answer = 1;
        return true;
      }
      return (message.queryFlags & (QuerySourceFrame | QueryTimeRecord)) == 0;
    default:
      return true;
  }
}

}  // namespace tw
