/*
 * Tests the bitmap button window class on a visible owner window. A 32-bit strip holds three solid
 * frames in distinct colours. AttachBitButton ties a BitButtonState to the child with a given id
 * and sizes it to one frame. Pointer messages sent straight to the button move the state along,
 * and a press released inside posts WM_COMMAND to the owner. Painting is checked by reading back
 * the centre pixel of the button.
 */
#include "effects/services/bit_button_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tw {
namespace {

constexpr int kCommand = 232;
constexpr int kFrameWidth = 40, kFrameHeight = 16;
// Frames top to bottom: pressed, hover, normal.
const COLORREF kFrameColours[3] = {RGB(220, 20, 20), RGB(20, 200, 40), RGB(30, 40, 230)};

// A strip of three opaque frames in their own colours.
HBITMAP MakeStrip() {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kFrameWidth;
  // A negative height makes the section top-down, so frame 0 (pressed) fills the first 16 rows.
  info.bmiHeader.biHeight = -3 * kFrameHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // DIB pixels are stored as blue, green, red, alpha, hence the reversed channel order below.
  auto* pixel = static_cast<uint8_t*>(bits);
  for (int frame = 0; frame < 3; ++frame) {
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i, pixel += 4) {
      pixel[0] = GetBValue(kFrameColours[frame]);
      pixel[1] = GetGValue(kFrameColours[frame]);
      pixel[2] = GetRValue(kFrameColours[frame]);
      pixel[3] = 255;
    }
  }
  return strip;
}

class BitButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW owner = {};
    owner.lpfnWndProc = DefWindowProcW;
    owner.hInstance = GetModuleHandleW(nullptr);
    owner.lpszClassName = L"BitButtonTestOwner";
    RegisterClassW(&owner);
    // Registered once per suite, so the test's own second call to RegisterBitButtonClass is
    // expected to return false.
    RegisterBitButtonClass(GetModuleHandleW(nullptr));
  }
  void SetUp() override {
    owner_ = CreateWindowExW(0, L"BitButtonTestOwner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
    strip_ = MakeStrip();
  }
  void TearDown() override {
    DestroyWindow(owner_);
    DeleteObject(strip_);
  }

  HWND AddButton(int id, int x = 8, int y = 8) {
    // Made 10 by 10 on purpose: AttachBitButton must resize it to the 40 by 16 frame.
    return CreateWindowExW(0, kBitButtonClass, L"", WS_CHILD | WS_VISIBLE, x, y, 10, 10, owner_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), BitButtonClassInstance(), nullptr);
  }

  // WM_COMMAND messages waiting for the owner, removed.
  std::vector<WPARAM> PostedCommands() {
    std::vector<WPARAM> commands;
    MSG message;
    while (PeekMessageW(&message, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(message.wParam);
    return commands;
  }

  COLORREF PaintedCentre(HWND button) {
    // Invalidating and then updating forces a WM_PAINT before returning. The pixel at (20, 8) lies
    // inside any frame.
    InvalidateRect(button, nullptr, FALSE);
    UpdateWindow(button);
    HDC dc = GetDC(button);
    const COLORREF colour = GetPixel(dc, kFrameWidth / 2, kFrameHeight / 2);
    ReleaseDC(button, dc);
    return colour;
  }

  HWND owner_ = nullptr;
  HBITMAP strip_ = nullptr;
};

TEST_F(BitButtonTest, TheClassRegistersOncePerInstance) {
  EXPECT_FALSE(RegisterBitButtonClass(GetModuleHandleW(nullptr)));
  WNDCLASSW found;
  ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), kBitButtonClass, &found));
  EXPECT_EQ(found.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW));
  // One pointer of window extra bytes; slot 0 holds the attached state, as the next test checks.
  EXPECT_EQ(found.cbWndExtra, static_cast<int>(sizeof(void*)));
}

