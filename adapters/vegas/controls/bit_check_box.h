// A check box drawn from a six-frame strip (unchecked states, then checked),
// with its text beside the box in the parent's font.
#pragma once
#include "adapters/vegas/controls/bit_button.h"

namespace tw {

class BitCheckBox : public BitButton {
 public:
  static constexpr const char* kClassName = "Veltrane BitCheckBox";

  // Destroys a window made before, creates the check box window and attaches
  // it. Without bitmap or window nothing is bound: the window keeps its size
  // and paints nothing of its own.
  void Create(HWND parent, int32_t id, HBITMAP bitmap, const char* text, int x, int y, int width, int height);
  // Narrows the window to the box, a gap and the text in the parent's font;
  // it never grows by more than 2 pixels.
  void FitToText();
  void SetChecked(bool checked);
  bool IsChecked() const { return checked_; }
  // Destroys the window when it still is one.
  void Destroy();

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Attach(HWND parent, int32_t id, HBITMAP bitmap);
  void Paint();

  bool checked_ = false;
  int32_t frameHeight_ = 0;
  int32_t frameWidth_ = 0;
};

}  // namespace tw
