/*
 * Supplies the helpers that the property page tests share: a page callback that counts and records
 * what the builder asks of it, a table-driven effect with one parameter of each kind and three
 * presets, a program-wide link to the real library, and PageHost. PageHost's constructor builds a
 * transition object and a property page from the same class table entry, and it resets the
 * transition to its first preset. Activate must then be called to hand the page that object and
 * show it in the shared frame. The destructor detaches the page from its object before it releases
 * the transition.
 */
#include "page_testing.h"

#include "adapters/vegas/render/effect_transform.h"
#include "adapters/vegas/server/transition_classes.h"
#include "effects/engine/effect_object.h"

namespace tw::testing {

namespace {

constexpr char kFrameClass[] = "Tintwell Test Page Frame";

const char* const kStyles[] = {"Plain", "Bold", "Soft"};
// Positions are the layout hints; the page adds its origin and, below the
// header, 42 to y.
const ParamSpec kAllKindsSpecs[kAllKindsParams] = {
    SliderSpec("Amount", 0.25f, 0.0f, 100.0f, 1, 10, 10),
    ChoiceSpec("Style", 2, kStyles, 3, 10, 110, 80, 20),
    GroupSpec("Frame", 1, 5, 200, 150, 60),
    ColourSpec("Tint", 0x00336699, 10, 210),
    CheckBoxSpec("Invert", true, 10, 290, 80, 20),
    ParamSpec{kParamPoint, "Centre", ParamValue{{0.25f, 0.75f}}, 0, 0, 0, nullptr, 0, 0, 100, 10, 180, 110},
    GroupSpec("Heading", 0, 100, 130, 120, 10),
    SliderSpec("Angle", 0.333f, 0.0f, 360.0f, 0, 150, 150),
};
const char* const kPresetNames[kAllKindsPresets] = {"First", "Second", "Third"};
// Preset p's value for parameter i sits at p * kAllKindsParams + i, so the third preset's Tint is
// entry 2*8+3 = 19, ColourValue(0x00FF0000). The two groups hold empty values.
const ParamValue kPresetValues[kAllKindsPresets * kAllKindsParams] = {
    SliderValue(0.1f),    ChoiceValue(0), {}, ColourValue(0x000000FF),
    CheckBoxValue(false), {{0.0f, 0.0f}}, {}, SliderValue(0.0f),
    SliderValue(0.5f),    ChoiceValue(1), {}, ColourValue(0x0000FF00),
    CheckBoxValue(true),  {{0.5f, 0.5f}}, {}, SliderValue(0.5f),
    SliderValue(1.0001f), ChoiceValue(2), {}, ColourValue(0x00FF0000),
    CheckBoxValue(false), {{1.0f, 1.0f}}, {}, SliderValue(1.0f),
};
constexpr EffectTables kAllKinds = {"All Kinds",  kEffectFlagsCommon, kAllKindsSpecs,  kAllKindsParams,
                                    kPresetNames, kPresetValues,      kAllKindsPresets};

class AllKindsEffect final : public TableEffect<AllKindsEffect, kAllKinds> {
 public:
  // Returns false without touching any frame: this effect only describes parameters to the page.
  bool Render(IVideoHost*, const FrameDescriptor*, const FrameDescriptor*, FrameDescriptor*,
              const TimeRecord*) override {
    return false;
  }
};

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

struct LinkedLibrary {
  LinkedLibrary() { link.Init(GetModuleHandleW(nullptr), L"Help/TintwellVegas.chm", false); }
  // Declared before link, so it is built first and destroyed last; the link lets go before the
  // install is removed.
  InstalledLibrary installed;
  vegas::CLibLink link;
};

// Linked once for the program; at its end the link lets go and the install
// path goes from the registry, where later programs must not find it.
LinkedLibrary& Linked() {
  // Built on the first call and destroyed at program exit.
  static LinkedLibrary linked;
  return linked;
}

}  // namespace

// Every call counts in stores; an index outside [0, kRoom) also counts in outOfRange and writes
// nothing, so index 48 leaves values untouched.
void TestPageCallback::StoreSlotValue(int32_t index, vegas::ControlSlot* slot) {
  ++stores;
  if (index < 0 || index >= kRoom) {
    ++outOfRange;
    return;
  }
  values[index] = slot->value();
}

// Answers with the most specific text given, in the order reserved, choice label, item name,
// effect name. If all four are null, it returns null.
const char* TestPageCallback::GetDisplayText(int32_t, const char* effectName, const char* itemName,
                                             const char* choiceLabel, const char* reserved, bool* translated) {
  if (translated != nullptr) *translated = false;
  if (reserved != nullptr) return reserved;
  if (choiceLabel != nullptr) return choiceLabel;
  return itemName != nullptr ? itemName : effectName;
}

const char* TestPageCallback::GetUiText(int32_t, const char* text, const char* reserved, bool* translated) {
  if (translated != nullptr) *translated = false;
  return reserved != nullptr ? reserved : text;
}

IVideoEffect* NewAllKindsEffect() { return new AllKindsEffect; }

IEffectLibrary* RealLibrary() { return Linked().link.GetLibrary(); }
const vegas::CLibLink& RealLink() { return Linked().link; }

PageHost::PageHost(int32_t effectIndex, const CLibLinkBase* link, int x, int y) {
  // One frame serves every host of the program: wine takes seconds to take a
  // top-level window away without a window manager.
  static const HWND frame = [x, y] {
    WNDCLASSA frameClass = {};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = kFrameClass;
    RegisterClassA(&frameClass);
    return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kFrameClass, "", WS_POPUP | WS_VISIBLE, x, y, 420,
                           480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }();
  frame_ = frame;
  // effectIndex must be a valid index into kTransitionClasses.
  const vegas::TransitionClass& cls = vegas::kTransitionClasses[effectIndex];
  // A null link leaves the transition without a library.
  IEffectLibrary* library = link != nullptr ? link->GetLibrary() : nullptr;
  if (SUCCEEDED(vegas::EffectTransform::Create(cls, library, nullptr, IID_IUnknown,
                                               reinterpret_cast<void**>(&transition_)))) {
    // access_ stays null if the object lacks the interface; ObjectRecord then returns a zeroed
    // record.
    transition_->QueryInterface(vegas::kIidParamAccess, reinterpret_cast<void**>(&access_));
    // As a host starts a new transition: its values become the first preset's.
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(transition_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
      persist->InitNew();
      persist->Release();
    }
  }
  const vegas::PageServer server = {GetModuleHandleW(nullptr), link};
  if (SUCCEEDED(vegas::EffectPropertyPage::Create(cls, server, nullptr, IID_IPropertyPage,
                                                  reinterpret_cast<void**>(&face_)))) {
    // The interface returned by Create is taken to be the EffectPropertyPage object itself.
    page_ = static_cast<vegas::EffectPropertyPage*>(face_);
  }
}

PageHost::~PageHost() {
  if (face_ != nullptr) {
    // The page is deactivated and given no objects before the transition is released, so its
    // reference to the object goes first.
    face_->Deactivate();
    face_->SetObjects(0, nullptr);
    face_->Release();
  }
  if (access_ != nullptr) access_->Release();
  if (transition_ != nullptr) transition_->Release();
}

HRESULT PageHost::Activate() {
  // E_FAIL when either object could not be created in the constructor.
  if (face_ == nullptr || transition_ == nullptr) return E_FAIL;
  ::IUnknown* objects[] = {transition_};
  HRESULT result = face_->SetObjects(1, objects);
  if (FAILED(result)) return result;
  RECT client = {};
  GetClientRect(frame_, &client);
  // The page is sized to the frame's whole client area.
  result = face_->Activate(frame_, &client, FALSE);
  if (SUCCEEDED(result)) result = face_->Show(SW_SHOW);
  return result;
}

vegas::ParamRecord PageHost::ObjectRecord() const {
  vegas::ParamRecord record = {};
  if (access_ != nullptr) access_->GetRecord(&record);
  return record;
}

std::string TextOf(HWND window) {
  // Longer text is cut to 255 characters; the zeroed buffer gives an empty string if the call
  // fails.
  char text[256] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

}  // namespace tw::testing
