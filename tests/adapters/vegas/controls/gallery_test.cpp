#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "adapters/vegas/controls/control_colors.h"
#include "control_gallery.h"
#include "controls_testing.h"

namespace tw {
namespace {

using testing::ControlGallery;
using testing::TestPage;

// The page's pixel at (x, y), read from the screen.
COLORREF PagePixel(int x, int y) { return testing::ScreenPixel(testing::kPageLeft + x, testing::kPageTop + y); }

bool IsAccent(COLORREF c) { return GetBValue(c) > GetRValue(c) + 100 && GetBValue(c) > 150; }
bool IsGrey(COLORREF c) { return std::abs(GetBValue(c) - GetRValue(c)) < 30 && GetGValue(c) > 120; }
bool IsDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 250; }

class Gallery : public ::testing::Test {
 protected:
  void SetUp() override {
    gallery.Build(page.window());
    Paint();
  }
  void Paint() {
    RedrawWindow(page.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testing::Pump(60);
    testing::WaitForScreen();
  }

  TestPage page;
  ControlGallery gallery;
};

TEST_F(Gallery, PaintsThePanelColourAndTheSwatchColourThroughItsFrame) {
  EXPECT_EQ(PagePixel(300, 156), g_controlColors.background);
  const POINT swatch = ControlGallery::kSwatch;
  EXPECT_EQ(PagePixel(swatch.x + 24, swatch.y + 20), ControlGallery::kSwatchColour);
  // The frame's bezel covers the swatch's edge; outside the bezel the panel shows.
  EXPECT_NE(PagePixel(swatch.x + 5, swatch.y + 20), ControlGallery::kSwatchColour);
  EXPECT_EQ(PagePixel(swatch.x + 1, swatch.y + 20), g_controlColors.background);
}

TEST_F(Gallery, BlendsTheKnobFrameOfItsValue) {
  // The value arc runs at radius 20 from the lower left over the top: the
  // point left of the centre lies on it from a value of 1/6, the one right
  // and below from 5/6.
  const POINT knob = ControlGallery::kKnob;
  const POINT left = {knob.x + 4, knob.y + 24}, lowerRight = {knob.x + 41, knob.y + 34};
  EXPECT_TRUE(IsAccent(PagePixel(left.x, left.y)));  // at 0.62
  EXPECT_TRUE(IsGrey(PagePixel(lowerRight.x, lowerRight.y)));
  gallery.knob.SetValue(0.0f);
  Paint();
  EXPECT_TRUE(IsGrey(PagePixel(left.x, left.y)));
  gallery.knob.SetValue(1.0f);
  Paint();
  EXPECT_TRUE(IsAccent(PagePixel(left.x, left.y)));
  EXPECT_TRUE(IsAccent(PagePixel(lowerRight.x, lowerRight.y)));
}

TEST_F(Gallery, ShowsCheckStatesTheHandleAndTheCaptions) {
  const POINT box = ControlGallery::kCheckBox;
  EXPECT_EQ(PagePixel(box.x + 4, box.y + 12), RGB(255, 255, 255)) << "unchecked";
  EXPECT_TRUE(IsAccent(PagePixel(box.x + 80 + 4, box.y + 12))) << "checked";
  // The handle at (0.3, 0.6) of the 86 x 43 travel: its centre is accent.
  EXPECT_TRUE(IsAccent(PagePixel(ControlGallery::kPad.x + 4 + 25 + 9, ControlGallery::kPad.y + 3 + 25 + 9)));
  EXPECT_FALSE(IsAccent(PagePixel(ControlGallery::kPad.x + 4 + 9, ControlGallery::kPad.y + 3 + 9)));

  // Text: the title, and the group box caption BUTTON does not draw.
  const auto anyDark = [](RECT area) {
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (IsDark(PagePixel(x, y))) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(anyDark({5, 5, 60, 36}));
  EXPECT_TRUE(anyDark({12, 48, 40, 62}));
}

}  // namespace
}  // namespace tw
