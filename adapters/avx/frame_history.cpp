/*
 * Keeps copies of a component's recent input frames. Add copies a frame into a heap block of its
 * own and puts it first. Trim then drops entries from the oldest end. Find hands out a further
 * copy of the best earlier match, which the caller gives back through Release. CopyFrame and
 * FreeFrameCopy work as a pair, because a negative stride points pixels away from the block's
 * start.
 */
#include "adapters/avx/frame_history.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "adapters/avx/avx_result.h"

namespace tw::avx {

namespace {

// Bits of TimeRecord::flags that Find compares by.
constexpr uint32_t kByPosition = 0x02;
constexpr uint32_t kByProgress = 0x01;
constexpr uint32_t kByFrameNumber = 0x10;

bool HasRows(const FrameDescriptor& frame) {
  return frame.pixels != nullptr && frame.height > 0 && frame.rowStride != 0;
}

size_t RowStep(const FrameDescriptor& frame) { return static_cast<size_t>(std::abs(frame.rowStride)); }

}  // namespace

FrameDescriptor CopyFrame(const FrameDescriptor& source, IEffectLibrary* library) {
  FrameDescriptor copy = source;
  copy.pixels = nullptr;
  if (!HasRows(source) || library == nullptr) return copy;
  const size_t step = RowStep(source);
  auto* block = static_cast<uint8_t*>(std::malloc(step * static_cast<size_t>(source.height)));
  if (block == nullptr) return copy;
  // With stride -400 and height 3 the block is 1200 bytes and pixels start 800 bytes in, at its
  // last row.
  copy.pixels = source.rowStride < 0 ? block + step * static_cast<size_t>(source.height - 1) : block;
  Held<IFrameProcessor> processor(library->NewFrameProcessor());
  // A failed copy frees the block, so callers only have to test pixels for null.
  if (!processor || !processor->Copy(&source, &copy)) FreeFrameCopy(copy);
  return copy;
}

void FreeFrameCopy(FrameDescriptor& frame) {
  if (frame.pixels == nullptr) return;
  uint8_t* block = frame.pixels;
  // Undoes CopyFrame's offset: 800 + (-400 × 2) brings the pointer back to the block's start.
  if (frame.rowStride < 0) block += static_cast<ptrdiff_t>(frame.rowStride) * (frame.height - 1);
  std::free(block);
  frame.pixels = nullptr;
}

FrameHistoryCache::~FrameHistoryCache() {
  Clear();
  DeleteCriticalSection(&lock_);
}

void FrameHistoryCache::Init(int32_t limitMs) {
  Clear();
  Lock lock(lock_);
  limitMs_ = limitMs;
}

void FrameHistoryCache::Add(const FrameDescriptor* frame, const TimeRecord* time, IEffectLibrary* library) {
  if (frame == nullptr || time == nullptr || library == nullptr) return;
  if (frame->height <= 0 || frame->rowStride == 0) return;
  Lock lock(lock_);
  FrameHistoryEntry entry{CopyFrame(*frame, library), *time};
  // The copy is made under the lock; a copy without pixels is dropped and nothing is inserted.
  if (entry.frame.pixels == nullptr) return;
  try {
    entries_.insert(entries_.begin(), entry);
  } catch (const std::bad_alloc&) {
    FreeFrameCopy(entry.frame);
    return;
  }
  Trim();
}

void FrameHistoryCache::Trim() {
  const float limit = static_cast<float>(limitMs_) / 1000.0f;
  // Walks from the oldest entry towards entry 1 and stops at the first one that is strictly older
  // than the newest, within the limit, with at most 64 entries left. With a 2000 ms limit and the
  // newest at 5.0 s, an entry at 2.5 s is removed and one at 3.5 s stops the walk.
  for (size_t a = entries_.size() - 1; a >= 1; --a) {
    const float d = static_cast<float>(entries_[0].time.position - entries_[a].time.position);
    if (d <= limit && d > 0.0f && entries_.size() <= kMaxEntries) break;
    FreeFrameCopy(entries_[a].frame);
    entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(a));
  }
}

bool FrameHistoryCache::Find(const TimeRecord* when, FrameDescriptor* out, IEffectLibrary* library) {
  if (when == nullptr || out == nullptr || library == nullptr) return false;
  Lock lock(lock_);
  if (entries_.empty()) return false;
  // Entry 0, the newest, is only the fallback.
  size_t best = 0;
  float bestTime = 2.1333334f;
  int32_t bestFrames = 64;
  for (size_t i = 1; i < entries_.size(); ++i) {
    const TimeRecord& entry = entries_[i].time;
    float diff;
    if (when->flags & kByPosition) {
      diff = static_cast<float>(when->position - entry.position);
    } else if (when->flags & kByProgress) {
      diff = static_cast<float>(when->progress - entry.progress);
    } else if (when->flags & kByFrameNumber) {
      const int64_t k = static_cast<int64_t>(when->frameNumber) - entry.frameNumber;
      if (k == 0) {
        best = i;
        break;
      }
      if (k > 0 && k < bestFrames) {
        bestFrames = static_cast<int32_t>(k);
        best = i;
      }
      continue;
    } else {
      continue;
    }
    if (std::fabs(diff) < 0.0001f) {
      best = i;
      break;
    }
    // Only earlier entries win, the nearest one under the starting bound; an exact match ends the
    // search. If none qualifies, entry 0 is copied, and true is returned even when the copy has no
    // pixels.
    if (diff > 0.0f && diff < bestTime) {
      bestTime = diff;
      best = i;
    }
  }
  *out = CopyFrame(entries_[best].frame, library);
  return true;
}

void FrameHistoryCache::Release(FrameDescriptor* frame) {
  if (frame == nullptr) return;
  Lock lock(lock_);
  FreeFrameCopy(*frame);
}

void FrameHistoryCache::Clear() {
  Lock lock(lock_);
  for (FrameHistoryEntry& entry : entries_) FreeFrameCopy(entry.frame);
  entries_.clear();
}

std::vector<double> FrameHistoryCache::Positions() {
  Lock lock(lock_);
  std::vector<double> positions;
  for (const FrameHistoryEntry& entry : entries_) positions.push_back(entry.time.position);
  return positions;
}

}  // namespace tw::avx
