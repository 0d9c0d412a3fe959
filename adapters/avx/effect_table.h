// The identifiers that tie the host's components and parameters to the
// library's effects and parameters. They are product data: hosts store them in
// projects, so they never change between releases.
#pragma once
#include <cstdint>

#include "adapters/avx/avx_api.h"

namespace tw::avx {

struct EffectTableEntry {
  Guid componentId;
  Guid classId;  // what the host asks the class factory for
  const wchar_t* displayName;
  const wchar_t* productLabel;
  int32_t major;
  int32_t minor;
  Guid reserved[3];  // kept with the product's data, not read
  Guid parameterUpdateComponentId;
  Guid parameterUpdateClassId;
};

struct ParameterRow {
  int32_t effect;  // -1 ends the table
  Guid parameter;
};

// In effect index order.
extern const EffectTableEntry kEffectTable[kEffectCount];
// Grouped by effect in index order; row k of a group is the host identifier of
// the effect's parameter k (GetParamInfo order). The row after the last has
// effect -1 and the all-zero identifier.
constexpr int32_t kParameterRowCount = 106;
extern const ParameterRow kParameterTable[kParameterRowCount + 1];

inline constexpr Guid kNullGuid = {};

// An effect and its group of parameter rows; copied freely.
struct EffectDescriptor {
  int32_t index = -1;     // -1: invalid
  int32_t firstRow = -1;  // -1: no rows
  int32_t rowCount = 0;

  bool IsValid() const { return index != -1 && firstRow != -1; }

  // Effect `index` with the rows of its group; invalid when the table has none.
  static EffectDescriptor FromIndex(int32_t index);
  // The effect whose class identifier is `classId`.
  static EffectDescriptor FromClassId(const Guid& classId);

  // The effect's class identifier; all zero when invalid.
  Guid GetClassId() const;
  // The host identifier of parameter k; all zero beyond the group.
  Guid GetParameterId(int32_t k) const;
  // The effect's EffectFlags, from an effect made for the question. Throws
  // kAvxUnexpected without a library or effect.
  int32_t GetFlags() const;
  static bool HasTwoInputs(int32_t flags) { return (flags & EffectFlagTwoInputs) != 0; }
  static bool NeedsNeighbourFrames(int32_t flags) { return (flags & EffectFlagNeedsNeighbourFrames) != 0; }
  static bool CompositesOverBackground(int32_t flags) {
    return (flags & EffectFlagCompositeOverBackground) != 0;
  }
  // The number of built-in presets; 0 when invalid. Throws kAvxUnexpected
  // without a library or effect.
  int32_t CountPresets() const;
};

// The effect whose parameter-update class identifier is `classId`; invalid
// when none.
EffectDescriptor FindParameterUpdateComponent(const Guid& classId);

}  // namespace tw::avx
