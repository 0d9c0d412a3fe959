/*
 * Tests the library's about dialog on Windows. Each test loads the library, gets its product
 * services, and opens the dialog inside an AboutSession, which drives it with window messages. The
 * checks cover the title, version text and web button size, and that OK writes both check boxes
 * only to the current user's hive while Cancel writes nothing. They also cover how the option mask
 * hides check boxes and shortens the dialog, a second request returning while one dialog is open,
 * and a library loaded without resources showing no dialog.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

#include "effects/services/resource_ids.h"
#include "tests/effects/about_testing_win.h"
#include "tests/effects/library/loaded_library_win.h"
#include "tests/effects/settings_testing_win.h"

namespace tw {
namespace {

using testing::AboutSession;
using testing::kCrop;
using testing::kKnobs;

// Returns nothing when the value is absent, and expects a string type otherwise. Building from
// c_str stops at the first NUL, so a stored terminator is not part of the result.
std::optional<std::string> UserText(const char* name) {
  const auto stored = testing::ReadStored(HKEY_CURRENT_USER, name);
  if (!stored) return std::nullopt;
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  return std::string(stored->bytes.c_str());
}

// The about dialog of a freshly loaded library, driven through window messages.
class AboutDialogTest : public testing::SettingsFixture {
 protected:
  // Runs the base fixture first, then loads the library and takes its library object and product
  // services. Each later step needs the one before it.
  void SetUp() override {
    SettingsFixture::SetUp();
    library_.emplace();
    ASSERT_NE(library_->module(), nullptr);
    object_ = library_->GetEffectsLibrary();
    ASSERT_NE(object_, nullptr);
    services_ = object_->GetProductServices();
  }
  // Undoes SetUp in reverse: the dialog session goes first, then the object reference, then the
  // library.
  void TearDown() override {
    session_.reset();
    if (object_) object_->Release();
    library_.reset();
    SettingsFixture::TearDown();
  }

  // ShowAbout runs inside the session's callable. The test stops at once if no dialog window was
  // found.
  void Show(bool hideKnobOption) {
    session_.emplace([this, hideKnobOption] { services_->ShowAbout(nullptr, hideKnobOption); });
    ASSERT_NE(session_->dialog(), nullptr) << "no about dialog appeared";
  }
  AboutSession& about() { return *session_; }

  // These are optional so SetUp can create them and TearDown can destroy them in a set order.
  std::optional<testing::LoadedLibrary> library_;
  IEffectLibrary* object_ = nullptr;
  IProductServices* services_ = nullptr;
  std::optional<AboutSession> session_;
};

TEST_F(AboutDialogTest, ShowsTheProductAndVersionAndTheWebButton) {
  Show(false);
  EXPECT_EQ(about().TextOf(about().dialog()), L"Veltrane Tintwell for Windows");
  EXPECT_EQ(about().TextOf(about().Item(TW_IDC_PRODUCT_NAME)), L"Veltrane Tintwell for Windows");
  int build = -1;
  const std::wstring version = about().TextOf(about().Item(TW_IDC_VERSION));
  EXPECT_EQ(swscanf(version.c_str(), L"Version 1.0 Build %d", &build), 1) << version;
  EXPECT_GT(build, 0);
  // Rebuilding the whole string from the parsed build number rejects any text before or after the
  // expected format.
  EXPECT_EQ(version, L"Version 1.0 Build " + std::to_wstring(build));
  EXPECT_FALSE(about().TextOf(about().Item(TW_IDC_NOTICE)).empty());

  // The web button takes one frame of the resource library's bitmap.
  HWND button = about().Item(TW_IDC_WEB_BUTTON);
  ASSERT_NE(button, nullptr);
  wchar_t className[64];
  GetClassNameW(button, className, 64);
  EXPECT_STREQ(className, L"Veltrane BitButton");
  // GetModuleHandleW finds resources.dll only if the loaded library has already brought it into
  // the process.
  HMODULE resources = GetModuleHandleW((library_->folder() + L"resources.dll").c_str());
  ASSERT_NE(resources, nullptr);
  HBITMAP strip = LoadBitmapW(resources, MAKEINTRESOURCEW(TW_IDB_WEB_BUTTON));
  BITMAP info = {};
  ASSERT_TRUE(GetObjectW(strip, sizeof info, &info));
  DeleteObject(strip);
  RECT client;
  GetClientRect(button, &client);
  EXPECT_EQ(client.right, info.bmWidth);
  // The button's client area is the bitmap's full width and a third of its height.
  EXPECT_EQ(client.bottom, info.bmHeight / 3);
  EXPECT_TRUE(about().CloseWith(IDCANCEL));
}

TEST_F(AboutDialogTest, OkWritesBothCheckBoxesToTheUsersHiveOnly) {
  // The user hive says yes before the settings refresh, so the knob box starts checked.
  testing::StoreText(HKEY_CURRENT_USER, kKnobs, "yes");
  services_->RefreshSettings(1.0f);
  services_->SetAboutOptions(2, false);  // show the crop option too
  Show(false);
  EXPECT_TRUE(about().Shown(TW_IDC_KNOBS_DRAG_VERTICAL));
  EXPECT_TRUE(about().Shown(TW_IDC_CROP_OVERSCAN));
  EXPECT_TRUE(about().Checked(TW_IDC_KNOBS_DRAG_VERTICAL));
  EXPECT_FALSE(about().Checked(TW_IDC_CROP_OVERSCAN));
  about().Click(TW_IDC_KNOBS_DRAG_VERTICAL);
  about().Click(TW_IDC_CROP_OVERSCAN);
  ASSERT_TRUE(about().CloseWith(IDOK));
  // Toggling flipped knob from yes to no and crop from no to yes. The machine hive must stay
  // untouched.
  EXPECT_EQ(UserText(kKnobs), "no");
  EXPECT_EQ(UserText(kCrop), "yes");
  EXPECT_FALSE(testing::ReadStored(HKEY_LOCAL_MACHINE, kKnobs).has_value());
  EXPECT_FALSE(testing::ReadStored(HKEY_LOCAL_MACHINE, kCrop).has_value());
  EXPECT_FALSE(services_->GetKnobsDragVertical());
  EXPECT_TRUE(services_->GetCropOverscan());
}

TEST_F(AboutDialogTest, CancelLeavesRegistryAndSettingsAlone) {
  // Crop is set only in the machine hive, yet the box still shows checked. Cancel then writes
  // neither value to the user hive.
  testing::StoreText(HKEY_LOCAL_MACHINE, kCrop, "yes");
  services_->RefreshSettings(1.0f);
  services_->SetAboutOptions(2, false);
  Show(false);
  EXPECT_TRUE(about().Checked(TW_IDC_CROP_OVERSCAN));
  about().Click(TW_IDC_KNOBS_DRAG_VERTICAL);
  about().Click(TW_IDC_CROP_OVERSCAN);
  ASSERT_TRUE(about().CloseWith(IDCANCEL));
  EXPECT_FALSE(UserText(kKnobs).has_value());
  EXPECT_FALSE(UserText(kCrop).has_value());
  EXPECT_FALSE(services_->GetKnobsDragVertical());
  EXPECT_TRUE(services_->GetCropOverscan());
}

// The option mask hides check boxes and the dialog closes the gap: 16 dialog
// units per hidden option, 60 when the whole group goes.
TEST_F(AboutDialogTest, HiddenOptionsShortenTheDialogAndStayHidden) {
  // With both options shown, measures the full height and positions that later dialogs are
  // compared against.
  services_->SetAboutOptions(2, false);
  Show(false);
  const int full = about().Height();
  const int okTop = about().Place(IDOK).top;
  const int knobTop = about().Place(TW_IDC_KNOBS_DRAG_VERTICAL).top;
  // These are the 16 and 60 dialog-unit gaps, converted by the session to the dialog's pixels.
  const int row = about().VerticalUnits(16), group = about().VerticalUnits(60);
  ASSERT_TRUE(about().CloseWith(IDCANCEL));

  // Default mask: the crop option is hidden.
  services_->SetAboutOptions(2, true);
  Show(false);
  EXPECT_TRUE(about().Shown(TW_IDC_KNOBS_DRAG_VERTICAL));
  EXPECT_FALSE(about().Shown(TW_IDC_CROP_OVERSCAN));
  EXPECT_TRUE(about().Shown(TW_IDC_OPTIONS));
  EXPECT_EQ(about().Height(), full - row);
  EXPECT_EQ(about().Place(IDOK).top, okTop - row);
  ASSERT_TRUE(about().CloseWith(IDCANCEL));

  // Hiding the knob option as well removes the whole group; OK still writes
  // both values with the states they were shown with.
  Show(true);
  EXPECT_FALSE(about().Shown(TW_IDC_KNOBS_DRAG_VERTICAL));
  EXPECT_FALSE(about().Shown(TW_IDC_CROP_OVERSCAN));
  EXPECT_FALSE(about().Shown(TW_IDC_OPTIONS));
  EXPECT_EQ(about().Height(), full - group);
  EXPECT_EQ(about().Place(IDOK).top, okTop - group);
  ASSERT_TRUE(about().CloseWith(IDOK));
  EXPECT_EQ(UserText(kKnobs), "no");
  EXPECT_EQ(UserText(kCrop), "no");

  // The knob option stays hidden for the process; the crop option moves up
  // into its place.
  services_->SetAboutOptions(2, false);
  Show(false);
  EXPECT_FALSE(about().Shown(TW_IDC_KNOBS_DRAG_VERTICAL));
  EXPECT_TRUE(about().Shown(TW_IDC_CROP_OVERSCAN));
  EXPECT_EQ(about().Place(TW_IDC_CROP_OVERSCAN).top, knobTop);
  EXPECT_EQ(about().Height(), full - row);
  ASSERT_TRUE(about().CloseWith(IDCANCEL));
}

TEST_F(AboutDialogTest, ASecondRequestWhileOneIsOpenReturnsAtOnce) {
  Show(false);
  // The second request runs on another thread, so a blocking call would only time out the wait.
  // The only dialog found must still be the first one.
  auto second = std::async(std::launch::async, [this] { services_->ShowAbout(nullptr, false); });
  EXPECT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(testing::FindAboutDialog(), about().dialog());
  ASSERT_TRUE(about().CloseWith(IDCANCEL));
  // Closed: the next request opens a dialog again.
  Show(false);
  EXPECT_TRUE(about().CloseWith(IDCANCEL));
}

TEST(AboutWithoutResources, NoTemplateNoDialog) {
  testing::LoadedLibrary library(false);
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  // Runs on another thread so that a dialog which did open would not block the test. The call must
  // return within 10 seconds and leave no dialog.
  auto shown = std::async(std::launch::async, [object] { object->GetProductServices()->ShowAbout(nullptr, false); });
  EXPECT_EQ(shown.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(testing::FindAboutDialog(), nullptr);
  object->Release();
}

}  // namespace
}  // namespace tw
