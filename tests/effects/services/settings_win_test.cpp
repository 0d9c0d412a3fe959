/*
 * Tests how the product services read two yes/no settings from the registry. Init and
 * RefreshSettings each try the current user's hive first and fall back to the machine's, and each
 * has its own rule for what counts as yes. The helpers behind them are also checked: how text is
 * cut to a buffer, how a key is formed from a name, and which hive a write lands in. Every test
 * writes both hives through the fixture, which clears the two values before the test and restores
 * them afterwards.
 */
#include "effects/services/settings_win.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "effects/services/product_services_win.h"
#include "tests/effects/settings_testing_win.h"

namespace tw {
namespace {

using testing::kCrop;
using testing::kKnobs;
using testing::Store;
using testing::StoreText;

// A null buffer gives "", so a setting that reads nowhere compares equal to the empty string;
// otherwise exactly Length bytes are copied, embedded NULs included.
std::string Text(const VtString& s) { return s.GetBuffer() ? std::string(s.GetBuffer(), s.Length()) : ""; }

class SettingsTest : public testing::SettingsFixture {};

// What one hive holds for both values: nothing, a REG_SZ text, or raw bytes.
struct Held {
  enum Kind { kAbsent, kText, kRaw } kind;
  std::string data;
};
const Held kAbsent = {Held::kAbsent, ""};
Held Sz(const char* text) { return {Held::kText, text}; }
Held Raw(std::string bytes) { return {Held::kRaw, std::move(bytes)}; }

// An absent Held writes nothing, so the value stays deleted. Raw bytes are stored as REG_BINARY
// exactly as given, with no terminator added, unlike StoreText, which appends one.
void Put(HKEY root, const char* name, const Held& held) {
  if (held.kind == Held::kText) StoreText(root, name, held.data);
  if (held.kind == Held::kRaw) Store(root, name, REG_BINARY, held.data);
}

// Init accepts only the whole value "yes" in any case; RefreshSettings any
// text starting with a lowercase 'y'; the current user's hive wins whenever
// its value can be read.
TEST_F(SettingsTest, InitAndRefreshReadUserThenMachineWithTheirOwnRules) {
  const struct {
    const char* label;
    Held user;
    Held machine;
    bool afterInit;
    bool afterRefresh;
  } cases[] = {
      {"user yes", Sz("yes"), kAbsent, true, true},
      {"user YES", Sz("YES"), kAbsent, true, false},
      {"user Yes", Sz("Yes"), kAbsent, true, false},
      {"user yep", Sz("yep"), kAbsent, false, true},
      {"user y", Sz("y"), kAbsent, false, true},
      {"user no", Sz("no"), kAbsent, false, false},
      {"user empty", Sz(""), Sz("yes"), false, false},
      {"machine only", kAbsent, Sz("yes"), true, true},
      {"user no over machine yes", Sz("no"), Sz("yes"), false, false},
      {"user yes without terminator", Raw("yes"), kAbsent, true, true},
      {"text ends at its first NUL", Raw(std::string("yes\0no", 6)), kAbsent, true, true},
      // 1023 bytes fit the read buffer with room for the terminator.
      {"user 1023 bytes", Raw(std::string(1023, 'y')), Sz("no"), false, true},
      // Longer values cannot be read from that hive: the machine's counts.
      {"user 1024 bytes", Raw(std::string(1024, 'y')), Sz("yes"), true, true},
      {"user 5000 bytes", Raw(std::string(5000, 'y')), Sz("YES"), true, false},
      {"neither", kAbsent, kAbsent, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both names get the same value, so the two flags must agree after Init and after the refresh.
    for (const char* name : {kKnobs, kCrop}) {
      testing::Remove(HKEY_CURRENT_USER, name);
      testing::Remove(HKEY_LOCAL_MACHINE, name);
      Put(HKEY_CURRENT_USER, name, c.user);
      Put(HKEY_LOCAL_MACHINE, name, c.machine);
    }
    // A fresh object is needed for each row because a second Init changes nothing.
    ProductServices services;
    EXPECT_TRUE(services.Init(GetModuleHandleW(nullptr), nullptr, 1));
    EXPECT_EQ(services.GetKnobsDragVertical(), c.afterInit);
    EXPECT_EQ(services.GetCropOverscan(), c.afterInit);
    services.RefreshSettings(1.0f);
    // A value that reads nowhere leaves the flags as Init set them.
    const bool unreadable = c.user.kind == Held::kAbsent && c.machine.kind == Held::kAbsent;
    EXPECT_EQ(services.GetKnobsDragVertical(), unreadable ? c.afterInit : c.afterRefresh);
    EXPECT_EQ(services.GetCropOverscan(), unreadable ? c.afterInit : c.afterRefresh);
  }
}

// One value sits in each hive, so the test covers losing a user value as well as a machine value.
TEST_F(SettingsTest, RefreshKeepsFlagsWhenTheValuesDisappear) {
  StoreText(HKEY_CURRENT_USER, kKnobs, "yes");
  StoreText(HKEY_LOCAL_MACHINE, kCrop, "yes");
  ProductServices services;
  services.Init(GetModuleHandleW(nullptr), nullptr, 1);
  EXPECT_TRUE(services.GetKnobsDragVertical());
  EXPECT_TRUE(services.GetCropOverscan());
  testing::Remove(HKEY_CURRENT_USER, kKnobs);
  testing::Remove(HKEY_LOCAL_MACHINE, kCrop);
  services.RefreshSettings(1.0f);
  EXPECT_TRUE(services.GetKnobsDragVertical());
  EXPECT_TRUE(services.GetCropOverscan());
}

TEST_F(SettingsTest, InitRunsOnceAndChangesNothingTheSecondTime) {
  ProductServices services;
  EXPECT_TRUE(services.Init(GetModuleHandleW(nullptr), nullptr, 1));
  EXPECT_FALSE(services.GetKnobsDragVertical());
  StoreText(HKEY_CURRENT_USER, kKnobs, "yes");
  // The second call answers false and does not reread, so the "yes" stored just before stays
  // unseen.
  EXPECT_FALSE(services.Init(GetModuleHandleW(nullptr), nullptr, 1));
  EXPECT_FALSE(services.GetKnobsDragVertical());
}

TEST_F(SettingsTest, ReadIntoCutsLongTextToTheCallersBuffer) {
  const std::string text(900, 'y');
  StoreText(HKEY_CURRENT_USER, kKnobs, text);
  // The 16 extra bytes, filled with 'G', catch any write beyond kSettingTextBytes; the 900-byte
  // text is expected back cut to kSettingTextBytes - 1 characters plus its terminator.
  char out[kSettingTextBytes + 16];
  std::memset(out, 'G', sizeof out);
  ASSERT_TRUE(ReadUserOrMachineTextInto(testing::kCommonKey, kKnobs, out));
  EXPECT_EQ(std::string(out), text.substr(0, kSettingTextBytes - 1));
  // Nothing written past the caller's buffer.
  for (size_t i = kSettingTextBytes; i < sizeof out; ++i) EXPECT_EQ(out[i], 'G') << i;
  // Crop Overscan is absent from both hives, so the read fails.
  EXPECT_FALSE(ReadUserOrMachineTextInto(testing::kCommonKey, kCrop, out));
}

TEST_F(SettingsTest, ReadSettingFormsTheKeyFromItsName) {
  StoreText(HKEY_LOCAL_MACHINE, kCrop, "no");
  // The second argument names the key under the same parent as kCommonKey; "Other" holds no such
  // value and reads as "".
  EXPECT_EQ(Text(ReadSetting(kCrop, "Common")), "no");
  EXPECT_EQ(Text(ReadSetting(kCrop, "Other")), "");
  // Knobs Drag Vertical was never stored, so even the full key path reads as "".
  EXPECT_EQ(Text(ReadUserOrMachineText("Software\\Veltrane\\Common", kKnobs)), "");
}

TEST_F(SettingsTest, WriteUserStoresTerminatedTextInTheUsersHiveOnly) {
  ASSERT_TRUE(WriteUserSetting("yes", kKnobs, "Common"));
  const auto user = testing::ReadStored(HKEY_CURRENT_USER, kKnobs);
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->type, static_cast<DWORD>(REG_SZ));
  // Four bytes are expected: the written text includes its terminator.
  EXPECT_EQ(user->bytes, std::string("yes", 4));
  // The write goes to the user's hive only; the machine's hive gets no value.
  EXPECT_FALSE(testing::ReadStored(HKEY_LOCAL_MACHINE, kKnobs).has_value());
}

}  // namespace
}  // namespace tw
