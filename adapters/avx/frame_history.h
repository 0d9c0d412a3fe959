// FrameHistoryCache: copies of a component's recent input frames, newest
// first, for effects that ask for neighbour frames. Entries older than the age
// limit go, as do entries not older than the newest (time went backwards or
// stood still), and never more than 64 are held. The host may render one
// component on several threads, so every operation takes the cache's lock.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "effects/engine/contracts.h"

namespace tw::avx {

struct FrameHistoryEntry {
  FrameDescriptor frame;  // pixels: the entry's own copy
  TimeRecord time;
};

// A copy of `source` in a heap block of its own, with the source's row order
// (for a negative stride the pixels address the block's last row), copied by
// the library's frame processor. Without pixels, rows or stride, or memory,
// the copy has no pixels.
FrameDescriptor CopyFrame(const FrameDescriptor& source, IEffectLibrary* library);
// Frees a copy's block; its pixels become null.
void FreeFrameCopy(FrameDescriptor& frame);

class FrameHistoryCache {
 public:
  static constexpr size_t kMaxEntries = 64;

  FrameHistoryCache() { InitializeCriticalSection(&lock_); }
  ~FrameHistoryCache();
  FrameHistoryCache(const FrameHistoryCache&) = delete;
  FrameHistoryCache& operator=(const FrameHistoryCache&) = delete;

  // Empties the cache and sets the age limit in milliseconds.
  void Init(int32_t limitMs);
  // Stores a copy of `frame` at `time` as the newest entry, then trims.
  // Nothing is stored without a frame, time or library, for a frame without
  // rows or stride, or when the copy fails.
  void Add(const FrameDescriptor* frame, const TimeRecord* time, IEffectLibrary* library);
  // A copy of the entry nearest before `when` (by position, progress or frame
  // number, whichever `when` holds), the entry at `when`, or else the newest;
  // false when the cache is empty. The caller gives the copy back through
  // Release.
  bool Find(const TimeRecord* when, FrameDescriptor* out, IEffectLibrary* library);
  void Release(FrameDescriptor* frame);
  void Clear();

  // The entries' positions, newest first.
  std::vector<double> Positions();

 private:
  class Lock {
   public:
    explicit Lock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~Lock() { LeaveCriticalSection(&section_); }

   private:
    CRITICAL_SECTION& section_;
  };
  void Trim();

  int32_t limitMs_ = 0;
  std::vector<FrameHistoryEntry> entries_;
  CRITICAL_SECTION lock_;
};

}  // namespace tw::avx
