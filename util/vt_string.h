// The byte and UTF-16 string classes that every deliverable compiles in. They
// carry names, paths, registry keys and values inside one module; text crosses
// between modules only as plain character pointers.
//
// A string owns an exact-size buffer: length characters and a terminating 0,
// or no buffer at all when empty. Copies copy the characters. The length, not
// the terminator, says where the text ends, so a 0 character inside the length
// is kept by copies, substrings and conversions.
//
// Allocation failure raises std::bad_alloc; a string whose buffer would exceed
// 2147483647 bytes fails the same way. Positions and lengths are unsigned; a
// search that finds nothing returns kNotFound (all bits set), which no string
// accepts as a valid index.
#pragma once
#include <cstdint>

class VtUnicodeString;

// Bytes in the system's ANSI code page, or UTF-8 where a function says so.
class VtString {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  VtString() = default;
  // Copies `length` bytes; -1 measures `text` up to its terminator. Null text
  // gives an empty string whatever the length.
  VtString(const char* text, int32_t length);
  VtString(const char* text);  // NOLINT: terminated text converts implicitly
  VtString(const VtString& other);
  virtual ~VtString();
  VtString& operator=(const VtString& other);

  // Empties the string, then copies exactly `length` bytes of `text` (which may
  // point into this string's own buffer).
  void Assign(const char* text, uint32_t length);
  void Clear();
  // Appending a string to itself doubles it; an empty `other` changes nothing.
  void Append(const VtString& other);
  VtString operator+(const VtString& other) const;

  uint32_t Length() const { return length_; }
  // Null for an empty string.
  const char* GetBuffer() const { return buffer_; }
  bool IsEmpty() const { return length_ == 0; }
  bool IsNotEmpty() const { return length_ != 0; }
  bool IsValidIndex(uint32_t index) const { return index < length_; }

  // From the system ANSI code page; empty when the platform refuses.
  VtUnicodeString ToUnicode() const;

 private:
  uint32_t length_ = 0;
  char* buffer_ = nullptr;
};

// UTF-16 code units (wchar_t is 16 bits on Windows).
class VtUnicodeString {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  VtUnicodeString() = default;
  // Copies `length` code units; -1 measures `text` up to its terminator. Null
  // text gives an empty string whatever the length.
  VtUnicodeString(const wchar_t* text, int32_t length);
  VtUnicodeString(const wchar_t* text);  // NOLINT: terminated text converts implicitly
  VtUnicodeString(const VtUnicodeString& other);
  virtual ~VtUnicodeString();
  VtUnicodeString& operator=(const VtUnicodeString& other);

  // Empties the string, then copies exactly `length` code units of `text`
  // (which may point into this string's own buffer).
  void Assign(const wchar_t* text, uint32_t length);
  void Clear();
  // Appending a string to itself doubles it; an empty `other` changes nothing.
  void Append(VtUnicodeString other);
  VtUnicodeString operator+(const VtUnicodeString& other) const;
  // This string followed by one backslash.
  VtUnicodeString WithBackslash() const;

  uint32_t Length() const { return length_; }
  // Null for an empty string.
  const wchar_t* GetBuffer() const { return buffer_; }
  bool IsEmpty() const { return length_ == 0; }
  bool IsNotEmpty() const { return length_ != 0; }
  bool IsValidIndex(uint32_t index) const { return index < length_; }

  // Equal lengths and equal code units; like the C library's bounded
  // comparison, the comparison ends at a 0 code unit both strings share.
  bool Equals(const VtUnicodeString& other) const;
  // As Equals, folding only A-Z to a-z.
  bool EqualsNoCase(const VtUnicodeString& other) const;

  // Up to `count` code units from `start`; count -1 takes the rest. Empty when
  // start is at or beyond the end.
  VtUnicodeString Substring(uint32_t start, uint32_t count) const;
  // First position at or after `start` where `text` occurs, or kNotFound. An
  // empty text is found at `start` when start < Length().
  uint32_t Find(VtUnicodeString text, uint32_t start) const;
  // As Find, folding only A-Z to a-z.
  uint32_t FindNoCase(VtUnicodeString text, uint32_t start) const;
  // Last position where `text` occurs, or kNotFound; an empty text is found at
  // Length().
  uint32_t ReverseFind(VtUnicodeString text) const;
  // A copy with every occurrence of `find`, left to right, replaced; the
  // search resumes behind each inserted replacement. An empty `find` gives an
  // unchanged copy.
  VtUnicodeString ReplaceAll(VtUnicodeString find, VtUnicodeString replacement) const;

  // Conversions return a new string and are empty when the platform refuses;
  // invalid input is replaced, not refused.
  VtString ToUtf8() const;
  VtString ToAnsi() const;
  // Empties the string, then sets it from `length` bytes of UTF-8 (-1
  // measures). Null text or length 0 leaves it empty.
  void AssignUtf8(const char* utf8, int32_t length);

 private:
  uint32_t length_ = 0;
  wchar_t* buffer_ = nullptr;
};
