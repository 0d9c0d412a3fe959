/*
 * Tests how InstallManager reads install targets from XML and copies files into them, and the XML
 * attribute helpers this relies on. ReadTargets turns a Platform element's Targets into folder
 * paths plus the folders flagged against uninstall; CopyFiles creates each target folder, copies
 * every source into it, moves foreign files of the same name aside and records folders, files and
 * backups in the InstallLog the test opened. The tests then check the return value, the bytes on
 * disk and the saved log text. Each manager is built with nullptr.
 */
#include <gtest/gtest.h>

#include "installer/install_manager.h"
#include "installer/xml_helpers.h"
#include "installer_testing.h"

namespace {

using tw::testing::ReadBytes;
using tw::testing::TempFolder;
using tw::testing::TestKey;
using tw::testing::Utf8;
using tw::testing::Text;
using tw::testing::Texts;
using tw::testing::WriteBytes;

TEST(ReadTargets, ExpandsAppendsTheSubFolderAndKeepsFlagsOnTheirOwnFolders) {
  // The key is made under HKCU so a target can read a value from it; the test stops if it could
  // not be created.
  TestKey key(HKEY_CURRENT_USER, L"Software\\TintwellInstallerTest");
  ASSERT_TRUE(key.created());
  key.Set(L"InstallDir", L"C:\\Apps\\Editor\\Bin");
  // The reference reads InstallDir and then climbs one level: C:\Apps\Editor\Bin plus ..\Plugins
  // gives C:\Apps\Editor\Plugins\.
  const std::string reg = "[HKCU\\" + Utf8(key.path()) + "::InstallDir]\\..\\Plugins";
  const struct {
    const char* name;
    std::string targets;  // the Targets element
    std::vector<std::wstring> expected;
    std::vector<std::wstring> noUninstall;
  } cases[] = {
      {"no sub-folder",
       R"(<Targets><Item path="C:\Hosts\Editor\Plugins"/></Targets>)",
       {L"C:\\Hosts\\Editor\\Plugins\\"},
       {}},
      {"sub-folder",
       R"(<Targets subdir="Effects"><Item path="C:\Hosts\Editor\Plugins"/><Item path="D:\P\"/></Targets>)",
       {L"C:\\Hosts\\Editor\\Plugins\\Effects", L"D:\\P\\Effects"},
       {}},
      {"registry reference",
       "<Targets><Item path=\"" + reg + "\"/></Targets>",
       {L"C:\\Apps\\Editor\\Plugins\\"},
       {}},
      {"line break in the sub-folder",
       R"(<Targets subdir="a\nb"><Item path="C:\P"/></Targets>)",
       {L"C:\\P\\a\nb"},
       {}},
      {"flags in any case, exactly three letters",
       R"(<Targets>
            <Item path="C:\1" disableUninstall="yes"/>
            <Item path="C:\2"/>
            <Item path="C:\3" disableUninstall="YES"/>
            <Item path="C:\4" disableUninstall="yes "/>
            <Item path="C:\5" disableUninstall="Yes"/>
            <Item path="C:\6" disableUninstall="no"/>
          </Targets>)",
       {L"C:\\1\\", L"C:\\2\\", L"C:\\3\\", L"C:\\4\\", L"C:\\5\\", L"C:\\6\\"},
       {L"C:\\1\\", L"C:\\3\\", L"C:\\5\\"}},
      {"dropped targets keep the flags aligned",
       R"(<Targets>
            <Item path="[HKLM]" disableUninstall="yes"/>
            <Item path="C:\kept" disableUninstall="yes"/>
            <Item disableUninstall="yes"/>
            <Item path="C:\plain"/>
            <Other path="C:\ignored"/>
          </Targets>)",
       {L"C:\\kept\\", L"C:\\plain\\"},
       {L"C:\\kept\\"}},
      {"no targets", "<Files/>", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TiXmlDocument document;
    // The Platform wrapper gives ReadTargets the element it reads; every case text must parse,
    // including the one with no Targets element.
    document.Parse(("<Platform>" + c.targets + "</Platform>").c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(document.Error());
    // Both outputs start with a stale entry, so the expected lists also show that ReadTargets
    // replaces them rather than appending.
    std::vector<VtUnicodeString> targets{L"stale"};
    std::vector<VtUnicodeString> noUninstall{L"stale"};
    InstallManager(nullptr).ReadTargets(TiXmlHandle(&document).FirstChildElement("Platform"), targets,
                                        noUninstall);
    EXPECT_EQ(Texts(targets), c.expected);
    EXPECT_EQ(Texts(noUninstall), c.noUninstall);
  }
}

TEST(XmlHelpers, ReadAttributesThroughHandlesThatMayHoldNothing) {
  TiXmlDocument document;
  document.Parse(R"(<Dialog><Caption text="Line\none &#xE9;"/><Caption text="second"/>)"
                 R"(<Item name="a"/><Item/><Item name=""/></Dialog>)",
                 nullptr, TIXML_ENCODING_UTF8);
  const TiXmlHandle dialog = TiXmlHandle(&document).FirstChildElement("Dialog");
  // Only the first Caption is read; with true the backslash-n becomes a line feed, with false it
  // stays as two characters, and the character reference is decoded either way.
  EXPECT_EQ(Text(GetChildAttribute(dialog, "Caption", "text", true)), L"Line\none \u00E9");
  EXPECT_EQ(Text(GetChildAttribute(dialog, "Caption", "text", false)), L"Line\\none \u00E9");
  // A missing child element gives an empty string.
  EXPECT_EQ(Text(GetChildAttribute(dialog, "MainText", "text", true)), L"");
  // With false a missing attribute and an empty one each still take a slot as an empty string;
  // with true both are dropped.
  EXPECT_EQ(Texts(GetAttributeList(dialog, "Item", "name", false)),
            (std::vector<std::wstring>{L"a", L"", L""}));
  EXPECT_EQ(Texts(GetAttributeList(dialog, "Item", "name", true)), std::vector<std::wstring>{L"a"});
  // A handle holding nothing gives empty results instead of failing.
  const TiXmlHandle nothing(nullptr);
  EXPECT_TRUE(GetAttributeList(nothing, "Item", "name", false).empty());
  EXPECT_EQ(Text(GetChildAttribute(nothing, "Caption", "text", true)), L"");
}

TEST(CopyFiles, CopiesLogsAndKeepsOtherFilesOfTheSameNameAside) {
  TempFolder temp;
  CreateDirectoryW((temp / L"src").c_str(), nullptr);
  // Host already holds someone else's Charcoal.prm and an older backup of it, while its Dots.prm
  // has the same bytes as ours.
  WriteBytes(temp / L"src\\Charcoal.prm", "ours");
  WriteBytes(temp / L"src\\Dots.prm", "dots");
  CreateDirectoryW((temp / L"Host").c_str(), nullptr);
  WriteBytes(temp / L"Host\\Charcoal.prm", "someone else's");
  WriteBytes(temp / L"Host\\Charcoal.prm.placewise-backup", "an older backup");
  // Our own bytes, copied by an install stopped before it could log them.
  WriteBytes(temp / L"Host\\Dots.prm", "dots");

  const std::wstring fresh = temp / L"New\\Plugins";
  // The empty source is skipped and the missing one fails; the line-feed target cannot be created,
  // and the fresh two-level folder appears twice.
  const std::vector<VtUnicodeString> sources{(temp / L"src\\Charcoal.prm").c_str(), VtUnicodeString(),
                                             (temp / L"src\\Dots.prm").c_str(),
                                             (temp / L"src\\Missing.prm").c_str()};
  const std::vector<VtUnicodeString> targets{fresh.c_str(), (temp / L"Host\\").c_str(),
                                             (temp / L"bad\nname").c_str(), fresh.c_str()};
  // Files copied into Host are flagged against uninstall; the lower-case spelling of the fresh
  // folder does not flag the files copied there.
  const std::vector<VtUnicodeString> noUninstall{(temp / L"Host\\").c_str(),
                                                 (temp / L"new\\plugins").c_str()};
  InstallManager manager(nullptr);
  manager.Log().Open((temp / L"InstallLog.ixml").c_str());
  // The call fails for the bad folder and the missing source, yet every other copy still happens.
  EXPECT_FALSE(manager.CopyFiles(sources, targets, noUninstall));  // a bad folder, a missing file

  EXPECT_EQ(ReadBytes(fresh + L"\\Charcoal.prm"), "ours");
  // The foreign Charcoal.prm is moved aside: since .placewise-backup is already taken, it gets the
  // same name with 2 appended, and the older backup is left untouched.
  EXPECT_EQ(ReadBytes(temp / L"Host\\Charcoal.prm"), "ours");
  EXPECT_EQ(ReadBytes(temp / L"Host\\Charcoal.prm.placewise-backup"), "an older backup");
  EXPECT_EQ(ReadBytes(temp / L"Host\\Charcoal.prm.placewise-backup2"), "someone else's");
  // Host's Dots.prm already held our bytes, so it was overwritten without a backup.
  EXPECT_FALSE(tw::testing::Exists(temp / L"Host\\Dots.prm.placewise-backup"));

  // The second copy into the same folder finds its own file: no backup of it.
  ASSERT_TRUE(manager.Log().Save());
  const std::string log = ReadBytes(temp / L"InstallLog.ixml");
  const std::string t = Utf8(temp.path());
  // Folders come first, outermost first, and then files in copy order; Host files carry
  // disableUninstall and only the displaced foreign file has a backup attribute. The bad folder
  // and missing source leave no entries.
  const std::string expected =
      "    <Folder path=\"" + t + "\\New\" />\r\n"
      "    <Folder path=\"" + t + "\\New\\Plugins\" />\r\n"
      "    <File path=\"" + t + "\\New\\Plugins\\Charcoal.prm\" />\r\n"
      "    <File path=\"" + t + "\\New\\Plugins\\Dots.prm\" />\r\n"
      "    <File path=\"" + t + "\\Host\\Charcoal.prm\" disableUninstall=\"yes\" backup=\"" + t +
      "\\Host\\Charcoal.prm.placewise-backup2\" />\r\n"
      "    <File path=\"" + t + "\\Host\\Dots.prm\" disableUninstall=\"yes\" />\r\n"
      "    <File path=\"" + t + "\\New\\Plugins\\Charcoal.prm\" />\r\n"
      "    <File path=\"" + t + "\\New\\Plugins\\Dots.prm\" />\r\n"
      "</FileList>";
  // The block must follow the opening FileList tag directly; the whole log is printed on failure.
  EXPECT_NE(log.find("<FileList>\r\n" + expected), std::string::npos) << log;
}

// Whatever did not land makes the copy fail; everything else still lands
// and is logged.
TEST(CopyFiles, ReportsEveryFolderAndFileThatDidNotLand) {
  const struct {
    const char* name;
    // A target that cannot be created goes in front of Host, so Host is still handled after a
    // failed folder.
    const wchar_t* extraTarget;  // confirmed in front of Host
    const wchar_t* inTheWay;     // a folder of this name in Host
    bool holdForeignFile;        // someone else's b.prm in Host, held open
    bool landed;
  } cases[] = {
      {"everything lands", nullptr, nullptr, false, true},
      {"a folder that cannot be created", L"bad\\a\nb", nullptr, false, false},
      {"a file that cannot be copied", nullptr, L"a.prm", false, false},
      {"a foreign file that cannot be backed up", nullptr, nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    CreateDirectoryW((temp / L"src").c_str(), nullptr);
    WriteBytes(temp / L"src\\a.prm", "a");
    WriteBytes(temp / L"src\\b.prm", "b");
    CreateDirectoryW((temp / L"Host").c_str(), nullptr);
    // A folder named a.prm in Host keeps a.prm from being copied there.
    if (c.inTheWay) CreateDirectoryW((temp / L"Host\\" + c.inTheWay).c_str(), nullptr);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdForeignFile) {
      WriteBytes(temp / L"Host\\b.prm", "foreign");
      // Share mode 0 locks out every other opener while the handle is held, so the foreign b.prm
      // can be neither moved aside nor overwritten.
      held = CreateFileW((temp / L"Host\\b.prm").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    std::vector<VtUnicodeString> targets{(temp / L"Host").c_str()};
    if (c.extraTarget) targets.insert(targets.begin(), (temp / c.extraTarget).c_str());

    InstallManager manager(nullptr);
    manager.Log().Open((temp / L"InstallLog.ixml").c_str());
    EXPECT_EQ(manager.CopyFiles({(temp / L"src\\a.prm").c_str(), (temp / L"src\\b.prm").c_str()},
                                targets, {}),
              c.landed);
    // The handle is closed only after CopyFiles returns, so the file stays locked for the whole
    // copy.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    std::vector<std::wstring> logged;
    for (const auto& e : manager.Log().GetFiles()) logged.push_back(Text(e.path));
    std::vector<std::wstring> expected;
    // Only files that actually landed are logged, in source order.
    if (!c.inTheWay) expected.push_back(temp / L"Host\\a.prm");
    if (!c.holdForeignFile) expected.push_back(temp / L"Host\\b.prm");
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(ReadBytes(temp / L"Host\\b.prm"), c.holdForeignFile ? "foreign" : "b");
    // No backup of b.prm remains in any case, including the one where moving the held file aside
    // failed.
    EXPECT_FALSE(tw::testing::Exists(temp / L"Host\\b.prm.placewise-backup"));
  }
}

}  // namespace
