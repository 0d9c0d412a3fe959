/*
 * Provides a button window class drawn from a bitmap strip of three stacked frames.
 * AttachBitButton ties a caller-owned BitButtonState to an existing control through the window's
 * extra bytes and sizes the control to one frame. The window procedure then moves through the
 * normal, hover, pressed-inside and pressed-outside states, repaints on each change, and posts the
 * command when the button is released inside. RegisterBitButtonClass must run before such a
 * control is created, and the state must outlive its window.
 */
#include "effects/services/bit_button_win.h"

namespace tw {
namespace {

HINSTANCE classInstance = nullptr;
// The background of every button, read once when the library is loaded.
const COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);

// Null until AttachBitButton stores the state, so messages before then go to DefWindowProcW.
BitButtonState* StateOf(HWND button) {
  return reinterpret_cast<BitButtonState*>(GetWindowLongPtrW(button, 0));
}

// No erase is requested, since Paint fills the whole client area itself.
void Repaint(HWND button) { InvalidateRect(button, nullptr, FALSE); }

void Paint(HWND button, const BitButtonState& s) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(button, &paint);
  HBRUSH face = CreateSolidBrush(buttonFace);
  FillRect(dc, &s.client, face);
  DeleteObject(face);
  if (s.bitmap) {
    int frame = 0;
    // A disabled command always draws frame 0. Otherwise normal draws frame 2, pressed inside
    // frame 0, and hover or pressed outside frame 1.
    if (s.commandEnabled) frame = s.state == kButtonNormal ? 2 : s.state == kButtonPressedInside ? 0 : 1;
    const int width = s.client.right - s.client.left;
    const int height = s.client.bottom - s.client.top;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, s.bitmap);
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Frames are stacked vertically: with a 60-row bitmap each frame is 20 rows, and frame 1 comes
    // from rows 20 to 39.
    AlphaBlend(dc, s.client.left, s.client.top, width, height, source, 0, frame * height, width, height, blend);
    SelectObject(source, previous);
    DeleteDC(source);
  }
  EndPaint(button, &paint);
}

void SetMode(HWND button, BitButtonState& s, int32_t mode) {
  s.state = mode;
  Repaint(button);
}

LRESULT CALLBACK BitButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  BitButtonState* state = StateOf(button);
  if (!state) return DefWindowProcW(button, message, wParam, lParam);
  BitButtonState& s = *state;
  switch (message) {
    case WM_PAINT:
      Paint(button, s);
      return 0;
    case WM_MOUSEMOVE: {
      // The short casts keep coordinates signed, since under capture the cursor can be left of or
      // above the button.
      const POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const bool inside = PtInRect(&s.client, at) != FALSE;
      if (s.state == kButtonNormal && inside) {
        SetMode(button, s, kButtonHover);
        // Asks for WM_MOUSELEAVE so the hover look is cleared when the cursor leaves without
        // another move inside.
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, button, HOVER_DEFAULT};
        TrackMouseEvent(&track);
      } else if (s.state == kButtonHover && !inside) {
        SetMode(button, s, kButtonNormal);
      } else if (s.state == kButtonPressedInside && !inside) {
        SetMode(button, s, kButtonPressedOutside);
      } else if (s.state == kButtonPressedOutside && inside) {
        SetMode(button, s, kButtonPressedInside);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      s.state = kButtonPressedInside;
      // Capture keeps the mouse messages coming while the button is held down outside its
      // rectangle.
      SetCapture(button);
      Repaint(button);
      return 0;
    case WM_LBUTTONUP:
      if (s.state == kButtonPressedInside) {
        SetMode(button, s, kButtonHover);
        // The command is posted, not sent, so the owner handles it after this message returns.
        if (s.commandEnabled) PostMessageW(s.owner, WM_COMMAND, static_cast<WPARAM>(s.command), 0);
      } else if (s.state == kButtonPressedOutside) {
        s.state = kButtonNormal;
      }
      ReleaseCapture();
      Repaint(button);
      return 0;
    case WM_CAPTURECHANGED:
      SetMode(button, s, kButtonNormal);
      return 0;
    case WM_MOUSELEAVE:
      if (s.state == kButtonHover) SetMode(button, s, kButtonNormal);
      return 0;
    default:
      return DefWindowProcW(button, message, wParam, lParam);
  }
}

}  // namespace

bool RegisterBitButtonClass(HINSTANCE instance) {
  classInstance = instance;
  WNDCLASSW bitButton = {};
  bitButton.style = CS_VREDRAW | CS_HREDRAW;
  bitButton.lpfnWndProc = BitButtonProc;
  bitButton.cbWndExtra = sizeof(BitButtonState*);
  bitButton.hInstance = instance;
  bitButton.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  bitButton.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(15));
  bitButton.lpszClassName = kBitButtonClass;
  return RegisterClassW(&bitButton) != 0;
}

HINSTANCE BitButtonClassInstance() { return classInstance; }

void AttachBitButton(HWND dialog, int32_t command, HBITMAP bitmap, BitButtonState* state) {
  state->owner = dialog;
  state->command = command;
  state->bitmap = bitmap;
  HWND button = GetDlgItem(dialog, command);
  state->button = button;
  if (!button) return;
  SetWindowLongPtrW(button, 0, reinterpret_cast<LONG_PTR>(state));
  int width = kBitButtonDefaultWidth, height = kBitButtonDefaultHeight;
  BITMAP info;
  if (bitmap && GetObjectW(bitmap, sizeof info, &info)) {
    width = info.bmWidth;
    // One frame is a third of the bitmap's height.
    height = info.bmHeight / 3;
  }
  SetWindowPos(button, nullptr, 0, 0, width, height, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE);
  // The cached client rectangle drives both hit testing and painting.
  GetClientRect(button, &state->client);
}

}  // namespace tw
