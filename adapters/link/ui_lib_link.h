// The run-time link to the maker's custom-parameter-dialog library
// "VtCustomUI" (custom_ui.h), found like the effects library: in the install
// folder, beside the adapter, then in the system's own folders. Without it
// the adapters work on, without the custom dialog.
#pragma once
#include <windows.h>

#include "adapters/link/custom_ui.h"
#include "adapters/link/lib_link.h"
#include "util/vt_string.h"

namespace tw {

class CUILibLink {
 public:
  // Searches through `finder`, the adapter's library link, which knows the
  // install folder.
  explicit constexpr CUILibLink(const CLibLinkBase& finder) : finder_(finder) {}
  ~CUILibLink() { Unload(); }
  CUILibLink(const CUILibLink&) = delete;
  CUILibLink& operator=(const CUILibLink&) = delete;

  // Unloads whatever is linked, then loads `fileName` ("VtCustomUI.dll") and
  // obtains its object from "GetCustomUIInterface". True when both were had.
  bool Load(HINSTANCE hostModule, const VtUnicodeString& fileName);
  // Releases the object and frees the module as FreeLibraryUnlessInUse does.
  void Unload();
  // Empties the link without calling into the module (process exit).
  void Forget();

  // The dialog object, or null when the dialog is unavailable.
  ICustomUI* GetCustomUI() const { return object_; }

 private:
  const CLibLinkBase& finder_;
  HMODULE module_ = nullptr;
  ICustomUI* object_ = nullptr;
};

}  // namespace tw
