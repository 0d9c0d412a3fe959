// The parameter values of one effect instance in the RTFx and Premiere
// adapters: the block a host object works on, and the byte form the host
// stores on the adapter's behalf (the RTFx parameter "CustomUI-Parm", the
// Premiere settings handle).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adapters/link/host_request.h"
#include "effects/engine/contracts.h"

namespace tw {

constexpr int32_t kMaxParamBlockEntries = 40;

// Adapter memory, not persisted: the values in GetParamInfo order, groups
// included.
struct ParamBlock {
  ParamEntry entries[kMaxParamBlockEntries];
  int32_t count;  // entries in use
};

// The stored form, little-endian: int32 count, then count 12-byte ParamEntry
// records (count * 12 + 4 bytes).
struct PersistedParams {
  // The block's entries (count clamped to 0..40).
  static std::vector<uint8_t> Write(const ParamBlock& block);
  // A stored value, read defensively: a negative count reads as 0, and no more
  // than 40 entries, nor more than `size` bytes hold, are read. Null data or
  // fewer than 4 bytes give an empty block.
  static ParamBlock Read(const void* data, size_t size);
};

// An adapter reads a stored value with PersistedParams::Read and then conforms
// the block to a fresh effect object; a missing or empty value reads as an
// empty block and so becomes the effect's defaults.
//
// Brings a block read from storage in line with the effect's parameters: the
// count becomes the effect's parameter count (at most 40), and every entry
// that is missing or whose kind differs from the parameter's takes the
// parameter's default. A stored block from another version of the effect, or
// a damaged one, never leaves a render with stale or undefined values.
void ConformParamBlock(ParamBlock& block, IVideoEffect& effect);
// The effect's defaults.
ParamBlock DefaultParamBlock(IVideoEffect& effect);

// What the RTFx and Premiere host objects share of IVideoHost. SetParam
// stores a value within the block's count and ignores any other index.
// Request backs the block up, restores it and answers the answer query on the
// block and its backup; ServeBlockRequest answers false only for a
// source-frame or time-record query, which each host serves itself, and true
// for everything it served or ignores.
void StoreParam(ParamBlock& block, int32_t index, const ParamEntry* in);
bool ServeBlockRequest(HostRequest& message, ParamBlock& block, ParamBlock& backup);

static_assert(sizeof(ParamBlock) == 484 && offsetof(ParamBlock, count) == 480);

}  // namespace tw
