/*
 * Checks that IsUninstallCommand accepts only a whole -u or /u in either case, also after other
 * arguments, padded or quoted, and rejects null, empty, longer switches and paths containing -u.
 */
#include <gtest/gtest.h>

#include "installer/command_line.h"

namespace {

TEST(CommandLine, OnlyAWholeUninstallSwitchSelectsTheUninstallPass) {
  const struct {
    const wchar_t* line;
    bool uninstall;
  } cases[] = {
      {L"-u", true},
      {L"-U", true},
      {L"/u", true},
      {L"/U", true},
      {L"/x -u", true},
      {L"  -u  ", true},
      {L"\t/u\r\n", true},
      {L"\"-u\"", true},
      {L"\"C:\\Program Files\\x\" -u", true},
      {L"", false},
      {nullptr, false},
      {L"C:\\my-utils\\setup", false},
      {L"--update", false},
      {L"-uninstall", false},
      {L"-u2", false},
      {L"\"-u x\"", false},
      {L"u", false},
      {L"-", false},
      {L"\\u", false},
  };
  for (const auto& c : cases) {
    // A null line cannot build a wstring, so the trace shows a placeholder.
    SCOPED_TRACE(::testing::PrintToString(c.line ? std::wstring(c.line) : L"(null)"));
    EXPECT_EQ(IsUninstallCommand(c.line), c.uninstall);
  }
}

}  // namespace
