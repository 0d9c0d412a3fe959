#include "adapters/avx/companion.h"

#include <cstdarg>
#include <cstdint>
#include <cwchar>

#include "adapters/avx/avx_module.h"

namespace tw::avx {

namespace {

DWORD WINAPI WaitHelperThread(void* process) {
  WaitForSingleObject(process, INFINITE);
  if (IEffectLibrary* library = Library()) {
    if (IProductServices* services = library->GetProductServices()) services->RefreshSettings(1.0f);
  }
  CloseHandle(process);
  // Gives back the reference StartWaitThread took; this may unload the
  // module, which is why the thread ends inside the same call.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const wchar_t*>(&WaitHelperThread), &self);
  FreeLibraryAndExitThread(self, 0);
}

unsigned long WindowNumber(HWND window) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
}

}  // namespace

HANDLE StartHelperProcess(const wchar_t* format, ...) {
  const VtUnicodeString install = TheLink().GetInstalledFilePath("");
  const size_t length = install.Length();
  const size_t appended = sizeof kCompanionFolder / sizeof kCompanionFolder[0] - 1;
  if (length == 0 || length + appended >= kCompanionBufferChars) return nullptr;
  wchar_t folder[kCompanionBufferChars] = {};
  wmemcpy(folder, install.GetBuffer(), length);
  wmemcpy(folder + length, kCompanionFolder, appended);

  wchar_t command[kCompanionBufferChars] = {};
  va_list arguments;
  va_start(arguments, format);
  const int written = _vsnwprintf(command, kCompanionBufferChars - 1, format, arguments);
  va_end(arguments);
  if (written < 0) return nullptr;  // a cut command would start something else

  // The system folder's own program: a bare name would first be looked for
  // in the host's current folder, which is often one that others can write.
  wchar_t program[MAX_PATH] = {};
  const UINT system = GetSystemDirectoryW(program, MAX_PATH);
  const size_t named = sizeof kCompanionProgram / sizeof kCompanionProgram[0];
  if (system == 0 || system + named >= MAX_PATH) return nullptr;
  program[system] = L'\\';
  wmemcpy(program + system + 1, kCompanionProgram, named);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(program, command, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &started)) {
    return nullptr;
  }
  CloseHandle(started.hThread);
  return started.hProcess;
}

void StartWaitThread(HANDLE process) {
  if (process == nullptr) return;
  HMODULE self = nullptr;
  HANDLE thread = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const wchar_t*>(&WaitHelperThread),
                         &self)) {
    thread = CreateThread(nullptr, 0, WaitHelperThread, process, 0, nullptr);
  }
  if (thread == nullptr) {
    // The companion runs on; only the settings are not refreshed after it.
    if (self != nullptr) FreeLibrary(self);
    CloseHandle(process);
    return;
  }
  CloseHandle(thread);
}

void StartInfoCompanion() {
  StartWaitThread(StartHelperProcess(kInfoCommand, GetCurrentProcessId(), WindowNumber(GetActiveWindow())));
}

void StartHelpCompanion(int32_t effectIndex) {
  StartWaitThread(StartHelperProcess(kHelpCommand, GetCurrentProcessId(), WindowNumber(GetActiveWindow()),
                                     static_cast<int>(kEffectHelpTopicBase + effectIndex)));
}

}  // namespace tw::avx
