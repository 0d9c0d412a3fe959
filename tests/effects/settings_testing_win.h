// Test-owned state of the library's shared settings: each test starts with
// both values absent in both hives and leaves the registry as it found it.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw::testing {

inline constexpr char kCommonKey[] = "Software\\Veltrane\\Common";
inline constexpr char kKnobs[] = "Knobs Drag Vertical";
inline constexpr char kCrop[] = "Crop Overscan";

struct StoredValue {
  DWORD type;
  std::string bytes;
};

// The value's type and bytes, or nothing when it is absent.
inline std::optional<StoredValue> ReadStored(HKEY root, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kCommonKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<StoredValue> result;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
        ERROR_SUCCESS) {
      bytes.resize(size);
      result = StoredValue{type, bytes};
    }
  }
  RegCloseKey(key);
  return result;
}

inline void Store(HKEY root, const char* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, kCommonKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A REG_SZ value with its terminator, as the about dialog writes it.
inline void StoreText(HKEY root, const char* name, const std::string& text) {
  Store(root, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

inline void Remove(HKEY root, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kCommonKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const char* name : {kKnobs, kCrop}) {
        saved_.push_back({root, name, ReadStored(root, name)});
        Remove(root, name);
      }
    }
  }
  void TearDown() override {
    for (const Saved& s : saved_) {
      Remove(s.root, s.name);
      if (s.value) Store(s.root, s.name, s.value->type, s.value->bytes);
    }
  }

 private:
  struct Saved {
    HKEY root;
    const char* name;
    std::optional<StoredValue> value;
  };
  std::vector<Saved> saved_;
};

}  // namespace tw::testing
