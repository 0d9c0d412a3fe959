// The server's small COM class framework: the module lock count that decides
// whether the DLL may be unloaded, and the class factories of the class
// table, which create objects on their own or aggregated.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include "adapters/vegas/server/transition_classes.h"

namespace tw::vegas {

// Live objects and factory locks of the module.
void LockModule();
void UnlockModule();
LONG ModuleLockCount();

// Creates an object of `cls` (aggregated in `outer` when given) answering `iid`.
using CreateProc = HRESULT (*)(const TransitionClass& cls, ::IUnknown* outer, REFIID iid, void** out);
// Adds or removes the class's registry entries.
using RegisterProc = HRESULT (*)(const TransitionClass& cls, const wchar_t* modulePath, bool doRegister);

// A factory of one class of the table. Factories are static: their
// references do not hold the module, their LockServer does.
class ClassFactory final : public IClassFactory {
 public:
  ClassFactory(const TransitionClass& cls, CreateProc create) : class_(cls), create_(create) {}

  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override;
  ULONG TW_COMCALL AddRef() override { return 2; }
  ULONG TW_COMCALL Release() override { return 1; }
  HRESULT TW_COMCALL CreateInstance(::IUnknown* outer, REFIID iid, void** out) override;
  HRESULT TW_COMCALL LockServer(BOOL lock) override;

 private:
  const TransitionClass& class_;
  CreateProc create_;
};

// One entry of the class table.
struct ClassEntry {
  const CLSID* clsid;
  RegisterProc registerClass;
  ClassFactory* factory;
};

}  // namespace tw::vegas
