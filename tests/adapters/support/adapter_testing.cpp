/*
 * Implements the test helpers on the Windows API. Temporary folders are named by process id and a
 * per-process serial, and copies of built files made into them are deleted with them. It also
 * swaps the current folder, finds a stub's state through its export, and keeps registry
 * install-path keys that are cleared both when made and when destroyed.
 */
#include "tests/adapters/support/adapter_testing.h"

#include "adapters/link/lib_link.h"

namespace tw::testing {

namespace {

constexpr wchar_t kVeltraneKey[] = L"Software\\Veltrane\\";

int NextSerial() {
  static int serial = 0;
  return ++serial;
}

// The serial only rises within a process, so together with the process id every folder or product
// name made here differs from the others.
std::wstring ProcessUnique() {
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(NextSerial());
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  // GetModuleFileNameW returns the length copied, which bounds the string; rfind + 1 keeps the
  // trailing backslash.
  const std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return full.substr(0, full.rfind(L'\\') + 1);
}

CurrentFolder::CurrentFolder(const std::wstring& folder) {
  wchar_t saved[MAX_PATH * 2] = {};
  GetCurrentDirectoryW(MAX_PATH * 2, saved);
  saved_ = saved;
  // changed() reports whether the switch worked; the destructor restores the saved folder either
  // way.
  changed_ = SetCurrentDirectoryW(folder.c_str()) != FALSE;
}

CurrentFolder::~CurrentFolder() { SetCurrentDirectoryW(saved_.c_str()); }

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  path_ = std::wstring(temp, n) + L"tintwell-adapter-" + ProcessUnique() + L"\\";
  CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
  // Only copies that succeeded are listed, so only they are deleted, and RemoveDirectoryW succeeds
  // only if nothing else was left behind.
  for (const std::wstring& file : files_) DeleteFileW(file.c_str());
  RemoveDirectoryW(path_.c_str());
}

std::wstring TempFolder::Copy(const std::wstring& builtName, const std::wstring& name) {
  const std::wstring copy = path_ + name;
  // An existing copy is overwritten. The path is returned even when the copy failed, so a caller
  // then finds or loads nothing there.
  if (CopyFileW((ProgramFolder() + builtName).c_str(), copy.c_str(), FALSE)) files_.push_back(copy);
  return copy;
}

StandInAdapter::StandInAdapter() {
  // folder_ is declared before module_, so the folder exists before the load and is removed only
  // after FreeLibrary in the destructor.
  module_ = LoadLibraryW(folder_.Copy(kStubAdapterFile, L"Adapter.dll").c_str());
}

StandInAdapter::~StandInAdapter() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::ostream& operator<<(std::ostream& out, StubEvent event) {
  switch (event) {
    case StubEvent::LibraryReleased:
      return out << "LibraryReleased";
    case StubEvent::LibraryUnloaded:
      return out << "LibraryUnloaded";
    case StubEvent::CustomUIReleased:
      return out << "CustomUIReleased";
    case StubEvent::CustomUIUnloaded:
      return out << "CustomUIUnloaded";
  }
  // Values outside the named events print as their number.
  return out << static_cast<int>(event);
}

StubLibraryState* StubLibraryStateOf(HMODULE module) {
  const auto state = FindExport<StubLibraryStateProc>(module, "StubLibraryState");
  return state != nullptr ? state() : nullptr;
}

StubCustomUIState* StubCustomUIStateOf(HMODULE module) {
  const auto state = FindExport<StubCustomUIStateProc>(module, "StubCustomUIState");
  return state != nullptr ? state() : nullptr;
}

HMODULE LoadedModule(const std::wstring& path) {
  // GetModuleHandleW adds no reference, so the handle is valid only while the module stays loaded.
  return path.empty() ? nullptr : GetModuleHandleW(path.c_str());
}

InstallPathKey::InstallPathKey(std::wstring product)
    : product_(product.empty() ? L"Tintwell Test " + ProcessUnique() : std::move(product)) {
  // Clearing at construction removes a key left by a test process that died.
  Remove();
}

InstallPathKey::~InstallPathKey() { Remove(); }

void InstallPathKey::Remove() {
  const std::wstring key = kVeltraneKey + product_;
  // Both roots are tried and the results ignored, so a key that does not exist costs nothing.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    RegDeleteKeyW(root, key.c_str());
    RegDeleteKeyW(root, L"Software\\Veltrane");  // fails while other keys remain
  }
}

bool InstallPathKey::Set(HKEY root, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, (kVeltraneKey + product_).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The REG_SZ size includes the terminator: a 3-character path takes (3 + 1) * 2 = 8 bytes.
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const bool stored = RegSetValueExW(key, L"Install Path", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return stored;
}

InstalledLibrary::InstalledLibrary() {
  folder_.Copy(L"Tintwell.dll", L"Tintwell.dll");
  folder_.Copy(L"resources.dll", L"resources.dll");
  // key_ is declared first, so its leftovers are already cleared, and it is removed after the
  // folder on destruction. registered() reports whether the folder path was written under
  // HKEY_CURRENT_USER.
  registered_ = key_.Set(HKEY_CURRENT_USER, folder_.path());
}

}  // namespace tw::testing
