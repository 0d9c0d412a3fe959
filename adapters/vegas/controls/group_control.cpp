/*
 * Superclasses the system BUTTON class as a group box whose caption this code draws instead of
 * BUTTON. Register copies BUTTON's class information under a new name with a local procedure.
 * WindowProc forwards to BUTTON's procedure, kept in g_buttonProc, except for destruction, text
 * and font messages, and it paints the caption after BUTTON has painted the frame. The object
 * reaches the window through the creation parameters and is bound on WM_NCCREATE, before BUTTON
 * sees the window text. That text is then emptied, so BUTTON draws no caption of its own. Windows
 * made by Create own their object and delete it on WM_DESTROY.
 */
#include "adapters/vegas/controls/group_control.h"

#include <cstring>
#include <memory>

#include "adapters/vegas/controls/control_colors.h"
#include "adapters/vegas/controls/control_window.h"

namespace tw {

namespace {

// Null until Register succeeds; while it is null, ForwardToButton falls back to DefWindowProcA.
WNDPROC g_buttonProc = nullptr;

LRESULT ForwardToButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_buttonProc == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  // CallWindowProcA is used because a class procedure taken from the system may be a handle rather
  // than a directly callable address.
  return CallWindowProcA(g_buttonProc, window, message, wParam, lParam);
}

}  // namespace

void GroupControl::Register(HINSTANCE module) {
  // Registration happens once; a failed attempt leaves this null, so a later call tries again.
  if (g_buttonProc != nullptr) return;
  WNDCLASSEXA info = {};
  info.cbSize = sizeof(info);
  // A null instance asks for the system's BUTTON class.
  if (!GetClassInfoExA(nullptr, "BUTTON", &info)) return;
  g_buttonProc = info.lpfnWndProc;
  // The new class is local to `module`, so Unregister with the same module removes it.
  info.style &= ~CS_GLOBALCLASS;
  info.lpfnWndProc = WindowProc;
  info.hInstance = module;
  info.lpszClassName = kClassName;
  // Resetting on failure lets Register be retried and stops Unregister from removing a class that
  // was never registered.
  if (RegisterClassExA(&info) == 0) g_buttonProc = nullptr;
}

void GroupControl::Unregister(HINSTANCE module) {
  if (g_buttonProc == nullptr) return;
  UnregisterClassA(kClassName, module);
  g_buttonProc = nullptr;
}

HWND GroupControl::Create(HWND parent, int32_t id, const char* caption, DWORD style, int x, int y, int width,
                          int height) {
  // The object travels to the window in lpCreateParams; the unique_ptr deletes it if the window
  // cannot be made.
  std::unique_ptr<GroupControl> object(new GroupControl);
  HWND window = CreateWindowExA(0, kClassName, caption, style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ControlModule(), object.get());
  if (window == nullptr) return nullptr;
  // Ownership passes to the window only once it exists; from then on WM_DESTROY deletes the
  // object.
  object.release()->owned_ = true;
  return window;
}

void GroupControl::TakeCreation(CREATESTRUCTA* creation) {
  // BS_GROUPBOX is added to whatever style the caller passed, and WindowProc writes this style
  // back to the window.
  style_ = static_cast<DWORD>(creation->style) | BS_GROUPBOX;
  parent_ = creation->hwndParent;
  // BUTTON frames the group without text; the caption is drawn over it.
  if (creation->lpszName != nullptr && creation->lpszName[0] != '\0') {
    SetCaption(creation->lpszName);
    // The name is emptied before BUTTON handles the creation message, so BUTTON draws no text. On
    // the later WM_CREATE the name is already empty, so this block is skipped.
    creation->lpszName = "";
  }
}

void GroupControl::SetCaption(const char* text) {
  // The caption is cut at 511 bytes to leave room for the terminator; null text gives an empty
  // caption.
  const size_t length = text == nullptr ? 0 : strnlen(text, sizeof(caption_) - 1);
  memcpy(caption_, text == nullptr ? "" : text, length);
  caption_[length] = '\0';
  captionLength_ = static_cast<int32_t>(length);
}

void GroupControl::SetFont(HFONT font) {
  LOGFONTA description;
  HFONT copy = nullptr;
  if (font != nullptr && GetObjectA(font, sizeof(description), &description) != 0) {
    // A null or unreadable font leaves font_ null, and the caption is then drawn in the DC's
    // default font; the old copy is deleted either way.
    copy = CreateFontIndirectA(&description);
  }
  if (font_ != nullptr) DeleteObject(font_);
  font_ = copy;
}

void GroupControl::PaintCaption(HWND window) {
  if (captionLength_ == 0) return;
  HDC dc = GetDC(window);
  HGDIOBJ old = font_ != nullptr ? SelectObject(dc, font_) : nullptr;
  SIZE extent = {};
  GetTextExtentPoint32A(dc, caption_, captionLength_, &extent);
  // Centres the text on y = 7: a 14-pixel-high caption starts at y = 0, and a 20-pixel one would
  // start at -3 and is clamped to 0.
  int y = 7 - extent.cy / 2;
  if (y < 0) y = 0;
  // An opaque background in the panel colour blanks BUTTON's frame line behind the text.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, g_controlColors.background);
  SetTextColor(dc, g_controlColors.text);
  TextOutA(dc, 7, y, caption_, captionLength_);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(window, dc);
}

LRESULT CALLBACK GroupControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE || message == WM_CREATE) {
    CREATESTRUCTA* creation = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* group = static_cast<GroupControl*>(creation->lpCreateParams);
    if (group != nullptr) {
      BindControl(window, group);
      group->TakeCreation(creation);
      // The style is written back so BUTTON treats the window as a group box.
      SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(group->style_));
    }
    // Both creation messages go on to BUTTON after the caption has been taken out.
    return ForwardToButton(window, message, wParam, lParam);
  }
  GroupControl* group = BoundControl<GroupControl>(window);
  if (group == nullptr) return ForwardToButton(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY: {
      // BUTTON handles destruction before the object is deleted, and clearing the binding sends
      // any later messages straight to BUTTON.
      const LRESULT result = ForwardToButton(window, message, wParam, lParam);
      if (group->owned_) {
        BindControl(window, nullptr);
        delete group;
      }
      return result;
    }
    case WM_SETTEXT:
      group->SetCaption(reinterpret_cast<const char*>(lParam));
      InvalidateRect(window, nullptr, TRUE);
      return group->captionLength_ == 0 ? 1 : 0;
    case WM_SETFONT:
      group->SetFont(reinterpret_cast<HFONT>(wParam));
      // Repaints only when the redraw flag in the low word of lParam is set.
      if (LOWORD(lParam) != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      // The caption is drawn after BUTTON has painted the frame and ended its painting, through a
      // DC of its own.
      const LRESULT result = ForwardToButton(window, message, wParam, lParam);
      group->PaintCaption(window);
      return result;
    }
    default:
      return ForwardToButton(window, message, wParam, lParam);
  }
}

}  // namespace tw
