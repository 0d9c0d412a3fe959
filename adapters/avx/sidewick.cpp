// Sidewick.dll, the AVX plug-in's companion. rundll32.exe runs one of its two
// entry points in a process of its own (see companion.h): the help viewer for
// a topic, or the about dialog. It links the effects library as the plug-in
// does, from the registered install folder, and calls the library's product
// services.
#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "adapters/avx/avx_module.h"

using namespace tw;
using namespace tw::avx;

namespace {

// Exists exactly while an about dialog of a companion is open, in any process.
constexpr wchar_t kInfoDialogMutex[] = L"Veltrane Sidewick - Info Dialog Mutex";

HWND WindowOf(unsigned long number) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(number)); }

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return ModuleEntry(module, reason, reserved);
}

// rundll32's entry points: window, instance and show state are not read; the
// tail is "<host process> <window> <topic>".
extern "C" void CALLBACK OpenHelpW(HWND, HINSTANCE, wchar_t* tail, int) {
  IEffectLibrary* library = Library();
  if (library == nullptr) return;
  IProductServices* services = library->GetProductServices();
  if (services == nullptr || tail == nullptr || tail[0] == L'\0') return;
  unsigned long process = 0, window = 0, topic = 0;
  swscanf(tail, L"%lu %lu %lu", &process, &window, &topic);
  services->OpenHelp(WindowOf(window), static_cast<int32_t>(topic), true);
}

// The tail is "<host process> <window>". One about dialog at a time on the
// desktop: a second companion ends without one.
extern "C" void CALLBACK InfoDialogW(HWND, HINSTANCE, wchar_t* tail, int) {
  IEffectLibrary* library = Library();
  if (library == nullptr) return;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kInfoDialogMutex);
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return;
  }
  IProductServices* services = library->GetProductServices();
  if (services != nullptr && tail != nullptr && tail[0] != L'\0') {
    unsigned long process = 0, window = 0;
    swscanf(tail, L"%lu %lu", &process, &window);
    services->ShowAbout(WindowOf(window), true);
  }
  if (mutex != nullptr) CloseHandle(mutex);
}
