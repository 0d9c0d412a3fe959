// The eye dropper of a colour parameter. A click (press and release on its
// upper part) starts a pick: the mouse stays captured, the swatch follows the
// screen colour under the pointer, and the next left click takes that
// colour. A right click, Esc, losing the focus or the capture, or the
// dropper's destruction end the pick without a colour. While a pick lasts the
// owner is asked to hide the effect's preview, so the user picks from the
// unprocessed picture.
#pragma once
#include "adapters/vegas/controls/bit_button.h"
#include "adapters/vegas/controls/control_events.h"

namespace tw {

class ColorControl;

class DropperControl : public BitButton {
 public:
  static constexpr const char* kClassName = "Veltrane Dropper";

  // Binds the page's child `id` as a bit button and links it to the swatch of
  // the same parameter.
  void Attach(IColorEvents* owner, HWND page, int32_t id, ColorControl* swatch, HBITMAP bitmap, HCURSOR cursor);
  // Cancels a pick in progress: the preview is shown again and the swatch
  // goes back to the colour it had before the pick.
  void EndPick();

  bool Picking() const { return picking_; }
  COLORREF PickedColor() const { return picked_; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();
  void OnMouseMove(LPARAM point);
  void OnLButtonDown(LPARAM point);
  void OnLButtonUp();
  void StartPick();
  void Commit(LPARAM point);
  // The screen colour at `point` (client coordinates): the mean of the 2 x 2
  // pixels from there when `mean`, else the one pixel. Points without a
  // screen pixel count for nothing; with none, the colour before the pick.
  COLORREF ScreenColour(LPARAM point, bool mean) const;

  HCURSOR cursor_ = nullptr;
  COLORREF picked_ = RGB(0x50, 0x50, 0x50);
  COLORREF saved_ = 0;
  bool picking_ = false;
  IColorEvents* owner_ = nullptr;
  ColorControl* swatch_ = nullptr;
};

}  // namespace tw
