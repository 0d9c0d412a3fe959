// Conversions between the byte and UTF-16 strings through the platform. Flags
// 0 everywhere: invalid input is replaced by the platform, not refused.
#include <windows.h>

#include <memory>

#include "util/string_storage.h"
#include "util/vt_string.h"

namespace {

// Both directions: ask for the size, convert into a work buffer, keep exactly
// what the conversion reports. Empty when the platform refuses.
VtString WideToBytes(UINT codePage, const wchar_t* text, uint32_t length) {
  if (length == 0) return VtString();
  const int units = static_cast<int>(length);
  const int size = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return VtString();
  std::unique_ptr<char[]> work(vt_detail::NewChars<char>(static_cast<uint32_t>(size)));
  const int written =
      WideCharToMultiByte(codePage, 0, text, units, work.get(), size, nullptr, nullptr);
  return written > 0 ? VtString(work.get(), written) : VtString();
}

VtUnicodeString BytesToWide(UINT codePage, const char* text, uint64_t length) {
  // Lengths the platform's int count cannot express are refused like invalid input.
  if (length == 0 || length > 0x7FFFFFFF) return VtUnicodeString();
  const int bytes = static_cast<int>(length);
  const int size = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
  if (size <= 0) return VtUnicodeString();
  std::unique_ptr<wchar_t[]> work(vt_detail::NewChars<wchar_t>(static_cast<uint32_t>(size)));
  const int written = MultiByteToWideChar(codePage, 0, text, bytes, work.get(), size);
  return written > 0 ? VtUnicodeString(work.get(), written) : VtUnicodeString();
}

}  // namespace

VtUnicodeString VtString::ToUnicode() const { return BytesToWide(CP_ACP, buffer_, length_); }

VtString VtUnicodeString::ToAnsi() const { return WideToBytes(CP_ACP, buffer_, length_); }

VtString VtUnicodeString::ToUtf8() const { return WideToBytes(CP_UTF8, buffer_, length_); }

void VtUnicodeString::AssignUtf8(const char* utf8, int32_t length) {
  Clear();
  if (utf8 == nullptr || length == 0) return;
  *this = BytesToWide(CP_UTF8, utf8, vt_detail::MeasuredLength(utf8, length));
}
