/*
 * Implements the concrete transition object, which can be aggregated. Its inner IUnknown controls
 * lifetime, and outer_ serves as the controlling unknown for the free-threaded marshaler, state_
 * and host_. The object joins DXTransformBase to IPlugin's dispatch properties, object safety,
 * storage persistence and property pages. Face sends the parameter, preset and stream interfaces
 * to state_, and anything not handled there falls through to the base. Create builds the object,
 * obtains the marshaler in FinalConstruct and returns the requested interface; the last inner
 * Release runs FinalRelease and deletes it. Dispatch calls go through IPlugin's type info, which
 * is loaded on first use, and Execute reaches RenderTransition through WorkProc.
 */
#include "adapters/vegas/render/effect_transform.h"

#include <new>

#include "adapters/vegas/render/render_transition.h"
#include "adapters/vegas/server/com_server.h"

namespace tw::vegas {

namespace {

// Each class's built-in presets, shared by its objects; every object's
// construction fills its class's table with the same values.
ParamRecord g_presetTables[kEffectCount][kPresetSlots];

// The identifiers whose safety options the object keeps, in its order.
const IID* const kSafetyIids[] = {&IID_IDispatch, &IID_IPersistPropertyBag, &IID_IPersistStorage,
                                  &IID_IPersistStream};

// Returns an index into safety_, in kSafetyIids order, or -1 for any other IID. The bound 4 is the
// array's length.
int SafetyEntry(REFIID iid) {
  for (int i = 0; i < 4; ++i) {
    if (IsEqualIID(iid, *kSafetyIids[i])) return i;
  }
  return -1;
}

constexpr wchar_t kContents[] = L"Contents";

}  // namespace

// outer_ is the aggregating object when one is given, otherwise inner_ itself. It is passed to
// state_ and host_ as their controlling unknown.
EffectTransform::EffectTransform(const TransitionClass& cls, IEffectLibrary* library, ::IUnknown* outer)
    : DXTransformBase(2, sizeof(EffectTransform)),
      class_(cls),
      library_(library),
      outer_(outer != nullptr ? outer : &inner_),
      state_(outer_, params_, kClassValueCounts[cls.effectIndex], g_presetTables[cls.effectIndex], &cls.clsid),
      host_(outer_, params_, state_) {
  // This is paired with UnlockModule in the destructor.
  LockModule();
  IVideoEffect* effect = library != nullptr ? library->CreateEffect(cls.effectIndex) : nullptr;
  state_.SetPresetCount(
      DescribeEffect(effect, kClassValueCounts[cls.effectIndex], params_, g_presetTables[cls.effectIndex]));
  state_.SetInfoRecord(kTransitionInfoRecord);
}

EffectTransform::~EffectTransform() {
  // FinalRelease sets marshaler_ to null, so this releases it only if FinalRelease did not run.
  if (marshaler_ != nullptr) marshaler_->Release();
  if (typeInfo_ != nullptr) typeInfo_->Release();
  UnlockModule();
}

HRESULT EffectTransform::Create(const TransitionClass& cls, IEffectLibrary* library, ::IUnknown* outer,
                                REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // An aggregated object may be created only for IID_IUnknown.
  if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) EffectTransform(cls, library, outer);
  if (object == nullptr) return E_OUTOFMEMORY;
  // Create holds its own reference across FinalConstruct and the query. On success, the reference
  // QueryInterface handed the caller is what remains.
  object->inner_.AddRef();
  HRESULT result = object->FinalConstruct();
  if (SUCCEEDED(result)) result = object->inner_.QueryInterface(iid, out);
  object->inner_.Release();
  return result;
}

// The marshaler is aggregated with outer_ as its controlling unknown.
HRESULT EffectTransform::FinalConstruct() { return CoCreateFreeThreadedMarshaler(outer_, &marshaler_); }

void EffectTransform::FinalRelease() {
  if (params_.effect != nullptr) params_.effect->Release();
  params_.effect = nullptr;
  if (marshaler_ != nullptr) marshaler_->Release();
  marshaler_ = nullptr;
}

// Returns a pointer with no reference added; the inner QueryInterface adds it. IDispatch and
// IDXEffect both map to the IPlugin vtable.
void* EffectTransform::Face(REFIID iid) {
  if (IsEqualIID(iid, kIidTransitionInfo) || IsEqualIID(iid, kIidParamStreams) ||
      IsEqualIID(iid, kIidHostPresetList) || IsEqualIID(iid, IID_IPersistStreamInit) ||
      IsEqualIID(iid, kIidParamAccess)) {
    return state_.Face(iid);
  }
  if (IsEqualIID(iid, kIidPlugin) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidDXEffect)) {
    return static_cast<IPlugin*>(this);
  }
  if (IsEqualIID(iid, IID_IObjectSafety)) return static_cast<IObjectSafety*>(this);
  if (IsEqualIID(iid, IID_IPersistStorage)) return static_cast<IPersistStorage*>(this);
  if (IsEqualIID(iid, IID_ISpecifyPropertyPages)) return static_cast<ISpecifyPropertyPages*>(this);
  if (IsEqualIID(iid, IID_IPersistPropertyBag)) return static_cast<IPersistPropertyBag*>(this);
  return BaseFace(iid);
}

HRESULT EffectTransform::Inner::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = this;
    AddRef();
    return S_OK;
  }
  // IMarshal is served by the marshaler's own unknown, and only after FinalConstruct has created
  // it.
  if (IsEqualIID(iid, IID_IMarshal) && object_.marshaler_ != nullptr) {
    return object_.marshaler_->QueryInterface(iid, out);
  }
  void* face = object_.Face(iid);
  *out = face;
  if (face == nullptr) return E_NOINTERFACE;
  // The reference is counted through the object's AddRef, not through this inner count directly.
  object_.AddRef();
  return S_OK;
}

