/*
 * Tests InstallLog, which reads an XML list of installed files and folders, lets an install add
 * entries and an uninstall remove them, and saves the list back behind a fixed header; and
 * LogLock, which lets only one pass at a time hold a log. Each test works on InstallLog.ixml in
 * its own temporary folder from the fixture. The expected texts fix the saved layout: CRLF line
 * ends, four-space indents and entries in the order they were added.
 */
#include <gtest/gtest.h>

#include "installer/install_log.h"
#include "installer/log_lock.h"
#include "installer_testing.h"

namespace {

using tw::testing::ReadBytes;
using tw::testing::TempFolder;
using tw::testing::Text;
using tw::testing::WriteBytes;

// The exact header every saved log starts with, ahead of the FileList element.
const std::string kHead =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<!-- Veltrane Placewise log file -->\r\n";

// Keeps entry order and empty paths, so dropped or pathless entries show up in comparisons.
std::vector<std::wstring> Paths(const std::vector<InstallLog::Entry>& entries) {
  std::vector<std::wstring> paths;
  for (const auto& e : entries) paths.push_back(Text(e.path));
  return paths;
}

// Each test gets a fresh TempFolder, so LogPath never holds a log left by another test.
class InstallLogTest : public ::testing::Test {
 protected:
  std::wstring LogPath() const { return temp_ / L"InstallLog.ixml"; }
  TempFolder temp_;
};

TEST_F(InstallLogTest, ANewLogIsTheTemplateWithOneLinePerEntry) {
  InstallLog log;
  // Opening a missing log succeeds but loads nothing; saving it then writes the empty template.
  EXPECT_TRUE(log.Open(LogPath().c_str()));
  EXPECT_FALSE(log.Loaded());
  ASSERT_TRUE(log.Save());
  EXPECT_EQ(ReadBytes(LogPath()), kHead + "<FileList />\r\n");

  log.AddFile(L"C:\\Hosts\\a.dll", false);
  log.AddFile(VtUnicodeString(), false);  // never logged
  log.AddFile(L"C:\\Hosts\\b.dll", true);
  // The third argument becomes the backup attribute, written after disableUninstall.
  log.AddFile(L"C:\\Hosts\\c.prm", true, L"C:\\Hosts\\c.prm.placewise-backup");
  log.AddFolder(L"C:\\Hosts\\New");
  ASSERT_TRUE(log.Save());
  EXPECT_EQ(ReadBytes(LogPath()),
            kHead +
                "<FileList>\r\n"
                "    <File path=\"C:\\Hosts\\a.dll\" />\r\n"
                "    <File path=\"C:\\Hosts\\b.dll\" disableUninstall=\"yes\" />\r\n"
                "    <File path=\"C:\\Hosts\\c.prm\" disableUninstall=\"yes\" "
                "backup=\"C:\\Hosts\\c.prm.placewise-backup\" />\r\n"
                "    <Folder path=\"C:\\Hosts\\New\" />\r\n"
                "</FileList>\r\n");
}

// The first log is saved and destroyed inside this block before the second opens the same file.
TEST_F(InstallLogTest, ASecondInstallAppendsBehindTheFirst) {
  {
    InstallLog first;
    first.Open(LogPath().c_str());
    first.AddFile(L"C:\\P\\a.dll", false);
    first.AddFile(L"C:\\P\\kept.dll", true);
    ASSERT_TRUE(first.Save());
  }
  InstallLog second;
  ASSERT_TRUE(second.Open(LogPath().c_str()));
  EXPECT_TRUE(second.Loaded());
  // Adding a path already in the log keeps both entries rather than merging them.
  second.AddFile(L"C:\\P\\a.dll", false);
  ASSERT_TRUE(second.Save());

  InstallLog read;
  ASSERT_TRUE(read.Open(LogPath().c_str()));
  EXPECT_EQ(Paths(read.GetFiles()), (std::vector<std::wstring>{L"C:\\P\\a.dll", L"C:\\P\\a.dll"}));
  // kept.dll is flagged against uninstall, so GetFiles leaves it out, but HasFile still finds it,
  // matching without regard to case.
  EXPECT_TRUE(read.HasFile(L"c:\\p\\KEPT.dll"));
  EXPECT_FALSE(read.HasFile(L"C:\\P\\other.dll"));
  // Saving a loaded log writes the header again unchanged.
  EXPECT_EQ(ReadBytes(LogPath()).substr(0, kHead.size()), kHead);
}

TEST_F(InstallLogTest, ReadsBackWhatTheUninstallRemovesAndWhatItRestores) {
  // Only "yes" in any case marks a file as kept, so "no" and "yes " stay removable; other elements
  // are skipped, a File without a path is read with an empty one, and entries of the second
  // FileList are not returned.
  WriteBytes(LogPath(),
             "<FileList>\n"
             "  <File path=\"C:\\a\" />\n"
             "  <File path=\"C:\\kept\" disableUninstall=\"YES\" />\n"
             "  <File path=\"C:\\b\" disableUninstall=\"no\" backup=\"C:\\b.bak\" />\n"
             "  <File path=\"C:\\c\" disableUninstall=\"yes \" />\n"
             "  <Other path=\"C:\\ignored\" />\n"
             "  <File />\n"
             "  <Folder path=\"C:\\F\" />\n"
             "</FileList>\n"
             "<FileList><File path=\"C:\\second list\" /></FileList>\n");
  InstallLog log;
  ASSERT_TRUE(log.Open(LogPath().c_str()));
  EXPECT_TRUE(log.Loaded());
  const std::vector<InstallLog::Entry> files = log.GetFiles();
  EXPECT_EQ(Paths(files), (std::vector<std::wstring>{L"C:\\a", L"C:\\b", L"C:\\c", L""}));
  EXPECT_EQ(Text(files[1].backup), L"C:\\b.bak");
  EXPECT_EQ(Paths(log.GetKeptFiles()), std::vector<std::wstring>{L"C:\\kept"});
  EXPECT_EQ(Paths(log.GetFolders()), std::vector<std::wstring>{L"C:\\F"});
  // BackupOf matches the path without regard to case and gives an empty string when the file has
  // no backup.
  EXPECT_EQ(Text(log.BackupOf(L"c:\\B")), L"C:\\b.bak");
  EXPECT_EQ(Text(log.BackupOf(L"C:\\a")), L"");

  // Removed entries are gone from what is saved; the rest stays as it was.
  log.Remove(files[0]);
  // Remove takes an entry as returned by GetFiles or GetFolders.
  log.Remove(log.GetFolders()[0]);
  ASSERT_TRUE(log.Save());
  InstallLog again;
  ASSERT_TRUE(again.Open(LogPath().c_str()));
  // The pathless entry and the kept file survive the save; only the removed entries are gone.
  EXPECT_EQ(Paths(again.GetFiles()), (std::vector<std::wstring>{L"C:\\b", L"C:\\c", L""}));
  EXPECT_TRUE(again.GetFolders().empty());
  EXPECT_TRUE(again.HasFile(L"C:\\kept"));
}

TEST_F(InstallLogTest, AnythingButALogContinuesFromTheTemplate) {
  const struct {
    const char* name;
    std::string bytes;
    std::string kept;  // what the saved file holds before the template's part
  } cases[] = {
      {"not XML", "this is < not xml", ""},
      {"empty", "", ""},
      {"another document", "<Other attribute=\"1\" />", "<Other attribute=\"1\" />\r\n"},
  };
  // Open still succeeds and Loaded stays false; text that is not XML, or empty, is dropped, while
  // another XML document is kept and ended with CRLF before the template's declaration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(LogPath(), c.bytes);
    InstallLog log;
    EXPECT_TRUE(log.Open(LogPath().c_str()));
    EXPECT_FALSE(log.Loaded());
    log.AddFile(L"C:\\x.dll", false);
    ASSERT_TRUE(log.Save());
    const std::string saved = ReadBytes(LogPath());
    EXPECT_NE(saved.find(c.kept + "<?xml"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<FileList>\r\n    <File path=\"C:\\x.dll\" />\r\n</FileList>"),
              std::string::npos)
        << saved;
  }
}

