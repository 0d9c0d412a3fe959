/*
 * Runs the path confirmation window as a modal step with its own message loop. Run creates the
 * window, shows the rows from `paths_`, and blocks in `loop_` until Quit sets the loop's flag and
 * posts a wake-up message. `rowPaths_` holds the full path of each list row at the same index, so
 * every change to the rows must also change it in the same place. OK rebuilds `paths_` from the
 * checked rows, while Cancel or closing the window empties it, and Run returns whatever `paths_`
 * holds.
 */
#include "installer/path_confirm_window.h"

#include <commctrl.h>

#include <algorithm>

#include "installer/xml_helpers.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;

}  // namespace

// Without an outside browser, the window uses its own `ownBrowser_` member.
CInstallPathDialogHelper::CInstallPathDialogHelper(CShellDialog* browser)
    : browser_(browser != nullptr ? browser : &ownBrowser_) {}

CInstallPathDialogHelper::~CInstallPathDialogHelper() {
  // Hiding the window first keeps it from being seen while it is torn down.
  if (IsLive()) ShowWindow(hwnd_, SW_HIDE);
  DestroyLiveWindow();
}

void CInstallPathDialogHelper::SetPaths(const std::vector<VtUnicodeString>& paths) {
  // Repeated calls accumulate, so every appended folder shows as a row when Run starts.
  paths_.insert(paths_.end(), paths.begin(), paths.end());
}

RECT CInstallPathDialogHelper::GetCenteredRect() {
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The screen size is the fallback if the work-area query fails. For example, a work area of
  // 0,0,1920,1040 gives left 660 and top 320.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = (work.left + work.right - kWidth) / 2;
  const int top = (work.top + work.bottom - kHeight) / 2;
  return {left, top, left + kWidth, top + kHeight};
}

std::vector<VtUnicodeString> CInstallPathDialogHelper::Run(TiXmlHandle dialog, HINSTANCE instance,
                                                           int iconId) {
  dialog_ = dialog;
  const RECT rect = GetCenteredRect();
  const VtUnicodeString title = GetChildAttribute(dialog_, "Caption", "text", true);
  // With no parent the window is top-level, and a failed creation returns before the loop starts.
  if (!Create(nullptr, rect.left, rect.top, kWidth, kHeight, title, 0, false)) {
    return std::vector<VtUnicodeString>();
  }
  SetIcon(instance, iconId);
  FillList(paths_);
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  // This call blocks until Quit is called.
  loop_.Run();
  return paths_;
}

void CInstallPathDialogHelper::OnCreate() {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  CreateStaticText(hwnd_, instance, GetChildAttribute(dialog_, "MainText", "text", true), 0, 0, 0, 0);
  // Zero sizes are placeholders; Layout positions the controls by id, and the list's id is
  // kListId.
  list_ = CreateListView(hwnd_, 0, 0, 0, 0);
  RECT client = {};
  GetClientRect(list_.GetHwnd(), &client);
  // Provisional: the control has no size yet; Layout sets the real width.
  list_.AddColumn(L"Path", client.right - 20, true);
  CreateButton(hwnd_, instance, L"Add path", kAddPathId, 0, 0, 0, 0);
  CreateButton(hwnd_, instance, L"OK", kOkId, 0, 0, 0, 0);
  CreateButton(hwnd_, instance, L"Cancel", kCancelId, 0, 0, 0, 0);
  Layout();
}

void CInstallPathDialogHelper::Layout() {
  RECT client = {};
  GetClientRect(hwnd_, &client);
  const int w = client.right;
  const int h = client.bottom;
  // For example, a 580x350 client area puts the list at (10,60) at 560x200, Add path at y 268, OK
  // at x 490 and Cancel at x 402, all along y 318.
  GetChildWindow(kMainTextId).SetPosition(10, 10, w - 20, 40);
  GetChildWindow(kListId).SetPosition(10, 60, w - 20, h - 150);
  GetChildWindow(kAddPathId).SetPosition(10, h - 82, 120, 24);
  GetChildWindow(kOkId).SetPosition(w - 90, h - 32, 80, 24);
  GetChildWindow(kCancelId).SetPosition(w - 178, h - 32, 80, 24);
  RECT listClient = {};
  GetClientRect(list_.GetHwnd(), &listClient);
  // The single column is stretched to the list's inner width so no horizontal gap or scroll bar
  // remains.
  SendMessageW(list_.GetHwnd(), LVM_SETCOLUMNWIDTH, 0, LOWORD(listClient.right));
}

