/*
 * Drives the folder confirmation window end to end from a test thread while the window runs its
 * own loop on a second thread. ConfirmSession starts that thread, waits for the window to appear,
 * and then sends it messages: clicks, list-view state changes and double-click notifications. It
 * reads back rows, texts and control rectangles, and the folders Run returns. FakeBrowser replaces
 * the folder browser with a queue of answers, so the Add path and double-click paths run without a
 * real dialog. The tests cover layout and resizing, which rows OK returns, the ways to confirm
 * nothing, and adding or replacing folders.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "installer/path_confirm_window.h"
#include "installer_testing.h"

namespace {

using tw::testing::Texts;

// Stands in for the folder browser: hands out queued answers.
class FakeBrowser : public CShellDialog {
 public:
  struct Answer {
    bool chosen;
    std::wstring folder;
  };
  void Queue(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
  }
  int calls() const { return calls_; }
  // Runs on the window's thread while Queue runs on the test thread, hence the mutex. With nothing
  // queued it returns false, which is how a double-click with no answer queued counts as a
  // cancelled browser.
  bool BrowseForFolder(HWND owner, wchar_t* buffer) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++calls_;
    if (answers_.empty()) return false;
    const Answer a = answers_.front();
    answers_.pop_front();
    wcsncpy(buffer, a.folder.c_str(), MAX_PATH - 1);
    return a.chosen;
  }

 private:
  std::mutex mutex_;
  std::deque<Answer> answers_;
  std::atomic<int> calls_{0};
};

// Runs the window on a thread of its own, as the install pass does on its
// one thread, and finds it; the test drives it with messages. After Run has
// returned the window stays until Release.
class ConfirmSession {
 public:
  ConfirmSession(std::vector<std::wstring> paths, const std::string& dialogXml, CShellDialog* browser) {
    std::promise<std::vector<VtUnicodeString>> result;
    result_ = result.get_future();
    // The promise is moved into the lambda, and the lambda is mutable so that set_value may be
    // called on that copy. release_ stays a member and is reached through this.
    thread_ = std::thread([this, paths, dialogXml, browser, result = std::move(result)]() mutable {
      TiXmlDocument document;
      document.Parse(dialogXml.c_str(), nullptr, TIXML_ENCODING_UTF8);
      CInstallPathDialogHelper window(browser);
      std::vector<VtUnicodeString> proposed;
      for (const auto& p : paths) proposed.push_back(p.c_str());
      window.SetPaths(proposed);
      // The tests expect the proposed rows to still be shown, so this second, empty SetPaths must
      // leave the earlier list in place.
      window.SetPaths({});
      result.set_value(window.Run(TiXmlHandle(&document).FirstChildElement("Dialog"),
                                  GetModuleHandleW(nullptr), 107));
      // Keeps the CInstallPathDialogHelper object, and with it the window, alive after Run has
      // returned, until the destructor releases it.
      release_.get_future().wait();
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 10 ms for up to 30 seconds. If the window never shows, window_ stays null and
    // each test's ASSERT_NE stops it.
    while ((window_ = FindOwnWindow()) == nullptr && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~ConfirmSession() {
    // Closes the window only if Run is still looping. After Result has taken the value, the future
    // is no longer valid and nothing is posted.
    if (window_ != nullptr && result_.valid() &&
        result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      PostMessageW(window_, WM_CLOSE, 0, 0);
    }
    // Must come before join: the thread blocks on release_ after Run, so joining first would wait
    // forever.
    release_.set_value();
    thread_.join();
  }

  // A visible confirmation window of this process (other test programs may
  // show theirs at the same time).
  static HWND FindOwnWindow() {
    // Matches by class name and then keeps only a visible window owned by this process.
    for (HWND w = FindWindowExW(nullptr, nullptr, L"VTPWPathConfirmWndClass", nullptr); w;
         w = FindWindowExW(nullptr, w, L"VTPWPathConfirmWndClass", nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      if (process == GetCurrentProcessId() && IsWindowVisible(w)) return w;
    }
    return nullptr;
  }

  HWND window() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  HWND List() const { return Item(CInstallPathDialogHelper::kListId); }
  void Press(int id) const {
    // SendMessageW to a window on another thread blocks until that thread has handled the click,
    // so Rows() called right after sees the result.
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  }
  // OK and Cancel are posted, as clicks are: only the window's loop takes them,
  // so they cannot end it before it runs.
  void PressToEnd(int id) const {
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  }
  void DoubleClickList() const {
    // The header lives on this thread's stack. That works because SendMessageW returns only after
    // the window thread has read it, and both threads share one address space.
    NMHDR header = {List(), CInstallPathDialogHelper::kListId, static_cast<UINT>(NM_DBLCLK)};
    SendMessageW(window_, WM_NOTIFY, CInstallPathDialogHelper::kListId, reinterpret_cast<LPARAM>(&header));
  }
  void SetRowState(int row, UINT mask, UINT state) const {
    LVITEMW item = {};
    item.stateMask = mask;
    item.state = state;
    SendMessageW(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
  // State image 1 is the unchecked box and 2 the checked one. Rows reads the same index back by
  // shifting the state right by 12.
  void Uncheck(int row) const { SetRowState(row, LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1)); }
  void Select(int row) const { SetRowState(row, LVIS_SELECTED, LVIS_SELECTED); }
  // Each row's text as the control shows it, and whether it is checked.
  std::vector<std::pair<std::wstring, bool>> Rows() const {
    std::vector<std::pair<std::wstring, bool>> rows;
    const int count = static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      wchar_t text[512] = {};
      LVITEMW item = {};
      item.iSubItem = 0;
      item.pszText = text;
      item.cchTextMax = 512;
      SendMessageW(List(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      const UINT state = static_cast<UINT>(SendMessageW(List(), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
      rows.emplace_back(text, (state >> 12) == 2);
    }
    return rows;
  }
  std::wstring TextOf(HWND w) const {
    wchar_t text[256] = {};
    GetWindowTextW(w, text, 256);
    return text;
  }
  RECT Place(int id) const {
    RECT r;
    GetWindowRect(Item(id), &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // The confirmed folders once Run has returned.
  std::vector<std::wstring> Result() {
    // Waits up to 30 seconds. get() can be called only once, so Result is meant to be read a
    // single time per session.
    if (result_.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the window's loop did not end";
      return {};
    }
    return Texts(result_.get());
  }

 private:
  std::future<std::vector<VtUnicodeString>> result_;
  std::promise<void> release_;
  std::thread thread_;
  HWND window_ = nullptr;
};

const std::string kDialog =
    R"(<Dialog><Caption text="Install Premiere plug-ins"/><MainText text="Choose the folders\nbelow."/></Dialog>)";

TEST(PathConfirmWindow, ShowsTheProposedFoldersCheckedInItsLayout) {
  ConfirmSession s({L"C:\\A\\", L"D:\\B"}, kDialog, nullptr);
  ASSERT_NE(s.window(), nullptr);
  EXPECT_EQ(s.TextOf(s.window()), L"Install Premiere plug-ins");
  EXPECT_EQ(s.TextOf(s.Item(100)), L"Choose the folders\nbelow.");
  EXPECT_EQ(s.TextOf(s.Item(102)), L"Add path");
  EXPECT_EQ(s.TextOf(s.Item(103)), L"OK");
  EXPECT_EQ(s.TextOf(s.Item(104)), L"Cancel");
  EXPECT_EQ(s.Rows(), (std::vector<std::pair<std::wstring, bool>>{{L"C:\\A\\", true}, {L"D:\\B", true}}));
  // Only the high 16 bits are compared, which hold the generic window style flags rather than
  // control-specific ones.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(s.window(), GWL_STYLE)) & 0xFFFF0000u, 0x16CD0000u);

  RECT outer;
  GetWindowRect(s.window(), &outer);
  EXPECT_EQ(outer.right - outer.left, 600);
  EXPECT_EQ(outer.bottom - outer.top, 400);

  MINMAXINFO limits = {};
  SendMessageW(s.window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, 350);
  EXPECT_EQ(limits.ptMinTrackSize.y, 250);

  // The controls follow the client area when it changes.
  for (const SIZE size : {SIZE{600, 400}, SIZE{800, 500}}) {
    SetWindowPos(s.window(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(s.window(), &client);
    const int w = client.right, h = client.bottom;
    const struct {
      int id;
      RECT expected;
    } places[] = {
        {100, {10, 10, w - 10, 50}},
        {101, {10, 60, w - 10, h - 90}},
        {102, {10, h - 82, 130, h - 58}},
        {103, {w - 90, h - 32, w - 10, h - 8}},
        {104, {w - 178, h - 32, w - 98, h - 8}},
    };
    for (const auto& p : places) {
      SCOPED_TRACE(p.id);
      const RECT r = s.Place(p.id);
      EXPECT_TRUE(EqualRect(&r, &p.expected))
          << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    RECT listClient;
    GetClientRect(s.List(), &listClient);
    // The single column is expected to fill the list's client width at every size.
    EXPECT_EQ(SendMessageW(s.List(), LVM_GETCOLUMNWIDTH, 0, 0), listClient.right);
  }
  s.PressToEnd(CInstallPathDialogHelper::kCancelId);
  EXPECT_TRUE(s.Result().empty());
}

TEST(PathConfirmWindow, OkConfirmsTheCheckedRowsInListOrder) {
  // Three characters of "C:\" plus 297 x's make 300. The expected result carries all 300, past the
  // usual 260-character limit.
  const std::wstring longPath = L"C:\\" + std::wstring(297, L'x');  // 300 characters
  ConfirmSession s({L"C:\\A", L"C:\\B", longPath, L"C:\\A"}, kDialog, nullptr);
  ASSERT_NE(s.window(), nullptr);
  s.Uncheck(1);
  s.PressToEnd(CInstallPathDialogHelper::kOkId);
  // Row 1 is dropped, and the duplicate "C:\A" is kept in both places.
  EXPECT_EQ(s.Result(), (std::vector<std::wstring>{L"C:\\A", longPath, L"C:\\A"}));
  // The window stays on screen until its object goes.
  EXPECT_TRUE(IsWindowVisible(s.window()));
}

TEST(PathConfirmWindow, CancelClosingAndEmptyListsConfirmNothing) {
  const struct {
    const char* name;
    std::vector<std::wstring> paths;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*end)(ConfirmSession&);
  } cases[] = {
      {"cancel", {L"C:\\A"}, [](ConfirmSession& s) { s.PressToEnd(CInstallPathDialogHelper::kCancelId); }},
      {"closed (Alt+F4)", {L"C:\\A"},
       [](ConfirmSession& s) { PostMessageW(s.window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"all unchecked", {L"C:\\A", L"C:\\B"},
       [](ConfirmSession& s) {
         s.Uncheck(0);
         s.Uncheck(1);
         s.PressToEnd(CInstallPathDialogHelper::kOkId);
       }},
      {"no targets", {}, [](ConfirmSession& s) { s.PressToEnd(CInstallPathDialogHelper::kOkId); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfirmSession s(c.paths, "<Other/>", nullptr);
    ASSERT_NE(s.window(), nullptr);
    EXPECT_EQ(s.TextOf(s.window()), L"");
    c.end(s);
    EXPECT_TRUE(s.Result().empty());
  }
}

TEST(PathConfirmWindow, AddsAndReplacesFoldersFromTheBrowser) {
  FakeBrowser browser;
  ConfirmSession s({L"C:\\A", L"C:\\B"}, kDialog, &browser);
  ASSERT_NE(s.window(), nullptr);
  using Rows = std::vector<std::pair<std::wstring, bool>>;

  browser.Queue({true, L"D:\\Added"});
  // An accepted answer is appended as a new, checked row.
  s.Press(CInstallPathDialogHelper::kAddPathId);
  // Refused: cancelled, a location without a file system path, nothing.
  browser.Queue({false, L""});
  s.Press(CInstallPathDialogHelper::kAddPathId);
  browser.Queue({true, L"Network"});
  s.Press(CInstallPathDialogHelper::kAddPathId);
  EXPECT_EQ(s.Rows(), (Rows{{L"C:\\A", true}, {L"C:\\B", true}, {L"D:\\Added", true}}));

  // Double-clicking a selected row replaces it in place, checked.
  s.Uncheck(1);
  s.Select(1);
  browser.Queue({true, L"E:\\Edited"});
  s.DoubleClickList();
  EXPECT_EQ(s.Rows(), (Rows{{L"C:\\A", true}, {L"E:\\Edited", true}, {L"D:\\Added", true}}));
  // A cancelled browser leaves the row alone.
  s.Uncheck(1);
  s.DoubleClickList();
  EXPECT_EQ(s.Rows()[1], (std::pair<std::wstring, bool>{L"E:\\Edited", false}));

  // Without a selection, double-clicking appends.
  s.SetRowState(1, LVIS_SELECTED, 0);
  browser.Queue({true, L"C:\\A"});
  s.DoubleClickList();
  // Counts the six browser openings: three Add path presses and three double-clicks, including the
  // one with no answer queued.
  EXPECT_EQ(browser.calls(), 6);

  s.PressToEnd(CInstallPathDialogHelper::kOkId);
  EXPECT_EQ(s.Result(), (std::vector<std::wstring>{L"C:\\A", L"D:\\Added", L"C:\\A"}));
}

}  // namespace
