// Hosting the Vegas property pages in a test program: a page callback that
// notes what the builder asks of it, a test effect that describes one
// parameter of every kind, the real library's link, and a host that puts a
// page on a transition object and activates it in a window of its own.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <string>
#include <vector>

#include "adapters/vegas/pages/page_builder.h"
#include "adapters/vegas/pages/property_page.h"
#include "adapters/vegas/server/vegas_lib_link.h"
#include "adapters/vegas/transition/param_record.h"
#include "adapters/vegas/transition/vegas_api.h"
#include "tests/adapters/support/adapter_testing.h"

namespace tw::testing {

// The builder's page: the values it stores, the changes it reports, and its
// texts answered as the property page answers them.
class TestPageCallback : public vegas::IPageCallback {
 public:
  void StoreSlotValue(int32_t index, vegas::ControlSlot* slot) override;
  void OnValuesChanged() override { ++changes; }
  void ShowEffectPreview(bool show) override { previews.push_back(show); }
  void OnHeaderCommand(int32_t kind, int32_t arg) override { headerCommands.push_back({kind, arg}); }
  void SavePresetFile() override { ++saves; }
  void OpenPresetFile() override { ++opens; }
  const char* GetDisplayText(int32_t category, const char* effectName, const char* itemName, const char* choiceLabel,
                             const char* reserved, bool* translated) override;
  const char* GetUiText(int32_t category, const char* text, const char* reserved, bool* translated) override;

  // The builder's values array, with room past `count` that must stay untouched.
  static constexpr int32_t kRoom = 48;
  ParamValue values[kRoom] = {};
  int32_t stores = 0;
  int32_t outOfRange = 0;  // StoreSlotValue calls past kRoom
  int32_t changes = 0;
  int32_t saves = 0;
  int32_t opens = 0;
  std::vector<bool> previews;
  std::vector<std::pair<int32_t, int32_t>> headerCommands;
};

// "All Kinds": one parameter of every kind and three presets (see kAllKinds
// in page_testing.cpp for the layout). Starts with one reference.
IVideoEffect* NewAllKindsEffect();
constexpr int32_t kAllKindsParams = 8;
constexpr int32_t kAllKindsPresets = 3;

// The real library, installed and linked as the server links it, for the
// whole program.
IEffectLibrary* RealLibrary();
const vegas::CLibLink& RealLink();

// A frame window on the shared display (one for the program, placed at
// (x, y) by the first host) and a page of `effectIndex` on a
// transition object of the library that `link` holds (none without), created
// in-process from the server's classes with the program's own page
// resources. Tests check page() and transition(): null when either failed.
class PageHost {
 public:
  PageHost(int32_t effectIndex, const CLibLinkBase* link, int x = 40, int y = 40);
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // SetObjects with the transition object, then Activate filling the frame.
  HRESULT Activate();
  HWND frame() const { return frame_; }
  HWND window() const { return page_ != nullptr ? page_->window() : nullptr; }
  IPropertyPage* page() const { return face_; }
  vegas::EffectPropertyPage& object() const { return *page_; }
  ::IUnknown* transition() const { return transition_; }
  vegas::IParamAccess* access() const { return access_; }
  vegas::ParamRecord ObjectRecord() const;

 private:
  HWND frame_ = nullptr;
  ::IUnknown* transition_ = nullptr;
  vegas::IParamAccess* access_ = nullptr;
  IPropertyPage* face_ = nullptr;
  vegas::EffectPropertyPage* page_ = nullptr;
};

// Text of a window.
std::string TextOf(HWND window);
// Class name of a window.
std::string ClassOf(HWND window);

}  // namespace tw::testing
