/*
 * Implements the byte string VtString and the UTF-16 string VtUnicodeString on the shared storage
 * helpers. Each holds a length and an exact-size heap buffer ending in a 0; an empty string has a
 * null buffer and length 0. Copying, assigning and appending build the new buffer before releasing
 * the old one, so a string may take its own text. Comparison and search are templates on a fold
 * function, which gives exact and ASCII-case-insensitive forms from one body.
 */
#include "util/vt_string.h"

#include <algorithm>

#include "util/string_storage.h"

static_assert(sizeof(wchar_t) == 2, "VtUnicodeString holds UTF-16 code units");
#if defined(__i386__)
// Hidden table pointer, then length and buffer, as the modules' own layout.
static_assert(sizeof(VtString) == 12 && sizeof(VtUnicodeString) == 12, "string layout");
#endif

using vt_detail::AppendChars;
using vt_detail::AssignChars;
using vt_detail::MeasuredLength;

// ---------------------------------------------------------------------------
// VtString

VtString::VtString(const char* text, int32_t length) {
  // Null text leaves the string empty; a length of -1 measures up to the terminator.
  if (text != nullptr) AssignChars(length_, buffer_, text, MeasuredLength(text, length));
}

VtString::VtString(const char* text) : VtString(text, -1) {}

VtString::VtString(const VtString& other) {
  AssignChars(length_, buffer_, other.buffer_, other.length_);
}

VtString::~VtString() { Clear(); }

VtString& VtString::operator=(const VtString& other) {
  // Assign would also cope with its own buffer; the check only saves a copy.
  if (this != &other) Assign(other.buffer_, other.length_);
  return *this;
}

void VtString::Assign(const char* text, uint32_t length) {
  AssignChars(length_, buffer_, text, length);
}

void VtString::Clear() {
  delete[] buffer_;
  buffer_ = nullptr;
  length_ = 0;
}

void VtString::Append(const VtString& other) {
  AppendChars(length_, buffer_, other.buffer_, other.length_);
}

VtString VtString::operator+(const VtString& other) const {
  VtString result(*this);
  result.Append(other);
  return result;
}

// ---------------------------------------------------------------------------
// VtUnicodeString

namespace {

using FoldFunction = wchar_t (*)(wchar_t);

wchar_t Exact(wchar_t c) { return c; }

// Only A-Z are folded, as the C library does in its default locale.
wchar_t FoldAsciiCase(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// `count` code units compared in full.
template <FoldFunction Fold>
bool SameUnits(const wchar_t* a, const wchar_t* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// A bounded C-library comparison: ends early at a 0 both texts share.
template <FoldFunction Fold>
bool SameUpToSharedZero(const wchar_t* a, const wchar_t* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const wchar_t x = Fold(a[i]);
    if (x != Fold(b[i])) return false;
    // Stops at a 0 both texts hold at the same place, so equal-length strings that agree up to an
    // embedded 0 compare equal whatever follows it.
    if (x == 0) return true;
  }
  return true;
}

template <FoldFunction Fold>
uint32_t FindUnits(const wchar_t* text, uint32_t n, const wchar_t* what, uint32_t m,
                   uint32_t start) {
  // Keeps the window inside the text: with n 5 and m 2, starts 0 to 3 are tried. An empty `what`
  // is found at `start` whenever start < n.
  if (m > n || start >= n || start > n - m) return VtUnicodeString::kNotFound;
  for (uint32_t p = start; p <= n - m; ++p) {
    if (SameUnits<Fold>(text + p, what, m)) return p;
  }
  return VtUnicodeString::kNotFound;
}

}  // namespace

VtUnicodeString::VtUnicodeString(const wchar_t* text, int32_t length) {
  if (text != nullptr) AssignChars(length_, buffer_, text, MeasuredLength(text, length));
}

VtUnicodeString::VtUnicodeString(const wchar_t* text) : VtUnicodeString(text, -1) {}

VtUnicodeString::VtUnicodeString(const VtUnicodeString& other) {
  AssignChars(length_, buffer_, other.buffer_, other.length_);
}

VtUnicodeString::~VtUnicodeString() { Clear(); }

VtUnicodeString& VtUnicodeString::operator=(const VtUnicodeString& other) {
  if (this != &other) Assign(other.buffer_, other.length_);
  return *this;
}

void VtUnicodeString::Assign(const wchar_t* text, uint32_t length) {
  AssignChars(length_, buffer_, text, length);
}

void VtUnicodeString::Clear() {
  delete[] buffer_;
  buffer_ = nullptr;
  length_ = 0;
}

void VtUnicodeString::Append(VtUnicodeString other) {
  AppendChars(length_, buffer_, other.buffer_, other.length_);
}

VtUnicodeString VtUnicodeString::operator+(const VtUnicodeString& other) const {
  VtUnicodeString result(*this);
  AppendChars(result.length_, result.buffer_, other.buffer_, other.length_);
  return result;
}

// Appends without checking the end, so a string that already ends in a backslash gets a second
// one.
VtUnicodeString VtUnicodeString::WithBackslash() const { return *this + VtUnicodeString(L"\\"); }

bool VtUnicodeString::Equals(const VtUnicodeString& other) const {
  return length_ == other.length_ && SameUpToSharedZero<Exact>(buffer_, other.buffer_, length_);
}

bool VtUnicodeString::EqualsNoCase(const VtUnicodeString& other) const {
  return length_ == other.length_ &&
         SameUpToSharedZero<FoldAsciiCase>(buffer_, other.buffer_, length_);
}

VtUnicodeString VtUnicodeString::Substring(uint32_t start, uint32_t count) const {
  VtUnicodeString result;
  // Counts past the end are clamped to the rest: "abcde" from 2 gives "cde". A start at or past
  // the end gives the empty string.
  if (start < length_) result.Assign(buffer_ + start, std::min(count, length_ - start));
  return result;
}

uint32_t VtUnicodeString::Find(VtUnicodeString text, uint32_t start) const {
  return FindUnits<Exact>(buffer_, length_, text.buffer_, text.length_, start);
}

uint32_t VtUnicodeString::FindNoCase(VtUnicodeString text, uint32_t start) const {
  return FindUnits<FoldAsciiCase>(buffer_, length_, text.buffer_, text.length_, start);
}

uint32_t VtUnicodeString::ReverseFind(VtUnicodeString text) const {
  const uint32_t m = text.length_;
  if (m > length_) return kNotFound;
  // The test comes before the decrement, so p runs from length − m down to 0 without wrapping.
  // With length 5 and m 1 it checks 4, 3, 2, 1, 0.
  for (uint32_t p = length_ - m + 1; p-- > 0;) {
    if (SameUnits<Exact>(buffer_ + p, text.buffer_, m)) return p;
  }
  return kNotFound;
}

VtUnicodeString VtUnicodeString::ReplaceAll(VtUnicodeString find,
                                            VtUnicodeString replacement) const {
  // An empty text would be found everywhere and never consumed.
  if (find.IsEmpty()) return *this;
  VtUnicodeString result;
  uint32_t from = 0;
  // Each search resumes after the last match, so matches never overlap and inserted text is never
  // searched again: "aXbX" with X replaced by yy gives "ayybyy".
  for (uint32_t p = Find(find, 0); IsValidIndex(p); p = Find(find, from)) {
    AppendChars(result.length_, result.buffer_, buffer_ + from, p - from);
    AppendChars(result.length_, result.buffer_, replacement.buffer_, replacement.length_);
    from = p + find.length_;
  }
  AppendChars(result.length_, result.buffer_, buffer_ + from, length_ - from);
  return result;
}
