// The util test program replaces the global allocation functions: it counts
// what the code under test allocates, fills every released block with 0xDD so
// that reads of freed memory show as wrong text, and can refuse allocations to
// drive the out-of-memory paths.
#pragma once
#include <cstddef>
#include <cstdint>

namespace heap_watch {

// Counts allocations and releases made while it exists.
class Scope {
 public:
  Scope();
  int64_t allocations() const;
  int64_t releases() const;
  int64_t live() const { return allocations() - releases(); }
  // Byte size of the most recent allocation.
  size_t lastRequest() const;

 private:
  int64_t allocationsAtStart_;
  int64_t releasesAtStart_;
};

// While it exists, every allocation after the first `allowed` ones throws
// std::bad_alloc.
class Refusal {
 public:
  explicit Refusal(int allowed = 0);
  ~Refusal();
  Refusal(const Refusal&) = delete;
  Refusal& operator=(const Refusal&) = delete;
};

}  // namespace heap_watch
