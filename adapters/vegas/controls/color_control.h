// The colour swatch of a colour parameter: the colour inside a frame drawn
// from a three-frame strip; a click opens the colour dialog.
#pragma once
#include "adapters/vegas/controls/bit_button.h"
#include "adapters/vegas/controls/control_events.h"

namespace tw {

class ColorControl : public BitButton {
 public:
  static constexpr const char* kClassName = "Veltrane Color";

  // Binds the page's child `colorId` as a bit button (48 x 42 with the frame
  // strip), places the dropper window `dropperId`, when there is one, over the
  // swatch's bottom edge, and puts the swatch's name below them.
  void Attach(IColorEvents* owner, HWND page, int32_t colorId, int32_t dropperId, HBITMAP frame);
  // Shows `colour`; the owner is not told.
  void SetColor(COLORREF colour);
  COLORREF Color() const { return color_; }
  HWND NameLabel() const { return nameLabel_; }
  // Destroys the name label.
  void Destroy();

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();
  void ChooseColour();

  COLORREF color_ = RGB(0x50, 0x50, 0x50);
  HWND nameLabel_ = nullptr;
  RECT swatch_ = {};
  IColorEvents* owner_ = nullptr;
};

}  // namespace tw
