// The colours every self-drawn control paints with, one record per process.
#pragma once
#include <windows.h>

namespace tw {

struct ControlColors {
  // The panel colour, taken once when the module loads; every control fills
  // its client area with it before blending its artwork over it.
  COLORREF background;
  COLORREF text;
  // Set at load and never cleared: the pages frame their groups with standard
  // "BUTTON" group boxes instead of "VeltraneGroupControl" windows.
  bool standardGroupBox;
};

extern ControlColors g_controlColors;

}  // namespace tw
