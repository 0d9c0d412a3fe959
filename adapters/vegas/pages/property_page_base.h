// The server's small property-page framework: what every COM property page
// does the same way. It keeps the page site and the objects handed to
// SetObjects, creates the page window from a dialog template of the module,
// reports the template's size and the page's strings, and routes the
// window's messages to the page. Pages add Apply, Help and their messages.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw::vegas {

// A page's template and strings in the module's resources.
struct PageResources {
  int32_t dialog;
  int32_t title;
  int32_t helpFile;
  int32_t docString;
};

class PropertyPageBase : public IPropertyPage {
 public:
  // The IUnknown slots are the page object's.
  HRESULT TW_COMCALL SetPageSite(IPropertyPageSite* site) override;
  // Creates the window from the template as a child of `parent`, placed at `rect`.
  HRESULT TW_COMCALL Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT TW_COMCALL Deactivate() override;
  // The title, help-file and doc strings and the template's size in pixels.
  HRESULT TW_COMCALL GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT TW_COMCALL SetObjects(ULONG count, ::IUnknown** objects) override;
  HRESULT TW_COMCALL Show(UINT command) override;
  HRESULT TW_COMCALL Move(LPCRECT rect) override;
  HRESULT TW_COMCALL IsPageDirty() override;
  HRESULT TW_COMCALL TranslateAccelerator(MSG* message) override;

  HWND window() const { return window_; }

 protected:
  PropertyPageBase(HINSTANCE module, const PageResources& resources) : module_(module), resources_(resources) {}
  ~PropertyPageBase();
  PropertyPageBase(const PropertyPageBase&) = delete;
  PropertyPageBase& operator=(const PropertyPageBase&) = delete;

  // A window message of the page; true when handled, with the dialog result.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) = 0;

  // The first object of SetObjects, or null.
  ::IUnknown* FirstObject() const { return count_ > 0 ? objects_[0] : nullptr; }
  void SetDirty(bool dirty) { dirty_ = dirty; }

  HINSTANCE module_;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void ReleaseObjects();

  const PageResources& resources_;
  IPropertyPageSite* site_ = nullptr;
  ::IUnknown** objects_ = nullptr;
  ULONG count_ = 0;
  bool dirty_ = false;
  HWND window_ = nullptr;
};

// The size in pixels of the module's dialog template `id`, from its dialog
// units and font as the dialog manager converts them; (0, 0) without one.
SIZE DialogTemplateSize(HINSTANCE module, int32_t id);

}  // namespace tw::vegas
