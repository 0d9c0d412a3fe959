// Binding to the HTML Help viewer, and the shell launches of the services.
#pragma once
#include <windows.h>
#include <shellapi.h>

namespace tw {

// The viewer's wide entry point (ordinal 15 of the HTML Help control).
using HtmlHelpEntry = HWND(WINAPI*)(HWND owner, const wchar_t* file, UINT command, DWORD_PTR data);

// Process-wide: the control is looked for once; module and entry point stay
// for the life of the process, and after a failed look every call gives 0.
struct HtmlHelpBinding {
  HMODULE module;
  HtmlHelpEntry entry;
  bool failed;
};
extern HtmlHelpBinding htmlHelp;

constexpr UINT kHelpContextCommand = 0x0F;
inline constexpr char kHtmlHelpServerKey[] =
    "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";

// Calls the viewer: the control registered for the HTML Help class, else
// "hhctrl.ocx"; 0 when neither loads or has the entry point.
HWND OpenHtmlHelp(HWND owner, const wchar_t* path, UINT command, DWORD_PTR data);

// How the services start other programs; tests replace these so that no
// viewer or browser opens.
struct ShellLaunch {
  BOOL(WINAPI* executeEx)(SHELLEXECUTEINFOW* info);
  HINSTANCE(WINAPI* execute)(HWND owner, const wchar_t* verb, const wchar_t* file,
                             const wchar_t* parameters, const wchar_t* directory, INT show);
};
extern ShellLaunch shellLaunch;

}  // namespace tw
