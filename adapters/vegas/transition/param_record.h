// The Vegas parameter record: the values of one transition object, in memory
// and in the host's streams, and what a transition object knows of its
// effect's parameters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw::vegas {

// N of each class, by effect index: the number of parameters its effect
// describes and of values in its records.
constexpr int32_t kClassValueCounts[kEffectCount] = {18, 8, 8, 8, 7, 13, 5, 7, 10, 7, 7, 7};
// The most values a class's record holds (Inkbright Plus).
constexpr int32_t kMaxRecordValues = 18;
// Built-in preset slots of a class's table.
constexpr int32_t kPresetSlots = 40;

// Little-endian and packed. A class with N parameters copies, reads and
// writes exactly RecordBytes(N) bytes of it, so the values past N are never
// part of the record; a stream holds the record and nothing else.
struct ParamRecord {
  int32_t count;       // N in every record the transition builds
  uint8_t flag;        // 0 when built; the property page flips it to mark a change
  uint8_t padding[3];  // 0 when built; carried unchanged
  ParamValue values[kMaxRecordValues];  // in the effect's parameter order
};
static_assert(offsetof(ParamRecord, flag) == 4 && offsetof(ParamRecord, values) == 8);
static_assert(sizeof(ParamRecord) == 8 + 8 * kMaxRecordValues);

// R = 8 + 8N.
constexpr uint32_t RecordBytes(int32_t n) { return 8 + 8 * static_cast<uint32_t>(n); }

// A record as the transition builds it: count N, every other byte 0.
ParamRecord EmptyRecord(int32_t n);

// What a transition object keeps of its effect: the effect object it asks for
// preset names, and the kinds of the parameters it describes (at most the
// class's N; none without a library or effect).
struct EffectParams {
  IVideoEffect* effect = nullptr;
  int32_t kinds[kMaxRecordValues] = {};  // ParamKind
  int32_t count = 0;
};

// Reads the kinds of `effect`'s first `bound` parameters into `params` (with
// the effect) and its built-in presets into `presets` (kPresetSlots records
// with count `bound` and flag 0; a value the effect refuses keeps what the
// slot held). Returns the number of presets read, at most kPresetSlots.
int32_t DescribeEffect(IVideoEffect* effect, int32_t bound, EffectParams& params, ParamRecord* presets);

}  // namespace tw::vegas
