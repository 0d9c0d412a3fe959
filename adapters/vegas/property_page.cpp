/*
 * A creatable COM object for a transition's property page class that answers IUnknown only; it
 * holds a module lock for its whole life and counts its own references.
 */
#include "adapters/vegas/property_page.h"

#include <new>

#include "adapters/vegas/com_server.h"

namespace tw::vegas {

PropertyPage::PropertyPage(const TransitionClass& cls) : class_(cls) { LockModule(); }

PropertyPage::~PropertyPage() { UnlockModule(); }

HRESULT PropertyPage::Create(const TransitionClass& cls, ::IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // An outer object may ask only for IUnknown, and this object then gives its own.
  if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* page = new (std::nothrow) PropertyPage(cls);
  if (page == nullptr) return E_OUTOFMEMORY;
  // The temporary reference means a failed QueryInterface brings the count back to 0 and deletes
  // the object.
  page->AddRef();
  const HRESULT result = page->QueryInterface(iid, out);
  page->Release();
  return result;
}

HRESULT PropertyPage::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<::IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG PropertyPage::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }

ULONG PropertyPage::Release() {
  const LONG left = InterlockedDecrement(&count_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

}  // namespace tw::vegas
