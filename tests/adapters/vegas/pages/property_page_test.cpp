// Every transition's property page hosted on a transition object: its page
// information, the controls it lays out for the real library's effect, how
// it follows its object and applies to it, and the page without a library,
// without objects, with a colour pick cut short, and with preset files of
// the stub library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "adapters/vegas/controls/control_window.h"
#include "adapters/vegas/render/preview_bypass.h"
#include "page_testing.h"
#include "tests/adapters/vegas/controls/controls_testing.h"

namespace tw::testing {
namespace {

using vegas::ParamRecord;

// Each page's title and template size in dialog units, by effect index.
const struct {
  const wchar_t* title;
  int width, height;
} kPages[kEffectCount] = {
    {L"Veltrane TW Inkbright", 250, 263},      {L"Veltrane TW Charcoal", 182, 223},
    {L"Veltrane TW Colored Pencil", 191, 167}, {L"Veltrane TW Dot Matrix", 146, 184},
    {L"Veltrane TW Lumenvale Plus", 184, 174}, {L"Veltrane TW Impressionist", 187, 234},
    {L"Veltrane TW Mosaic", 137, 194},         {L"Veltrane TW Oil", 180, 176},
    {L"Veltrane TW Paper Collage", 189, 212},  {L"Veltrane TW Penci lRubbing", 180, 165},
    {L"Veltrane TW Posterize", 146, 159},      {L"Veltrane TW Watercolor", 189, 155},
};

struct ComScope {
  ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComScope() { CoUninitialize(); }
};

bool SameRecord(const ParamRecord& a, const ParamRecord& b) {
  return a.count == b.count && std::memcmp(&a, &b, vegas::RecordBytes(a.count)) == 0;
}

// The object's dirty flag: S_OK dirty, S_FALSE clean; saving first clears it.
HRESULT ObjectDirty(::IUnknown* object, bool save = false) {
  IPersistStreamInit* persist = nullptr;
  if (FAILED(object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) return E_FAIL;
  if (save) {
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    persist->Save(stream, TRUE);
    stream->Release();
  }
  const HRESULT dirty = persist->IsDirty();
  persist->Release();
  return dirty;
}

// The first slot of `kind`, or -1.
int32_t FirstSlot(vegas::PageBuilder& builder, int32_t kind) {
  for (int32_t i = 0; i < builder.SlotCount(); ++i) {
    if (builder.Slot(i).kind == kind) return i;
  }
  return -1;
}

// Turns a knob away from `value` with the pointer, by the drag mode the
// library's setting gives the page: 0.15 up or down over 30 pixels, or a
// press at the upper right (0.67) or lower left (0).
void TurnKnob(HWND knob, float value) {
  IProductServices* services = RealLibrary()->GetProductServices();
  const bool vertical = services != nullptr && services->GetKnobsDragVertical();
  const bool up = value < 0.5f;
  const POINT press = vertical ? POINT{24, 24} : (up ? POINT{44, 4} : POINT{4, 44});
  const POINT move = vertical ? POINT{24, up ? -6 : 54} : press;
  SendPoint(knob, WM_LBUTTONDOWN, press.x, press.y);
  SendPoint(knob, WM_MOUSEMOVE, move.x, move.y);
  SendPoint(knob, WM_LBUTTONUP, move.x, move.y);
}

std::string ShownValue(float value, const ParamDescriptor& d) {
  char text[64];
  vegas::FormatValue(ClampUnit(value), d.minimum, d.maximum, d.decimals, text);
  return text;
}

// The sliders' texts, choices and check boxes show the record's values.
void ExpectControlsShow(HWND page, vegas::PageBuilder& builder, const ParamRecord& record) {
  for (int32_t i = 0; i < builder.SlotCount(); ++i) {
    const vegas::ControlSlot& slot = builder.Slot(i);
    if (slot.kind == kParamSlider) {
      EXPECT_EQ(TextOf(GetDlgItem(page, slot.firstId + 1)), ShownValue(record.values[i].slider, slot.descriptor)) << i;
    } else if (slot.kind == kParamChoice) {
      EXPECT_EQ(SendMessageA(GetDlgItem(page, slot.firstId), CB_GETCURSEL, 0, 0), record.values[i].choice) << i;
    } else if (slot.kind == kParamCheckBox) {
      EXPECT_EQ(slot.controls.checkBox.checkBox->IsChecked(), record.values[i].checked != 0) << i;
    }
  }
}

TEST(VegasPropertyPage, EveryPageReportsItsTitleStringsAndTemplateSize) {
  ComScope com;
  for (int32_t index = 0; index < kEffectCount; ++index) {
    SCOPED_TRACE(index);
    PageHost host(index, &RealLink());
    ASSERT_NE(host.page(), nullptr);
    PROPPAGEINFO info = {};
    ASSERT_EQ(host.page()->GetPageInfo(&info), S_OK);
    ASSERT_NE(info.pszTitle, nullptr);
    EXPECT_STREQ(info.pszTitle, kPages[index].title);
    EXPECT_STREQ(info.pszHelpFile, L"CHANGE_THIS_HELPFILE");
    EXPECT_STREQ(info.pszDocString, L"CHANGE_THIS_DOCSTRING");
    for (wchar_t* text : {info.pszTitle, info.pszHelpFile, info.pszDocString}) CoTaskMemFree(text);

    // The size is the template's, in the pixels its dialog units make.
    ASSERT_EQ(host.Activate(), S_OK);
    RECT units = {0, 0, kPages[index].width, kPages[index].height};
    ASSERT_TRUE(MapDialogRect(host.window(), &units));
    EXPECT_EQ(info.size.cx, units.right);
    EXPECT_EQ(info.size.cy, units.bottom);
    EXPECT_GT(info.size.cx, kPages[index].width);

    // The page is a control parent, whatever its extended style becomes.
    EXPECT_NE(GetWindowLongW(host.window(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
    SetWindowLongW(host.window(), GWL_EXSTYLE, 0);
    EXPECT_NE(GetWindowLongW(host.window(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
    EXPECT_EQ(GetParent(host.window()), host.frame());
    EXPECT_EQ(GetWindowLongW(host.window(), GWL_STYLE) & WS_CHILD, WS_CHILD);
  }
}

// For every real effect: the controls of its parameters and the header; a
// knob turned by the pointer reaches the object; a preset the host selects
// comes back through 0x7F00; a built-in preset from the header applies;
// Apply moves the page's record into the object.
TEST(VegasPropertyPage, EveryPageShowsAndEditsItsTransition) {
  ComScope com;
  ASSERT_NE(RealLibrary(), nullptr) << "the real library did not link";
  for (int32_t index = 0; index < kEffectCount; ++index) {
    IVideoEffect* effect = RealLibrary()->CreateEffect(index);
    ASSERT_NE(effect, nullptr);
    SCOPED_TRACE(effect->GetName());
    PageHost host(index, &RealLink());
    ASSERT_EQ(host.Activate(), S_OK);
    vegas::PageBuilder& builder = host.object().builder();
    const HWND page = host.window();

    // One slot per parameter, each with the controls of its kind.
    const int32_t n = vegas::kClassValueCounts[index];
    ASSERT_EQ(builder.SlotCount(), n);
    for (int32_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      ParamDescriptor d = {};
      ASSERT_TRUE(effect->GetParamInfo(i, &d));
      const vegas::ControlSlot& slot = builder.Slot(i);
      ASSERT_EQ(slot.kind, d.kind);
      std::vector<std::string> classes;
      switch (d.kind) {
        case kParamPoint: classes = {"Veltrane XYControl", "Edit", "Edit"}; break;
        case kParamChoice: classes = {"ComboBox"}; break;
        case kParamSlider: classes = {"Veltrane Knob", "Edit"}; break;
        case kParamColour: classes = {"Veltrane Color", "Veltrane Dropper"}; break;
        case kParamCheckBox: classes = {"Veltrane BitCheckBox"}; break;
        default:
          if (d.groupStyle != 0) classes = {"Button"};
          break;
      }
      EXPECT_EQ(slot.lastId - slot.firstId + 1, static_cast<int32_t>(classes.size()));
      for (size_t k = 0; k < classes.size(); ++k) {
        EXPECT_STRCASEEQ(ClassOf(GetDlgItem(page, slot.firstId + static_cast<int32_t>(k))).c_str(),
                         classes[k].c_str());
      }
    }
    for (int32_t id : {1990, 1991, 1992}) EXPECT_EQ(ClassOf(GetDlgItem(page, id)), "Veltrane BitButton") << id;
    EXPECT_EQ(ClassOf(GetDlgItem(page, 1994)), "Veltrane Title");
    // The controls show the object's values, the first preset's.
    const ParamRecord shown = host.ObjectRecord();
    EXPECT_TRUE(SameRecord(host.object().record(), shown));
    ParamValue first = {};
    ASSERT_TRUE(effect->GetPresetValue(0, 1, &first));
    EXPECT_EQ(std::memcmp(&shown.values[1], &first, sizeof(first)), 0);
    ExpectControlsShow(page, builder, shown);
    EXPECT_EQ(host.page()->IsPageDirty(), S_FALSE);

    // A knob turned by the pointer: its value goes to the object at once.
    const int32_t knobSlot = FirstSlot(builder, kParamSlider);
    ASSERT_GE(knobSlot, 0);
    HWND knob = GetDlgItem(page, builder.Slot(knobSlot).firstId);
    EXPECT_EQ(ObjectDirty(host.transition(), true), S_FALSE);
    const float before = host.ObjectRecord().values[knobSlot].slider;
    TurnKnob(knob, before);
    const ParamRecord turned = host.ObjectRecord();
    EXPECT_NE(turned.values[knobSlot].slider, before);
    EXPECT_TRUE(SameRecord(host.object().record(), turned));
    EXPECT_EQ(ObjectDirty(host.transition()), S_OK);
    EXPECT_EQ(TextOf(GetDlgItem(page, builder.Slot(knobSlot).firstId + 1)),
              ShownValue(turned.values[knobSlot].slider, builder.Slot(knobSlot).descriptor));
    // The page applies at once, so it is never dirty.
    EXPECT_EQ(host.page()->IsPageDirty(), S_FALSE);

    // A preset the host selects on the object reaches the page through the
    // command the object posts.
    vegas::IHostPresetList* presets = nullptr;
    ASSERT_EQ(host.transition()->QueryInterface(vegas::kIidHostPresetList, reinterpret_cast<void**>(&presets)),
              S_OK);
    int32_t presetCount = 0;
    presets->GetPresetCount(&presetCount);
    ASSERT_GE(presetCount, 4);
    const ParamRecord chosenBefore = host.ObjectRecord();
    ASSERT_EQ(presets->SelectPreset(3), S_OK);
    presets->Release();
    Pump(0);
    const ParamRecord selected = host.ObjectRecord();
    EXPECT_TRUE(SameRecord(host.object().record(), selected));
    EXPECT_FALSE(SameRecord(selected, chosenBefore));
    ExpectControlsShow(page, builder, selected);

    // Built-in preset 1 from the presets menu, in one Apply.
    host.object().OnHeaderCommand(vegas::kHeaderCommandPreset, 1);
    const ParamRecord chosen = host.ObjectRecord();
    EXPECT_TRUE(SameRecord(host.object().record(), chosen));
    for (int32_t i = 0; i < n; ++i) {
      ParamValue value = {};
      if (builder.Slot(i).kind == kParamGroup || !effect->GetPresetValue(1, i, &value)) continue;
      EXPECT_EQ(std::memcmp(&chosen.values[i], &value, sizeof(value)), 0) << i;
    }

    // Apply moves the page's record into the object, whatever the object held.
    ParamRecord other = chosen;
    other.values[knobSlot].slider = 0.123f;
    ASSERT_EQ(host.access()->PutRecord(&other), S_OK);
    EXPECT_EQ(host.page()->Apply(), S_OK);
    EXPECT_TRUE(SameRecord(host.ObjectRecord(), chosen));
    effect->Release();
  }
}

TEST(VegasPropertyPage, WithoutTheLibraryThePageIsEmptyAndStillApplies) {
  ComScope com;
  const vegas::CLibLink none;
  PageHost host(0, &none);
  ASSERT_EQ(host.Activate(), S_OK);
  EXPECT_EQ(GetWindow(host.window(), GW_CHILD), nullptr);
  EXPECT_EQ(host.object().builder().SlotCount(), 0);
  const ParamRecord held = host.object().record();
  EXPECT_TRUE(SameRecord(held, host.ObjectRecord()));
  EXPECT_EQ(held.count, vegas::kClassValueCounts[0]);
  ParamRecord other = held;
  other.values[3].slider = 0.5f;
  ASSERT_EQ(host.access()->PutRecord(&other), S_OK);
  EXPECT_EQ(host.page()->Apply(), S_OK);
  EXPECT_TRUE(SameRecord(host.ObjectRecord(), held));
  // The header's commands have nothing to work with.
  host.object().OnHeaderCommand(vegas::kHeaderCommandPreset, 1);
  host.object().OpenPresetFile();
  host.object().SavePresetFile();
  EXPECT_EQ(host.page()->Help(nullptr), S_OK);
  EXPECT_TRUE(SameRecord(host.ObjectRecord(), held));
}

TEST(VegasPropertyPage, APageWithoutObjectsAppliesNothing) {
  ComScope com;
  PageHost host(3, &RealLink());
  RECT client = {0, 0, 300, 400};
  ASSERT_EQ(host.page()->Activate(host.frame(), &client, FALSE), S_OK);
  EXPECT_GT(host.object().builder().SlotCount(), 0);
  EXPECT_EQ(host.page()->Apply(), E_UNEXPECTED);
  // Objects handed and taken back again while the page is shown: a change
  // then goes nowhere.
  ::IUnknown* objects[] = {host.transition()};
  ASSERT_EQ(host.page()->SetObjects(1, objects), S_OK);
  ASSERT_EQ(host.page()->SetObjects(0, nullptr), S_OK);
  const ParamRecord held = host.ObjectRecord();
  const int32_t knobSlot = FirstSlot(host.object().builder(), kParamSlider);
  HWND knob = GetDlgItem(host.window(), host.object().builder().Slot(knobSlot).firstId);
  TurnKnob(knob, held.values[knobSlot].slider);
  EXPECT_TRUE(SameRecord(host.ObjectRecord(), held));
  EXPECT_EQ(host.page()->Deactivate(), S_OK);
  EXPECT_EQ(host.window(), nullptr);
}

// A property frame's site, counted.
class TestSite final : public IPropertyPageSite {
 public:
  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPageSite) ? this : nullptr;
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(++references); }
  ULONG TW_COMCALL Release() override { return static_cast<ULONG>(--references); }
  HRESULT TW_COMCALL OnStatusChange(DWORD) override { return S_OK; }
  HRESULT TW_COMCALL GetLocaleID(LCID* locale) override {
    *locale = 0x0409;
    return S_OK;
  }
  HRESULT TW_COMCALL GetPageContainer(::IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT TW_COMCALL TranslateAccelerator(MSG*) override { return S_FALSE; }

  int32_t references = 0;
};

TEST(VegasPropertyPage, SitsInItsFrameAsAPropertyPage) {
  ComScope com;
  TestSite site;
  {
    PageHost host(7, &RealLink());
    ASSERT_EQ(host.page()->SetPageSite(&site), S_OK);
    EXPECT_EQ(site.references, 1);
    EXPECT_EQ(host.page()->SetPageSite(&site), E_UNEXPECTED);
    EXPECT_EQ(host.page()->Show(SW_SHOW), E_UNEXPECTED);  // not active yet
    ASSERT_EQ(host.Activate(), S_OK);
    EXPECT_TRUE(IsWindowVisible(host.window()));
    const RECT place = {10, 20, 310, 420};
    EXPECT_EQ(host.page()->Move(&place), S_OK);
    ExpectPlace(host.window(), 10, 20, 300, 400);
    EXPECT_EQ(host.page()->Show(SW_HIDE), S_OK);
    EXPECT_FALSE(IsWindowVisible(host.window()));
    EXPECT_EQ(host.page()->Show(SW_SHOW), S_OK);
    // Tab moves the focus among the page's controls: the page takes it.
    MSG tab = {GetDlgItem(host.window(), 1001), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_EQ(host.page()->TranslateAccelerator(&tab), S_OK);
    MSG other = {host.window(), WM_TIMER, 0, 0, 0, {}};
    EXPECT_EQ(host.page()->TranslateAccelerator(&other), S_FALSE);
    EXPECT_EQ(host.page()->IsPageDirty(), S_FALSE);
    EXPECT_EQ(host.page()->Activate(host.frame(), &place, FALSE), E_UNEXPECTED);  // already active
    // Shown again after the frame took it away: laid out anew.
    const int32_t slots = host.object().builder().SlotCount();
    ASSERT_EQ(host.page()->Deactivate(), S_OK);
    ASSERT_EQ(host.page()->Activate(host.frame(), &place, FALSE), S_OK);
    EXPECT_EQ(host.object().builder().SlotCount(), slots);
    EXPECT_NE(GetDlgItem(host.window(), 1001), nullptr);
    EXPECT_NE(GetDlgItem(host.window(), 1991), nullptr);
    ASSERT_EQ(host.page()->SetPageSite(nullptr), S_OK);
  }
  EXPECT_EQ(site.references, 0);
}

TEST(VegasPropertyPage, AnswersItsTextsUntranslated) {
  ComScope com;
  PageHost host(0, nullptr);
  vegas::EffectPropertyPage& page = host.object();
  const struct {
    const char *effect, *item, *label, *reserved, *answer;
  } kTexts[] = {{"Oil", nullptr, nullptr, nullptr, "Oil"},
                {"Oil", "Brush", nullptr, nullptr, "Brush"},
                {"Oil", "Brush", "Wide", nullptr, "Wide"},
                {"Oil", "Brush", "Wide", "Given", "Given"}};
  for (const auto& text : kTexts) {
    bool translated = true;
    EXPECT_STREQ(page.GetDisplayText(2, text.effect, text.item, text.label, text.reserved, &translated), text.answer);
    EXPECT_FALSE(translated);
  }
  bool translated = true;
  EXPECT_STREQ(page.GetUiText(4, "Open Preset...", nullptr, &translated), "Open Preset...");
  EXPECT_FALSE(translated);
  EXPECT_STREQ(page.GetUiText(4, "Open Preset...", "Given", nullptr), "Given");
  EXPECT_EQ(page.GetDisplayText(1, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// A transition object as the page sees it: its IParamAccess, which notes
// where the object is told to post its changes, or nothing at all.
class RecordingObject final : public vegas::IParamAccess {
 public:
  explicit RecordingObject(vegas::IParamAccess* target) : target_(target) {}
  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override {
    const bool answers =
        IsEqualIID(iid, IID_IUnknown) || (target_ != nullptr && IsEqualIID(iid, vegas::kIidParamAccess));
    *out = answers ? this : nullptr;
    if (answers) AddRef();
    return answers ? S_OK : E_NOINTERFACE;
  }
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(++references); }
  ULONG TW_COMCALL Release() override { return static_cast<ULONG>(--references); }
  HRESULT TW_COMCALL GetRecord(void* out) override { return target_->GetRecord(out); }
  HRESULT TW_COMCALL PutRecord(const void* in) override { return target_->PutRecord(in); }
  HRESULT TW_COMCALL SetNotifyWindow(HWND window, int32_t command) override {
    targets.push_back({window, command});
    return target_->SetNotifyWindow(window, command);
  }

  int32_t references = 0;
  std::vector<std::pair<HWND, int32_t>> targets;

 private:
  vegas::IParamAccess* target_;
};

TEST(VegasPropertyPage, TellsItsObjectWhereToPostChangesWhileItIsShown) {
  ComScope com;
  PageHost host(4, &RealLink());
  RecordingObject object(host.access());
  ::IUnknown* objects[] = {&object};
  ASSERT_EQ(host.page()->SetObjects(1, objects), S_OK);
  RECT client = {0, 0, 300, 400};
  ASSERT_EQ(host.page()->Activate(host.frame(), &client, FALSE), S_OK);
  const HWND page = host.window();
  using Targets = std::vector<std::pair<HWND, int32_t>>;
  EXPECT_EQ(object.targets, (Targets{{page, 0x7F00}}));
  // Gone with the window: a later change must not be posted to a handle
  // that may be another window's by then.
  ASSERT_EQ(host.page()->Deactivate(), S_OK);
  EXPECT_EQ(object.targets, (Targets{{page, 0x7F00}, {nullptr, 0}}));
  ASSERT_EQ(host.page()->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(object.references, 0);
}

TEST(VegasPropertyPage, AnObjectWithoutParameterAccessGetsNothing) {
  ComScope com;
  PageHost host(4, &RealLink());
  RecordingObject plain(nullptr);
  ::IUnknown* objects[] = {&plain};
  ASSERT_EQ(host.page()->SetObjects(1, objects), S_OK);
  RECT client = {0, 0, 300, 400};
  ASSERT_EQ(host.page()->Activate(host.frame(), &client, FALSE), S_OK);
  EXPECT_GT(host.object().builder().SlotCount(), 0);
  EXPECT_EQ(host.page()->Apply(), E_UNEXPECTED);
  EXPECT_EQ(host.page()->Deactivate(), S_OK);
  ASSERT_EQ(host.page()->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(plain.references, 0);
}

// Dot Matrix has a colour parameter: its dropper hides the effect's preview
// while the user picks from the screen, and however the pick ends the
// preview comes back and the record's flag byte has its old value.
TEST(VegasPropertyPage, AColourPickShowsThePreviewAgainHoweverItEnds) {
  ComScope com;
  enum class End { Commit, Cancel, DestroyPage };
  for (const End end : {End::Commit, End::Cancel, End::DestroyPage}) {
    SCOPED_TRACE(static_cast<int>(end));
    PageHost host(3, &RealLink());
    ASSERT_EQ(host.Activate(), S_OK);
    vegas::PageBuilder& builder = host.object().builder();
    const int32_t colourSlot = FirstSlot(builder, kParamColour);
    ASSERT_GE(colourSlot, 0);
    HWND dropper = GetDlgItem(host.window(), builder.Slot(colourSlot).controls.colour.dropperId);
    ASSERT_NE(dropper, nullptr);
    const ParamRecord before = host.ObjectRecord();
    SendPoint(dropper, WM_MOUSEMOVE, 10, 5);
    SendPoint(dropper, WM_LBUTTONDOWN, 10, 5);
    SendPoint(dropper, WM_LBUTTONUP, 10, 5);
    ASSERT_EQ(vegas::TransitionPreviewBypass.load(), 1);
    // The flipped flag byte makes the object see a change and render again.
    EXPECT_NE(host.ObjectRecord().flag, before.flag);
    switch (end) {
      case End::Commit: {
        // An empty place of the page, in the dropper's coordinates.
        POINT empty = {280, 400};
        MapWindowPoints(host.window(), dropper, &empty, 1);
        SendPoint(dropper, WM_LBUTTONDOWN, empty.x, empty.y);
        break;
      }
      case End::Cancel:
        SendMessageA(dropper, WM_KEYUP, VK_ESCAPE, 0);
        break;
      case End::DestroyPage:
        EXPECT_EQ(host.page()->Deactivate(), S_OK);
        break;
    }
    EXPECT_EQ(vegas::TransitionPreviewBypass.load(), 0);
    const ParamRecord after = host.ObjectRecord();
    EXPECT_EQ(after.flag, before.flag);
    if (end == End::Commit) {
      // The colour picked: the page's panel.
      EXPECT_EQ(after.values[colourSlot].colour, static_cast<int32_t>(GetSysColor(COLOR_BTNFACE)));
    } else {
      EXPECT_EQ(after.values[colourSlot].colour, before.values[colourSlot].colour);
    }
  }
}

TEST(VegasPropertyPage, PresetFilesGoThroughTheLibrarysSaver) {
  ComScope com;
  vegas::CLibLink stub;
  ASSERT_TRUE(stub.Load((ProgramFolder() + kStubLibraryFile).c_str()));
  StubLibraryState* state = StubLibraryStateOf(LoadedModule(ProgramFolder() + kStubLibraryFile));
  ASSERT_NE(state, nullptr);
  state->offersPresetSaver = true;
  PageHost host(0, &stub);
  ASSERT_EQ(host.Activate(), S_OK);
  // The stub's effect describes fewer parameters than the class holds.
  ASSERT_EQ(host.object().builder().SlotCount(), kStubParamCount);

  const int32_t saves = state->presetSaves;
  host.object().SavePresetFile();
  ASSERT_EQ(state->presetSaves, saves + 1);
  EXPECT_EQ(state->presetSaved.count, kStubParamCount);
  EXPECT_STREQ(state->presetSaved.LibraryName, "Stub Library");
  EXPECT_STREQ(state->presetSaved.EffectName, "Stub Effect 0");
  EXPECT_EQ(state->presetSaved.values[3].kind, kParamColour);

  // A file with more entries than the page has slots gives its first ones;
  // one with fewer, or a failed load, changes nothing.
  PresetRecord file = state->presetSaved;
  file.values[0].value.slider = 0.75f;
  file.values[3].value.colour = 0x00ABCDEF;
  const ParamEntry extra = {SliderValue(0.5f), kParamSlider};
  file.AddValue(&extra);
  const ParamRecord before = host.ObjectRecord();
  const struct {
    int32_t count;
    int32_t result;
    bool applies;
  } kLoads[] = {{kStubParamCount - 1, 0, false}, {kStubParamCount + 1, 2, false}, {kStubParamCount + 1, 0, true}};
  for (const auto& load : kLoads) {
    SCOPED_TRACE(load.count);
    state->presetToLoad = file;
    state->presetToLoad.count = load.count;
    state->presetLoadResult = load.result;
    host.object().OpenPresetFile();
    const ParamRecord after = host.ObjectRecord();
    EXPECT_FLOAT_EQ(after.values[0].slider, load.applies ? 0.75f : before.values[0].slider);
    EXPECT_EQ(after.values[3].colour, load.applies ? 0x00ABCDEF : before.values[3].colour);
    EXPECT_EQ(after.values[kStubParamCount].slider, before.values[kStubParamCount].slider);
  }
  state->offersPresetSaver = false;
}

}  // namespace
}  // namespace tw::testing
