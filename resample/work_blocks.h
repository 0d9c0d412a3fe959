// The aligned work blocks of one resize call, all released when it ends.
#pragma once
#include <cstdint>

#include "primitives/core/memory.h"

namespace prim::resample_detail {

class WorkBlocks {
 public:
  WorkBlocks() = default;
  WorkBlocks(const WorkBlocks&) = delete;
  WorkBlocks& operator=(const WorkBlocks&) = delete;
  ~WorkBlocks() {
    for (int i = 0; i < count_; ++i) AlignedFree(blocks_[i]);
  }

  // count 32-bit elements (int32 or float), or 16-bit elements; null when the
  // heap refuses or the byte count would pass 2147483647. After a failure
  // nothing more is allocated, failed() is set and the caller returns
  // StatusNoMemory.
  template <class E>
  E* Allocate(int64_t count) {
    static_assert(sizeof(E) == 4 || sizeof(E) == 2, "tables and buffers hold 16- or 32-bit elements");
    void* block = nullptr;
    if (!failed_ && count_ < kMaxBlocks &&
        count <= kMaxAllocationBytes / static_cast<int64_t>(sizeof(E))) {
      block = sizeof(E) == 4 ? static_cast<void*>(AlignedMallocFloats(static_cast<int32_t>(count)))
                             : static_cast<void*>(AlignedMallocWords(static_cast<int32_t>(count)));
    }
    if (!block) {
      failed_ = true;
    } else {
      blocks_[count_++] = block;
    }
    return static_cast<E*>(block);
  }

  bool failed() const { return failed_; }

 private:
  static constexpr int kMaxBlocks = 12;  // the most a resize needs: six-tap
  void* blocks_[kMaxBlocks] = {};
  int count_ = 0;
  bool failed_ = false;
};

}  // namespace prim::resample_detail
