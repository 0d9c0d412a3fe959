/*
 * Implements one COM property page per transition class. Create builds the page with a nested
 * non-delegating IUnknown (Inner) and an aggregated free-threaded marshaler, and the page's own
 * IUnknown slots forward to the controlling object. On WM_INITDIALOG the page takes the library
 * from the server's link and lets the PageBuilder lay out the effect's controls over the page's
 * record copy. It also asks the first object to post kRefreshCommand when its record changes, and
 * Refresh then pulls the object's record and redraws the controls. Control edits land in record_
 * through StoreSlotValue and reach the object through Apply, and OnDestroy withdraws the notify
 * window and clears the preview bypass.
 */
#include "adapters/vegas/pages/property_page.h"

#include <new>

#include "adapters/vegas/render/preview_bypass.h"
#include "adapters/vegas/server/com_server.h"
#include "adapters/vegas/transition/vegas_api.h"

namespace tw::vegas {

namespace {

// The command the transition object posts to the page when its record
// changes elsewhere.
constexpr int32_t kRefreshCommand = 0x7F00;
// Where the builder starts the header and the parameters.
constexpr int32_t kPageOrigin = 5;
// Help topics follow the effect index.
constexpr int32_t kFirstHelpTopic = 101;

}  // namespace

// Dialog, title, help-file and doc-string ids, by effect index.
const PageResources kPageResources[kEffectCount] = {
    {107, 105, 106, 107}, {108, 108, 109, 110}, {109, 111, 112, 113}, {110, 114, 115, 116},
    {111, 117, 118, 119}, {112, 120, 121, 122}, {113, 123, 124, 125}, {106, 126, 127, 128},
    {114, 129, 130, 131}, {115, 132, 133, 134}, {116, 135, 136, 137}, {117, 138, 139, 140},
};

// outer_ falls back to the page's own Inner when not aggregated, so the forwarding IUnknown slots
// reach Inner's count; inner_ is declared before outer_, so its address is ready here. The record
// starts empty, sized by the class's value count, until Refresh reads the object's record.
EffectPropertyPage::EffectPropertyPage(const TransitionClass& cls, const PageServer& server, ::IUnknown* outer)
    : PropertyPageBase(server.module, kPageResources[cls.effectIndex]),
      effectIndex_(cls.effectIndex),
      link_(server.link),
      outer_(outer != nullptr ? outer : &inner_),
      record_(EmptyRecord(kClassValueCounts[cls.effectIndex])) {
  LockModule();
}

// Deactivate runs first so that the window's WM_DESTROY reaches OnDestroy while library_ and the
// other derived members still exist; by the time the base destructor runs, window_ is already
// null.
EffectPropertyPage::~EffectPropertyPage() {
  // The window's last messages still reach this page.
  Deactivate();
  // library_ holds the reference taken in OnInitDialog, and marshaler_ holds the one made in
  // Create.
  if (library_ != nullptr) library_->Release();
  if (marshaler_ != nullptr) marshaler_->Release();
  UnlockModule();
}

// Under aggregation only IID_IUnknown may be asked for, because the outer object must receive the
// inner, non-delegating IUnknown.
HRESULT EffectPropertyPage::Create(const TransitionClass& cls, const PageServer& server, ::IUnknown* outer, REFIID iid,
                                   void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* page = new (std::nothrow) EffectPropertyPage(cls, server, outer);
  if (page == nullptr) return E_OUTOFMEMORY;
  // The temporary reference keeps the page alive through marshaler creation and QueryInterface;
  // the Release below deletes the page when either failed, and otherwise leaves only the reference
  // the caller received.
  page->inner_.AddRef();
  // The marshaler is aggregated with outer_ as its controlling object, so its own IUnknown calls
  // go back to the page's controlling object.
  HRESULT result = CoCreateFreeThreadedMarshaler(page->outer_, &page->marshaler_);
  if (SUCCEEDED(result)) result = page->inner_.QueryInterface(iid, out);
  page->inner_.Release();
  return result;
}

// IUnknown answers with Inner itself, IMarshal is passed to the aggregated marshaler, and
// IPropertyPage returns the page, whose AddRef reaches the controlling object (Inner's own count
// when not aggregated).
HRESULT EffectPropertyPage::Inner::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = this;
    AddRef();
    return S_OK;
  }
  if (IsEqualIID(iid, IID_IMarshal) && page_.marshaler_ != nullptr) return page_.marshaler_->QueryInterface(iid, out);
  if (!IsEqualIID(iid, IID_IPropertyPage)) return E_NOINTERFACE;
  *out = static_cast<IPropertyPage*>(&page_);
  page_.AddRef();
  return S_OK;
}

