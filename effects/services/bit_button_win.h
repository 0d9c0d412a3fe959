// "Veltrane BitButton": a button drawn from a vertical strip of three bitmap
// frames with per-pixel alpha (top to bottom: pressed, hover, normal) over the
// button face colour.
#pragma once
#include <windows.h>

#include <cstdint>

namespace tw {

inline constexpr wchar_t kBitButtonClass[] = L"Veltrane BitButton";

struct BitButtonState {
  HWND owner;
  int32_t command;   // sent to the owner as WM_COMMAND
  HBITMAP bitmap;
  RECT client;
  HWND button;
  int32_t state;     // BitButtonMode
  uint8_t commandEnabled;
};

enum BitButtonMode : int32_t {
  kButtonNormal = 0,
  kButtonHover = 1,
  kButtonPressedInside = 2,
  kButtonPressedOutside = 3,
};

// Default size of a button without a bitmap.
constexpr int kBitButtonDefaultWidth = 74;
constexpr int kBitButtonDefaultHeight = 32;

// Registers the class for `instance` (remembered for later windows of the
// class and for unregistering); a repeated registration fails.
bool RegisterBitButtonClass(HINSTANCE instance);
HINSTANCE BitButtonClassInstance();

// Fills `state` for the dialog's button `command` and sizes the button to one
// frame of the bitmap.
void AttachBitButton(HWND dialog, int32_t command, HBITMAP bitmap, BitButtonState* state);

}  // namespace tw
