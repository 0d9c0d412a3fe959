// The companion: the "Info..." and "Help..." buttons do not open their windows
// inside the host. They start Sidewick.dll through rundll32.exe in a process
// of its own, in the "avx" folder of the install folder, and a waiting thread
// has the library re-read its shared settings once that process has ended, so
// that a change made in the about dialog reaches the running host.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace tw::avx {

// The program that runs the companion, from the system folder.
inline constexpr wchar_t kCompanionProgram[] = L"rundll32.exe";
// The companion's command lines: (host process, window) and (host process,
// window, help topic).
inline constexpr wchar_t kInfoCommand[] = L"rundll32.exe Sidewick.dll,InfoDialog %lu %lu";
inline constexpr wchar_t kHelpCommand[] = L"rundll32.exe Sidewick.dll,OpenHelp %lu %lu %d";
// Appended to the install folder as it is stored.
inline constexpr wchar_t kCompanionFolder[] = L"//avx";
// Characters of the working folder and of the command line, terminator
// included.
inline constexpr size_t kCompanionBufferChars = 260;

// Starts the system folder's rundll32.exe with the command line `format`
// filled with the arguments, in the install folder followed by "//avx". The
// process handle (the caller closes it), or null: no install folder, a folder
// that does not fit the buffer with "//avx" (rather than a cut or overrun
// folder), or a process that did not start.
HANDLE StartHelperProcess(const wchar_t* format, ...);

// Hands `process` (null: nothing) to a detached thread that waits for it,
// then has the library re-read its shared settings and closes the handle. The
// thread holds this module, and so the library, until it has finished: the
// host may unload the plug-in while a companion is open.
void StartWaitThread(HANDLE process);

// The buttons: the about dialog, and the help topic of effect `effectIndex`;
// the host's active window is handed to the companion.
void StartInfoCompanion();
void StartHelpCompanion(int32_t effectIndex);

}  // namespace tw::avx
