/*
 * Drives a system list view through window messages only. Create makes the control in report mode
 * with check boxes, and the row methods address rows by their current index, which shifts after
 * each insert or delete. A row counts as checked when its state image index is 2, which SetChecked
 * writes and GetCheckedRows reads back.
 */
#include "installer/list_view.h"

#include <commctrl.h>

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS |
                             LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER;
constexpr DWORD kExtendedStyle =
    LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
// These compile-time checks fail the build if the combined style flags ever evaluate to other
// values.
static_assert(kListStyle == 0x5080C009 && kExtendedStyle == 0x10025, "list view styles");

// The control copies texts it is given; the pointer only has to live for the call.
wchar_t* TextOf(const VtUnicodeString& text) { return const_cast<wchar_t*>(text.GetBuffer()); }

}  // namespace

bool WinListView::Create(HWND parent, int x, int y, int width, int height,
                         const VtUnicodeString& title, int menuId, bool skipRegistration) {
  DestroyLiveWindow();
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // The menu id becomes the control id that the parent sees in notifications, and `this` travels
  // as the creation parameter.
  hwnd_ = CreateWindowExW(0, WC_LISTVIEWW, nullptr, kListStyle, x, y, width, height, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(menuId)),
                          GetModuleHandleW(nullptr), this);
  // Check boxes and grid lines are extended styles, so they can be set only on a live control.
  if (IsLive()) SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kExtendedStyle);
  return IsLive();
}

void WinListView::AddColumn(const VtUnicodeString& text, int width, bool leftAligned) {
  LVCOLUMNW column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = leftAligned ? LVCFMT_LEFT : LVCFMT_RIGHT;
  column.cx = width;
  column.pszText = TextOf(text);
  // Every column is inserted at position 0, which puts each new column before all earlier ones.
  column.iSubItem = 0;
  SendMessageW(hwnd_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  ++columns_;
}

int WinListView::GetRowCount() const {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0));
}

void WinListView::InsertRow(int index, const Row& row) {
  if (row.empty()) return;
  const int count = GetRowCount();
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  // Out-of-range indices append: with 3 rows, both -1 and 10 become 3.
  item.iItem = index < 0 || index > count ? count : index;
  item.pszText = TextOf(row[0]);
  // The control reports where the row really went, or -1 on failure; the cells below are set on
  // that row.
  item.iItem = static_cast<int>(SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (item.iItem < 0) return;
  // Cell 0 was set by the insert, and the remaining texts fill the sub-items in column order.
  for (size_t cell = 1; cell < row.size(); ++cell) {
    item.iSubItem = static_cast<int>(cell);
    item.pszText = TextOf(row[cell]);
    SendMessageW(hwnd_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void WinListView::AppendRow(const Row& row) { InsertRow(GetRowCount(), row); }

void WinListView::DeleteRow(int index) { SendMessageW(hwnd_, LVM_DELETEITEM, index, 0); }

void WinListView::DeleteAllRows() { SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0); }

void WinListView::SetChecked(int index) {
  LVITEMW item = {};
  item.stateMask = LVIS_STATEIMAGEMASK;
  // In a check-box list, state image 1 is unchecked and 2 is checked.
  item.state = INDEXTOSTATEIMAGEMASK(2);
  SendMessageW(hwnd_, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void WinListView::CheckAll() {
  for (int row = 0, count = GetRowCount(); row < count; ++row) SetChecked(row);
}

VtUnicodeString WinListView::GetItemText(int row, int column) const {
  // Longer texts come back cut to 259 characters plus the terminator.
  wchar_t text[260] = {};
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 260;
  if (!SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return VtUnicodeString();
  // The control may point `pszText` at its own storage rather than at `text`, so the pointer is
  // read from the item.
  return VtUnicodeString(item.pszText);
}

std::vector<int> WinListView::GetCheckedRows() const {
  std::vector<int> rows;
  for (int row = 0, count = GetRowCount(); row < count; ++row) {
    // The state image index lives in bits 12 to 15, so a checked row reads 0x2000, and shifting
    // right by 12 gives 2.
    const UINT state = static_cast<UINT>(SendMessageW(hwnd_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    if ((state >> 12) == 2) rows.push_back(row);
  }
  return rows;
}

std::vector<int> WinListView::GetSelectedRows() const {
  std::vector<int> rows;
  for (int row = 0, count = GetRowCount(); row < count; ++row) {
    if (SendMessageW(hwnd_, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(row);
  }
  return rows;
}

WinListView CreateListView(HWND parent, int x, int y, int width, int height) {
  WinListView list;
  // The control id 101 is the one the confirmation window uses as its list id.
  list.Create(parent, x, y, width, height, VtUnicodeString(), 101, false);
  SetDefaultFont(list.GetHwnd());
  return list;
}
