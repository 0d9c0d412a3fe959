// The about dialog: product name, version line, legal notice, the maker's web
// button, and the two shared settings as check boxes.
#include <windows.h>

#include "effects/services/html_help_win.h"
#include "effects/services/product_services_win.h"
#include "effects/services/resource_ids.h"
#include "effects/services/settings_win.h"

namespace tw {
namespace {

// Height in dialog units taken away for each hidden option, and for the whole
// options group when both are hidden.
constexpr int kOptionRowUnits = 16;
// When both options are hidden this replaces the two row heights, since the group box itself goes
// too.
constexpr int kOptionsGroupUnits = 60;

// Maps the control's screen rectangle into the dialog's client coordinates, both corners at once.
RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void MoveUp(HWND dialog, HWND control, int pixels) {
  const RECT r = ClientRectOf(dialog, control);
  SetWindowPos(control, nullptr, r.left, r.top - pixels, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

INT_PTR CALLBACK ProductServices::AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam carries the ProductServices pointer given when the dialog was created. It is kept in
    // DWLP_USER for later messages; messages that arrive before WM_INITDIALOG find null and go
    // unhandled.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    reinterpret_cast<ProductServices*>(lParam)->InitAboutDialog(dialog);
    return TRUE;
  }
  auto* services = reinterpret_cast<ProductServices*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message != WM_COMMAND || !services) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      // The settings are stored before the dialog closes, while its check boxes still exist.
      services->AcceptAboutDialog(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case TW_IDC_HELP:
      services->OpenHelp(dialog, kAboutHelpTopic, false);
      return TRUE;
    case TW_IDC_WEB_BUTTON:
      shellLaunch.execute(dialog, L"open", kMakerWebAddress, nullptr, nullptr, SW_SHOWNORMAL);
      return TRUE;
    default:
      return FALSE;
  }
}

void ProductServices::InitAboutDialog(HWND dialog) {
  // Dialog units (35, 42) are converted to pixels. The 10 × 10 size is replaced when
  // AttachBitButton sizes the button to its bitmap.
  RECT at = {35, 42, 0, 0};
  MapDialogRect(dialog, &at);
  CreateWindowExW(WS_EX_NOPARENTNOTIFY, kBitButtonClass, L"", WS_CHILD | WS_VISIBLE, at.left, at.top, 10, 10,
                  dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(TW_IDC_WEB_BUTTON)),
                  BitButtonClassInstance(), nullptr);
  // The button exists only after CreateWindowExW, so it must be created before AttachBitButton
  // looks it up by its id.
  AttachBitButton(dialog, TW_IDC_WEB_BUTTON, buttonBitmap_, &webButton_);

  CheckDlgButton(dialog, TW_IDC_KNOBS_DRAG_VERTICAL, GetKnobsDragVertical() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, TW_IDC_CROP_OVERSCAN, GetCropOverscan() ? BST_CHECKED : BST_UNCHECKED);

  SetDlgItemTextA(dialog, TW_IDC_PRODUCT_NAME, kProductName);
  SetWindowTextA(dialog, kProductName);
  char version[100];
  FormatString(version, sizeof version, "Version %d.%d Build %d", libraryVersion.major, libraryVersion.minor,
               libraryVersion.build);
  SetDlgItemTextA(dialog, TW_IDC_VERSION, version);
  SetDlgItemTextA(dialog, TW_IDC_NOTICE, libraryVersion.notice);

  LayOutAboutOptions(dialog);
}

// Hides the options the mask leaves out and closes the gap they leave.
void ProductServices::LayOutAboutOptions(HWND dialog) {
  HWND group = GetDlgItem(dialog, TW_IDC_OPTIONS);
  int units = 0;
  // Example: hiding only the knob option gives 16 units; hiding both gives 60, not 32.
  if (!(aboutOptions_ & kAboutShowKnobOption)) {
    ShowWindow(GetDlgItem(dialog, TW_IDC_KNOBS_DRAG_VERTICAL), SW_HIDE);
    units += kOptionRowUnits;
  }
  if (!(aboutOptions_ & kAboutShowCropOption)) {
    ShowWindow(GetDlgItem(dialog, TW_IDC_CROP_OVERSCAN), SW_HIDE);
    units += kOptionRowUnits;
    if (!(aboutOptions_ & kAboutShowKnobOption)) {
      ShowWindow(group, SW_HIDE);
      units = kOptionsGroupUnits;
    }
  }
  // Nothing moves when both options show, or when the dialog has no options group.
  if (units <= 0 || !group) return;

  RECT shift = {0, 0, 0, units};
  // Only the bottom is mapped, turning the unit height into pixels for the dialog's font.
  MapDialogRect(dialog, &shift);
  const int pixels = shift.bottom;

  const RECT groupRect = ClientRectOf(dialog, group);
  // Everything that starts below the group's top edge and outside it moves.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == group) continue;
    const int id = GetDlgCtrlID(child);
    const RECT r = ClientRectOf(dialog, child);
    // The crop box moves as well, so with the knob row hidden it takes that row's place inside the
    // group.
    if (id == TW_IDC_CROP_OVERSCAN || r.top >= groupRect.bottom) MoveUp(dialog, child, pixels);
  }
  // The group keeps its top-left corner and loses the same height from its bottom.
  SetWindowPos(group, nullptr, 0, 0, groupRect.right - groupRect.left, groupRect.bottom - groupRect.top - pixels,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  RECT window;
  GetWindowRect(dialog, &window);
  // The dialog window shrinks by the same pixels so no empty band remains at its foot.
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - pixels,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// OK stores both check boxes, hidden ones with the state they were given.
void ProductServices::AcceptAboutDialog(HWND dialog) {
  knobsDragVertical_ = IsDlgButtonChecked(dialog, TW_IDC_KNOBS_DRAG_VERTICAL) == BST_CHECKED;
  WriteUserSetting(knobsDragVertical_ ? "yes" : "no", kKnobsDragVerticalName, kCommonKeyName);
  cropOverscan_ = IsDlgButtonChecked(dialog, TW_IDC_CROP_OVERSCAN) == BST_CHECKED;
  WriteUserSetting(cropOverscan_ ? "yes" : "no", kCropOverscanName, kCommonKeyName);
}

}  // namespace tw