TEST_F(InstallLogTest, PathsOutsideAsciiSurviveTheRoundTrip) {
  // The path mixes non-ASCII folder names with the characters XML must escape.
  const std::wstring path = L"C:\\Programme\\\u00DCber\\\u65E5\u672C\\\u00E9&<'\">.dll";
  InstallLog log;
  log.Open(LogPath().c_str());
  log.AddFile(path.c_str(), false);
  ASSERT_TRUE(log.Save());
  // The non-ASCII names must appear in the file as raw UTF-8 bytes, not as character references.
  EXPECT_NE(ReadBytes(LogPath()).find("\xC3\x9C" "ber\\\xE6\x97\xA5\xE6\x9C\xAC"), std::string::npos);
  InstallLog read;
  read.Open(LogPath().c_str());
  // Reading back gives exactly the original path, escaped characters included.
  EXPECT_EQ(Paths(read.GetFiles()), std::vector<std::wstring>{path});
}

TEST_F(InstallLogTest, ASaveThatCannotWriteFailsAndLeavesTheEarlierLog) {
  InstallLog missingFolder;
  missingFolder.Open((temp_ / L"Missing\\InstallLog.ixml").c_str());
  // A log whose folder does not exist cannot be saved.
  EXPECT_FALSE(missingFolder.Save());

  // A folder where the log belongs cannot be replaced.
  CreateDirectoryW(LogPath().c_str(), nullptr);
  InstallLog blocked;
  blocked.Open(LogPath().c_str());
  blocked.AddFile(L"C:\\x.dll", false);
  EXPECT_FALSE(blocked.Save());
  EXPECT_TRUE(tw::testing::IsFolder(LogPath()));
  // The failed save leaves the blocking folder in place and no .new file beside it.
  EXPECT_FALSE(tw::testing::Exists(LogPath() + L".new"));
}

// One pass at a time holds the log; the lock goes with the pass.
TEST_F(InstallLogTest, APassHoldsTheLogUntilItEnds) {
  // The lock is a file beside the log, named after it with .lock appended.
  const std::wstring lockFile = LogPath() + L".lock";
  {
    const LogLock first(LogPath().c_str());
    EXPECT_TRUE(first.Held());
    // While the first lock lives a second lock on the same log is refused, but a lock on another
    // log in the same folder is independent.
    EXPECT_FALSE(LogLock(LogPath().c_str()).Held());
    EXPECT_TRUE(LogLock((temp_ / L"Other.ixml").c_str()).Held());
  }
  // Destroying the lock removes its lock file.
  EXPECT_FALSE(tw::testing::Exists(lockFile));
  // A lock file left by a machine that went down holds nothing.
  WriteBytes(lockFile, "");
  // A leftover lock file with no live lock behind it does not block a new lock.
  EXPECT_TRUE(LogLock(LogPath().c_str()).Held());
  // A lock cannot be taken on a log whose folder does not exist.
  EXPECT_FALSE(LogLock((temp_ / L"Missing\\InstallLog.ixml").c_str()).Held());
}

}  // namespace
