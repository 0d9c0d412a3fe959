// A private copy of Tintwell.dll (and, when asked, resources.dll) in a fresh
// folder, loaded as an adapter loads the library. Each copy is a module of its
// own, so every test starts with fresh library state.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "effects/engine/contracts.h"

namespace tw::testing {

inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return full.substr(0, full.rfind(L'\\') + 1);
}

class LoadedLibrary {
 public:
  explicit LoadedLibrary(bool withResources = true) {
    static int serial = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tintwell-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++serial) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    Copy(L"Tintwell.dll");
    if (withResources) Copy(L"resources.dll");
    module_ = LoadLibraryW((folder_ + L"Tintwell.dll").c_str());
    EXPECT_NE(module_, nullptr);
    getLibrary_ = reinterpret_cast<IEffectLibrary* (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module_, "GetEffectsLibrary")));
    canUnload_ = reinterpret_cast<bool (*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "CanUnloadDLLNow")));
  }
  ~LoadedLibrary() {
    if (module_) FreeLibrary(module_);
    for (const wchar_t* name : {L"Tintwell.dll", L"resources.dll"}) DeleteFileW((folder_ + name).c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  HMODULE module() const { return module_; }
  const std::wstring& folder() const { return folder_; }
  IEffectLibrary* GetEffectsLibrary() const { return getLibrary_(); }
  bool CanUnloadDLLNow() const { return canUnload_(); }

 private:
  void Copy(const wchar_t* name) {
    EXPECT_TRUE(CopyFileW((ProgramFolder() + name).c_str(), (folder_ + name).c_str(), FALSE)) << name;
  }

  std::wstring folder_;
  HMODULE module_ = nullptr;
  IEffectLibrary* (*getLibrary_)() = nullptr;
  bool (*canUnload_)() = nullptr;
};

// Calls slot `index` of an object's table directly, as a separately built
// caller does: this catches a slot that moved within the contracts header.
#if defined(__i386__)
#define TW_MEMBER_CALL __attribute__((thiscall))
#else
#define TW_MEMBER_CALL
#endif
template <class R, class... A>
R CallSlot(void* object, int index, A... args) {
  using Slot = R(TW_MEMBER_CALL*)(void*, A...);
  return reinterpret_cast<Slot>((*static_cast<void***>(object))[index])(object, args...);
}
template <class R, class... A>
R CallComSlot(void* object, int index, A... args) {
  using Slot = R(TW_COMCALL*)(void*, A...);
  return reinterpret_cast<Slot>((*static_cast<void***>(object))[index])(object, args...);
}

}  // namespace tw::testing
