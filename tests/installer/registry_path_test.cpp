#include <gtest/gtest.h>

#include "installer/registry_path.h"
#include "installer_testing.h"

namespace {

using tw::testing::TestKey;
using tw::testing::Text;

const std::wstring kParent = L"Software\\TintwellInstallerTest";

TEST(ExpandRegistryPath, ReadsTheValueAndAppendsTheTail) {
  TestKey key(HKEY_CURRENT_USER, kParent);
  ASSERT_TRUE(key.created());
  key.Set(L"InstallDir", L"C:\\Apps\\Editor\\Bin");
  key.Set(L"", L"C:\\Default");
  key.Set(L"Trailing", L"C:\\Apps\\Trail\\");
  key.Set(L"Empty", L"");
  const std::wstring k = key.path();
  const struct {
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      // Literal paths, and brackets that do not pair, stand as they are: no collapsing.
      {L"C:\\Hosts\\Editor\\Plugins", L"C:\\Hosts\\Editor\\Plugins"},
      {L"C:\\A\\..\\B", L"C:\\A\\..\\B"},
      {L"C:\\[open\\..\\x", L"C:\\[open\\..\\x"},
      {L"C:\\]x[\\..\\y", L"C:\\]x[\\..\\y"},
      {L"", L""},
      // Every spelling of the root; "/" after the root; the default value.
      {L"[HKCU\\" + k + L"::InstallDir]\\..\\Plugins", L"C:\\Apps\\Editor\\Plugins"},
      {L"[HKEY_CURRENT_USER\\" + k + L"::InstallDir]", L"C:\\Apps\\Editor\\Bin"},
      {L"[hkey_current_user\\" + k + L"::InstallDir]", L"C:\\Apps\\Editor\\Bin"},
      {L"[hkcu/" + k + L"::InstallDir]", L"C:\\Apps\\Editor\\Bin"},
      {L"[HKCU\\" + k + L"]", L"C:\\Default"},
      {L"[HKCU\\" + k + L"]\\Sub\\..\\Plugins", L"C:\\Default\\Plugins"},
      // The tail is appended as it stands, so separators may double.
      {L"[HKCU\\" + k + L"::Trailing]\\Plugins", L"C:\\Apps\\Trail\\\\Plugins"},
      // Text before "[" is not part of the folder.
      {L"ignored[HKCU\\" + k + L"::InstallDir]", L"C:\\Apps\\Editor\\Bin"},
      // A "::" before "[" names no value: the key's default value is read.
      {L"x::y[HKCU\\" + k + L"]", L"C:\\Default"},
      // Dropped: no separator after the root, unknown root, empty key, nothing to read.
      {L"[HKCU]", L""},
      {L"[HKLM]\\x", L""},
      {L"[XYZ\\" + k + L"::InstallDir]", L""},
      {L"[HKCU\\::InstallDir]", L""},
      {L"[HKCU\\" + k + L"::Missing]", L""},
      {L"[HKCU\\" + k + L"::Empty]\\tail", L""},
      {L"[HKCU\\" + k + L"\\Missing::InstallDir]", L""},
      // "/" inside the key goes to the registry unchanged (there it is no separator).
      {L"[HKCU\\" + kParent + L"/" + k.substr(kParent.size() + 1) + L"::InstallDir]", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(Text(ExpandRegistryPath(c.text.c_str())), c.expected);
  }
}

TEST(ExpandRegistryPath, KnowsEveryRootByBothNames) {
  const struct {
    HKEY root;
    std::wstring parent;  // where the test key goes, seen from that root
    const wchar_t* longName;
    const wchar_t* shortName;
  } roots[] = {
      {HKEY_LOCAL_MACHINE, kParent, L"HKEY_LOCAL_MACHINE", L"HKLM"},
      {HKEY_CURRENT_USER, kParent, L"HKEY_CURRENT_USER", L"HKCU"},
      {HKEY_CURRENT_CONFIG, kParent, L"HKEY_CURRENT_CONFIG", L"HKCC"},
      {HKEY_CLASSES_ROOT, L"TintwellInstallerTest", L"HKEY_CLASSES_ROOT", L"HKCR"},
  };
  for (const auto& r : roots) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(r.longName)));
    TestKey key(r.root, r.parent);
    ASSERT_TRUE(key.created());
    key.Set(L"Dir", L"C:\\Found");
    for (const wchar_t* name : {r.longName, r.shortName}) {
      EXPECT_EQ(Text(ExpandRegistryPath((L"[" + std::wstring(name) + L"\\" + key.path() + L"::Dir]").c_str())),
                L"C:\\Found");
    }
  }
}

}  // namespace
