// Helpers for the adapters' tests: throw-away folders holding copies of the
// stub libraries under their real names, the stubs' state, and test-owned
// "Install Path" registry values.
#pragma once
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/adapters/support/stub_custom_ui.h"
#include "tests/adapters/support/stub_library.h"

namespace tw::testing {

// The stubs as built, beside the test program.
constexpr wchar_t kStubLibraryFile[] = L"StubTintwell.dll";
constexpr wchar_t kStubCustomUIFile[] = L"StubVtCustomUI.dll";
constexpr wchar_t kStubAdapterFile[] = L"StubAdapter.dll";

// The test program's folder, with a trailing backslash.
std::wstring ProgramFolder();

// A fresh folder below the temporary folder, removed with the copies made
// into it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // With a trailing backslash.
  const std::wstring& path() const { return path_; }
  // Copies the built file `builtName` (beside the test program) here as
  // `name`; returns the copy's path.
  std::wstring Copy(const std::wstring& builtName, const std::wstring& name);

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

// The process's current folder set to `folder` for the object's life: a
// project or media folder of the host's, where anyone may plant a file.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::wstring& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

  bool changed() const { return changed_; }

 private:
  std::wstring saved_;
  bool changed_ = false;
};

// A stand-in adapter module loaded from a folder of its own, so that "beside
// the adapter" means that folder.
class StandInAdapter {
 public:
  StandInAdapter();
  ~StandInAdapter();
  StandInAdapter(const StandInAdapter&) = delete;
  StandInAdapter& operator=(const StandInAdapter&) = delete;

  HINSTANCE module() const { return module_; }
  TempFolder& folder() { return folder_; }

 private:
  TempFolder folder_;
  HINSTANCE module_ = nullptr;
};

// Readable test failures.
std::ostream& operator<<(std::ostream& out, StubEvent event);

// The state of a loaded stub, or null when `module` is not one.
StubLibraryState* StubLibraryStateOf(HMODULE module);
StubCustomUIState* StubCustomUIStateOf(HMODULE module);
// The module loaded from `path`, or null when none is (or the path is empty).
HMODULE LoadedModule(const std::wstring& path);

// The product's own key: the plug-ins find the library through it. Tests
// that write it hold the install-path lock.
constexpr wchar_t kProductKey[] = L"Veltrane Tintwell for Windows";

// "Install Path" values under "Software\Veltrane\<product>" in
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, removed afterwards, and before:
// a test process that died may have left the product's key behind. The
// product name is the test's own unless given.
class InstallPathKey {
 public:
  explicit InstallPathKey(std::wstring product = {});
  ~InstallPathKey();
  InstallPathKey(const InstallPathKey&) = delete;
  InstallPathKey& operator=(const InstallPathKey&) = delete;

  const std::wstring& product() const { return product_; }
  // Stores `value` as REG_SZ under `root`.
  bool Set(HKEY root, const std::wstring& value);

 private:
  void Remove();

  std::wstring product_;
};

// The real library and its resources copied into a folder of their own,
// registered as the product's "Install Path" in HKEY_CURRENT_USER: how the
// adapters find the library a user installed.
class InstalledLibrary {
 public:
  InstalledLibrary();
  InstalledLibrary(const InstalledLibrary&) = delete;
  InstalledLibrary& operator=(const InstalledLibrary&) = delete;

  bool registered() const { return registered_; }
  const std::wstring& folder() const { return folder_.path(); }
  std::wstring file() const { return folder_.path() + L"Tintwell.dll"; }

 private:
  InstallPathKey key_{kProductKey};
  TempFolder folder_;
  bool registered_ = false;
};

}  // namespace tw::testing
