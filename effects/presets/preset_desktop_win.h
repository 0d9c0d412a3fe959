// What the preset saver shows on the desktop: the standard open and save
// dialogs and its warning messages. The saver asks through this seam so that
// tests can play the user; CShellDialog is the real desktop.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

constexpr int32_t kPresetPathChars = 1024;

class PresetDesktop {
 public:
  // Both empty the path first; false for a null path or when the user cancels.
  virtual bool OpenFile(wchar_t* path, HWND owner, const wchar_t* title, const wchar_t* filter,
                        const wchar_t* defaultExtension) = 0;
  virtual bool SaveFile(wchar_t* path, HWND owner, const wchar_t* title, const wchar_t* filter,
                        const wchar_t* defaultExtension) = 0;
  // A warning box owned by the foreground window.
  virtual void ShowWarning(const wchar_t* text, const wchar_t* title) = 0;

 protected:
  ~PresetDesktop() = default;
};

class CShellDialog final : public PresetDesktop {
 public:
  bool OpenFile(wchar_t* path, HWND owner, const wchar_t* title, const wchar_t* filter,
                const wchar_t* defaultExtension) override;
  bool SaveFile(wchar_t* path, HWND owner, const wchar_t* title, const wchar_t* filter,
                const wchar_t* defaultExtension) override;
  void ShowWarning(const wchar_t* text, const wchar_t* title) override;
};

}  // namespace tw
