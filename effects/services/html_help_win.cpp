/*
 * Binds the HTML Help viewer lazily. The first call loads the control, trying the registered
 * in-process server first and "hhctrl.ocx" second, then looks up the entry point by ordinal.
 * Module and entry are cached in the shared htmlHelp binding, and any failure sets its failed
 * flag, so every later call returns null at once. This file also defines the replaceable shell
 * launch table.
 */
#include "effects/services/html_help_win.h"

namespace tw {

HtmlHelpBinding htmlHelp = {nullptr, nullptr, false};
ShellLaunch shellLaunch = {ShellExecuteExW, ShellExecuteW};

namespace {

HMODULE LoadRegisteredControl() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kHtmlHelpServerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  char path[MAX_PATH] = {};
  DWORD bytes = sizeof path - 1;  // room for a terminator the value may lack
  const LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || path[0] == '\0') return nullptr;
  // bytes is the count the registry wrote, at most MAX_PATH - 1, so this terminator always lands
  // inside path.
  path[bytes] = '\0';
  return LoadLibraryA(path);
}

}  // namespace

HWND OpenHtmlHelp(HWND owner, const wchar_t* path, UINT command, DWORD_PTR data) {
  if (htmlHelp.failed) return nullptr;
  if (!htmlHelp.module) {
    htmlHelp.module = LoadRegisteredControl();
    if (!htmlHelp.module) htmlHelp.module = LoadLibraryA("hhctrl.ocx");
    if (!htmlHelp.module) {
      htmlHelp.failed = true;
      return nullptr;
    }
  }
  if (!htmlHelp.entry) {
    htmlHelp.entry = reinterpret_cast<HtmlHelpEntry>(
        reinterpret_cast<void*>(GetProcAddress(htmlHelp.module, MAKEINTRESOURCEA(15))));
    if (!htmlHelp.entry) {
      htmlHelp.failed = true;
      return nullptr;
    }
  }
  return htmlHelp.entry(owner, path, command, data);
}

}  // namespace tw
