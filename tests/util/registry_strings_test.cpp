#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "string_testing.h"
#include "util/path_utils.h"

using namespace std::string_literals;

namespace {

const std::wstring kTestRoot = LR"(Software\TintwellTest)";

// A registry key of the test's own under HKEY_CURRENT_USER, removed afterwards.
class RegistryStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    keyPath_ = kTestRoot + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(seed());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, keyPath_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestRoot.c_str());  // fails while others use it
  }

  // Stores exactly `bytes` under `name` with `type`.
  void Store(const std::wstring& name, DWORD type, const void* data, size_t bytes) {
    ASSERT_EQ(RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                             static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
  }

  std::wstring keyPath_;
  HKEY key_ = nullptr;
};

TEST_F(RegistryStringTest, ValuesOfEveryShape) {
  struct Case {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> bytes;
    std::wstring expected;
  };
  auto units = [](const std::wstring& text) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
    return std::vector<BYTE>(p, p + 2 * text.size());
  };
  const Case cases[] = {
      // Stored with the terminator (8 bytes) or without it (6 bytes): the same text.
      {L"Terminated", REG_SZ, units(L"abc\0"s), L"abc"},
      {L"Unterminated", REG_SZ, units(L"abc"), L"abc"},
      {L"Install Path", REG_SZ, units(LR"(C:\Program Files\Veltrane\)"),
       LR"(C:\Program Files\Veltrane\)"},
      {L"Only a terminator", REG_SZ, units(L"\0"s), L""},
      {L"Empty", REG_SZ, {}, L""},
      {L"One byte", REG_BINARY, {0x41}, L""},
      // An odd size: the half code unit at the end is not taken.
      {L"Odd size", REG_BINARY, {'a', 0, 'b', 0, 'c'}, L"ab"},
      // Only the last 0 is dropped; a 0 inside is kept.
      {L"Inner zero", REG_SZ, units(L"a\0b\0"s), L"a\0b"s},
      {L"Two terminators", REG_MULTI_SZ, units(L"ab\0\0"s), L"ab\0"s},
      // The type is not examined and nothing is expanded.
      {L"Number", REG_DWORD, {0x41, 0, 0, 0}, L"A"},
      {L"Wide number", REG_DWORD, {0x41, 0, 0x42, 0}, L"AB"},
      {L"Expandable", REG_EXPAND_SZ, units(L"%WINDIR%\\x\0"s), L"%WINDIR%\\x"},
      {L"", REG_SZ, units(L"default\0"s), L"default"},
  };
  for (const Case& c : cases) Store(c.name, c.type, c.bytes.data(), c.bytes.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    const VtUnicodeString value =
        ReadRegistryString(HKEY_CURRENT_USER, U(keyPath_), U(c.name));
    EXPECT_EQ(Text(value), c.expected);
    EXPECT_TRUE(WellFormed(value));
  }
}

TEST_F(RegistryStringTest, MissingKeysAndValuesGiveEmpty) {
  const std::wstring text = L"present\0"s;
  Store(L"Present", REG_SZ, text.data(), 2 * text.size());
  struct Case {
    std::wstring keyPath, name;
  };
  const Case cases[] = {
      {keyPath_, L"Absent"},
      {keyPath_ + L"\\Absent", L"Present"},
      {keyPath_, L""},  // the default value is not set
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, U(c.keyPath), U(c.name)).IsEmpty())
        << testing::PrintToString(c.keyPath + L" : " + c.name);
  }
  EXPECT_EQ(Text(ReadRegistryString(HKEY_CURRENT_USER, U(keyPath_), L"Present")), L"present");
  // The value name is matched without regard to letter case, as the registry does.
  EXPECT_EQ(Text(ReadRegistryString(HKEY_CURRENT_USER, U(keyPath_), L"PRESENT")), L"present");
}

TEST_F(RegistryStringTest, EmptyKeyPathReadsTheRootKeyItself) {
  const std::wstring text = L"here\0"s;
  Store(L"Value", REG_SZ, text.data(), 2 * text.size());
  EXPECT_EQ(Text(ReadRegistryString(key_, VtUnicodeString(), L"Value")), L"here");
  EXPECT_EQ(Text(ReadRegistryString(key_, L"", L"Value")), L"here");
}

TEST_F(RegistryStringTest, SubKeysAreReachedThroughTheirPath) {
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, LR"(Veltrane\Veltrane Tintwell for Windows)", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  const std::wstring folder = LR"(D:\Plug-ins\Tintwell\)";
  ASSERT_EQ(RegSetValueExW(sub, L"Install Path", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>(2 * (folder.size() + 1))),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  const VtUnicodeString path = U(keyPath_ + LR"(\Veltrane\Veltrane Tintwell for Windows)");
  EXPECT_EQ(Text(ReadRegistryString(HKEY_CURRENT_USER, path, L"Install Path")), folder);
  EXPECT_EQ(Text(ReadRegistryString(key_, LR"(Veltrane\Veltrane Tintwell for Windows)",
                                    L"Install Path")),
            folder);
}

}  // namespace

namespace {

// The handle the platform gives the next opened key: the lowest free slot of
// the process's handle table, so it moves when handles are left open.
HKEY NextKeyHandle(const std::wstring& keyPath) {
  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key);
  RegCloseKey(key);
  return key;
}

// Every way through the function closes the key it opened.
TEST_F(RegistryStringTest, NoKeyHandleIsLeftOpen) {
  const std::wstring text = L"abc\0"s;
  Store(L"Text", REG_SZ, text.data(), 2 * text.size());
  Store(L"Empty", REG_SZ, nullptr, 0);
  Store(L"One byte", REG_BINARY, "x", 1);
  const HKEY before = NextKeyHandle(keyPath_);
  ASSERT_NE(before, nullptr);
  for (const wchar_t* name : {L"Text", L"Empty", L"One byte", L"Absent"}) {
    ReadRegistryString(HKEY_CURRENT_USER, U(keyPath_), name);
    EXPECT_EQ(NextKeyHandle(keyPath_), before) << testing::PrintToString(std::wstring(name));
  }
}

}  // namespace
