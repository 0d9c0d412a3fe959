// The path confirmation window: the proposed target folders of one `Platform`
// in a list with check boxes. Rows can be unchecked, added through the folder
// browser or replaced by double-clicking them; OK confirms the checked
// folders, Cancel or closing confirms none. Run shows it and waits in its own
// message loop; the window stays visible until the object is destroyed.
#pragma once
#include <tinyxml.h>

#include <vector>

#include "installer/list_view.h"
#include "installer/shell_dialog.h"
#include "installer/window.h"

class CInstallPathDialogHelper : public Window {
 public:
  enum ControlId { kMainTextId = 100, kListId = 101, kAddPathId = 102, kOkId = 103, kCancelId = 104 };
  // Posted to end the loop: it wakes the loop, which leaves without dispatching it.
  static constexpr UINT kQuitMessage = WM_USER + 0x309;

  // `browser` (not owned) stands in for the system's folder browser.
  explicit CInstallPathDialogHelper(CShellDialog* browser = nullptr);
  ~CInstallPathDialogHelper() override;

  // Appends the proposed folders.
  void SetPaths(const std::vector<VtUnicodeString>& paths);
  // Shows the window titled by the dialog element's `Caption` and returns the
  // confirmed folders; empty when the window cannot be created.
  std::vector<VtUnicodeString> Run(TiXmlHandle dialog, HINSTANCE instance, int iconId);

  const wchar_t* GetClassName() const override { return L"VTPWPathConfirmWndClass"; }
  DWORD GetStyle() const override { return 0x06CD0000; }
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnCreate() override;
  void OnDestroy() override { Quit(); }
  LRESULT OnCommand(int id, int code, HWND control) override;

 private:
  static RECT GetCenteredRect();
  void Layout();
  void FillList(const std::vector<VtUnicodeString>& paths);
  // Asks the browser for a folder; true with a path that holds a backslash.
  bool Browse(VtUnicodeString& folder);
  void AddPath();
  void EditPath(int row);
  void OnOK();
  void OnCancel();
  void Quit();

  std::vector<VtUnicodeString> paths_;
  MessageLoop loop_;
  WinListView list_;
  TiXmlHandle dialog_{nullptr};
  // Each row's whole path: the control gives texts back cut to 259 characters.
  std::vector<VtUnicodeString> rowPaths_;
  CShellDialog ownBrowser_;
  CShellDialog* browser_;
};
