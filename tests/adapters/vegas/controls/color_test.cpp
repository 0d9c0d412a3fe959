/*
 * Tests for the colour swatch and its dropper. ColourPage lays out a swatch and dropper on a test
 * page beside a target window painted in two known colours, and waits until the target is on
 * screen. ColourDialogAnswer hooks this thread's window procedures to answer the common colour
 * dialog a swatch click opens. The dropper tests start a pick, hover over the target to preview
 * screen colours in the swatch, and then either commit with a click or end the pick another way,
 * which must put the swatch's earlier colour back.
 */
#include <windows.h>

#include <colordlg.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "adapters/vegas/controls/color_control.h"
#include "adapters/vegas/controls/control_window.h"
#include "adapters/vegas/controls/dropper_control.h"
#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/skin_resources.h"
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

constexpr int kX = 40, kY = 30;
// The swatch's colour before any pick or dialog, set by the program.
constexpr COLORREF kBefore = RGB(40, 60, 80);
// The screen the dropper reads: a window whose left half is kLeft and right
// half kRight, at kTarget on the page.
constexpr COLORREF kLeft = RGB(12, 200, 99);
constexpr COLORREF kRight = RGB(200, 10, 51);
// A 40 x 40 target whose halves meet at page x = 320.
constexpr RECT kTarget = {300, 100, 340, 140};

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only painting is handled: each half is filled with its colour, so the dropper reads known
  // pixels.
  if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const RECT halves[] = {{0, 0, client.right / 2, client.bottom}, {client.right / 2, 0, client.right, client.bottom}};
  const COLORREF colours[] = {kLeft, kRight};
  for (int i = 0; i < 2; ++i) {
    HBRUSH brush = CreateSolidBrush(colours[i]);
    FillRect(dc, &halves[i], brush);
    DeleteObject(brush);
  }
  EndPaint(window, &paint);
  return 0;
}

// A swatch and its dropper laid out as the page builder lays them out, and
// the screen target beside them.
struct ColourPage {
  ColourPage() {
    // The static initialiser registers the class once per process, since registering it again
    // would fail.
    static const ATOM kTargetClass = [] {
      WNDCLASSA info = {};
      info.lpfnWndProc = TargetProc;
      info.hInstance = testing::ArtModule();
      info.lpszClassName = "Tintwell Test Colours";
      return RegisterClassA(&info);
    }();
    EXPECT_NE(kTargetClass, 0);
    // These created sizes are replaced by Attach's layout, which the first test checks.
    page.CreateChild(ColorControl::kClassName, "Paper Color", 1005, kX, kY, 66, 30);
    page.CreateChild(DropperControl::kClassName, "Paper Color", 1006, kX, kY + 20, 66, 15);
    // The swatch is told the dropper's id, 1006, and both share one event log.
    swatch.Attach(&log, page.window(), 1005, 1006, g_skinBitmapCache.GetBitmap(TW_SKIN_SWATCH_FRAME));
    dropper.Attach(&log, page.window(), 1006, &swatch, g_skinBitmapCache.GetBitmap(TW_SKIN_DROPPER),
                   g_skinBitmapCache.DropperCursor());
    swatch.SetColor(kBefore);
    target = CreateWindowExA(0, "Tintwell Test Colours", "", WS_CHILD | WS_VISIBLE, kTarget.left, kTarget.top,
                             kTarget.right - kTarget.left, kTarget.bottom - kTarget.top, page.window(), nullptr,
                             testing::ArtModule(), nullptr);
    // Painting, pumping and waiting put the target on the screen before any test reads its pixels.
    UpdateWindow(page.window());
    testing::Pump(60);
    testing::WaitForScreen();
  }
  ~ColourPage() { swatch.Destroy(); }

  // The dropper's client point over the page point (x, y).
  POINT AtPage(int x, int y) const {
    // The dropper reads screen pixels, so a page point must be mapped into the dropper's client
    // coordinates before SendPoint sends it.
    POINT p = {x, y};
    MapWindowPoints(page.window(), dropper.Window(), &p, 1);
    return p;
  }
  // A click on the dropper's upper part starts a pick.
  void StartPick() {
    // Row 8 lies in the upper 70 % of the 28-pixel dropper, which is rows 0 to 19.
    SendPoint(dropper.Window(), WM_LBUTTONDOWN, 24, 8);
    SendPoint(dropper.Window(), WM_LBUTTONUP, 24, 8);
  }
  void Send(UINT message, POINT p) { SendPoint(dropper.Window(), message, p.x, p.y); }

