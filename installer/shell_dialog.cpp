/*
 * Shows the shell's folder picker and copies the chosen folder's path into the caller's buffer.
 * The shell allocator is held for the whole call, so the returned item list can be freed with it.
 */
#include "installer/shell_dialog.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

bool CShellDialog::BrowseForFolder(HWND owner, wchar_t* buffer) {
  if (buffer == nullptr) return false;
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator != nullptr) {
    // The buffer is cleared first, so a cancelled browse returns false.
    buffer[0] = 0;
    BROWSEINFOW request = {};
    request.hwndOwner = owner;
    request.pszDisplayName = buffer;
    request.lpszTitle = L"Select extra folder to install";
    request.ulFlags = BIF_NEWDIALOGSTYLE | BIF_SHAREABLE;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
    const DWORD error = CommDlgExtendedError();
    // The browse is retried with COM initialised only when it returned no item and the extended
    // error is one of the two tested codes.
    if (item == nullptr && (error == 0xFFFF || error == 2)) {
      // The new-style browser needs COM on this thread.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      item = SHBrowseForFolderW(&request);
      // COM is uninitialised only when this call's initialisation returned S_OK.
      if (com == S_OK) CoUninitialize();
    }
    if (item != nullptr) {
      SHGetPathFromIDListW(item, buffer);
      // The item list is shell-allocated and must be freed through the same allocator.
      allocator->Free(item);
    }
    allocator->Release();
  }
  return buffer[0] != 0;
}
