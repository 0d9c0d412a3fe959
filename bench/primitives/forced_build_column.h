// A primitive benchmark's calls on one column of builds, with the builds the
// library chose when it was attached put back afterwards. Forcing a column
// rewrites the dispatch column and every forwarded slot, and attaching again
// would not reinstall the slots (the choice is made once per process): the
// benchmarks that ran later, effects among them, would have measured the
// generic builds. So the state is saved and restored as it was.
#pragma once
#include <cstdint>
#include <vector>

#include "primitives/core/dispatch.h"
#include "primitives/core/waterfall_records.h"

namespace bench {

class ForcedBuildColumn {
 public:
  explicit ForcedBuildColumn(int column) : variant_(prim::CpuVariantIndex) {
    for (int i = 0; i < prim::WaterfallRecordCount; ++i) slots_.push_back(*prim::WaterfallRecords[i].slot);
    prim::ForceBuildColumn(column);
  }
  ~ForcedBuildColumn() {
    prim::CpuVariantIndex = variant_;
    for (int i = 0; i < prim::WaterfallRecordCount; ++i) *prim::WaterfallRecords[i].slot = slots_[i];
  }
  ForcedBuildColumn(const ForcedBuildColumn&) = delete;
  ForcedBuildColumn& operator=(const ForcedBuildColumn&) = delete;

 private:
  int32_t variant_;
  std::vector<prim::RawBuild> slots_;
};

}  // namespace bench