  TestPage page;
  EventLog log;
  ColorControl swatch;
  DropperControl dropper;
  HWND target = nullptr;
};

// Attach makes the swatch 48 x 42 at kX, puts the 48 x 28 dropper 40 rows down, and puts a 64 x 16
// name label carrying the created window text below both.
TEST(ColorControl, AttachPlacesDropperOverItsEdgeAndTheNameBelow) {
  ColourPage p;
  const RECT swatch = PlaceOf(p.swatch.Window());
  EXPECT_EQ(swatch.left, kX);
  EXPECT_EQ(swatch.right - swatch.left, 48);
  EXPECT_EQ(swatch.bottom - swatch.top, 42);
  ExpectPlace(p.dropper.Window(), kX, kY + 40, 48, 28);
  ExpectPlace(p.swatch.NameLabel(), kX - 8, kY + 67, 64, 16);
  char text[32] = {};
  GetWindowTextA(p.swatch.NameLabel(), text, sizeof(text));
  EXPECT_STREQ(text, "Paper Color");
  EXPECT_EQ(p.swatch.Color(), kBefore);
  EXPECT_THAT(p.log.calls, IsEmpty()) << "a colour set by the program is not reported";
  // Before any pick the dropper's picked colour is the grey RGB(0x50, 0x50, 0x50).
  EXPECT_EQ(p.dropper.PickedColor(), RGB(0x50, 0x50, 0x50));
}

// Answers the colour dialogs this thread opens while it lives: notes the
// colour each one starts with and whether it is fully open, then types
// `answer` and presses OK, or presses Cancel without one.
class ColourDialogAnswer {
 public:
  explicit ColourDialogAnswer(std::optional<COLORREF> answer) {
    // The static hook can reach only this pointer, so only one answerer may live at a time; the
    // destructor clears it.
    current_ = this;
    answer_ = answer;
    // WH_CALLWNDPROCRET sees each message after the dialog has handled it, so at WM_INITDIALOG the
    // colour edits already hold the starting colour.
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId());
  }
  ~ColourDialogAnswer() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }

  int dialogs = 0;
  COLORREF initial = CLR_INVALID;
  bool fullyOpen = false;
  HWND owner = nullptr;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    char className[16] = {};
    if (code == HC_ACTION && call->message == WM_INITDIALOG && GetClassNameA(call->hwnd, className, 16) &&
        strcmp(className, "#32770") == 0) {
      current_->Answer(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  void Answer(HWND dialog) {
    ++dialogs;
    owner = GetWindow(dialog, GW_OWNER);
    // The starting colour is read back from the dialog's red, green and blue edits.
    initial = RGB(GetDlgItemInt(dialog, COLOR_RED, nullptr, FALSE), GetDlgItemInt(dialog, COLOR_GREEN, nullptr, FALSE),
                  GetDlgItemInt(dialog, COLOR_BLUE, nullptr, FALSE));
    // Fully open, the dialog is wide enough to show its colour edits.
    RECT client, edit;
    GetClientRect(dialog, &client);
    GetWindowRect(GetDlgItem(dialog, COLOR_RED), &edit);
    // The red edit's screen rectangle is mapped into the dialog's client area; it lies inside only
    // when the dialog is shown fully open.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&edit), 2);
    fullyOpen = edit.right <= client.right;
    if (answer_) {
      SetDlgItemInt(dialog, COLOR_RED, GetRValue(*answer_), FALSE);
      SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(*answer_), FALSE);
      SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(*answer_), FALSE);
    }
    // The answer is posted rather than sent, so the dialog's own loop acts on it after
    // initialisation finishes. IDOK takes the typed values.
    PostMessageA(dialog, WM_COMMAND, answer_ ? IDOK : IDCANCEL, 0);
  }

  static inline ColourDialogAnswer* current_ = nullptr;
  std::optional<COLORREF> answer_;
  HHOOK hook_;
};

