/*
 * Tests XYControl, a two-axis pad whose handle is placed from a value in 0..1 on each axis.
 * PadPage first creates the pad's child window and, optionally, its two edits on a TestPage, then
 * attaches the control with both skin bitmaps, so every test starts from an attached pad. Attach
 * resizes the pad, moves the edits beside it and adds X and Y letters and a name label. The tests
 * then set values or send mouse messages and check the handle rectangle, capture, state and the
 * calls recorded in the EventLog.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "adapters/vegas/controls/control_window.h"
#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/skin_resources.h"
#include "adapters/vegas/controls/xy_control.h"
#include "controls_testing.h"

namespace tw {
namespace {

using testing::EventLog;
using ::testing::IsEmpty;
using testing::ExpectPlace;
using testing::PlaceOf;
using testing::SendPoint;
using testing::TestPage;

// Where the pad's window starts on the page; every expected place below is offset from this point.
constexpr int kX = 30, kY = 20;

// A pad laid out as the page builder lays it out: the window 198 x 30 and
// the X and Y edits 66 x 17 beside it, attached with the pad and handle art.
struct PadPage {
  explicit PadPage(bool edits = true) {
    page.CreateChild(XYControl::kClassName, "Center", 1002, kX, kY, 198, 30);
    // Without edits, ids 1003 and 1004 name no window on the page, and Attach then adds no letters
    // or name label.
    if (edits) {
      xEdit = page.CreateEdit(1003, kX + 48, kY, 66, 17);
      yEdit = page.CreateEdit(1004, kX + 48, kY + 20, 66, 17);
    }
    pad.Attach(&log, page.window(), g_skinBitmapCache.GetBitmap(TW_SKIN_XY_PAD),
               g_skinBitmapCache.GetBitmap(TW_SKIN_XY_HANDLE), 1002, 1003, 1004);
  }
  // In AttachSizesThePadAndPlacesEditsLettersAndName this runs after the test has already called
  // Destroy itself.
  ~PadPage() { pad.Destroy(); }

  TestPage page;
  EventLog log;
  XYControl pad;
  HWND xEdit = nullptr, yEdit = nullptr;
};

TEST(XYControl, AttachSizesThePadAndPlacesEditsLettersAndName) {
  PadPage p;
  // Attach replaces the laid-out 198 x 30 with the pad's 112 x 69; each edit sits 134 to the
  // right, just past its 10-wide letter at 122.
  ExpectPlace(p.pad.Window(), kX, kY, 112, 69);
  ExpectPlace(p.xEdit, kX + 134, kY + 16, 42, 17);
  ExpectPlace(p.yEdit, kX + 134, kY + 48, 42, 17);
  ExpectPlace(p.pad.XLetter(), kX + 122, kY + 18, 10, 16);
  ExpectPlace(p.pad.YLetter(), kX + 122, kY + 50, 10, 16);
  ExpectPlace(p.pad.NameLabel(), kX, kY + 67, 112, 16);
  char text[16] = {};
  GetWindowTextA(p.pad.XLetter(), text, sizeof(text));
  EXPECT_STREQ(text, "X");
  GetWindowTextA(p.pad.YLetter(), text, sizeof(text));
  EXPECT_STREQ(text, "Y");
  GetWindowTextA(p.pad.NameLabel(), text, sizeof(text));
  EXPECT_STREQ(text, "Center");
  p.pad.Destroy();
  EXPECT_EQ(p.pad.NameLabel(), nullptr);
  EXPECT_EQ(p.pad.XLetter(), nullptr);
  EXPECT_EQ(p.pad.YLetter(), nullptr);
  EXPECT_NE(GetDlgItem(p.page.window(), 1002), nullptr) << "the pad and its edits stay for the builder";
}

TEST(XYControl, WithoutEditsOnlyThePadIsPlaced) {
  PadPage p(false);
  ExpectPlace(p.pad.Window(), kX, kY, 112, 69);
  EXPECT_EQ(p.pad.XLetter(), nullptr);
  EXPECT_EQ(p.pad.NameLabel(), nullptr);
}

// Each pass leaves out one of the two bitmaps: the window keeps its laid-out size, no control is
// bound to it, and a press does not capture the mouse.
TEST(XYControl, NeedsBothBitmaps) {
  for (bool padArt : {false, true}) {
    TestPage page;
    page.CreateChild(XYControl::kClassName, "Center", 1002, kX, kY, 198, 30);
    XYControl pad;
    pad.Attach(nullptr, page.window(), padArt ? g_skinBitmapCache.GetBitmap(TW_SKIN_XY_PAD) : nullptr,
               padArt ? nullptr : g_skinBitmapCache.GetBitmap(TW_SKIN_XY_HANDLE), 1002, 1003, 1004);
    HWND window = GetDlgItem(page.window(), 1002);
    ExpectPlace(window, kX, kY, 198, 30);
    EXPECT_EQ(BoundControl<XYControl>(window), nullptr);
    SendPoint(window, WM_LBUTTONDOWN, 10, 10);
    EXPECT_NE(GetCapture(), window);
  }
}

TEST(XYControl, SetValueClampsAndPlacesTheHandleOnTheTravel) {
  // Travel (4, 3)..(108, 64); the 18 x 18 handle moves 86 across and 43 down.
  struct Row {
    float x, y;
    LONG left, top;
    float heldX, heldY;
  };
  // Worked row: (0.25, 0.75) puts left at 4 + 0.25 * 86 = 25.5, expected as 25, and top at 3 +
  // 0.75 * 43 = 35.25, expected as 35. Inputs are clamped to 0..1, and NaN is held as 0.
  const Row kRows[] = {
      {0.0f, 0.0f, 4, 3, 0.0f, 0.0f},   {1.0f, 1.0f, 90, 46, 1.0f, 1.0f},     {0.5f, 0.5f, 47, 24, 0.5f, 0.5f},
      {-2.0f, 3.0f, 4, 46, 0.0f, 1.0f}, {0.25f, 0.75f, 25, 35, 0.25f, 0.75f}, {std::nanf(""), 0.5f, 4, 24, 0.0f, 0.5f},
  };
  PadPage p;
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.x << ", " << row.y);
    p.log.calls.clear();
    EXPECT_TRUE(p.pad.SetValue(row.x, row.y));
    EXPECT_EQ(p.pad.X(), row.heldX);
    EXPECT_EQ(p.pad.Y(), row.heldY);
    EXPECT_EQ(p.pad.HandleRect().left, row.left);
    EXPECT_EQ(p.pad.HandleRect().top, row.top);
    EXPECT_EQ(p.pad.HandleRect().right, row.left + 18);
    EXPECT_EQ(p.pad.HandleRect().bottom, row.top + 18);
    ASSERT_EQ(p.log.calls.size(), 1u);
    // A change records exactly one call, whose last argument is false.
    EXPECT_THAT(p.log.calls[0], ::testing::EndsWith("false)"));
    EXPECT_FALSE(p.pad.SetValue(row.x, row.y)) << "the same value again";
    EXPECT_EQ(p.log.calls.size(), 1u);
  }
}

TEST(XYControl, OnlyTheHandleCanBeDraggedAndItStaysOnThePad) {
  PadPage p;
  p.pad.SetValue(0.5f, 0.5f);  // handle at (47, 24)..(65, 42)
  p.log.calls.clear();
  SendPoint(p.pad.Window(), WM_LBUTTONDOWN, 10, 60);
  EXPECT_NE(GetCapture(), p.pad.Window());
  EXPECT_THAT(p.log.calls, IsEmpty());
  SendPoint(p.pad.Window(), WM_MOUSEMOVE, 100, 10);
  EXPECT_EQ(p.pad.X(), 0.5f);

  // Taken 5 pixels into the handle, it moves with the pointer.
  SendPoint(p.pad.Window(), WM_LBUTTONDOWN, 52, 29);
  EXPECT_EQ(GetCapture(), p.pad.Window());
  EXPECT_EQ(p.pad.State(), kStatePressed);
  ASSERT_EQ(p.log.calls.size(), 1u);
  EXPECT_THAT(p.log.calls[0], ::testing::EndsWith("true)"));
  // The handle was taken at 0.5 on each axis, so 43 pixels across adds 0.5 to X. Moving 43 up
  // takes Y to -0.5, which is clamped to 0.
  SendPoint(p.pad.Window(), WM_MOUSEMOVE, 52 + 43, 29 - 43);  // +0.5 across, -1 down
  EXPECT_FLOAT_EQ(p.pad.X(), 1.0f);
  EXPECT_FLOAT_EQ(p.pad.Y(), 0.0f);
  SendPoint(p.pad.Window(), WM_MOUSEMOVE, -3000, 3000);  // far beyond the pad
  EXPECT_FLOAT_EQ(p.pad.X(), 0.0f);
  EXPECT_FLOAT_EQ(p.pad.Y(), 1.0f);
  // With X at 0 the handle sits at the travel's left edge of 4; with Y at 1 its bottom is 46 + 18
  // = 64.
  EXPECT_EQ(p.pad.HandleRect().left, 4);
  EXPECT_EQ(p.pad.HandleRect().bottom, 64);
  // setter, then the user's change, for each of the two moves
  EXPECT_EQ(p.log.calls.size(), 5u);
  SendPoint(p.pad.Window(), WM_LBUTTONUP, -3000, 3000);
  EXPECT_NE(GetCapture(), p.pad.Window());
  EXPECT_EQ(p.pad.State(), kStateHot);
  SendPoint(p.pad.Window(), WM_MOUSEMOVE, 50, 30);
  EXPECT_FLOAT_EQ(p.pad.X(), 0.0f) << "a move after the release does nothing";
}

}  // namespace
}  // namespace tw
