// Fixtures shared by the installer tests: a temporary folder of the test's
// own, file helpers, and registry keys that the test creates and removes.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "util/vt_string.h"

namespace tw::testing {

inline std::wstring Text(const VtUnicodeString& s) {
  return s.GetBuffer() ? std::wstring(s.GetBuffer(), s.Length()) : std::wstring();
}

inline std::string Utf8(const std::wstring& text) {
  const VtString utf8 = VtUnicodeString(text.c_str()).ToUtf8();
  return utf8.GetBuffer() ? std::string(utf8.GetBuffer(), utf8.Length()) : std::string();
}

inline std::vector<std::wstring> Texts(const std::vector<VtUnicodeString>& list) {
  std::vector<std::wstring> texts;
  for (const VtUnicodeString& s : list) texts.push_back(Text(s));
  return texts;
}

inline std::wstring UniqueName(const std::wstring& prefix) {
  std::random_device seed;
  return prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(seed());
}

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
  FILE* out = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(out, nullptr) << "cannot write the test file";
  fwrite(bytes.data(), 1, bytes.size(), out);
  fclose(out);
}

inline std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  FILE* in = _wfopen(path.c_str(), L"rb");
  if (in == nullptr) return bytes;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof(chunk), in)) > 0;) bytes.append(chunk, n);
  fclose(in);
  return bytes;
}

// Removes a folder and everything in it.
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + UniqueName(L"tw-installer-");
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder without a trailing backslash, or a path inside it.
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// A key of the test's own under `root`, deleted with its values afterwards.
class TestKey {
 public:
  TestKey(HKEY root, const std::wstring& parent) : root_(root), parent_(parent) {
    path_ = parent + L"\\" + UniqueName(L"k");
    created_ = RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                               nullptr) == ERROR_SUCCESS;
  }
  ~TestKey() {
    if (created_) {
      RegCloseKey(key_);
      RegDeleteTreeW(root_, path_.c_str());
      RegDeleteKeyW(root_, path_.c_str());
      RegDeleteKeyW(root_, parent_.c_str());  // fails while other tests use it
    }
  }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  bool created() const { return created_; }
  const std::wstring& path() const { return path_; }
  // A text value with its terminator; an empty name sets the default value.
  void Set(const std::wstring& name, const std::wstring& text) {
    ASSERT_EQ(RegSetValueExW(key_, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

 private:
  HKEY root_;
  std::wstring parent_;
  std::wstring path_;
  HKEY key_ = nullptr;
  bool created_ = false;
};

}  // namespace tw::testing
