// Test pages for the Vegas controls: a top-level window standing in for the
// property page, the owner faces recording what the controls tell them, and
// helpers that send pointer messages and read the screen.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "adapters/vegas/controls/control_events.h"
#include "tests/adapters/vegas/controls/control_gallery.h"

namespace tw::testing {

// Where the test pages appear on the screen: low on the right, where other
// test programs sharing the display put no windows.
constexpr int kPageLeft = 760;
constexpr int kPageTop = 560;

// A page: a topmost top-level window (client origin at kPageLeft, kPageTop)
// in an 8-point "MS Sans Serif" (or with no font at all). One window serves
// every test, since wine takes seconds to take a top-level window away
// without a window manager; each test's controls go at its end.
class TestPage {
 public:
  explicit TestPage(bool withFont = true);
  ~TestPage();
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;

  HWND window() const { return window_; }
  HFONT font() const { return font_; }
  // Creates a child of a control class the way the page builder does.
  HWND CreateChild(const char* className, const char* text, int32_t id, int x, int y, int width, int height);
  // Creates a value edit the way the page builder does.
  HWND CreateEdit(int32_t id, int x, int y, int width, int height);
  // Removes and returns the WM_COMMAND messages posted to the page so far
  // (their wParam).
  std::vector<WPARAM> TakeCommands();

 private:
  HWND window_;
  HFONT font_;
};

// Records every call of the owner faces, one line per call.
class EventLog : public IKnobEvents, public IColorEvents, public IXYEvents, public ISliderEvents {
 public:
  void OnKnobChanged(KnobControl* knob, bool byUser) override;
  void OnDropperColor(DropperControl* dropper, bool byUser) override;
  void OnColorChosen(ColorControl* swatch, bool byUser) override;
  void ShowEffectPreview(bool show) override;
  void OnXYChanged(XYControl* pad, bool byUser) override;
  void OnSliderChanged(SliderControl* slider) override;

  std::vector<std::string> calls;
};

// The line an EventLog writes for a call about `control`.
std::string EventLine(const char* name, const void* control, bool byUser);

// Sends a pointer message with the client point (x, y), as signed 16-bit
// values.
LRESULT SendPoint(HWND window, UINT message, int x, int y, WPARAM keys = 0);
// The client point of `window` over the screen point (x, y).
POINT ClientPointOf(HWND window, int screenX, int screenY);
// The rectangle of `child` in the client coordinates of its parent.
RECT PlaceOf(HWND child);
// Expects the child at (x, y) of its parent, width x height.
void ExpectPlace(HWND window, int x, int y, int width, int height);
// The screen's pixel at (x, y).
COLORREF ScreenPixel(int x, int y);
// Dispatches messages until the screen under the page can be read (a slow
// machine's desktop may take seconds to come up), for at most ten seconds.
void WaitForScreen();
// The module holding the artwork (this program).
HINSTANCE ArtModule();

}  // namespace tw::testing
