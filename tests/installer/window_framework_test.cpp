/*
 * Exercises the window framework on the test thread: the Window base class with its class
 * registration, creation, command routing and child placement, the MessageLoop quit flag, the
 * WinListView wrapper, and the system folder browser. RecordingWindow overrides the virtual hooks
 * to count and record what reaches them, and it can set a loop's quit flag from inside dispatch.
 * Dialogs finds the system dialogs of this process, so that a helper thread can cancel the modal
 * browser.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "installer/list_view.h"
#include "installer/shell_dialog.h"
#include "installer/window.h"
#include "installer_testing.h"

namespace {

using tw::testing::Text;

// A top-level window that records what reaches its operations.
class RecordingWindow : public Window {
 public:
  // Destroys the window here, while the derived overrides are still in force. Once the base
  // destructor runs, virtual calls reach only the base versions, and OnDestroy would not be
  // recorded.
  ~RecordingWindow() override { DestroyLiveWindow(); }
  const wchar_t* GetClassName() const override { return L"TwInstallerTestWindow"; }
  void OnCreate() override { ++created; }
  void OnDestroy() override { ++destroyed; }
  LRESULT OnCommand(int id, int code, HWND control) override {
    commandId = id;
    commandControl = control;
    return 7;
  }
  void OnMenuCommand(int id) override { menuId = id; }
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP) {
      ++dispatched;
      // Setting the flag from inside dispatch lets the MessageLoop test observe when the loop
      // checks it.
      if (loop != nullptr) loop->quit = true;
      return 0;
    }
    return Window::WndProc(message, wParam, lParam);
  }
  bool CreateTopLevel() { return Create(nullptr, 0, 0, 300, 200, L"test", 0, false); }

  int created = 0, destroyed = 0, commandId = 0, menuId = 0, dispatched = 0;
  HWND commandControl = nullptr;
  MessageLoop* loop = nullptr;
};

TEST(Window, RegistersItsClassAgainAndRecreatesItsWindow) {
  RecordingWindow window;
  EXPECT_TRUE(window.RegisterClass());
  // A second registration of the same class is also expected to succeed.
  EXPECT_TRUE(window.RegisterClass());
  EXPECT_FALSE(Window().RegisterClass());

  ASSERT_TRUE(window.CreateTopLevel());
  const HWND first = window.GetHwnd();
  EXPECT_EQ(window.created, 1);
  // Creating again is expected to destroy the first window, firing OnDestroy once, before creating
  // a new one.
  ASSERT_TRUE(window.CreateTopLevel());
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(window.destroyed, 1);
  EXPECT_EQ(window.created, 2);
  EXPECT_NE(window.GetHwnd(), first);
  // A window destroyed from outside leaves the object without one.
  DestroyWindow(window.GetHwnd());
  EXPECT_EQ(window.GetHwnd(), nullptr);
  EXPECT_EQ(window.destroyed, 2);
}

TEST(Window, RoutesMenuAndControlCommands) {
  RecordingWindow window;
  ASSERT_TRUE(window.CreateTopLevel());
  // With a zero lParam and a zero notification code, the Win32 convention marks the command as
  // coming from a menu. It goes to OnMenuCommand, returns 0, and leaves commandId untouched.
  EXPECT_EQ(SendMessageW(window.GetHwnd(), WM_COMMAND, MAKEWPARAM(5, 0), 0), 0);
  EXPECT_EQ(window.menuId, 5);
  EXPECT_EQ(window.commandId, 0);

  const Window button = CreateButton(window.GetHwnd(), GetModuleHandleW(nullptr), L"Press", 42, 0, 0, 50, 20);
  ASSERT_TRUE(button.IsLive());
  EXPECT_EQ(window.GetChildWindow(42).GetHwnd(), button.GetHwnd());
  EXPECT_EQ(button.GetParentWindow().GetHwnd(), window.GetHwnd());
  EXPECT_EQ(SendMessageW(window.GetHwnd(), WM_COMMAND, MAKEWPARAM(42, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button.GetHwnd())),
            7);
  EXPECT_EQ(window.commandId, 42);
  EXPECT_EQ(window.commandControl, button.GetHwnd());
  // Created buttons are given the stock GUI font.
  EXPECT_EQ(SendMessageW(button.GetHwnd(), WM_GETFONT, 0, 0),
            reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
}

TEST(Window, SetPositionMovesOnlyChildWindows) {
  RecordingWindow window;
  ASSERT_TRUE(window.CreateTopLevel());
  Window text = CreateStaticText(window.GetHwnd(), GetModuleHandleW(nullptr), L"Text", 0, 0, 10, 10);
  // The static text gets ID 100 even though none was passed. The confirmation window's main text
  // uses that same ID.
  EXPECT_EQ(GetDlgCtrlID(text.GetHwnd()), 100);
  text.SetPosition(5, 6, 70, 20);
  // Width and height of -1 keep the size set just before, so only the position changes.
  text.SetPosition(8, 9, -1, -1);
  RECT r;
  GetWindowRect(text.GetHwnd(), &r);
  MapWindowPoints(nullptr, window.GetHwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 9);
  EXPECT_EQ(r.right - r.left, 70);
  EXPECT_EQ(r.bottom - r.top, 20);

  RECT before, after;
  GetWindowRect(window.GetHwnd(), &before);
  window.SetPosition(50, 50, 10, 10);  // top-level: left alone
  GetWindowRect(window.GetHwnd(), &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

// Three messages are posted. The first is dispatched and sets the flag; the loop then takes the
// second and ends without dispatching it; the third is left in the queue.
TEST(MessageLoop, EndsAtTheMessageAfterTheFlagWasSetWithoutDispatchingIt) {
  RecordingWindow window;
  ASSERT_TRUE(window.CreateTopLevel());
  MessageLoop loop;
  loop.quit = true;  // Run starts afresh
  window.loop = &loop;
  PostMessageW(window.GetHwnd(), WM_APP, 0, 0);
  PostMessageW(window.GetHwnd(), WM_APP, 0, 0);
  PostMessageW(window.GetHwnd(), WM_APP, 0, 0);
  loop.Run();
  EXPECT_EQ(window.dispatched, 1);
  MSG left;
  int remaining = 0;
  while (PeekMessageW(&left, window.GetHwnd(), WM_APP, WM_APP, PM_REMOVE)) ++remaining;
  EXPECT_EQ(remaining, 1);
}

TEST(WinListView, InsertsClampsChecksAndReadsRows) {
  RecordingWindow window;
  ASSERT_TRUE(window.CreateTopLevel());
  WinListView list = CreateListView(window.GetHwnd(), 0, 0, 200, 100);
  ASSERT_TRUE(list.IsLive());
  // The list view is created with ID 101, which is the list's ID in the confirmation window.
  EXPECT_EQ(GetDlgCtrlID(list.GetHwnd()), 101);
  EXPECT_EQ(GetWindowLongW(list.GetHwnd(), GWL_STYLE) & 0xFFFF, 0xC009);
  EXPECT_EQ(SendMessageW(list.GetHwnd(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x10025);

  list.AddColumn(L"Second", 50, false);
  // Passing true inserts the column at index 0, ahead of "Second".
  list.AddColumn(L"First", 60, true);  // goes in front
  wchar_t heading[32] = {};
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT;
  column.pszText = heading;
  column.cchTextMax = 32;
  SendMessageW(list.GetHwnd(), LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  EXPECT_EQ(std::wstring(heading), L"First");

  list.AppendRow({L"b0", L"b1"});
  list.InsertRow(0, {L"a0", L"a1"});
  list.InsertRow(99, {L"c0"});  // beyond the end: appended
  ASSERT_EQ(list.GetRowCount(), 3);
  EXPECT_EQ(Text(list.GetItemText(0, 0)), L"a0");
  EXPECT_EQ(Text(list.GetItemText(0, 1)), L"a1");
  EXPECT_EQ(Text(list.GetItemText(1, 0)), L"b0");
  EXPECT_EQ(Text(list.GetItemText(2, 0)), L"c0");
  // Reading a row past the end gives an empty text.
  EXPECT_EQ(Text(list.GetItemText(7, 0)), L"");
  // Texts come back with at most 259 characters.
  list.AppendRow({std::wstring(300, L'x').c_str()});
  EXPECT_EQ(Text(list.GetItemText(3, 0)), std::wstring(259, L'x'));
  // Removes the long row, so the three original rows remain for the check tests.
  list.DeleteRow(3);
  EXPECT_EQ(Text(list.GetItemText(0, 0)), L"a0");

  EXPECT_TRUE(list.GetCheckedRows().empty());
  list.SetChecked(1);
  EXPECT_EQ(list.GetCheckedRows(), std::vector<int>{1});
  list.CheckAll();
  // CheckAll is expected to check every row, giving indexes 0 to 2.
  EXPECT_EQ(list.GetCheckedRows(), (std::vector<int>{0, 1, 2}));

  LVITEMW select = {};
  select.stateMask = LVIS_SELECTED;
  select.state = LVIS_SELECTED;
  SendMessageW(list.GetHwnd(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});

  list.DeleteRow(0);
  // Deleting row 0 shifts the later rows up by one index.
  EXPECT_EQ(Text(list.GetItemText(0, 0)), L"b0");
  list.DeleteAllRows();
  EXPECT_EQ(list.GetRowCount(), 0);
}

// The top-level dialog windows of this process.
std::vector<HWND> Dialogs() {
  std::vector<HWND> found;
  // "#32770" is the system class of standard dialogs, which the folder browser uses.
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
       w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w)) found.push_back(w);
  }
  return found;
}

TEST(CShellDialog, TheSystemBrowserCancelledGivesNothing) {
  wchar_t buffer[MAX_PATH] = L"stale";
  // A null buffer is expected to return false without showing anything, so no helper is needed for
  // this call.
  EXPECT_FALSE(CShellDialog().BrowseForFolder(nullptr, nullptr));
  // The browser runs modally here; a helper cancels it once it shows.
  std::atomic<bool> cancelled{false};
  std::thread helper([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 20 ms for up to 30 seconds, posting IDCANCEL to each visible dialog of this
    // process once one appears.
    while (!cancelled && std::chrono::steady_clock::now() < until) {
      for (HWND dialog : Dialogs()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        cancelled = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // Blocks this thread in the modal browser until the helper's cancel arrives.
  const bool chosen = CShellDialog().BrowseForFolder(nullptr, buffer);
  helper.join();
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(chosen);
  // After a cancel, the buffer is expected to be cleared rather than keep "stale".
  EXPECT_EQ(buffer[0], L'\0');
}

}  // namespace
