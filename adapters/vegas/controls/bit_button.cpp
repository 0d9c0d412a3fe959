/*
 * Implements a child window drawn from a bitmap strip of three vertically stacked frames. Bind
 * ties an object to its window through BindControl, so WindowProc can route each message to that
 * object through BoundControl. Mouse messages drive a state machine: normal, hot, pressed, and
 * pressed with the pointer outside. A press captures the mouse, and a release inside posts
 * WM_COMMAND to the parent.
 */
#include "adapters/vegas/controls/bit_button.h"

#include <windowsx.h>

namespace tw {

void BitButton::Create(HWND parent, int32_t id, HBITMAP bitmap, int x, int y) {
  // The returned handle is not kept. Attach finds the window again by its id, and resizes it from
  // the 10 x 10 it was created with.
  CreateWindowExA(WS_EX_NOPARENTNOTIFY, kClassName, "", WS_CHILD | WS_VISIBLE, x, y, 10, 10, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ControlModule(), nullptr);
  Attach(parent, id, bitmap);
}

void BitButton::Attach(HWND parent, int32_t id, HBITMAP bitmap) { Bind(parent, id, bitmap, this); }

void BitButton::Bind(HWND parent, int32_t id, HBITMAP bitmap, void* control) {
  parent_ = parent;
  id_ = id;
  bitmap_ = bitmap;
  // Without a child of that id, window_ stays null and the object is left unbound.
  window_ = GetDlgItem(parent, id);
  if (window_ == nullptr) return;
  BindControl(window_, control);
  int width = kDefaultWidth, height = kDefaultHeight;
  BITMAP info;
  if (bitmap != nullptr && GetObjectA(bitmap, sizeof(info), &info) != 0) {
    width = info.bmWidth;
    // A strip 96 pixels tall gives a button 32 pixels high, one frame per state row.
    height = info.bmHeight / 3;
  }
  // The client rectangle is read after sizing, so Paint and the hit tests use the final size.
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(window_, &client_);
}

void BitButton::Destroy() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
}

void BitButton::SetState(int32_t state) {
  if (state == state_) return;
  state_ = state;
  InvalidateRect(window_, &client_, TRUE);
}

void BitButton::OnMouseMove(LPARAM point) {
  const POINT p = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  const bool inside = PtInRect(&client_, p) != FALSE;
  // Hot is entered only from normal. Leave tracking is asked for so that WM_MOUSELEAVE arrives
  // when the pointer exits without another move inside.
  if (state_ == kStateNormal && inside) {
    SetState(kStateHot);
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window_, HOVER_DEFAULT};
    TrackMouseEvent(&track);
  } else if (state_ == kStateHot && !inside) {
    SetState(kStateNormal);
  } else if (state_ == kStatePressed && !inside) {
    SetState(kStatePressedOutside);
  } else if (state_ == kStatePressedOutside && inside) {
    SetState(kStatePressed);
  }
}

void BitButton::OnLButtonDown() {
  state_ = kStatePressed;
  // The capture keeps mouse moves and the release coming here while the pointer is outside the
  // button.
  SetCapture(window_);
  InvalidateRect(window_, &client_, TRUE);
}

bool BitButton::OnLButtonUp() {
  // Only a release with the pointer inside counts as a click. Posting lets the parent handle it
  // after this message returns.
  const bool click = state_ == kStatePressed;
  if (click) {
    state_ = kStateHot;
    InvalidateRect(window_, &client_, TRUE);
    PostMessageA(parent_, WM_COMMAND, static_cast<WPARAM>(id_), 0);
  } else if (state_ == kStatePressedOutside) {
    state_ = kStateNormal;
  }
  ReleaseCapture();
  InvalidateRect(window_, &client_, TRUE);
  return click;
}

void BitButton::OnMouseLeave() {
  if (state_ == kStateHot) SetState(kStateNormal);
}

void BitButton::OnCaptureChanged(HWND gaining) {
  // Taking the capture for a press of its own ends nothing.
  if (gaining == window_) return;
  // Losing the capture to another window cancels any press or hot state.
  state_ = kStateNormal;
  InvalidateRect(window_, &client_, TRUE);
}

void BitButton::Paint() {
  SkinPainter painter(window_, client_);
  // The source row is the state's frame times the client height, so frame 2 of a 32-pixel button
  // starts at y 64.
  painter.Blend(bitmap_, client_, 0, FrameForState(state_) * (client_.bottom - client_.top));
}

LRESULT CALLBACK BitButton::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BitButton* button = BoundControl<BitButton>(window);
  // Messages that arrive before binding get default handling.
  if (button == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      button->Paint();
      return 0;
    case WM_MOUSEMOVE:
      button->OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      button->OnLButtonDown();
      return 0;
    case WM_LBUTTONUP:
      button->OnLButtonUp();
      return 0;
    case WM_CAPTURECHANGED:
      button->OnCaptureChanged(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_MOUSELEAVE:
      button->OnMouseLeave();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tw
