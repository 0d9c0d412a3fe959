// Drives the modal about dialog from a test: the dialog runs on its own thread
// (ShowAbout returns only when it closes) and the test finds it and sends it
// window messages.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "effects/services/resource_ids.h"

namespace tw::testing {

inline constexpr wchar_t kAboutTitle[] = L"Veltrane Tintwell for Windows";

// A top-level dialog of this process with the about dialog's title, or null.
inline HWND FindAboutDialog() {
  HWND found = nullptr;
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", kAboutTitle); w;
       w = FindWindowExW(nullptr, w, L"#32770", kAboutTitle)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w)) found = w;
  }
  return found;
}

class AboutSession {
 public:
  // Runs `show` (a ShowAbout call) on its own thread and waits for the dialog.
  explicit AboutSession(std::function<void()> show) : done_(std::async(std::launch::async, std::move(show))) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(dialog_ = FindAboutDialog()) && std::chrono::steady_clock::now() < until &&
           done_.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    }
  }
  ~AboutSession() {
    if (done_.valid() && done_.wait_for(std::chrono::seconds(0)) != std::future_status::ready && dialog_) {
      PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }
  }

  HWND dialog() const { return dialog_; }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Shown(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
  void Click(int id) const { SendMessageW(Item(id), BM_CLICK, 0, 0); }
  std::wstring TextOf(HWND window) const {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }
  // The item's rectangle in the dialog's client coordinates.
  RECT Place(int id) const {
    RECT r;
    GetWindowRect(Item(id), &r);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  int Height() const {
    RECT r;
    GetWindowRect(dialog_, &r);
    return r.bottom - r.top;
  }
  int VerticalUnits(int units) const {
    RECT r = {0, 0, 0, units};
    MapDialogRect(dialog_, &r);
    return r.bottom;
  }

  // Presses a button of the dialog and waits until ShowAbout has returned.
  bool CloseWith(int id) {
    Click(id);
    return Finished();
  }
  bool Finished() { return done_.wait_for(std::chrono::seconds(20)) == std::future_status::ready; }

 private:
  std::future<void> done_;
  HWND dialog_ = nullptr;
};

}  // namespace tw::testing
