// Buffer handling shared by the two string classes: exact-size buffers from
// the global allocation operator, sizes computed in 64 bits.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace vt_detail {

// No string buffer may exceed this many bytes; larger requests (including
// lengths whose size would wrap in 32 bits) fail like an exhausted heap.
constexpr uint64_t kMaxStringBytes = 2147483647;

// A buffer for `length` characters and the terminator.
template <class C>
C* NewChars(uint64_t length) {
  if (length >= kMaxStringBytes || (length + 1) * sizeof(C) > kMaxStringBytes) {
    throw std::bad_alloc();
  }
  return new C[static_cast<size_t>(length + 1)];
}

// The length of terminated text, or `length` itself unless it is -1.
template <class C>
uint64_t MeasuredLength(const C* text, int32_t length) {
  return length == -1 ? std::char_traits<C>::length(text) : static_cast<uint32_t>(length);
}

// Empties the string, then copies `count` characters of `text` into a new
// buffer. The old buffer is released only after the copy, so `text` may point
// into it; when allocation fails the string stays empty.
template <class C>
void AssignChars(uint32_t& length, C*& buffer, const C* text, uint64_t count) {
  std::unique_ptr<C[]> previous(buffer);
  buffer = nullptr;
  length = 0;
  if (text == nullptr || count == 0) return;
  C* fresh = NewChars<C>(count);
  std::copy_n(text, count, fresh);
  fresh[count] = 0;
  buffer = fresh;
  length = static_cast<uint32_t>(count);
}

// Appends `count` characters of `text`, which may be the string's own buffer.
// When allocation fails the string is unchanged.
template <class C>
void AppendChars(uint32_t& length, C*& buffer, const C* text, uint32_t count) {
  if (count == 0) return;
  const uint64_t total = uint64_t{length} + count;
  C* fresh = NewChars<C>(total);
  std::copy_n(buffer, length, fresh);
  std::copy_n(text, count, fresh + length);
  fresh[total] = 0;
  delete[] buffer;
  buffer = fresh;
  length = static_cast<uint32_t>(total);
}

}  // namespace vt_detail
