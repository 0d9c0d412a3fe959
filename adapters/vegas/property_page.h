// The property page class of a transition: registered and creatable, on its
// own or aggregated. Its dialog is not built yet, so the object answers
// IUnknown only.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include "adapters/vegas/transition_classes.h"

namespace tw::vegas {

class PropertyPage final : public ::IUnknown {
 public:
  // A new page of `cls`, aggregated in `outer` when given (then `iid` must
  // be IID_IUnknown), answering `iid`.
  static HRESULT Create(const TransitionClass& cls, ::IUnknown* outer, REFIID iid, void** out);

  // The object's own IUnknown.
  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override;
  ULONG TW_COMCALL AddRef() override;
  ULONG TW_COMCALL Release() override;

 private:
  explicit PropertyPage(const TransitionClass& cls);
  ~PropertyPage();

  const TransitionClass& class_;
  LONG count_ = 0;
};

}  // namespace tw::vegas