ULONG EffectPropertyPage::Inner::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }

// The page owns Inner as a member, so the last release deletes the whole page.
ULONG EffectPropertyPage::Inner::Release() {
  const LONG left = InterlockedDecrement(&count_);
  if (left == 0) delete &page_;
  return static_cast<ULONG>(left);
}

// The caller must Release the result; null when SetObjects gave no objects, the first one is null,
// or it lacks IParamAccess.
IParamAccess* EffectPropertyPage::Access() const {
  ::IUnknown* object = FirstObject();
  void* access = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(kIidParamAccess, &access))) return nullptr;
  return static_cast<IParamAccess*>(access);
}

HRESULT EffectPropertyPage::Apply() {
  // Frames let go of their objects with SetObjects(0, NULL).
  IParamAccess* access = Access();
  // With no object there is nothing to write to, and the dirty flag is left as it was.
  if (access == nullptr) return E_UNEXPECTED;
  const HRESULT result = access->PutRecord(&record_);
  access->Release();
  if (FAILED(result)) return result;
  // The page counts as clean only once the object has accepted the record.
  SetDirty(false);
  return S_OK;
}

HRESULT EffectPropertyPage::Help(LPCOLESTR) {
  // The topic is kFirstHelpTopic plus the effect index, so effect 3 gets topic 104.
  if (library_ != nullptr) library_->ShowHelp(window(), kFirstHelpTopic + effectIndex_);
  return S_OK;
}

// Only init, command and destroy are handled; result stays 0, which is the value DialogProc
// returns for WM_INITDIALOG.
bool EffectPropertyPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  result = 0;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return true;
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return true;
    case WM_DESTROY:
      OnDestroy();
      return true;
    default:
      return false;
  }
}

void EffectPropertyPage::OnInitDialog() {
  // The library is fetched once and kept with its own reference, so a window created again by a
  // later Activate reuses it.
  if (library_ == nullptr && link_ != nullptr) {
    library_ = link_->GetLibrary();
    if (library_ != nullptr) library_->AddRef();
  }
  if (library_ != nullptr) {
    // Vertical knob dragging is the default when the product services are unavailable.
    bool dragVertical = true;
    if (IProductServices* services = library_->GetProductServices()) {
      services->RefreshSettings(1.0f);
      dragVertical = services->GetKnobsDragVertical();
      services->Release();
    }
    IVideoEffect* effect = library_->CreateEffect(effectIndex_);
    // The builder works on record_.values in place, so control edits and Refresh share one array;
    // it gets this page as its IPageCallback.
    builder_.Init(window(), kPageOrigin, kPageOrigin, module_, this, effect, record_.values, record_.count,
                  &g_skinBitmapCache, dragVertical);
    builder_.SetFlags(kHeaderAll);
    builder_.Layout();
    // This page's reference to the effect is dropped once layout is done.
    if (effect != nullptr) effect->Release();
  }
  // The window is registered for change notices before the record is read, so a change made after
  // the read still posts a refresh.
  if (IParamAccess* access = Access()) {
    access->SetNotifyWindow(window(), kRefreshCommand);
    Refresh();
    access->Release();
  }
}

// GetRecord overwrites record_, and the builder then redraws from the values it shares with it.
void EffectPropertyPage::Refresh() {
  IParamAccess* access = Access();
  if (access == nullptr) return;
  access->GetRecord(&record_);
  builder_.RefreshControls();
  access->Release();
}

void EffectPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The builder sees each command first; only a command it did not take and whose low word is
  // kRefreshCommand rereads the object's record.
  if (!builder_.HandleCommand(wParam, lParam) && LOWORD(wParam) == kRefreshCommand) Refresh();
}