TEST(ColorControl, AClickChoosesAColourInTheDialog) {
  constexpr COLORREF kChosen = RGB(222, 111, 33);
  ColourPage p;
  {
    ColourDialogAnswer answer(kChosen);
    SendPoint(p.swatch.Window(), WM_LBUTTONDOWN, 20, 20);
    SendPoint(p.swatch.Window(), WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(answer.dialogs, 1);
    EXPECT_EQ(answer.initial, kBefore);
    EXPECT_TRUE(answer.fullyOpen);
    EXPECT_EQ(answer.owner, p.page.window()) << "owned by the swatch's page";
  }
  EXPECT_EQ(p.swatch.Color(), kChosen);
  EXPECT_THAT(p.log.calls, ElementsAre(testing::EventLine("swatch", &p.swatch, true)));

  // Cancelled, nothing changes; a press released outside opens nothing.
  ColourDialogAnswer cancel(std::nullopt);
  SendPoint(p.swatch.Window(), WM_LBUTTONDOWN, 20, 20);
  SendPoint(p.swatch.Window(), WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(cancel.dialogs, 1);
  // The cancelled dialog opens on the colour chosen before, and cancelling reports nothing.
  EXPECT_EQ(cancel.initial, kChosen);
  SendPoint(p.swatch.Window(), WM_LBUTTONDOWN, 20, 20);
  // x = 200 is outside the 48-pixel swatch, so releasing there opens no dialog.
  SendPoint(p.swatch.Window(), WM_MOUSEMOVE, 200, 20);
  SendPoint(p.swatch.Window(), WM_LBUTTONUP, 200, 20);
  EXPECT_EQ(cancel.dialogs, 1);
  EXPECT_EQ(p.swatch.Color(), kChosen);
  EXPECT_EQ(p.log.calls.size(), 1u);
}

TEST(DropperControl, PickFollowsThePointerAndTheClickCommitsAfterThePreviewReturns) {
  ColourPage p;
  p.StartPick();
  EXPECT_TRUE(p.dropper.Picking());
  EXPECT_EQ(GetCapture(), p.dropper.Window()) << "the pick keeps the capture";
  EXPECT_EQ(GetFocus(), p.dropper.Window());
  // Starting a pick reports only "preview(off)" and sends the parent no command.
  EXPECT_THAT(p.log.calls, ElementsAre("preview(off)"));
  EXPECT_THAT(p.page.TakeCommands(), IsEmpty());

  // The hover shows the mean of the 2 x 2 pixels from the point: over the
  // target's middle, two of each half.
  const int middle = (kTarget.left + kTarget.right) / 2;
  // Page x = 319 is the last left pixel and 320 the first right one, so the 2 x 2 mean is (106,
  // 105, 75). At 325 all four pixels are right.
  p.Send(WM_MOUSEMOVE, p.AtPage(middle - 1, 120));
  EXPECT_EQ(p.swatch.Color(), RGB((12 + 200) / 2, (200 + 10) / 2, (99 + 51) / 2));
  p.Send(WM_MOUSEMOVE, p.AtPage(middle + 5, 120));
  EXPECT_EQ(p.swatch.Color(), kRight);
  SendMessageA(p.dropper.Window(), WM_KEYUP, 'A', 0);
  EXPECT_TRUE(p.dropper.Picking()) << "only Esc cancels";
  EXPECT_EQ(p.log.calls.size(), 1u) << "hovering reports nothing";

  // The click takes the one pixel under the point.
  p.Send(WM_LBUTTONDOWN, p.AtPage(middle - 1, 120));
  EXPECT_FALSE(p.dropper.Picking());
  EXPECT_EQ(p.dropper.PickedColor(), kLeft);
  EXPECT_EQ(p.swatch.Color(), kLeft);
  EXPECT_THAT(p.log.calls, ElementsAre("preview(off)", "preview(on)", testing::EventLine("dropper", &p.dropper, true)));
  EXPECT_NE(GetCapture(), p.dropper.Window());
  EXPECT_EQ(p.dropper.State(), kStateNormal);
  p.Send(WM_MOUSEMOVE, p.AtPage(middle + 5, 120));
  EXPECT_EQ(p.swatch.Color(), kLeft) << "the pick is over";
}

TEST(DropperControl, EveryOtherEndOfAPickRestoresTheColourAndThePreview) {
  struct Row {
    const char* name;
    void (*end)(ColourPage& p);
  };
  // Each row ends a pick other than by a left click: the preview is turned back on, no change is
  // reported and the colour from before the pick returns.
  const Row kRows[] = {
      {"right click",
       [](ColourPage& p) {
         p.Send(WM_RBUTTONDOWN, {5, 5});
       }},
      {"Esc", [](ColourPage& p) { SendMessageA(p.dropper.Window(), WM_KEYUP, VK_ESCAPE, 0); }},
      {"focus lost", [](ColourPage& p) { SetFocus(p.page.window()); }},
      {"capture taken", [](ColourPage& p) { SetCapture(p.page.window()); }},
      {"capture released", [](ColourPage&) { ReleaseCapture(); }},
      {"destroyed", [](ColourPage& p) { DestroyWindow(p.dropper.Window()); }},
      {"destroyed without the focus",
       [](ColourPage& p) {
         // The focus went before the pick began, so only the destruction ends it.
         SetFocus(p.page.window());
         DestroyWindow(p.dropper.Window());
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    ColourPage p;
    // This row moves the focus away between press and release, so the pick starts without the
    // focus.
    if (strcmp(row.name, "destroyed without the focus") == 0) {
      SendPoint(p.dropper.Window(), WM_LBUTTONDOWN, 24, 8);
      SetFocus(p.page.window());
      SendPoint(p.dropper.Window(), WM_LBUTTONUP, 24, 8);
      ASSERT_NE(GetFocus(), p.dropper.Window());
    } else {
      p.StartPick();
    }
    ASSERT_TRUE(p.dropper.Picking());
    // x = 302 puts all four sampled pixels in the left half.
    p.Send(WM_MOUSEMOVE, p.AtPage(kTarget.left + 2, 120));
    ASSERT_EQ(p.swatch.Color(), kLeft);
    row.end(p);
    EXPECT_FALSE(p.dropper.Picking());
    EXPECT_EQ(p.swatch.Color(), kBefore);
    EXPECT_THAT(p.log.calls, ElementsAre("preview(off)", "preview(on)"));
    EXPECT_NE(GetCapture(), p.dropper.Window());
    // Clears the capture the "capture taken" row leaves with the page.
    ReleaseCapture();
  }
}

TEST(DropperControl, APressDraggedIntoTheLowerPartStartsNoPick) {
  ColourPage p;
  SendPoint(p.dropper.Window(), WM_LBUTTONDOWN, 24, 8);
  EXPECT_EQ(p.dropper.State(), kStatePressed);
  SendPoint(p.dropper.Window(), WM_MOUSEMOVE, 24, 19);
  EXPECT_EQ(p.dropper.State(), kStatePressed) << "row 19 is still in the upper 70 %";
  // Row 20 is past 70 % of 28 (19.6), so the press falls back to normal and its release starts no
  // pick.
  SendPoint(p.dropper.Window(), WM_MOUSEMOVE, 24, 20);
  EXPECT_EQ(p.dropper.State(), kStateNormal);
  SendPoint(p.dropper.Window(), WM_LBUTTONUP, 24, 20);
  EXPECT_FALSE(p.dropper.Picking());
  EXPECT_NE(GetCapture(), p.dropper.Window());
  EXPECT_THAT(p.log.calls, IsEmpty());
  EXPECT_EQ(p.swatch.Color(), kBefore);
}

TEST(DropperControl, APointWithoutAScreenPixelKeepsTheColourBeforeThePick) {
  ColourPage p;
  p.StartPick();
  p.Send(WM_MOUSEMOVE, p.AtPage(kTarget.left + 2, 120));
  ASSERT_EQ(p.swatch.Color(), kLeft);
  const POINT offScreen = {-30000, -30000};
  // The off-screen point has no pixel, so reading it gives CLR_INVALID, which the dropper must not
  // show.
  ASSERT_EQ(testing::ScreenPixel(-30000, -30000), CLR_INVALID);
  p.Send(WM_MOUSEMOVE, offScreen);
  EXPECT_EQ(p.swatch.Color(), kBefore) << "not white";
  p.Send(WM_LBUTTONDOWN, offScreen);
  // A commit at a point with no pixel keeps the colour from before the pick and is still reported.
  EXPECT_EQ(p.dropper.PickedColor(), kBefore) << "not 0xFFFFFFFF";
  EXPECT_EQ(p.swatch.Color(), kBefore);
  EXPECT_THAT(p.log.calls, ElementsAre("preview(off)", "preview(on)", testing::EventLine("dropper", &p.dropper, true)));
}

}  // namespace
}  // namespace tw
