// EffectTransform: one effect offered to Vegas as a transition with two
// inputs and one output. It keeps its values in a parameter state (with the
// host's faces and the stream persistence), one effect object of the library
// for parameter descriptions and presets, and renders each frame through the
// work procedure. It can be created on its own or aggregated; its IUnknown
// operations are then the outer object's. Objects are free-threaded.
#pragma once
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>

#include <cstdint>

#include "adapters/vegas/render/dx_effect.h"
#include "adapters/vegas/render/dx_transform.h"
#include "adapters/vegas/server/transition_classes.h"
#include "adapters/vegas/transition/param_state.h"
#include "adapters/vegas/transition/video_host_face.h"

namespace tw::vegas {

class EffectTransform final : public DXTransformBase,
                              public IPlugin,
                              public IObjectSafety,
                              public IPersistStorage,
                              public ISpecifyPropertyPages,
                              public IPersistPropertyBag {
 public:
  // A new object of `cls` rendering through `library` (may be null),
  // aggregated in `outer` when given (then `iid` must be IID_IUnknown),
  // answering `iid`.
  static HRESULT Create(const TransitionClass& cls, IEffectLibrary* library, ::IUnknown* outer, REFIID iid,
                        void** out);

  // IUnknown: the controlling object's.
  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
  ULONG TW_COMCALL AddRef() override { return outer_->AddRef(); }
  ULONG TW_COMCALL Release() override { return outer_->Release(); }

  // IDispatch through the module's type library.
  HRESULT TW_COMCALL GetTypeInfoCount(UINT* count) override;
  HRESULT TW_COMCALL GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT TW_COMCALL GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT TW_COMCALL Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argumentError) override;

  // IDXEffect: Progress within [0, 1], Duration above 0.
  HRESULT TW_COMCALL get_Capabilities(LONG* value) override;
  HRESULT TW_COMCALL get_Progress(float* value) override;
  HRESULT TW_COMCALL put_Progress(float value) override;
  HRESULT TW_COMCALL get_StepResolution(float* value) override;
  HRESULT TW_COMCALL get_Duration(float* value) override;
  HRESULT TW_COMCALL put_Duration(float value) override;

  // IObjectSafety: IDispatch, IPersistPropertyBag, IPersistStorage and
  // IPersistStream are safe for untrusted callers.
  HRESULT TW_COMCALL GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
  HRESULT TW_COMCALL SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

  // IPersistStorage: the record in the stream "Contents".
  HRESULT TW_COMCALL GetClassID(CLSID* out) override;
  HRESULT TW_COMCALL IsDirty() override { return state_.IsDirty(); }
  HRESULT TW_COMCALL InitNew(IStorage*) override { return state_.InitNew(); }
  HRESULT TW_COMCALL Load(IStorage* storage) override;
  HRESULT TW_COMCALL Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT TW_COMCALL SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT TW_COMCALL HandsOffStorage() override { return S_OK; }

  // IPersistPropertyBag: no properties.
  HRESULT TW_COMCALL InitNew() override { return S_OK; }
  HRESULT TW_COMCALL Load(IPropertyBag*, IErrorLog*) override { return S_OK; }
  HRESULT TW_COMCALL Save(IPropertyBag*, BOOL, BOOL) override { return S_OK; }

  // ISpecifyPropertyPages: the class's page.
  HRESULT TW_COMCALL GetPages(CAUUID* pages) override;

  ParamState& state() { return state_; }
  VideoHostFace& host() { return host_; }
  const EffectParams& params() const { return params_; }

 protected:
  HRESULT WorkProc(const DXWorkInfo& work, BOOL* continueProcessing) override;

 private:
  // The object's own IUnknown: the controlling one unless aggregated.
  class Inner final : public ::IUnknown {
   public:
    explicit Inner(EffectTransform& object) : object_(object) {}
    HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override;
    ULONG TW_COMCALL AddRef() override;
    ULONG TW_COMCALL Release() override;

   private:
    EffectTransform& object_;
    LONG count_ = 0;
  };

  EffectTransform(const TransitionClass& cls, IEffectLibrary* library, ::IUnknown* outer);
  ~EffectTransform();
  HRESULT FinalConstruct();
  void FinalRelease();
  // The face answering `iid` in the class's order, then the transform
  // base's, or null.
  void* Face(REFIID iid);
  // IPlugin's description, loaded on first use.
  ITypeInfo* TypeInfo();

  static constexpr int kSafetyEntries = 4;

  const TransitionClass& class_;
  IEffectLibrary* library_;
  Inner inner_{*this};
  ::IUnknown* outer_;
  DWORD safety_[kSafetyEntries] = {};
  EffectParams params_;
  ParamState state_;
  VideoHostFace host_;
  ::IUnknown* marshaler_ = nullptr;
  float duration_ = 0.5f;
  ITypeInfo* typeInfo_ = nullptr;
};

}  // namespace tw::vegas