void EffectPropertyPage::OnDestroy() {
  // No later change may be posted to a window that is gone (its handle may
  // be another's by then), and no render may stay a plain copy because a
  // pick was cut short.
  if (IParamAccess* access = Access()) {
    access->SetNotifyWindow(nullptr, 0);
    access->Release();
  }
  TransitionPreviewBypass = 0;
}

void EffectPropertyPage::StoreSlotValue(int32_t index, ControlSlot* slot) {
  // Indexes past either the record's count or its fixed capacity are ignored; for example, index 7
  // with a count of 6 changes nothing.
  if (slot == nullptr || index < 0 || index >= record_.count || index >= kMaxRecordValues) return;
  record_.values[index] = slot->value();
}

void EffectPropertyPage::OnValuesChanged() { Apply(); }

void EffectPropertyPage::ShowEffectPreview(bool show) {
  TransitionPreviewBypass = show ? 0 : 1;
  // Flipping the flag makes the record differ from the last one applied even when no value
  // changed: 0 becomes 1, and the next call turns it back to 0.
  record_.flag = record_.flag == 0 ? 1 : 0;
  Apply();
}

void EffectPropertyPage::OnHeaderCommand(int32_t kind, int32_t arg) {
  // Header commands need the library's product services, and without them a click does nothing.
  if (library_ == nullptr) return;
  IProductServices* services = library_->GetProductServices();
  if (services == nullptr) return;
  switch (kind) {
    case kHeaderCommandAbout:
      services->ShowAbout(window(), false);
      // A changed setting takes effect on this page at once.
      builder_.SetKnobsDragVertical(services->GetKnobsDragVertical());
      break;
    case kHeaderCommandHelp:
      Help(nullptr);
      break;
    case kHeaderCommandPreset:
      if (IVideoEffect* effect = library_->CreateEffect(effectIndex_)) {
        // arg is passed unchanged to the builder, and the loaded values reach the object at once
        // through OnValuesChanged.
        builder_.LoadBuiltInPreset(effect, arg, true);
        effect->Release();
        OnValuesChanged();
      }
      break;
    default:
      break;
  }
  // A single Release here covers every branch, including unknown kinds.
  services->Release();
}

void EffectPropertyPage::SavePresetFile() {
  if (library_ == nullptr) return;
  IVideoEffect* effect = library_->CreateEffect(effectIndex_);
  if (effect == nullptr) return;
  PresetRecord record = {};
  // Nothing is saved when the builder cannot fill the record from the library's name, the effect's
  // name and its own values.
  if (builder_.FillPresetRecord(library_->GetName(), effect->GetName(), &record)) {
    if (IPresetSaver* saver = library_->NewPresetSaver()) {
      // The saver tells the user of its own failures.
      saver->Save(window(), library_, effectIndex_, &record, nullptr);
      saver->Release();
    }
  }
  effect->Release();
}

void EffectPropertyPage::OpenPresetFile() {
  if (library_ == nullptr) return;
  IVideoEffect* effect = library_->CreateEffect(effectIndex_);
  if (effect == nullptr) return;
  PresetRecord record = {};
  if (IPresetSaver* saver = library_->NewPresetSaver()) {
    // A cancelled dialog answers 0 with no values, which the builder ignores.
    if (saver->Load(window(), library_, effectIndex_, &record, nullptr) == 0) {
      builder_.ApplyPresetRecord(&record);
      OnValuesChanged();
    }
    saver->Release();
  }
  effect->Release();
}

const char* EffectPropertyPage::GetDisplayText(int32_t, const char* effectName, const char* itemName,
                                               const char* choiceLabel, const char* reserved, bool* translated) {
  // The first non-null of reserved, choice label, item name and effect name is returned; with
  // itemName "Edge" and choiceLabel "Soft", the result is "Soft".
  if (translated != nullptr) *translated = false;
  if (reserved != nullptr) return reserved;
  if (choiceLabel != nullptr) return choiceLabel;
  if (itemName != nullptr) return itemName;
  return effectName;
}

const char* EffectPropertyPage::GetUiText(int32_t, const char* text, const char* reserved, bool* translated) {
  if (translated != nullptr) *translated = false;
  // reserved is preferred over text whenever it is given.
  return reserved != nullptr ? reserved : text;
}

}  // namespace tw::vegas
