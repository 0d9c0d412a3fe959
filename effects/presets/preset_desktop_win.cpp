/*
 * Implements the desktop seam with the common file dialogs and a message box. Both dialog methods
 * clear the caller's path, fill one OPENFILENAMEW through FileDialogRecord and differ only in
 * their flags and in which dialog they call. The dialog writes the chosen path into the caller's
 * buffer, which must hold kPresetPathChars characters.
 */
#include "effects/presets/preset_desktop_win.h"

#include <windows.h>
#include <commdlg.h>

namespace tw {
namespace {

// No initial folder, the first filter, a path buffer of 1024 characters.
OPENFILENAMEW FileDialogRecord(wchar_t* path, HWND owner, const wchar_t* title,
                               const wchar_t* filter, const wchar_t* defaultExtension, DWORD flags) {
  OPENFILENAMEW record = {};
  record.lStructSize = sizeof(record);
  record.hwndOwner = reinterpret_cast<::HWND>(owner);
  // An empty filter is passed as null, which the dialog takes as no filter list.
  record.lpstrFilter = filter && *filter ? filter : nullptr;
  record.nFilterIndex = 1;
  record.lpstrFile = path;
  record.nMaxFile = kPresetPathChars;
  record.lpstrTitle = title;
  record.lpstrDefExt = defaultExtension;
  record.Flags = flags;
  return record;
}

}  // namespace

bool CShellDialog::OpenFile(wchar_t* path, HWND owner, const wchar_t* title, const wchar_t* filter,
                            const wchar_t* defaultExtension) {
  if (!path) return false;
  // Starting empty means the dialog shows no initial file name; a null path fails before any
  // dialog opens.
  path[0] = 0;
  // The path and the file must exist; explorer style.
  OPENFILENAMEW record = FileDialogRecord(path, owner, title, filter, defaultExtension,
                                          OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  // FALSE covers both a cancel and a dialog error, so the caller cannot tell them apart.
  return GetOpenFileNameW(&record) != FALSE;
}

bool CShellDialog::SaveFile(wchar_t* path, HWND owner, const wchar_t* title, const wchar_t* filter,
                            const wchar_t* defaultExtension) {
  if (!path) return false;
  path[0] = 0;
  OPENFILENAMEW record =
      FileDialogRecord(path, owner, title, filter, defaultExtension, OFN_OVERWRITEPROMPT);
  return GetSaveFileNameW(&record) != FALSE;
}

void CShellDialog::ShowWarning(const wchar_t* text, const wchar_t* title) {
  MessageBoxW(GetForegroundWindow(), text, title, MB_OK | MB_ICONWARNING);
}

}  // namespace tw
