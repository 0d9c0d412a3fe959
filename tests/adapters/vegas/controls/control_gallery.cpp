/*
 * Builds the gallery page and the message helpers the tests share. Pump drains the thread's queue
 * for a span of time. PageWindowProc lets a plain top-level window keep and report a font, which
 * every control made here copies through WM_GETFONT. Build needs g_skinBitmapCache initialised
 * first, since the artwork and the windows' instance come from it. It creates each control's
 * windows before attaching the control object to them by id.
 */
#include "control_gallery.h"

#include "adapters/vegas/controls/group_control.h"
#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/skin_resources.h"

namespace tw::testing {

// The queue is always emptied at least once: Pump(0) makes one pass with no sleep and returns,
// since 0 < 0 ends the loop.
void Pump(int milliseconds) {
  // The tick difference is taken unsigned before the cast, so a counter that wraps during the wait
  // still gives the elapsed milliseconds.
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (milliseconds > 0) Sleep(5);
  } while (static_cast<int>(GetTickCount() - start) < milliseconds);
}

namespace {

constexpr int kSliderBitmap = 900;  // the test program's own strip, 200 wide

HWND CreateControl(HWND page, const char* className, const char* text, int id, int x, int y, int width, int height) {
  HWND window = CreateWindowExA(WS_EX_NOPARENTNOTIFY, className, text, WS_CHILD | WS_VISIBLE, x, y, width, height, page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_skinBitmapCache.Module(), nullptr);
  // Children take the page's font; a page that answers WM_GETFONT with null leaves them on the
  // system font.
  SendMessageA(window, WM_SETFONT, SendMessageA(page, WM_GETFONT, 0, 0), 0);
  return window;
}

HWND CreateEdit(HWND page, int id, int x, int y, int width, int height, const char* text) {
  HWND edit =
      CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, "EDIT", text,
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_CENTER, x, y, width, height, page,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_skinBitmapCache.Module(), nullptr);
  SendMessageA(edit, WM_SETFONT, SendMessageA(page, WM_GETFONT, 0, 0), 0);
  return edit;
}

}  // namespace

LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFONT) {
    // DefWindowProc keeps no font for a window, so it is kept as a window property under one fixed
    // name, which all three branches must spell the same.
    SetPropA(window, "Tintwell Page Font", reinterpret_cast<HANDLE>(wParam));
    return 0;
  }
  if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(GetPropA(window, "Tintwell Page Font"));
  // WM_NCDESTROY is the last message a window gets, so the property goes with the window; the
  // message still falls through to DefWindowProcA.
  if (message == WM_NCDESTROY) RemovePropA(window, "Tintwell Page Font");
  return DefWindowProcA(window, message, wParam, lParam);
}

void ControlGallery::Build(HWND page) {
  SkinBitmapCache& cache = g_skinBitmapCache;
  const char* name = "Watercolor";
  const SIZE titleSize = TitleControl::Measure(name);
  title.Create(page, 1994, 5, 5, titleSize.cx, 31, name);
  int right = kWidth - 10;
  // The buttons are placed leftward from right = 410, 28 apart: presets at 382, help at 354, info
  // at 326.
  presets.Create(page, 1991, cache.GetBitmap(TW_SKIN_PRESETS_BUTTON), right - 28, 8);
  help.Create(page, 1990, cache.GetBitmap(TW_SKIN_HELP_BUTTON), right - 56, 8);
  info.Create(page, 1992, cache.GetBitmap(TW_SKIN_INFO_BUTTON), right - 84, 8);

  group = GroupControl::Create(page, 1010, "Brush", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 5, 48, 76, 122);
  // The group box is given the page's font here, as CreateControl does for the other windows.
  SendMessageA(group, WM_SETFONT, SendMessageA(page, WM_GETFONT, 0, 0), 0);

  CreateControl(page, KnobControl::kClassName, "Brush Size", 1000, kKnob.x, kKnob.y, 66, 30);
  CreateEdit(page, 1001, kKnob.x, kKnob.y + 37, 48, 20, "62.0");
  // Attach gets the knob and edit ids, so both windows are created just above it; the edit's text
  // matches the value 0.62 set next.
  knob.Attach(nullptr, page, 1000, 1001, cache.GetBitmap(TW_SKIN_KNOB), 45, true);
  knob.SetValue(0.62f);

  CreateControl(page, XYControl::kClassName, "Center", 1002, kPad.x, kPad.y, 198, 30);
  CreateEdit(page, 1003, kPad.x + 48, kPad.y, 66, 17, "-40.0");
  CreateEdit(page, 1004, kPad.x + 48, kPad.y + 20, 66, 17, "-20.0");
  pad.Attach(nullptr, page, cache.GetBitmap(TW_SKIN_XY_PAD), cache.GetBitmap(TW_SKIN_XY_HANDLE), 1002, 1003, 1004);
  pad.SetValue(0.3f, 0.6f);

  CreateControl(page, ColorControl::kClassName, "Tint", 1005, kSwatch.x, kSwatch.y, 66, 30);
  CreateControl(page, DropperControl::kClassName, "Tint", 1006, kSwatch.x, kSwatch.y + 20, 66, 15);
  swatch.Attach(nullptr, page, 1005, 1006, cache.GetBitmap(TW_SKIN_SWATCH_FRAME));
  // The dropper is handed the swatch attached on the line above.
  dropper.Attach(nullptr, page, 1006, &swatch, cache.GetBitmap(TW_SKIN_DROPPER), cache.DropperCursor());
  swatch.SetColor(kSwatchColour);

  invert.Create(page, 1007, cache.GetBitmap(TW_SKIN_CHECK_BOX), "Invert", kCheckBox.x, kCheckBox.y, 80, 18);
  invert.FitToText();
  // The second box starts 80 pixels right of the first, whatever width FitToText gives the first.
  softEdges.Create(page, 1008, cache.GetBitmap(TW_SKIN_CHECK_BOX), "Soft Edges", kCheckBox.x + 80, kCheckBox.y, 100,
                   18);
  softEdges.FitToText();
  softEdges.SetChecked(true);

  HWND sliderWindow = CreateControl(page, SliderControl::kClassName, "", 1009, kSlider.x, kSlider.y, 200, 32);
  // Bitmap 900 is the program's own resource, not one of the skin set, and GetBitmap returns null
  // for it once the cache is full.
  slider.Attach(nullptr, page, 1009, cache.GetBitmap(kSliderBitmap));
  // A slider has no value setter: a press beside the thumb moves it.
  SendMessageA(sliderWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(84, 16));
  SendMessageA(sliderWindow, WM_LBUTTONUP, 0, MAKELPARAM(84, 16));
}

}  // namespace tw::testing
