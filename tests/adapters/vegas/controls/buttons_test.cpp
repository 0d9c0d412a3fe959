/*
 * Tests for the skinned buttons, check box, title, slider and group box. Each test builds a
 * TestPage parent, creates a control on it or attaches one to a child made there, then drives it
 * with SendPoint pointer messages or window messages. It checks the control's state, who holds the
 * mouse capture, where the window sits and which WM_COMMAND ids reached the parent through
 * page.TakeCommands(). Every table-driven test starts each row on a fresh page and control, so no
 * state carries from one row to the next.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "adapters/vegas/controls/bit_button.h"
#include "adapters/vegas/controls/bit_check_box.h"
#include "adapters/vegas/controls/group_control.h"
#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/skin_resources.h"
#include "adapters/vegas/controls/slider_control.h"
#include "adapters/vegas/controls/title_control.h"
#include "controls_testing.h"

namespace tw {
namespace {

using ::testing::ElementsAre;
using testing::EventLog;
using ::testing::IsEmpty;
using testing::ExpectPlace;
using testing::PlaceOf;
using testing::SendPoint;
using testing::TestPage;

TEST(ButtonStates, PickTheirFrameOfAThreeFrameStrip) {
  struct Row {
    int32_t state, frame;
  };
  // Pressed takes frame 0 and Normal frame 2, while Hot and PressedOutside share frame 1, so a
  // press dragged off the button looks hovered.
  const Row kRows[] = {{kStateNormal, 2}, {kStateHot, 1}, {kStatePressed, 0}, {kStatePressedOutside, 1}};
  for (const Row& row : kRows) EXPECT_EQ(FrameForState(row.state), row.frame) << row.state;
}

// One pointer message at a client point of the 28 x 28 button.
struct Step {
  UINT message;
  int x, y;
};
constexpr Step kInside = {WM_MOUSEMOVE, 14, 14};
constexpr Step kOutside = {WM_MOUSEMOVE, 40, 14};
constexpr Step kPress = {WM_LBUTTONDOWN, 14, 14};
constexpr Step kRelease = {WM_LBUTTONUP, 14, 14};
// The leave message's point is not used by any expectation here.
constexpr Step kLeave = {WM_MOUSELEAVE, 0, 0};

TEST(BitButton, StateMachineFollowsThePointerAndReportsOnlyRealClicks) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    int32_t state;
    bool captured;
    bool command;
  };
  // A release drops the capture, and losing the capture ends in the normal state.
  const Row kRows[] = {
      {"hover", {kInside}, kStateHot, false, false},
      {"hover and out", {kInside, kOutside}, kStateNormal, false, false},
      {"hover and leave", {kInside, kLeave}, kStateNormal, false, false},
      {"press", {kInside, kPress}, kStatePressed, true, false},
      {"press and out", {kPress, kOutside}, kStatePressedOutside, true, false},
      {"press, out and back", {kPress, kOutside, kInside}, kStatePressed, true, false},
      {"click", {kInside, kPress, kRelease}, kStateNormal, false, true},
      {"press, out, release", {kPress, kOutside, {WM_LBUTTONUP, 40, 14}}, kStateNormal, false, false},
      {"leave while pressed", {kPress, kLeave}, kStatePressed, true, false},
  };
  // Only the "click" row may report, and only a release inside after a press inside; "leave while
  // pressed" shows WM_MOUSELEAVE does not end a press that holds the capture.
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    TestPage page;
    page.CreateChild(BitButton::kClassName, "", 1990, 10, 10, 10, 10);
    BitButton button;
    button.Attach(page.window(), 1990, g_skinBitmapCache.GetBitmap(TW_SKIN_HELP_BUTTON));
    for (const Step& step : row.steps) SendPoint(button.Window(), step.message, step.x, step.y);
    EXPECT_EQ(button.State(), row.state);
    EXPECT_EQ(GetCapture() == button.Window(), row.captured);
    EXPECT_EQ(page.TakeCommands(), row.command ? std::vector<WPARAM>{1990} : std::vector<WPARAM>{});
    // Drops any capture a row left behind so the next row starts without one.
    ReleaseCapture();
  }
}

TEST(BitButton, LosingTheCaptureEndsAPress) {
  TestPage page;
  page.CreateChild(BitButton::kClassName, "", 1990, 10, 10, 10, 10);
  BitButton button;
  button.Attach(page.window(), 1990, g_skinBitmapCache.GetBitmap(TW_SKIN_HELP_BUTTON));
  SendPoint(button.Window(), WM_LBUTTONDOWN, 14, 14);
  // Taking the capture for the page sends the button WM_CAPTURECHANGED, which ends the press; the
  // later release inside therefore reports no click.
  SetCapture(page.window());
  EXPECT_EQ(button.State(), kStateNormal);
  SendPoint(button.Window(), WM_LBUTTONUP, 14, 14);
  EXPECT_THAT(page.TakeCommands(), IsEmpty());
  ReleaseCapture();
}

TEST(BitButton, TakesOneFrameOfItsStripOrTheDefaultSize) {
  TestPage page;
  BitButton header, bare;
  header.Create(page.window(), 1991, g_skinBitmapCache.GetBitmap(TW_SKIN_PRESETS_BUTTON), 300, 8);
  page.CreateChild(BitButton::kClassName, "", 1992, 20, 30, 10, 10);
  // With no bitmap the button keeps its left edge but takes a default 74 x 32 size instead of a
  // frame's.
  bare.Attach(page.window(), 1992, nullptr);
  ExpectPlace(header.Window(), 300, 8, 28, 28);
  const RECT barePlace = PlaceOf(bare.Window());
  EXPECT_EQ(barePlace.left, 20);
  EXPECT_EQ(barePlace.right - barePlace.left, 74);
  EXPECT_EQ(barePlace.bottom - barePlace.top, 32);
  // Destroy both clears the object's window and removes the child, so id 1991 is no longer found
  // on the page.
  header.Destroy();
  EXPECT_EQ(header.Window(), nullptr);
  EXPECT_EQ(GetDlgItem(page.window(), 1991), nullptr);
}

TEST(BitCheckBox, AClickTogglesBeforeTheParentHearsAndMessagesSetAndTell) {
  TestPage page;
  BitCheckBox box;
  box.Create(page.window(), 1005, g_skinBitmapCache.GetBitmap(TW_SKIN_CHECK_BOX), "Invert", 10, 10, 120, 18);
  HWND window = box.Window();
  // BM_GETSTATE answers 0 for unchecked and 1 for checked.
  EXPECT_EQ(SendMessageA(window, BM_GETSTATE, 0, 0), 0);
  SendPoint(window, WM_LBUTTONDOWN, 5, 5);
  SendPoint(window, WM_LBUTTONUP, 5, 5);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(SendMessageA(window, BM_GETSTATE, 0, 0), 1);
  EXPECT_THAT(page.TakeCommands(), ElementsAre(1005u));
  // A press taken outside before the release does not toggle.
  SendPoint(window, WM_LBUTTONDOWN, 5, 5);
  // x = 500 is past the box's 120-pixel width, so the press is taken outside before the release.
  SendPoint(window, WM_MOUSEMOVE, 500, 5);
  SendPoint(window, WM_LBUTTONUP, 500, 5);
  EXPECT_TRUE(box.IsChecked());
  // 2 is BST_INDETERMINATE; since only bit 0 is read, it reads as unchecked.
  SendMessageA(window, BM_SETCHECK, 2, 0);  // only bit 0 counts
  EXPECT_FALSE(box.IsChecked());
  SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(box.IsChecked());
  box.SetChecked(false);
  EXPECT_EQ(SendMessageA(window, BM_GETSTATE, 0, 0), 0);
  // Neither BM_SETCHECK nor SetChecked sends WM_COMMAND to the parent, so no ids have gathered
  // since the click.
  EXPECT_THAT(page.TakeCommands(), IsEmpty());
  // Made again, the record's window is replaced, not added to.
  box.Create(page.window(), 1006, g_skinBitmapCache.GetBitmap(TW_SKIN_CHECK_BOX), "Invert", 10, 10, 120, 18);
  EXPECT_FALSE(IsWindow(window));
  box.Destroy();
  EXPECT_EQ(GetDlgItem(page.window(), 1006), nullptr);
}

TEST(BitCheckBox, FitToTextNarrowsToBoxAndTextButNeverWidens) {
  struct Row {
    bool pageFont;
    const char* text;
    int createdWidth;
  };
  const Row kRows[] = {{true, "Invert", 200},
                       {false, "Invert", 200},
                       {true, "A label far longer than the room it was given", 60},
                       {true, "", 90}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.text);
    TestPage page(row.pageFont);
    BitCheckBox box;
    box.Create(page.window(), 1005, g_skinBitmapCache.GetBitmap(TW_SKIN_CHECK_BOX), row.text, 10, 10, row.createdWidth,
               18);
    HDC dc = GetDC(box.Window());
    // Measures with the page's font when the page has one, else DEFAULT_GUI_FONT, matching what
    // the box is expected to draw with.
    SelectObject(dc, row.pageFont ? page.font() : GetStockObject(DEFAULT_GUI_FONT));
    SIZE text = {};
    GetTextExtentPoint32A(dc, row.text, static_cast<int>(strlen(row.text)), &text);
    ReleaseDC(box.Window(), dc);
    ASSERT_GT(text.cx + 24, 0);

    box.FitToText();
    const RECT place = PlaceOf(box.Window());
    // The fitted width is 18 for the box, plus the text, plus 6, capped at the created width plus
    // 2: "" in 90 gives min(24, 92) = 24, while a long label in 60 stops at 62.
    const int expected = std::min<int>(18 + text.cx + 6, row.createdWidth + 2);
    EXPECT_EQ(place.right - place.left, expected);
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.bottom - place.top, 18);
  }
}

TEST(BitCheckBox, WithoutBitmapStaysUnbound) {
  TestPage page;
  BitCheckBox box;
  box.Create(page.window(), 1005, nullptr, "Invert", 10, 10, 120, 18);
  // Without a bitmap FitToText leaves the created width of 120, and clicks neither toggle nor
  // notify.
  box.FitToText();
  const RECT place = PlaceOf(box.Window());
  EXPECT_EQ(place.right - place.left, 120);
  SendPoint(box.Window(), WM_LBUTTONDOWN, 5, 5);
  SendPoint(box.Window(), WM_LBUTTONUP, 5, 5);
  EXPECT_FALSE(box.IsChecked());
  EXPECT_THAT(page.TakeCommands(), IsEmpty());
}

// The extent of `text` in the title's font of `height` remade with outline precision.
LONG TitleWidth(HDC dc, const char* text, int height) {
  HFONT font = CreateFontA(height, 0, 0, 0, 500, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_OUTLINE_PRECIS, 0,
                           ANTIALIASED_QUALITY, 0, "Verdana");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent = {};
  GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &extent);
  SelectObject(dc, old);
  DeleteObject(font);
  return extent.cx;
}

TEST(TitleControl, FontShrinksStepByStepUntilTheTitleFitsThenStopsAtMinus12) {
  const char* kTitle = "Veltrane TW Colored Pencil";
  HDC dc = CreateCompatibleDC(nullptr);
  // Row two is only meaningful if -16 is narrower than -17; otherwise that row would not stop at
  // -16.
  const LONG at16 = TitleWidth(dc, kTitle, -16), at17 = TitleWidth(dc, kTitle, -17);
  ASSERT_LT(at16, at17) << "the font must narrow with its height";
  struct Row {
    LONG width;
    int height, remakes;
  };
  // Remakes run one more than the steps down from -20: reaching -16 is four steps and five
  // remakes, and -12 is eight steps and nine. Only a font never remade keeps raster precision.
  const Row kRows[] = {
      {TitleControl::Measure(kTitle).cx, -20, 0},  // fits at once
      {at16, -16, 5},                              // -20, -19, -18, -17 are too wide
      {1, -12, 9},                                 // never fits: drawn clipped
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.width);
    TitleFont fit = FitTitleFont(dc, kTitle, static_cast<int>(strlen(kTitle)), row.width);
    ASSERT_NE(fit.font, nullptr);
    EXPECT_EQ(fit.height, row.height);
    EXPECT_EQ(fit.remakes, row.remakes);
    LOGFONTA made;
    GetObjectA(fit.font, sizeof(made), &made);
    EXPECT_EQ(made.lfHeight, row.height);
    EXPECT_EQ(made.lfOutPrecision, row.remakes == 0 ? OUT_RASTER_PRECIS : OUT_OUTLINE_PRECIS);
    EXPECT_EQ(made.lfWeight, 500);
    EXPECT_EQ(made.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_STREQ(made.lfFaceName, "Verdana");
    DeleteObject(fit.font);
  }
  DeleteDC(dc);
  // A null title measures 0 x 0.
  EXPECT_EQ(TitleControl::Measure(nullptr).cx, 0);
  EXPECT_EQ(TitleControl::Measure(nullptr).cy, 0);
}

TEST(TitleControl, IsCreatedWhereTheHeaderPutsIt) {
  TestPage page;
  TitleControl title;
  // The title keeps exactly the rectangle it is given, with no fitting to its text.
  title.Create(page.window(), 1994, 5, 5, 120, 31, "Oil");
  ASSERT_NE(title.Window(), nullptr);
  EXPECT_EQ(GetDlgItem(page.window(), 1994), title.Window());
  const RECT place = PlaceOf(title.Window());
  EXPECT_EQ(place.left, 5);
  EXPECT_EQ(place.right - place.left, 120);
  EXPECT_EQ(place.bottom - place.top, 31);
  title.Destroy();
  EXPECT_EQ(GetDlgItem(page.window(), 1994), nullptr);
}

TEST(SliderControl, JumpsToAPressBesideTheThumbAndFollowsTheDrag) {
  TestPage page;
  EventLog log;
  page.CreateChild(SliderControl::kClassName, "", 1009, 10, 10, 200, 32);
  SliderControl slider;
  slider.Attach(&log, page.window(), 1009, nullptr);
  HWND window = slider.Window();
  // Travel is 180 pixels; a press beside the thumb holds it 14 pixels in.
  SendPoint(window, WM_LBUTTONDOWN, 104, 16);
  EXPECT_FLOAT_EQ(slider.Value(), 0.5f);
  EXPECT_EQ(GetCapture(), window);
  // Drags clamp to the ends: x = 500 gives 1.0 and x = -500 gives 0.0.
  SendPoint(window, WM_MOUSEMOVE, 500, 16);
  EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
  SendPoint(window, WM_MOUSEMOVE, -500, 16);
  EXPECT_FLOAT_EQ(slider.Value(), 0.0f);
  SendPoint(window, WM_LBUTTONUP, -500, 16);
  EXPECT_NE(GetCapture(), window);
  // There are three reports: the jump and the two moves. The release, which changed nothing, added
  // none.
  EXPECT_EQ(log.calls.size(), 3u);
  SendPoint(window, WM_MOUSEMOVE, 104, 16);
  EXPECT_FLOAT_EQ(slider.Value(), 0.0f) << "moves without a press do nothing";

  // A press on the grip (4..24 at value 0) keeps the value and drags from there.
  SendPoint(window, WM_LBUTTONDOWN, 10, 16);
  EXPECT_FLOAT_EQ(slider.Value(), 0.0f);
  // From a grip press at x = 10, moving to 55 drags the value by 45 / 180 = 0.25, the fourth
  // report.
  SendPoint(window, WM_MOUSEMOVE, 55, 16);
  EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
  // Losing the capture ends the drag.
  SetCapture(page.window());
  SendPoint(window, WM_MOUSEMOVE, 100, 16);
  EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
  ReleaseCapture();
  EXPECT_EQ(log.calls.size(), 4u);
  // A press below the slider's band does nothing.
  SendPoint(window, WM_LBUTTONDOWN, 150, 40);
  EXPECT_NE(GetCapture(), window);
}

TEST(GroupControl, KeepsCaptionAndFontToItselfAndLetsButtonDrawTheFrame) {
  TestPage page;
  HWND group = GroupControl::Create(page.window(), 1010, "Brush", WS_CHILD | WS_VISIBLE, 5, 48, 120, 80);
  ASSERT_NE(group, nullptr);
  // The control keeps the BUTTON group-box style, so the frame is drawn by the system button.
  EXPECT_EQ(GetWindowLongPtrA(group, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
  GroupControl* object = BoundControl<GroupControl>(group);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->Caption(), "Brush");
  char text[32] = "unchanged";
  GetWindowTextA(group, text, sizeof(text));
  EXPECT_STREQ(text, "") << "BUTTON draws no caption of its own";

  // The test expects WM_SETTEXT to answer 0 for a non-empty caption and 1 for an empty one.
  EXPECT_EQ(SendMessageA(group, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Stroke")), 0);
  EXPECT_STREQ(object->Caption(), "Stroke");
  EXPECT_EQ(SendMessageA(group, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("")), 1);
  std::string longCaption(600, 'w');
  SendMessageA(group, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longCaption.c_str()));
  // A 600-character caption is cut to 511 characters.
  EXPECT_EQ(strlen(object->Caption()), 511u);

  // WM_SETFONT is sent both with and without a redraw; nothing is asserted on the result.
  SendMessageA(group, WM_SETFONT, reinterpret_cast<WPARAM>(page.font()), TRUE);
  SendMessageA(group, WM_SETFONT, reinterpret_cast<WPARAM>(page.font()), FALSE);
  DestroyWindow(group);
  EXPECT_EQ(GetDlgItem(page.window(), 1010), nullptr);
}

}  // namespace
}  // namespace tw
