/*
 * Keeps the module lock count with interlocked operations and implements the class factory, which
 * answers only IUnknown and IClassFactory and hands creation to its class's procedure.
 */
#include "adapters/vegas/server/com_server.h"

namespace tw::vegas {

namespace {
LONG g_moduleLocks = 0;
}  // namespace

void LockModule() { InterlockedIncrement(&g_moduleLocks); }
void UnlockModule() { InterlockedDecrement(&g_moduleLocks); }
// Exchanging 0 for 0 reads the count atomically without changing it.
LONG ModuleLockCount() { return InterlockedCompareExchange(&g_moduleLocks, 0, 0); }

HRESULT ClassFactory::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(::IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return create_(class_, outer, iid, out);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    LockModule();
  } else {
    UnlockModule();
  }
  return S_OK;
}

}  // namespace tw::vegas
