#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "effects/services/html_help_win.h"
#include "effects/services/product_services_win.h"
#include "tests/effects/about_testing_win.h"
#include "tests/effects/settings_testing_win.h"

namespace tw {
namespace {

struct Opened {
  std::atomic<int> calls{0};
  HWND owner = nullptr;
  std::wstring verb, file;
  const wchar_t* parameters = reinterpret_cast<const wchar_t*>(1);
  int show = 0;
};
Opened opened;

HINSTANCE WINAPI RecordExecute(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                               const wchar_t*, INT show) {
  ++opened.calls;
  opened.owner = owner;
  opened.verb = verb ? verb : L"";
  opened.file = file ? file : L"";
  opened.parameters = parameters;
  opened.show = show;
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
}

struct Viewed {
  int calls = 0;
  HWND owner = nullptr;
  DWORD_PTR topic = 0;
};
Viewed viewed;

HWND WINAPI RecordViewer(HWND owner, const wchar_t*, UINT, DWORD_PTR data) {
  ++viewed.calls;
  viewed.owner = owner;
  viewed.topic = data;
  return nullptr;
}

// The dialog's own buttons, with the launches recorded instead of made.
class AboutButtonsTest : public testing::SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    savedLaunch_ = shellLaunch;
    savedBinding_ = htmlHelp;
    shellLaunch.execute = RecordExecute;
    htmlHelp = {GetModuleHandleW(nullptr), RecordViewer, false};
    opened.calls = 0;
    viewed = Viewed();
    ASSERT_TRUE(services_.Init(GetModuleHandleW(nullptr), nullptr, 1));
  }
  void TearDown() override {
    shellLaunch = savedLaunch_;
    htmlHelp = savedBinding_;
    SettingsFixture::TearDown();
  }
  ProductServices services_;

 private:
  ShellLaunch savedLaunch_;
  HtmlHelpBinding savedBinding_;
};

TEST_F(AboutButtonsTest, TheWebButtonOpensTheMakersAddress) {
  testing::AboutSession about([this] { services_.ShowAbout(nullptr, false); });
  ASSERT_NE(about.dialog(), nullptr);
  HWND button = about.Item(TW_IDC_WEB_BUTTON);
  ASSERT_NE(button, nullptr);
  // A press and a release inside the button. The pointer is put inside it
  // first, so that a move the system makes up (when the button takes the
  // capture) reports a point inside too; both messages are queued before the
  // dialog's thread takes either, and queued messages come before input, so
  // no real move falls between them.
  RECT r;
  GetClientRect(button, &r);
  POINT centre = {r.right / 2, r.bottom / 2};
  const LPARAM at = MAKELPARAM(centre.x, centre.y);
  ClientToScreen(button, &centre);
  SetCursorPos(centre.x, centre.y);
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(button, WM_LBUTTONUP, 0, at);
  // The posted command reaches the dialog through its own message loop.
  for (int i = 0; i < 1000 && opened.calls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const HWND dialog = about.dialog();
  ASSERT_TRUE(about.CloseWith(IDCANCEL));
  EXPECT_EQ(opened.calls, 1);
  EXPECT_EQ(opened.owner, dialog);
  EXPECT_EQ(opened.verb, L"open");
  EXPECT_EQ(opened.file, kMakerWebAddress);
  EXPECT_EQ(opened.parameters, nullptr);
  EXPECT_EQ(opened.show, SW_SHOWNORMAL);
  EXPECT_EQ(viewed.calls, 0);
}

TEST_F(AboutButtonsTest, HelpOpensTheAboutTopicInTheViewer) {
  testing::AboutSession about([this] { services_.ShowAbout(nullptr, false); });
  ASSERT_NE(about.dialog(), nullptr);
  about.Click(TW_IDC_HELP);
  const HWND dialog = about.dialog();
  ASSERT_TRUE(about.CloseWith(IDCANCEL));
  EXPECT_EQ(viewed.calls, 1);
  EXPECT_EQ(viewed.owner, dialog);
  EXPECT_EQ(viewed.topic, 300u);
  EXPECT_EQ(opened.calls, 0);
}

}  // namespace
}  // namespace tw
