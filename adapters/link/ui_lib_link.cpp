/*
 * Loads the dialog library through the effects library's finder, takes its object, and either
 * releases both or simply forgets them.
 */
#include "adapters/link/ui_lib_link.h"

namespace tw {

bool CUILibLink::Load(HINSTANCE hostModule, const VtUnicodeString& fileName) {
  // Unloading first means a second Load never leaks the earlier object or module.
  Unload();
  module_ = finder_.LoadCompanionLibrary(fileName.ToAnsi(), hostModule);
  if (module_ == nullptr) return false;
  const auto getInterface = FindExport<GetCustomUIInterfaceProc>(module_, "GetCustomUIInterface");
  if (getInterface != nullptr) object_ = getInterface();
  return object_ != nullptr;
}

void CUILibLink::Unload() {
  if (object_ != nullptr) object_->Release();
  object_ = nullptr;
  FreeLibraryUnlessInUse(module_);
  module_ = nullptr;
}

void CUILibLink::Forget() {
  object_ = nullptr;
  module_ = nullptr;
}

}  // namespace tw
