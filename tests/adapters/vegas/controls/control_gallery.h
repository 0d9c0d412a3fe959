// One control of each kind on a page, placed as the page builder places them:
// the header (title and three buttons), a knob with its edit, an XY pad with
// its edits, a colour swatch with its dropper, two check boxes, a slider and
// a group box. The test window shows it; the painting tests read it.
#pragma once
#include <windows.h>

#include "adapters/vegas/controls/bit_button.h"
#include "adapters/vegas/controls/bit_check_box.h"
#include "adapters/vegas/controls/color_control.h"
#include "adapters/vegas/controls/dropper_control.h"
#include "adapters/vegas/controls/knob_control.h"
#include "adapters/vegas/controls/slider_control.h"
#include "adapters/vegas/controls/title_control.h"
#include "adapters/vegas/controls/xy_control.h"

namespace tw::testing {

// Dispatches the thread's pending messages, for about `milliseconds`.
void Pump(int milliseconds = 50);

// The procedure of a test page: keeps the font set on it and answers
// WM_GETFONT with it, as the property page (a dialog) does.
LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct ControlGallery {
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 230;
  // Where the controls lie on the page.
  static constexpr POINT kKnob = {19, 66};
  static constexpr POINT kPad = {100, 66};
  static constexpr POINT kSwatch = {335, 66};
  static constexpr POINT kCheckBox = {19, 190};
  static constexpr POINT kSlider = {205, 182};
  static constexpr COLORREF kSwatchColour = RGB(214, 92, 58);

  // Lays the controls out on `page` (whose font they take) with artwork from
  // the initialised g_skinBitmapCache.
  void Build(HWND page);

  TitleControl title;
  BitButton help, info, presets;
  KnobControl knob;
  XYControl pad;
  ColorControl swatch;
  DropperControl dropper;
  BitCheckBox invert, softEdges;
  SliderControl slider;
  HWND group = nullptr;
};

}  // namespace tw::testing