ULONG EffectTransform::Inner::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }

ULONG EffectTransform::Inner::Release() {
  const LONG left = InterlockedDecrement(&count_);
  if (left == 0) {
    // Guards against the final release re-entering through the marshaler.
    count_ = 1;
    // FinalRelease runs before deletion, so the effect and the marshaler are released while the
    // object is still whole.
    object_.FinalRelease();
    delete &object_;
  }
  return static_cast<ULONG>(left);
}

// ---------------------------------------------------------------------------

ITypeInfo* EffectTransform::TypeInfo() {
  if (typeInfo_ == nullptr) {
    // Two threads may each load the type info. The compare-exchange installs the first result, and
    // the second releases its copy. The installed one lives until the destructor.
    ITypeInfo* loaded = LoadPluginTypeInfo();
    if (loaded != nullptr && InterlockedCompareExchangePointer(reinterpret_cast<void**>(&typeInfo_), loaded,
                                                               nullptr) != nullptr) {
      loaded->Release();
    }
  }
  return typeInfo_;
}

HRESULT EffectTransform::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT EffectTransform::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // There is only one type info, at index 0.
  if (index != 0) return DISP_E_BADINDEX;
  ITypeInfo* typeInfo = TypeInfo();
  if (typeInfo == nullptr) return TYPE_E_CANTLOADLIBRARY;
  typeInfo->AddRef();
  *info = typeInfo;
  return S_OK;
}

HRESULT EffectTransform::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // The IDispatch rules require IID_NULL here.
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* typeInfo = TypeInfo();
  if (typeInfo == nullptr) return TYPE_E_CANTLOADLIBRARY;
  return typeInfo->GetIDsOfNames(names, count, ids);
}

HRESULT EffectTransform::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT* argumentError) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* typeInfo = TypeInfo();
  if (typeInfo == nullptr) return TYPE_E_CANTLOADLIBRARY;
  // Invoking against the IPlugin vtable maps each DISPID to its get_/put_ method.
  return typeInfo->Invoke(static_cast<IPlugin*>(this), id, flags, params, result, exception, argumentError);
}

HRESULT EffectTransform::get_Capabilities(LONG* value) {
  if (value == nullptr) return E_POINTER;
  *value = 0;
  return S_OK;
}

HRESULT EffectTransform::get_Progress(float* value) {
  if (value == nullptr) return E_POINTER;
  *value = Progress();
  return S_OK;
}

HRESULT EffectTransform::put_Progress(float value) {
  // Values outside [0, 1] and NaN are refused. SetProgress increments the generation; duration
  // changes do not.
  if (!(value >= 0.0f && value <= 1.0f)) return E_INVALIDARG;
  SetProgress(value);
  return S_OK;
}

HRESULT EffectTransform::get_StepResolution(float* value) {
  if (value == nullptr) return E_POINTER;
  *value = 0.0f;
  return S_OK;
}

HRESULT EffectTransform::get_Duration(float* value) {
  if (value == nullptr) return E_POINTER;
  *value = duration_;
  return S_OK;
}

HRESULT EffectTransform::put_Duration(float value) {
  // The duration must be strictly positive; NaN fails this test.
  if (!(value > 0.0f)) return E_INVALIDARG;
  duration_ = value;
  return S_OK;
}

HRESULT EffectTransform::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  const int entry = SafetyEntry(iid);
  if (entry < 0) {
    *supported = *enabled = 0;
    return E_NOINTERFACE;
  }
  *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
  *enabled = safety_[entry] & INTERFACESAFE_FOR_UNTRUSTED_CALLER;
  return S_OK;
}

HRESULT EffectTransform::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) {
  const int entry = SafetyEntry(iid);
  if (entry < 0) return E_NOINTERFACE;
  // The stored value is mask & enabled, taken as given. A mask of 3 with enabled 1 stores 1.
  safety_[entry] = mask & enabled;
  return S_OK;
}

HRESULT EffectTransform::GetClassID(CLSID* out) {
  if (out == nullptr) return E_POINTER;
  *out = class_.clsid;
  return S_OK;
}

HRESULT EffectTransform::Load(IStorage* storage) {
  if (storage == nullptr) return E_POINTER;
  IStream* stream = nullptr;
  // The data lives in the "Contents" stream; state_ reads its format.
  HRESULT result = storage->OpenStream(kContents, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (FAILED(result)) return result;
  result = state_.Load(stream);
  stream->Release();
  return result;
}

HRESULT EffectTransform::Save(IStorage* storage, BOOL sameAsLoad) {
  if (storage == nullptr) return E_POINTER;
  IStream* stream = nullptr;
  // STGM_CREATE replaces any stream that is already there.
  HRESULT result =
      storage->CreateStream(kContents, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (FAILED(result)) return result;
  result = state_.Save(stream, sameAsLoad);
  stream->Release();
  return result;
}

HRESULT EffectTransform::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  // The caller frees the array with CoTaskMemFree.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (pages->pElems == nullptr) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = class_.pageClsid;
  return S_OK;
}

HRESULT EffectTransform::WorkProc(const DXWorkInfo& work, BOOL* continueProcessing) {
  // A new TransitionRender describing this object is built for each call.
  return RenderTransition(work, continueProcessing,
                          TransitionRender{*this, state_, &host_, library_, class_.effectIndex});
}

}  // namespace tw::vegas