LRESULT CInstallPathDialogHelper::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_CLOSE:
      // Like Cancel; the window itself stays until the object goes.
      paths_.clear();
      Quit();
      return 0;
    case WM_GETMINMAXINFO:
      // This sets the smallest size the user can drag the window to, so the fixed offsets in
      // Layout keep room for the controls.
      if (lParam != 0) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {350, 250};
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Notifications from other controls go on to the base window procedure.
      if (header == nullptr || header->idFrom != kListId) break;
      // A double-click with no row selected adds a folder; otherwise it replaces the first
      // selected row.
      if (header->code == NM_DBLCLK) {
        const std::vector<int> selected = list_.GetSelectedRows();
        if (selected.empty()) {
          AddPath();
        } else {
          EditPath(selected.front());
        }
      }
      return 0;
    }
  }
  return Window::WndProc(message, wParam, lParam);
}

LRESULT CInstallPathDialogHelper::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case kAddPathId:
      AddPath();
      break;
    case kOkId:
      OnOK();
      break;
    case kCancelId:
      OnCancel();
      break;
  }
  return 0;
}

void CInstallPathDialogHelper::FillList(const std::vector<VtUnicodeString>& paths) {
  list_.DeleteAllRows();
  rowPaths_.clear();
  for (const VtUnicodeString& path : paths) {
    list_.AppendRow({path});
    rowPaths_.push_back(path);
  }
  // Every proposed folder starts out checked.
  list_.CheckAll();
}

bool CInstallPathDialogHelper::Browse(VtUnicodeString& folder) {
  wchar_t buffer[MAX_PATH] = {};
  if (!browser_->BrowseForFolder(hwnd_, buffer)) return false;
  folder = VtUnicodeString(buffer, -1);
  // A result without a backslash is refused.
  return folder.IsValidIndex(folder.Find(L"\\", 0));
}

void CInstallPathDialogHelper::AddPath() {
  VtUnicodeString folder;
  if (!Browse(folder)) return;
  list_.AppendRow({folder});
  rowPaths_.push_back(folder);
  list_.SetChecked(list_.GetRowCount() - 1);
}

void CInstallPathDialogHelper::EditPath(int row) {
  VtUnicodeString folder;
  // A negative row is ignored only after the browser has been shown.
  if (!Browse(folder) || row < 0) return;
  if (row < list_.GetRowCount()) {
    list_.DeleteRow(row);
    rowPaths_.erase(rowPaths_.begin() + row);
  }
  // A row past the end (say 7 of 5) becomes 5, so the folder is appended.
  row = std::min(row, list_.GetRowCount());
  list_.InsertRow(row, {folder});
  // The path is inserted at the same index as the row so that the two lists stay in step.
  rowPaths_.insert(rowPaths_.begin() + row, folder);
  list_.SetChecked(row);
}

void CInstallPathDialogHelper::OnOK() {
  paths_.clear();
  for (int row : list_.GetCheckedRows()) {
    // The bound check ignores any row that has no stored path.
    if (static_cast<size_t>(row) < rowPaths_.size()) paths_.push_back(rowPaths_[row]);
  }
  Quit();
}

void CInstallPathDialogHelper::OnCancel() {
  paths_.clear();
  Quit();
}

void CInstallPathDialogHelper::Quit() {
  // The flag makes repeated calls harmless, for example OK followed by the window's destruction.
  if (loop_.quit) return;
  loop_.quit = true;
  // The posted message only wakes the loop so that it sees the flag.
  PostMessageW(hwnd_, kQuitMessage, 0, 0);
}