TEST_F(BitButtonTest, AttachingSizesTheButtonToOneFrame) {
  HWND withBitmap = AddButton(kCommand);
  BitButtonState state = {};
  AttachBitButton(owner_, kCommand, strip_, &state);
  EXPECT_EQ(state.owner, owner_);
  EXPECT_EQ(state.button, withBitmap);
  EXPECT_EQ(state.command, kCommand);
  EXPECT_EQ(state.client.right - state.client.left, kFrameWidth);
  EXPECT_EQ(state.client.bottom - state.client.top, kFrameHeight);
  EXPECT_EQ(reinterpret_cast<BitButtonState*>(GetWindowLongPtrW(withBitmap, 0)), &state);

  AddButton(kCommand + 1);
  BitButtonState bare = {};
  // With no bitmap the button takes the default size.
  AttachBitButton(owner_, kCommand + 1, nullptr, &bare);
  EXPECT_EQ(bare.client.right, kBitButtonDefaultWidth);
  EXPECT_EQ(bare.client.bottom, kBitButtonDefaultHeight);

  BitButtonState missing = {};
  // There is no child with id 999, so nothing is attached and the state stays zeroed.
  AttachBitButton(owner_, 999, strip_, &missing);
  EXPECT_EQ(missing.button, nullptr);
  EXPECT_EQ(missing.client.right, 0);
}

TEST_F(BitButtonTest, PointerMessagesMoveThroughTheStatesAndAClickInsidePostsTheCommand) {
  HWND button = AddButton(kCommand);
  BitButtonState state = {};
  // Commands are posted only while this is set.
  state.commandEnabled = 1;
  AttachBitButton(owner_, kCommand, strip_, &state);
  // An x of 45 lies past the 40-pixel frame, so that point is outside the button.
  const LPARAM inside = MAKELPARAM(5, 5), outside = MAKELPARAM(kFrameWidth + 5, 5);
  const struct {
    UINT message;
    LPARAM at;
    int32_t state;
  } steps[] = {
      {WM_MOUSEMOVE, inside, kButtonHover},
      {WM_MOUSEMOVE, outside, kButtonNormal},
      {WM_MOUSEMOVE, outside, kButtonNormal},
      {WM_MOUSEMOVE, inside, kButtonHover},
      {WM_MOUSELEAVE, 0, kButtonNormal},
      {WM_LBUTTONDOWN, inside, kButtonPressedInside},
      {WM_MOUSEMOVE, outside, kButtonPressedOutside},
      {WM_MOUSEMOVE, inside, kButtonPressedInside},
      // Released inside: hover, then the released capture ends in normal.
      {WM_LBUTTONUP, inside, kButtonNormal},
  };
  for (const auto& step : steps) {
    // SendMessageW runs the window procedure before returning, so the state can be checked at
    // once.
    SendMessageW(button, step.message, 0, step.at);
    EXPECT_EQ(state.state, step.state) << "message " << step.message;
  }
  EXPECT_EQ(GetCapture(), nullptr);
  // Exactly one command was posted, with the command id as its wParam.
  EXPECT_EQ(PostedCommands(), std::vector<WPARAM>{kCommand});

  // Released outside: no command.
  SendMessageW(button, WM_LBUTTONDOWN, 0, inside);
  // The press captures the pointer, so moves outside still reach the button.
  EXPECT_EQ(GetCapture(), button);
  SendMessageW(button, WM_MOUSEMOVE, 0, outside);
  SendMessageW(button, WM_LBUTTONUP, 0, outside);
  EXPECT_EQ(state.state, kButtonNormal);
  EXPECT_TRUE(PostedCommands().empty());

  // A disabled command is never posted.
  state.commandEnabled = 0;
  SendMessageW(button, WM_LBUTTONDOWN, 0, inside);
  SendMessageW(button, WM_LBUTTONUP, 0, inside);
  EXPECT_TRUE(PostedCommands().empty());
}

TEST_F(BitButtonTest, EachStatePaintsItsFrame) {
  HWND button = AddButton(kCommand);
  BitButtonState state = {};
  state.commandEnabled = 1;
  AttachBitButton(owner_, kCommand, strip_, &state);
  const struct {
    uint8_t enabled;
    int32_t state;
    int frame;
  } cases[] = {
      {1, kButtonNormal, 2},        {1, kButtonHover, 1}, {1, kButtonPressedInside, 0},
      {1, kButtonPressedOutside, 1}, {0, kButtonNormal, 0}, {0, kButtonHover, 0},
  };
  for (const auto& c : cases) {
    state.commandEnabled = c.enabled;
    state.state = c.state;
    EXPECT_EQ(PaintedCentre(button), kFrameColours[c.frame]) << "enabled " << int(c.enabled) << " state " << c.state;
  }
}

}  // namespace
}  // namespace tw
