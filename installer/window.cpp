/*
 * Binds Window objects to their HWNDs through GWLP_USERDATA. Create passes the object as the
 * creation parameter. StaticWndProc, the procedure of every class registered here, links the
 * object on WM_NCCREATE and routes create, destroy and command messages to the virtual hooks. It
 * unlinks the object on WM_NCDESTROY. MessageLoop pumps messages for the thread, and the control
 * helpers create children with the default font.
 */
#include "installer/window.h"

namespace {

// Null before WM_NCCREATE and after unlinking; such messages fall through to DefWindowProcW.
Window* LinkedWindow(HWND hwnd) {
  return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void Link(HWND hwnd, Window* window) {
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
}

}  // namespace

// RegisterClassExW fails once the class exists. Success is therefore judged by GetClassInfoExW, so
// registering again still returns true.
bool Window::RegisterClass() {
  const wchar_t* name = GetClassName();
  if (name == nullptr) return false;
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = &Window::StaticWndProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  return GetClassInfoExW(module, name, &existing) != FALSE;
}

void Window::DestroyLiveWindow() {
  if (!IsLive()) return;
  OnDestroy();
  // The link is cleared before DestroyWindow, so the WM_DESTROY that follows does not call
  // OnDestroy a second time.
  Link(hwnd_, nullptr);
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

bool Window::Create(HWND parent, int x, int y, int width, int height, const VtUnicodeString& title,
                    int menuId, bool skipRegistration) {
  // One object holds at most one window, so any earlier one is destroyed first.
  DestroyLiveWindow();
  if (!skipRegistration && !RegisterClass()) return false;
  const HINSTANCE module = GetModuleHandleW(nullptr);
  HMENU menu = nullptr;
  if (menuId != 0 && !skipRegistration) menu = LoadMenuW(module, MAKEINTRESOURCEW(menuId));
  // Passing `this` as the creation parameter lets StaticWndProc find the object in CREATESTRUCTW.
  hwnd_ = CreateWindowExW(GetExStyle(), GetClassName(), title.GetBuffer(), GetStyle(), x, y, width,
                          height, parent, menu, module, this);
  return IsLive();
}

LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The link and hwnd_ are set here, so that OnCreate and every later message reach this object.
  if (message == WM_NCCREATE) {
    auto* window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->hwnd_ = hwnd;
    Link(hwnd, window);
    return window->WndProc(message, wParam, lParam);
  }
  Window* window = LinkedWindow(hwnd);
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY: {
      // Default processing runs before unlinking. Afterwards hwnd_ is null, so IsLive is false.
      const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
      Link(hwnd, nullptr);
      window->hwnd_ = nullptr;
      return result;
    }
    case WM_CREATE:
      window->OnCreate();
      return 0;
    case WM_DESTROY:
      window->OnDestroy();
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_COMMAND:
      // Notification code 0 with no control handle marks a menu item. Accelerators, with code 1,
      // go to OnCommand.
      if (HIWORD(wParam) == 0 && lParam == 0) {
        window->OnMenuCommand(LOWORD(wParam));
        return 0;
      }
      return window->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    default:
      return window->WndProc(message, wParam, lParam);
  }
}

LRESULT Window::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd_, &paint);
      RECT client;
      GetClientRect(hwnd_, &client);
      HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      FillRect(dc, &client, face);
      DeleteObject(face);
      EndPaint(hwnd_, &paint);
      return 1;
    }
    // The background is not erased, because WM_PAINT fills the whole client area itself.
    case WM_ERASEBKGND:
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

void Window::SetIcon(HINSTANCE instance, int iconId) {
  if (!IsLive()) return;
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(iconId));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void Window::SetPosition(int x, int y, int width, int height) {
  // Only child windows move; a top-level window is left as it is.
  if (!IsLive() || GetParent(hwnd_) == nullptr) return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  const int currentWidth = r.right - r.left;
  const int currentHeight = r.bottom - r.top;
  if (width == -1) width = currentWidth;
  if (height == -1) height = currentHeight;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Example: with width -1 and the height unchanged, SWP_NOSIZE is set and the window is only
  // moved.
  if (width == currentWidth && height == currentHeight) flags |= SWP_NOSIZE;
  SetWindowPos(hwnd_, nullptr, x, y, width, height, flags);
}

// The returned Window wraps the handle without owning it; the handle is null when this window is
// not live.
Window Window::GetParentWindow() const { return Window(IsLive() ? GetParent(hwnd_) : nullptr); }

Window Window::GetChildWindow(int id) const { return Window(IsLive() ? GetDlgItem(hwnd_, id) : nullptr); }

void MessageLoop::Run() {
  // The flag is cleared first, so the loop can run again after an earlier quit.
  quit = false;
  MSG msg = {};
  for (;;) {
    const BOOL taken = GetMessageW(&msg, nullptr, 0, 0);
    if (taken == 0 || quit) return;  // WM_QUIT, or the flag set during the last dispatch
    if (taken == -1) continue;       // nothing was taken: nothing to dispatch
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void SetDefaultFont(HWND control) {
  // The stock font needs no deletion; TRUE redraws the control.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               TRUE);
}

namespace {

Window CreateControl(const wchar_t* className, HWND parent, HINSTANCE instance,
                     const VtUnicodeString& text, int id, int x, int y, int width, int height) {
  HWND control = CreateWindowExW(0, className, text.GetBuffer(), WS_CHILD | WS_VISIBLE, x, y,
                                 width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  SetDefaultFont(control);
  return Window(control);
}

}  // namespace

Window CreateButton(HWND parent, HINSTANCE instance, const VtUnicodeString& text, int id, int x,
                    int y, int width, int height) {
  return CreateControl(L"BUTTON", parent, instance, text, id, x, y, width, height);
}

Window CreateStaticText(HWND parent, HINSTANCE instance, const VtUnicodeString& text, int x, int y,
                        int width, int height) {
  // Every static text shares id 100.
  return CreateControl(L"STATIC", parent, instance, text, 100, x, y, width, height);
}
