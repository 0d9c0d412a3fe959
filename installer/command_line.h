// The installer's command line: which pass a start asks for.
#pragma once

// True when one whole argument is "-u" or "/u" in either case; quotes around
// an argument are not part of it. A "-u" inside a longer argument (a path such
// as C:\my-utils\setup, or "--update") does not count. Null counts as empty.
bool IsUninstallCommand(const wchar_t* commandLine);
