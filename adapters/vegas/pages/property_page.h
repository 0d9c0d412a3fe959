// EffectPropertyPage: the property page of one transition class. It lays out
// its effect's controls with a PageBuilder, keeps its own copy of the
// transition object's parameter record and applies it to the object at every
// change through IParamAccess; it serves the header buttons (help, the about
// dialog, built-in presets, preset files) and switches the preview bypass
// while the user picks a colour from the screen. One class serves all twelve
// pages; they differ in the constants of their class and template.
//
// The object answers IUnknown, IPropertyPage and IMarshal (an aggregated
// free-threaded marshaler); it can be created on its own or aggregated.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include "adapters/link/lib_link.h"
#include "adapters/vegas/pages/page_builder.h"
#include "adapters/vegas/pages/property_page_base.h"
#include "adapters/vegas/server/transition_classes.h"
#include "adapters/vegas/transition/param_record.h"
#include "adapters/vegas/transition/vegas_api.h"

namespace tw::vegas {

// Each page's template and strings, by effect index.
extern const PageResources kPageResources[kEffectCount];

// What the pages take from their server: its module (templates, strings,
// control windows) and its link to the effects library.
struct PageServer {
  HINSTANCE module;
  const CLibLinkBase* link;
};

class EffectPropertyPage final : public PropertyPageBase, public IPageCallback {
 public:
  // A new page of `cls`, aggregated in `outer` when given (then `iid` must
  // be IID_IUnknown), answering `iid`.
  static HRESULT Create(const TransitionClass& cls, const PageServer& server, ::IUnknown* outer, REFIID iid,
                        void** out);

  // IUnknown: the controlling object's.
  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
  ULONG TW_COMCALL AddRef() override { return outer_->AddRef(); }
  ULONG TW_COMCALL Release() override { return outer_->Release(); }

  // Puts the page's record into the first object.
  HRESULT TW_COMCALL Apply() override;
  // The effect's help topic, when the library is there.
  HRESULT TW_COMCALL Help(LPCOLESTR helpDir) override;

  // IPageCallback.
  // Record value `index` = the slot's value, for indexes the record holds.
  void StoreSlotValue(int32_t index, ControlSlot* slot) override;
  void OnValuesChanged() override;
  // Sets the bypass while the preview is hidden, flips the record's flag
  // byte so that the object sees a change, and applies.
  void ShowEffectPreview(bool show) override;
  void OnHeaderCommand(int32_t kind, int32_t arg) override;
  void SavePresetFile() override;
  void OpenPresetFile() override;
  // No translation: the most specific text given.
  const char* GetDisplayText(int32_t category, const char* effectName, const char* itemName, const char* choiceLabel,
                             const char* reserved, bool* translated) override;
  const char* GetUiText(int32_t category, const char* text, const char* reserved, bool* translated) override;

  const ParamRecord& record() const { return record_; }
  PageBuilder& builder() { return builder_; }

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  class Inner final : public ::IUnknown {
   public:
    explicit Inner(EffectPropertyPage& page) : page_(page) {}
    HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override;
    ULONG TW_COMCALL AddRef() override;
    ULONG TW_COMCALL Release() override;

   private:
    EffectPropertyPage& page_;
    LONG count_ = 0;
  };

  EffectPropertyPage(const TransitionClass& cls, const PageServer& server, ::IUnknown* outer);
  ~EffectPropertyPage();

  void OnInitDialog();
  void OnCommand(WPARAM wParam, LPARAM lParam);
  void OnDestroy();
  // Object's record into the page's, and on to the controls.
  void Refresh();
  // IParamAccess of the first object, or null.
  IParamAccess* Access() const;

  const int32_t effectIndex_;
  const CLibLinkBase* link_;
  Inner inner_{*this};
  ::IUnknown* outer_;
  ::IUnknown* marshaler_ = nullptr;
  ParamRecord record_;
  PageBuilder builder_;
  IEffectLibrary* library_ = nullptr;
};

}  // namespace tw::vegas
