/*
 * Checks KnobControl on the shared test page: placement after Attach, binding, clamping and change
 * reports, frame choice, vertical and rotary dragging, and lookup of an object placed high in
 * memory. KnobPage creates the knob and edit windows first, then attaches. It destroys the knob
 * before the page clears its children. Events go to an EventLog, whose lines the tests match by
 * their byUser suffix.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "adapters/vegas/controls/knob_control.h"
#include "adapters/vegas/controls/control_window.h"
#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/skin_resources.h"
#include "controls_testing.h"

namespace tw {
namespace {

using testing::EventLog;
using ::testing::IsEmpty;
using testing::ExpectPlace;
using testing::PlaceOf;
using testing::SendPoint;
using testing::TestPage;

constexpr int kX = 40, kY = 30;

// A knob laid out as the page builder lays it out: the window 66 x 30 and
// its edit 48 x 20 below, attached with the 45-frame strip.
struct KnobPage {
  // knob refers to the caller's object when one is given, else to own. own is declared before
  // knob, so it is constructed by the time the reference is bound.
  explicit KnobPage(bool dragVertical, KnobControl* at = nullptr) : knob(at != nullptr ? *at : own) {
    page.CreateChild(KnobControl::kClassName, "Brush Size", 1000, kX, kY, 66, 30);
    edit = page.CreateEdit(1001, kX, kY + 37, 48, 20);
    knob.Attach(&log, page.window(), 1000, 1001, g_skinBitmapCache.GetBitmap(TW_SKIN_KNOB), 45, dragVertical);
  }
  // Runs before the members are destroyed, so the knob is detached while its windows still exist.
  ~KnobPage() { knob.Destroy(); }

  TestPage page;
  EventLog log;
  KnobControl own;
  KnobControl& knob;
  HWND edit = nullptr;
};

TEST(KnobControl, AttachSizesTheKnobAndPlacesEditAndName) {
  KnobPage p(true);
  // Attach resizes the 66 x 30 window to 48 x 48 and moves the edit and the name label beneath it.
  ExpectPlace(p.knob.Window(), kX, kY, 48, 48);
  ExpectPlace(p.edit, kX + 3, kY + 48, 42, 17);
  ExpectPlace(p.knob.NameLabel(), kX - 6, kY + 67, 62, 16);
  char text[32] = {};
  GetWindowTextA(p.knob.NameLabel(), text, sizeof(text));
  EXPECT_STREQ(text, "Brush Size");
  EXPECT_EQ(GetWindowLongA(p.knob.NameLabel(), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
  EXPECT_EQ(SendMessageA(p.knob.NameLabel(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(p.page.font()));
  p.knob.Destroy();
  EXPECT_EQ(p.knob.NameLabel(), nullptr);
}

TEST(KnobControl, WithoutFilmstripNothingIsBound) {
  TestPage page;
  page.CreateChild(KnobControl::kClassName, "Brush Size", 1000, kX, kY, 66, 30);
  KnobControl knob;
  // With a null bitmap, Attach leaves the window at its created size and binds no object to it.
  knob.Attach(nullptr, page.window(), 1000, 1001, nullptr, 45, true);
  const RECT place = PlaceOf(GetDlgItem(page.window(), 1000));
  EXPECT_EQ(place.right - place.left, 66);
  EXPECT_EQ(BoundControl<KnobControl>(GetDlgItem(page.window(), 1000)), nullptr);
}

TEST(KnobControl, SetValueClampsAndReportsOnlyChanges) {
  KnobPage p(true);
  EXPECT_TRUE(p.knob.SetValue(0.0f)) << "the first value always counts";
  EXPECT_FALSE(p.knob.SetValue(0.0f));
  // -3 clamps to 0, which is the current value, so nothing changes and nothing is reported.
  EXPECT_FALSE(p.knob.SetValue(-3.0f));
  EXPECT_TRUE(p.knob.SetValue(7.0f));
  EXPECT_FLOAT_EQ(p.knob.Value(), 1.0f);
  EXPECT_FALSE(p.knob.SetValue(1.0f));
  // NaN becomes 0, a change from 1, so it is reported. The three reports are 0, 7 clamped to 1,
  // and NaN to 0, none of them by the user.
  EXPECT_TRUE(p.knob.SetValue(std::nanf(""))) << "a typed \"nan\" is no value";
  EXPECT_EQ(p.knob.Value(), 0.0f);
  EXPECT_EQ(p.knob.Frame(), 0);
  ASSERT_EQ(p.log.calls.size(), 3u);
  for (const std::string& call : p.log.calls) EXPECT_THAT(call, ::testing::EndsWith("false)"));
}

TEST(KnobControl, ValueShowsItsFrame) {
  struct Row {
    float value;
    int32_t frame;
  };
  // The rows fit the value times 45, cut down, with 1.0 held at the last frame, 44. For example,
  // 0.5 gives 22.5, so frame 22.
  const Row kRows[] = {{0.0f, 0}, {0.5f, 22}, {0.999f, 44}, {1.0f, 44}, {1.0f / 45, 1}};
  KnobPage p(true);
  for (const Row& row : kRows) {
    p.knob.SetValue(row.value);
    EXPECT_EQ(p.knob.Frame(), row.frame) << row.value;
  }
}

TEST(KnobControl, VerticalDragSpansTheRangeOver200PixelsUpward) {
  struct Row {
    float start;
    int pressY, moveY;
    float value;
  };
  // 200 pixels span the whole range: 100 up from 0.25 gives 0.75, and 20 down from 0.6 (30 to 50)
  // gives 0.5.
  const Row kRows[] = {
      {0.25f, 100, 0, 0.75f},    // 100 pixels up
      {0.25f, 100, -300, 1.0f},  // further up stops at 1
      {0.5f, 10, 110, 0.0f},     // 100 pixels down
      {0.6f, 30, 30, 0.6f},      // a press alone does not move it
      {0.6f, 30, 50, 0.5f},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.start << " from " << row.pressY << " to " << row.moveY);
    KnobPage p(true);
    p.knob.SetValue(row.start);
    p.log.calls.clear();
    SendPoint(p.knob.Window(), WM_LBUTTONDOWN, 30, row.pressY);
    EXPECT_FLOAT_EQ(p.knob.Value(), row.start);
    EXPECT_THAT(p.log.calls, IsEmpty());
    EXPECT_EQ(GetCapture(), p.knob.Window());
    SendPoint(p.knob.Window(), WM_MOUSEMOVE, 30, row.moveY);
    EXPECT_FLOAT_EQ(p.knob.Value(), row.value);
    // A change by the pointer is told twice: by the setter, then as the user's.
    if (row.value != row.start) {
      EXPECT_EQ(p.log.calls.size(), 2u);
      EXPECT_THAT(p.log.calls.back(), ::testing::EndsWith("true)"));
    }
    SendPoint(p.knob.Window(), WM_LBUTTONUP, 30, row.moveY);
    EXPECT_NE(GetCapture(), p.knob.Window());
    // Capture was released on button up, and this move of 100 pixels up shows that no drag is
    // still running.
    SendPoint(p.knob.Window(), WM_MOUSEMOVE, 30, row.moveY - 100);
    EXPECT_FLOAT_EQ(p.knob.Value(), row.value) << "a move after the release does nothing";
  }
}

TEST(KnobControl, RotaryPressJumpsToTheAngleAndTheGapClampsByHalves) {
  // The knob is 48 x 48 with its centre at (24, 24).
  struct Row {
    const char* where;
    int x, y;
    float value;
  };
  // The rows fit a 270-degree sweep centred straight up. Left is 90 degrees from the top, a third
  // of the sweep, so 0.5 - 1/3 = 1/6. The gap below gives 0 on its left half and 1 on its right.
  const Row kRows[] = {
      {"straight above", 24, 0, 0.5f},     {"left", 0, 24, 1.0f / 6},          {"right", 48, 24, 5.0f / 6},
      {"lower left end", 0, 48, 0.0f},     {"below, left half", 23, 47, 0.0f}, {"below, far left", 12, 47, 0.0f},
      {"below, right half", 25, 47, 1.0f}, {"lower right end", 48, 48, 1.0f},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.where);
    KnobPage p(false);
    // The start differs from the expected value, so the jump shows as a change.
    p.knob.SetValue(row.value == 0.5f ? 0.25f : 0.5f);
    SendPoint(p.knob.Window(), WM_LBUTTONDOWN, row.x, row.y);
    EXPECT_NEAR(p.knob.Value(), row.value, 1e-6);
    SendPoint(p.knob.Window(), WM_LBUTTONUP, row.x, row.y);
  }
  // Dragging follows the angle; the flag can change on a live knob.
  KnobPage p(false);
  SendPoint(p.knob.Window(), WM_LBUTTONDOWN, 24, 0);
  SendPoint(p.knob.Window(), WM_MOUSEMOVE, 48, 24);
  EXPECT_NEAR(p.knob.Value(), 5.0f / 6, 1e-6);
  SendPoint(p.knob.Window(), WM_LBUTTONUP, 48, 24);
  p.knob.SetDragVertical(true);
  // Once the knob is vertical, a press no longer jumps to its angle, so the value stays at 5/6.
  SendPoint(p.knob.Window(), WM_LBUTTONDOWN, 24, 0);
  EXPECT_NEAR(p.knob.Value(), 5.0f / 6, 1e-6);
  SendPoint(p.knob.Window(), WM_LBUTTONUP, 24, 0);
}

// The control object is found again through the window wherever it lies,
// also above the first 4 GB of a 64-bit process.
TEST(KnobControl, ObjectIsFoundThroughAPointerSizedSlot) {
  // MEM_TOP_DOWN asks for the highest free address, which on 64-bit lies above 4 GB, where a
  // 32-bit slot would lose the pointer's high bits.
  void* memory = VirtualAlloc(nullptr, sizeof(KnobControl), MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
  ASSERT_NE(memory, nullptr);
  if (sizeof(void*) == 8) {
    EXPECT_GT(reinterpret_cast<uintptr_t>(memory), 0xFFFFFFFFull);
  }
  KnobControl* high = new (memory) KnobControl;
  {
    KnobPage p(true, high);
    EXPECT_EQ(BoundControl<KnobControl>(high->Window()), high);
    high->SetValue(0.25f);
    SendPoint(high->Window(), WM_LBUTTONDOWN, 30, 100);
    SendPoint(high->Window(), WM_MOUSEMOVE, 30, 0);
    SendPoint(high->Window(), WM_LBUTTONUP, 30, 0);
    EXPECT_FLOAT_EQ(high->Value(), 0.75f);
    // Paints while the object sits at the high address, so painting also has to find it through
    // the window.
    UpdateWindow(high->Window());
  }
  // An object made by placement new needs an explicit destructor call. The inner scope has already
  // destroyed KnobPage, which detached the knob.
  high->~KnobControl();
  VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace tw
