/*
 * Supplies the shared page, recorders and screen helpers for the control tests. A global gtest
 * environment registers the page class and initialises the skin cache once, before any test runs.
 * TestPage reuses one topmost window and sets its font on each construction. Its destructor clears
 * the children, the capture, queued messages and posted commands. EventLog turns each event call
 * into a text line through EventLine, and the remaining helpers wrap Win32 calls the tests repeat.
 */
#include "controls_testing.h"

#include <gtest/gtest.h>
#include <windowsx.h>

#include <cstdio>

#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "control_gallery.h"

namespace tw::testing {

namespace {

constexpr char kPageClass[] = "Tintwell Test Page";

// The controls' classes and artwork exist for the whole program, as they do
// from the adapter's load to its unload.
class ControlsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    WNDCLASSA page = {};
    page.lpfnWndProc = PageWindowProc;
    page.hInstance = ArtModule();
    page.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    page.lpszClassName = kPageClass;
    RegisterClassA(&page);
    // Init follows the page class, so control classes and artwork exist before any test builds a
    // control; TearDown's Term runs once, after the last test.
    g_skinBitmapCache.Init(ArtModule());
  }
  void TearDown() override { g_skinBitmapCache.Term(); }
};

// gtest owns the environment once it is added; this call at namespace scope registers it during
// static initialisation, before the tests run.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ControlsEnvironment);

}  // namespace

std::string EventLine(const char* name, const void* control, bool byUser) {
  char line[96];
  // A line longer than the 96-character buffer is cut off by snprintf. The %p text depends on the
  // platform, so tests build expected lines here rather than writing literals.
  snprintf(line, sizeof(line), "%s(%p, %s)", name, control, byUser ? "true" : "false");
  return line;
}

HINSTANCE ArtModule() { return GetModuleHandleW(nullptr); }

TestPage::TestPage(bool withFont) {
  // Both statics are made on the first construction and kept for the program, so every later page
  // reuses this window and font.
  static const HFONT font =
      CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  static const HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPageClass, "", WS_POPUP | WS_VISIBLE,
                                             kPageLeft, kPageTop, 460, 300, nullptr, nullptr, ArtModule(), nullptr);
  window_ = window;
  EXPECT_NE(window_, nullptr) << "no page window: wine has no usable display";
  font_ = withFont ? font : nullptr;
  // A page without a font sends null, and PageWindowProc then answers WM_GETFONT with null.
  SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
  SetForegroundWindow(window_);
  SetFocus(window_);
}

TestPage::~TestPage() {
  while (HWND child = GetWindow(window_, GW_CHILD)) DestroyWindow(child);
  // A control pressed and never released may still hold the capture, so it is let go before the
  // next test.
  if (GetCapture() != nullptr) ReleaseCapture();
  // Messages posted to the page or its controls go with them.
  Pump(0);
  // Commands left by the destroyed controls are discarded, so the next test's TakeCommands sees
  // only its own.
  TakeCommands();
}

HWND TestPage::CreateChild(const char* className, const char* text, int32_t id, int x, int y, int width, int height) {
  // The instance is the cache's module, where the control classes are registered.
  return CreateWindowExA(WS_EX_NOPARENTNOTIFY, className, text, WS_CHILD | WS_VISIBLE, x, y, width, height, window_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_skinBitmapCache.Module(), nullptr);
}

HWND TestPage::CreateEdit(int32_t id, int x, int y, int width, int height) {
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, "EDIT", "X",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_CENTER, x, y, width, height,
                              window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ArtModule(), nullptr);
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
  return edit;
}

std::vector<WPARAM> TestPage::TakeCommands() {
  std::vector<WPARAM> commands;
  MSG message;
  // Only the page's WM_COMMAND messages are taken, and other queued messages stay. Each one is
  // expected to carry lParam 0.
  while (PeekMessageA(&message, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    EXPECT_EQ(message.lParam, 0);
    commands.push_back(message.wParam);
  }
  return commands;
}

void EventLog::OnKnobChanged(KnobControl* knob, bool byUser) { calls.push_back(EventLine("knob", knob, byUser)); }
void EventLog::OnDropperColor(DropperControl* dropper, bool byUser) {
  calls.push_back(EventLine("dropper", dropper, byUser));
}
void EventLog::OnColorChosen(ColorControl* swatch, bool byUser) {
  calls.push_back(EventLine("swatch", swatch, byUser));
}
void EventLog::ShowEffectPreview(bool show) { calls.push_back(show ? "preview(on)" : "preview(off)"); }
void EventLog::OnXYChanged(XYControl* pad, bool byUser) { calls.push_back(EventLine("xy", pad, byUser)); }
void EventLog::OnSliderChanged(SliderControl* slider) { calls.push_back(EventLine("slider", slider, true)); }

LRESULT SendPoint(HWND window, UINT message, int x, int y, WPARAM keys) {
  // Casting through int16_t keeps negative coordinates such as y = -300 in the 16-bit halves, so
  // GET_Y_LPARAM reads -300 back.
  const LPARAM point =
      MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(y)));
  return SendMessageA(window, message, keys, point);
}

POINT ClientPointOf(HWND window, int screenX, int screenY) {
  POINT p = {screenX, screenY};
  ScreenToClient(window, &p);
  return p;
}

RECT PlaceOf(HWND child) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  // Passing the RECT as two POINTs maps both corners from screen to parent-client coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void ExpectPlace(HWND window, int x, int y, int width, int height) {
  // A null window ends only this helper; the calling test goes on.
  ASSERT_NE(window, nullptr);
  const RECT place = PlaceOf(window);
  EXPECT_EQ(place.left, x);
  EXPECT_EQ(place.top, y);
  EXPECT_EQ(place.right - place.left, width);
  EXPECT_EQ(place.bottom - place.top, height);
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF pixel = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return pixel;
}

void WaitForScreen() {
  // GetPixel returns CLR_INVALID while the screen cannot be read. 200 rounds of at least 50 ms
  // bound the wait near ten seconds.
  for (int i = 0; i < 200 && ScreenPixel(kPageLeft + 1, kPageTop + 1) == CLR_INVALID; ++i) Pump(50);
}

}  // namespace tw::testing
