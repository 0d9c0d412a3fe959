// A report-view list control with check boxes, grid lines and full-row
// selection. The control runs the system's own window procedure.
#pragma once
#include <vector>

#include "installer/window.h"

class WinListView : public Window {
 public:
  using Row = std::vector<VtUnicodeString>;  // one text per column

  // The menu id is the control id; the title and the skip flag play no part.
  bool Create(HWND parent, int x, int y, int width, int height, const VtUnicodeString& title,
              int menuId, bool skipRegistration) override;
  const wchar_t* GetClassName() const override { return L"SysListView32"; }

  // Each new column goes in front of the earlier ones.
  void AddColumn(const VtUnicodeString& text, int width, bool leftAligned);
  // The index is clamped to the row count.
  void InsertRow(int index, const Row& row);
  void AppendRow(const Row& row);
  void DeleteRow(int index);
  void DeleteAllRows();
  int GetRowCount() const;
  void SetChecked(int index);
  void CheckAll();
  // Read with a limit of 260 characters including the terminator; empty when
  // the control refuses.
  VtUnicodeString GetItemText(int row, int column) const;
  // Indices of the checked (state image 2) and of the selected rows, in order.
  std::vector<int> GetCheckedRows() const;
  std::vector<int> GetSelectedRows() const;

 private:
  int columns_ = 0;
};

// A list view with control id 101 and the default GUI font.
WinListView CreateListView(HWND parent, int x, int y, int width, int height);
