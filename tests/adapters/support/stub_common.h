// What the stub libraries share: the log of their releases and unloads, kept
// in the test's own memory so that it outlives them, and the record of the
// folder each was loaded from.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace tw::testing {

enum class StubEvent : int32_t {
  LibraryReleased,   // Release of a stub library object
  LibraryUnloaded,   // the stub effects library left the process
  CustomUIReleased,  // Release of a stub dialog object
  CustomUIUnloaded,  // the stub dialog library left the process
};

struct StubEventLog {
  static constexpr int kCapacity = 32;
  int32_t count = 0;  // may exceed kCapacity; only the first events are kept
  StubEvent events[kCapacity] = {};

  void Add(StubEvent event) {
    if (count < kCapacity) events[count] = event;
    ++count;
  }
  std::vector<StubEvent> Kept() const {
    return std::vector<StubEvent>(events, events + std::min(count, kCapacity));
  }
};

// The stubs' DllMain work: at attach, records the folder of `module` (with a
// trailing backslash; empty when unknown); at detach, logs `unloaded`.
inline void NoteAttachOrDetach(HINSTANCE module, DWORD reason, wchar_t (&folder)[MAX_PATH],
                               StubEventLog* log, StubEvent unloaded) {
  if (reason == DLL_PROCESS_DETACH && log != nullptr) log->Add(unloaded);
  if (reason != DLL_PROCESS_ATTACH) return;
  const DWORD n = GetModuleFileNameW(module, folder, MAX_PATH);
  wchar_t* slash = std::wcsrchr(folder, L'\\');
  if (n == 0 || n >= MAX_PATH || slash == nullptr) {
    folder[0] = L'\0';
    return;
  }
  slash[1] = L'\0';
}

}  // namespace tw::testing
