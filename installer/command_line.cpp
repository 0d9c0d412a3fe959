/*
 * Splits the command line into arguments, as described below, and reports whether any of them is
 * the uninstall switch.
 */
#include "installer/command_line.h"

#include <string>

namespace {

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool IsUninstallSwitch(const std::wstring& argument) {
  return argument.size() == 2 && (argument[0] == L'-' || argument[0] == L'/') &&
         (argument[1] == L'u' || argument[1] == L'U');
}

}  // namespace

bool IsUninstallCommand(const wchar_t* commandLine) {
  if (commandLine == nullptr) return false;
  // Arguments are separated by white space outside double quotes; the quotes
  // themselves are dropped.
  std::wstring argument;
  bool quoted = false;
  for (const wchar_t* p = commandLine;; ++p) {
    const wchar_t c = *p;
    if (c == 0 || (!quoted && IsSpace(c))) {
      // Each argument is tested when it ends, the last one at the terminator. /U and a quoted "-u"
      // pass; -ux does not.
      if (IsUninstallSwitch(argument)) return true;
      argument.clear();
      if (c == 0) return false;
    } else if (c == L'"') {
      quoted = !quoted;
    } else {
      argument += c;
    }
  }
}
