// A small layer over Win32 windows for the installer's one window: a window
// object bound to its HWND whose messages arrive at overridable operations,
// a message pump that ends on a flag, and the creation of plain controls.
// Everything runs on the program's one thread.
#pragma once
#include <windows.h>

#include "util/vt_string.h"

class Window {
 public:
  Window() = default;
  // Wraps a window that this object does not own.
  explicit Window(HWND hwnd) : hwnd_(hwnd) {}
  // The window is not destroyed: a Window may merely wrap one.
  virtual ~Window() = default;

  // True when a class of GetClassName exists afterwards, so registering
  // again succeeds.
  virtual bool RegisterClass();
  // Destroys a window this object already has, registers the class (unless
  // skipped) and creates the window with this object as its creation
  // parameter. True when the window is live.
  virtual bool Create(HWND parent, int x, int y, int width, int height, const VtUnicodeString& title,
                      int menuId, bool skipRegistration);
  virtual const wchar_t* GetClassName() const { return nullptr; }
  virtual DWORD GetStyle() const { return 0x06CF0000; }
  virtual DWORD GetExStyle() const { return 0; }
  // Paints the client area with the button face colour; the rest goes to
  // DefWindowProcW.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  virtual LRESULT OnCommand(int id, int code, HWND control) { return 0; }
  virtual void OnMenuCommand(int id) {}

  HWND GetHwnd() const { return hwnd_; }
  bool IsLive() const { return hwnd_ != nullptr && IsWindow(hwnd_); }
  // Big and small icon from the instance's icon resource.
  void SetIcon(HINSTANCE instance, int iconId);
  // Moves a live child window; -1 keeps the current width or height.
  void SetPosition(int x, int y, int width, int height);
  Window GetParentWindow() const;
  Window GetChildWindow(int id) const;

  // The window procedure of every class registered here.
  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // How owners tear a window down: OnDestroy, link cleared, DestroyWindow.
  void DestroyLiveWindow();

  HWND hwnd_ = nullptr;
};

// Pumps messages until the quit flag is set; the flag is tested after each
// message is taken, and the message that finds it set is not dispatched.
class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  void Run();
  bool quit = false;
};

// Child controls with the default GUI font, visible.
Window CreateButton(HWND parent, HINSTANCE instance, const VtUnicodeString& text, int id, int x,
                    int y, int width, int height);
// Left-aligned text with control id 100.
Window CreateStaticText(HWND parent, HINSTANCE instance, const VtUnicodeString& text, int x, int y,
                        int width, int height);
// Sends a control the stock DEFAULT_GUI_FONT.
void SetDefaultFont(HWND control);
