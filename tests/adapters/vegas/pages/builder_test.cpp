// The page builder on a test page with the "All Kinds" effect: where every
// control goes and which ids it takes, the header, value texts, typed
// numbers, choices and check boxes, the preset menu, presets and preset
// records, and an effect that describes more parameters than the record holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/title_control.h"
#include "effects/engine/effect_object.h"
#include "page_testing.h"
#include "tests/adapters/vegas/controls/controls_testing.h"

namespace tw::testing {
namespace {

using vegas::ControlSlot;
using vegas::PageBuilder;

constexpr int kOrigin = 5;

// A builder laid out on the shared test page with its own effect object.
struct Built {
  explicit Built(int32_t valueCount = kAllKindsParams, int32_t flags = vegas::kHeaderAll)
      : effect(NewAllKindsEffect()) {
    builder.Init(page.window(), kOrigin, kOrigin, ArtModule(), &callback, effect, callback.values, valueCount,
                 &g_skinBitmapCache, false);
    builder.SetFlags(flags);
    builder.Layout();
  }
  ~Built() { effect->Release(); }

  HWND Child(int32_t id) const { return GetDlgItem(page.window(), id); }
  // Sets an edit's text and tells the builder that it lost the focus.
  bool Type(int32_t id, const char* text) {
    SetWindowTextA(Child(id), text);
    return builder.HandleCommand(MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(Child(id)));
  }

  TestPage page;
  TestPageCallback callback;
  IVideoEffect* effect;
  PageBuilder builder;
};

// The label a control put on the page at (x, y), found by its text.
HWND Label(HWND page, const char* text) {
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Static" && TextOf(child) == text) return child;
  }
  return nullptr;
}

TEST(VegasPageBuilder, LaysOutEveryKindWithItsIdsAndPlaces) {
  Built built;
  ASSERT_EQ(built.builder.SlotCount(), kAllKindsParams);
  // Layout hint + origin 5, and 42 more down for the header.
  const struct {
    int32_t id;
    const char* className;
    int x, y, width, height;
  } kPlaces[] = {
      {1000, "Veltrane Knob", 15, 57, 48, 48},         // Amount at (15, 57)
      {1001, "Edit", 18, 105, 42, 17},
      {1002, "ComboBox", 15, 175, 80, -1},             // Style at (15, 157): label above
      {1003, "Button", 8, 245, 154, 62},               // Frame around (10, 247) 150 x 60
      {1004, "Veltrane Color", 15, 257, 48, 42},       // Tint at (15, 257)
      {1005, "Veltrane Dropper", 15, 297, 48, 28},
      {1006, "Veltrane BitCheckBox", 15, 337, -1, 18},  // Invert at (15, 337), fitted to its text
      {1007, "Veltrane XYControl", 105, 57, 112, 69},  // Centre at (105, 57)
      {1008, "Edit", 239, 73, 42, 17},
      {1009, "Edit", 239, 105, 42, 17},
      {1010, "Veltrane Knob", 155, 197, 48, 48},       // Angle at (155, 197); the heading took no id
      {1011, "Edit", 158, 245, 42, 17},
  };
  for (const auto& place : kPlaces) {
    SCOPED_TRACE(place.id);
    HWND child = built.Child(place.id);
    ASSERT_NE(child, nullptr);
    EXPECT_STRCASEEQ(ClassOf(child).c_str(), place.className);
    const RECT at = PlaceOf(child);
    EXPECT_EQ(at.left, place.x);
    EXPECT_EQ(at.top, place.y);
    if (place.width >= 0) { EXPECT_EQ(at.right - at.left, place.width); }
    if (place.height >= 0) { EXPECT_EQ(at.bottom - at.top, place.height); }
  }
  EXPECT_EQ(built.Child(1012), nullptr);
  EXPECT_LE(PlaceOf(built.Child(1006)).right - 15, 82);
  EXPECT_EQ(TextOf(built.Child(1003)), "Frame");

  // The labels: the choice's above its combo, the others below their controls.
  const struct {
    const char* text;
    int x, y, width;
  } kLabels[] = {{"Style", 15, 157, 80}, {"Amount", 9, 124, 62}, {"Tint", 7, 324, 64}, {"Angle", 149, 264, 62}};
  for (const auto& label : kLabels) {
    SCOPED_TRACE(label.text);
    HWND window = Label(built.page.window(), label.text);
    ASSERT_NE(window, nullptr);
    ExpectPlace(window, label.x, label.y, label.width, 16);
  }

  // Slots: ids, kinds, the descriptor as described with its final byte set.
  const struct {
    int32_t kind, first, last;
  } kSlots[] = {{kParamSlider, 1000, 1001}, {kParamChoice, 1002, 1002}, {kParamGroup, 1003, 1003},
                {kParamColour, 1004, 1005}, {kParamCheckBox, 1006, 1006}, {kParamPoint, 1007, 1009},
                {kParamGroup, 1010, 1009},  {kParamSlider, 1010, 1011}};
  for (int32_t i = 0; i < kAllKindsParams; ++i) {
    SCOPED_TRACE(i);
    ControlSlot& slot = built.builder.Slot(i);
    EXPECT_EQ(slot.kind, kSlots[i].kind);
    EXPECT_EQ(slot.firstId, kSlots[i].first);
    EXPECT_EQ(slot.lastId, kSlots[i].last);
    EXPECT_EQ(slot.descriptor.described, 1);
    // The record holds the defaults, stored as each slot was laid out.
    EXPECT_EQ(std::memcmp(&built.callback.values[i], &slot.descriptor.defaultValue, sizeof(ParamValue)), 0);
  }
  EXPECT_EQ(built.callback.stores, kAllKindsParams);
  EXPECT_EQ(built.callback.changes, 0);
  // The values the controls were given show in their texts.
  EXPECT_EQ(TextOf(built.Child(1001)), "25.0");
  EXPECT_EQ(TextOf(built.Child(1011)), "119");
  EXPECT_EQ(TextOf(built.Child(1008)), "-50.0");
  EXPECT_EQ(TextOf(built.Child(1009)), "-50.0");
}

TEST(VegasPageBuilder, PutsTheHeaderButtonsFromTheRightEdgeLeftwards) {
  const int title = TitleControl::Measure("All Kinds").cx;
  ASSERT_GT(title, 0);
  // The content reaches 105 + 180 (the pad); the header may reach further.
  constexpr int kContentRight = 285;
  const struct {
    int32_t flags;
    int presets, help, info;  // offsets from the right edge; 0: no button
  } kHeaders[] = {{15, 28, 56, 84}, {8 | 4, 28, 56, 0}, {8 | 2, 28, 0, 56}, {2, 0, 0, 28}, {1, 0, 0, 0}};
  for (const auto& header : kHeaders) {
    SCOPED_TRACE(header.flags);
    Built built(kAllKindsParams, header.flags);
    const int buttons = 28 * ((header.presets > 0) + (header.help > 0) + (header.info > 0));
    const bool withTitle = (header.flags & 1) != 0;
    const int gap = withTitle && buttons > 0 ? 10 : 0;
    const int right = std::max(kOrigin + (withTitle ? title : 0) + gap + buttons, kContentRight);
    EXPECT_EQ(built.builder.ContentWidth(), right);
    const struct {
      HWND window;
      int offset;
    } kButtons[] = {{built.builder.PresetsButton(), header.presets},
                    {built.builder.HelpButton(), header.help},
                    {built.builder.InfoButton(), header.info}};
    for (const auto& button : kButtons) {
      if (button.offset == 0) {
        EXPECT_EQ(button.window, nullptr);
        continue;
      }
      ExpectPlace(button.window, right - button.offset, kOrigin + 3, 28, 28);
    }
    if (withTitle) {
      ExpectPlace(built.builder.TitleWindow(), kOrigin, kOrigin, title, 31);
      EXPECT_EQ(GetDlgCtrlID(built.builder.TitleWindow()), 1994);
    } else {
      EXPECT_EQ(built.builder.TitleWindow(), nullptr);
    }
  }
  Built built;
  EXPECT_EQ(GetDlgCtrlID(built.builder.PresetsButton()), 1991);
  EXPECT_EQ(GetDlgCtrlID(built.builder.HelpButton()), 1990);
  EXPECT_EQ(GetDlgCtrlID(built.builder.InfoButton()), 1992);
}

TEST(VegasPageBuilder, FormatsValuesFromTheRangeMovedAwayFromZeroAndCut) {
  const struct {
    float n, lo, hi;
    int32_t decimals;
    const char* text;
  } kTexts[] = {{0.333f, 0, 360, 0, "119"},     {0.5f, 0, 1, 1, "0.5"},       {0, -100, 100, 1, "-100.0"},
                {1.0001f, 0, 100, 1, "100.0"},  {0.25f, 0, 100, 2, "25.05"},  {0.5f, -1, 1, 0, "0"},
                {0.2f, -10, 10, 1, "-6.0"},     {0.9999f, 0, 1, 1, "1.0"},    {1, 0, 1e6f, 0, "1000000"}};
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text.text);
    char buffer[64];
    EXPECT_TRUE(vegas::FormatValue(text.n, text.lo, text.hi, text.decimals, buffer));
    EXPECT_STREQ(buffer, text.text);
  }
  EXPECT_FALSE(vegas::FormatValue(0.5f, 0, 1, 1, nullptr));
}

TEST(VegasPageBuilder, ParsesTypedNumbersIntoTheKnobAndReportsOnlyChanges) {
  Built built;
  const struct {
    const char* typed;
    const char* shown;
    float value;  // slot and record
    int changes;  // OnValuesChanged so far
  } kTyped[] = {
      {"250", "100.0", 1.0f, 1},      // clamped; the knob moves to 1
      {"250", "100.0", 1.0001f, 2},   // the knob stood at 1 already: the value holds the extra
      {"100.0", "100.0", 1.0001f, 2}, // what is shown already: no change reported
      {"abc", "0.0", 0.0001f, 3},     // no number counts as 0
      {"25", "25.0", 0.2501f, 4},
      {"25.04", "25.0", 0.2505f, 4},  // the same at one decimal
      {"nan", "0.0", 0.0001f, 5},     // not a number counts as 0
      {"nan", "0.0", 0.0001f, 5},     // ... and again is what is shown
      {"inf", "100.0", 1.0f, 6},      // clamped like any large number
  };
  for (const auto& typed : kTyped) {
    SCOPED_TRACE(typed.typed);
    EXPECT_TRUE(built.Type(1001, typed.typed));
    EXPECT_EQ(TextOf(built.Child(1001)), typed.shown);
    EXPECT_FLOAT_EQ(built.builder.Slot(0).value().slider, typed.value);
    EXPECT_FLOAT_EQ(built.callback.values[0].slider, typed.value);
    EXPECT_EQ(built.callback.changes, typed.changes);
  }
  // No decimals: whole numbers decide, against the value rounded (the text
  // "119" stands for 119.88).
  EXPECT_TRUE(built.Type(1011, "119.4"));
  EXPECT_EQ(built.callback.changes, 7);
  EXPECT_TRUE(built.Type(1011, "-20"));
  EXPECT_EQ(TextOf(built.Child(1011)), "0");
  EXPECT_FLOAT_EQ(built.callback.values[7].slider, 0.0001f);
  EXPECT_EQ(built.callback.changes, 8);
  EXPECT_TRUE(built.Type(1011, "0"));
  EXPECT_EQ(built.callback.changes, 8);
  // Other notifications of the edit are not the builder's.
  EXPECT_FALSE(built.builder.HandleCommand(MAKEWPARAM(1001, EN_CHANGE), 0));
}

TEST(VegasPageBuilder, ParsesTheXYEditsEachWayRound) {
  Built built;
  const struct {
    int32_t id;
    const char* typed;
    const char* shown;
    float x, y;
    int changes;
  } kTyped[] = {
      {1008, "-150", "-100.0", 0.0f, 0.75f, 1},  // X runs left to right
      {1008, "-100", "-100.0", 0.0f, 0.75f, 1},  // as shown: no change
      {1009, "100", "100.0", 0.0f, 0.0f, 2},     // Y runs the other way: 100 at the top
      {1009, "250", "100.0", 0.0f, 0.0f, 3},     // clamped; the typed number differed from the text
      {1008, "50", "50.0", 0.75005f, 0.0f, 4},
      {1008, "nan", "0.0", 0.50005f, 0.0f, 5},  // not a number counts as 0
      {1008, "nan", "0.0", 0.50005f, 0.0f, 5},  // ... and again is what is shown
      {1009, "inf", "100.0", 0.50005f, 0.0f, 6},  // clamped like any large number
  };
  for (const auto& typed : kTyped) {
    SCOPED_TRACE(typed.typed);
    EXPECT_TRUE(built.Type(typed.id, typed.typed));
    EXPECT_EQ(TextOf(built.Child(typed.id)), typed.shown);
    EXPECT_FLOAT_EQ(built.callback.values[5].point.x, typed.x);
    EXPECT_FLOAT_EQ(built.callback.values[5].point.y, typed.y);
    EXPECT_EQ(built.callback.changes, typed.changes);
  }
}

// The C runtime's locale for as long as it lives, back as it was after.
class CrtLocale {
 public:
  explicit CrtLocale(std::initializer_list<const char*> names) : previous_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : names) {
      if (std::setlocale(LC_ALL, name) != nullptr) return;
    }
  }
  ~CrtLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

 private:
  std::string previous_;
};

// Another component of the host process may set a locale with a decimal
// comma: the page still shows and reads its numbers with a point.
TEST(VegasPageBuilder, ValueTextsDoNotFollowTheCRuntimesLocale) {
  CrtLocale german({"de-DE", "German_Germany.1252", "deu"});
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  Built built;
  const struct {
    int32_t id;
    const char* typed;
    const char* shown;
  } kTyped[] = {{1001, "25.5", "25.5"}, {1001, "7.25", "7.3"}, {1008, "-50.5", "-50.5"}, {1009, "12.3", "12.3"}};
  for (const auto& typed : kTyped) {
    SCOPED_TRACE(typed.typed);
    EXPECT_TRUE(built.Type(typed.id, typed.typed));
    EXPECT_EQ(TextOf(built.Child(typed.id)), typed.shown);
  }
  EXPECT_FLOAT_EQ(built.callback.values[0].slider, 0.0726f);
  EXPECT_FLOAT_EQ(built.callback.values[5].point.x, (-50.5f - 0.01f + 100) / 200);
  EXPECT_FLOAT_EQ(built.callback.values[5].point.y, 1 - (12.3f + 0.01f + 100) / 200);
  char buffer[64];
  EXPECT_TRUE(vegas::FormatValue(0.25f, 0, 100, 2, buffer));
  EXPECT_STREQ(buffer, "25.05");
}

TEST(VegasPageBuilder, EnterReleasedInAValueEditPostsItsCommand) {
  Built built;
  HWND edit = built.Child(1001);
  SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);
  SendMessageA(edit, WM_KEYUP, 'A', 0);
  MSG message;
  std::vector<std::pair<WPARAM, LPARAM>> posted;
  while (PeekMessageA(&message, built.page.window(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    posted.push_back({message.wParam, message.lParam});
  }
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, MAKEWPARAM(1001, 0x21F));
  EXPECT_EQ(posted[0].second, reinterpret_cast<LPARAM>(edit));
  SetWindowTextA(edit, "50");
  EXPECT_TRUE(built.builder.HandleCommand(posted[0].first, posted[0].second));
  EXPECT_EQ(TextOf(edit), "50.0");
  EXPECT_EQ(built.callback.changes, 1);
}

TEST(VegasPageBuilder, TakesChoicesAndCheckBoxesAndTheHeaderButtons) {
  Built built;
  HWND combo = built.Child(1002);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  EXPECT_TRUE(built.builder.HandleCommand(MAKEWPARAM(1002, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo)));
  EXPECT_EQ(built.callback.values[1].choice, 0);
  EXPECT_EQ(built.callback.changes, 1);
  EXPECT_TRUE(built.builder.HandleCommand(MAKEWPARAM(1002, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo)));
  EXPECT_EQ(built.callback.changes, 1);  // the same choice again
  EXPECT_FALSE(built.builder.HandleCommand(MAKEWPARAM(1002, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo)));

  // A click on the check box (press and release inside) posts its command.
  HWND box = built.Child(1006);
  SendPoint(box, WM_MOUSEMOVE, 4, 4);
  SendPoint(box, WM_LBUTTONDOWN, 4, 4);
  SendPoint(box, WM_LBUTTONUP, 4, 4);
  EXPECT_EQ(built.page.TakeCommands(), std::vector<WPARAM>{1006});
  EXPECT_TRUE(built.builder.HandleCommand(1006, 0));
  EXPECT_EQ(built.callback.values[4].checked, 0);
  EXPECT_EQ(built.callback.changes, 2);

  // Colours, groups and ids of no slot are not taken.
  EXPECT_FALSE(built.builder.HandleCommand(1004, 0));
  EXPECT_FALSE(built.builder.HandleCommand(1003, 0));
  EXPECT_FALSE(built.builder.HandleCommand(1500, 0));
  EXPECT_FALSE(built.builder.HandleCommand(1990, 0));
  EXPECT_FALSE(built.builder.HandleCommand(1992, 0));
  const std::vector<std::pair<int32_t, int32_t>> header = {{4, 0}, {2, 0}};
  EXPECT_EQ(built.callback.headerCommands, header);
}

TEST(VegasPageBuilder, OffersThePresetsThenOpenAndSave) {
  Built built;
  HMENU menu = CreatePopupMenu();
  ASSERT_EQ(built.builder.FillPresetMenu(menu), kAllKindsPresets);
  const struct {
    UINT id;
    const char* text;
  } kItems[] = {{1, "First"}, {2, "Second"}, {3, "Third"}, {4, ""}, {5, "Open Preset..."}, {6, "Save Preset As..."}};
  ASSERT_EQ(GetMenuItemCount(menu), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetMenuItemID(menu, i), kItems[i].id);
    char text[64] = {};
    GetMenuStringA(menu, i, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, kItems[i].text);
  }
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  DestroyMenu(menu);
}

// The keys a popup menu of this thread is driven with once it opens.
std::vector<WPARAM> g_menuKeys;

LRESULT CALLBACK PressMenuKeys(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == WM_INITMENUPOPUP) {
    for (WPARAM key : g_menuKeys) PostMessageA(sent->hwnd, WM_KEYDOWN, key, 0);
    g_menuKeys.clear();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The presets button's menu, driven by keys as a user would: each item
// does what it names.
TEST(VegasPageBuilder, ThePresetMenusItemsDoWhatTheyName) {
  const struct {
    const char* item;
    int downs;  // the separator is skipped
    WPARAM last;
    std::vector<std::pair<int32_t, int32_t>> headerCommands;
    int opens, saves;
  } kChoices[] = {
      {"First", 1, VK_RETURN, {{vegas::kHeaderCommandPreset, 0}}, 0, 0},
      {"Third", 3, VK_RETURN, {{vegas::kHeaderCommandPreset, 2}}, 0, 0},
      {"Open Preset...", 4, VK_RETURN, {}, 1, 0},
      {"Save Preset As...", 5, VK_RETURN, {}, 0, 1},
      {"nothing", 2, VK_ESCAPE, {}, 0, 0},
  };
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, PressMenuKeys, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  for (const auto& choice : kChoices) {
    SCOPED_TRACE(choice.item);
    Built built;
    g_menuKeys.assign(choice.downs, VK_DOWN);
    g_menuKeys.push_back(choice.last);
    EXPECT_FALSE(built.builder.HandleCommand(vegas::kPresetsButtonId, 0));
    EXPECT_TRUE(g_menuKeys.empty()) << "the menu did not open";
    EXPECT_EQ(built.callback.headerCommands, choice.headerCommands);
    EXPECT_EQ(built.callback.opens, choice.opens);
    EXPECT_EQ(built.callback.saves, choice.saves);
  }
  UnhookWindowsHookEx(hook);
}

// The about box can change the knobs' drag setting: every knob follows.
TEST(VegasPageBuilder, SetsTheDragOfEveryKnob) {
  Built built;  // laid out with rotary knobs
  for (const bool vertical : {true, false}) {
    built.builder.SetKnobsDragVertical(vertical);
    for (const int32_t slot : {0, 7}) {
      SCOPED_TRACE(::testing::Message() << "slot " << slot << (vertical ? ", vertical" : ", rotary"));
      KnobControl* knob = built.builder.Slot(slot).controls.slider.knob;
      ASSERT_NE(knob, nullptr);
      knob->SetValue(0.25f);
      // A press straight above the centre turns a rotary knob there; a
      // vertical knob moves only as the pointer is dragged.
      SendPoint(knob->Window(), WM_LBUTTONDOWN, 24, 0);
      EXPECT_FLOAT_EQ(knob->Value(), vertical ? 0.25f : 0.5f);
      SendPoint(knob->Window(), WM_LBUTTONUP, 24, 0);
    }
  }
}

TEST(VegasPageBuilder, LoadsPresetsAndMovesPresetRecords) {
  Built built;
  // Built-in preset 2 into the controls and the record, reporting nothing.
  built.builder.LoadBuiltInPreset(built.effect, 2, true);
  EXPECT_FLOAT_EQ(built.callback.values[0].slider, 1.0001f);
  EXPECT_EQ(built.callback.values[3].colour, 0x00FF0000);
  EXPECT_FLOAT_EQ(built.callback.values[5].point.x, 1.0f);
  EXPECT_EQ(TextOf(built.Child(1001)), "100.0");
  EXPECT_EQ(TextOf(built.Child(1009)), "-100.0");
  EXPECT_EQ(SendMessageA(built.Child(1002), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(built.callback.changes, 0);

  // The slots into a preset record, with names and kinds.
  PresetRecord record = {};
  std::strcpy(record.Name, "stale");
  ASSERT_TRUE(built.builder.FillPresetRecord("Tintwell", "All Kinds", &record));
  EXPECT_EQ(record.count, kAllKindsParams);
  EXPECT_STREQ(record.Name, "");
  EXPECT_STREQ(record.LibraryName, "Tintwell");
  EXPECT_STREQ(record.EffectName, "All Kinds");
  EXPECT_EQ(record.values[5].kind, kParamPoint);
  EXPECT_FLOAT_EQ(record.values[0].value.slider, 1.0f);  // the knob's own value
  EXPECT_FALSE(built.builder.FillPresetRecord("Tintwell", "All Kinds", nullptr));

  // A record back into the slots: too few entries change nothing; more than
  // the slots apply the first ones.
  record.values[0].value.slider = 0.5f;
  record.values[1].value.choice = 0;
  const int32_t stores = built.callback.stores;
  record.count = kAllKindsParams - 1;
  built.builder.ApplyPresetRecord(&record);
  EXPECT_EQ(built.callback.stores, stores);
  EXPECT_FLOAT_EQ(built.callback.values[0].slider, 1.0001f);
  record.count = kAllKindsParams + 2;
  built.builder.ApplyPresetRecord(&record);
  EXPECT_EQ(built.callback.stores, stores + kAllKindsParams);
  EXPECT_FLOAT_EQ(built.callback.values[0].slider, 0.5f);
  EXPECT_EQ(TextOf(built.Child(1001)), "50.0");
  EXPECT_EQ(SendMessageA(built.Child(1002), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(built.callback.changes, 0);

  // The record's values into the controls, reporting nothing.
  built.callback.values[7].slider = 0.5f;
  built.callback.values[4].checked = 1;
  built.builder.RefreshControls();
  EXPECT_EQ(TextOf(built.Child(1011)), "180");
  EXPECT_EQ(built.builder.Slot(4).value().checked, 1);
  EXPECT_EQ(built.callback.changes, 0);
}

TEST(VegasPageBuilder, MakesNoMoreSlotsThanTheRecordHoldsValues) {
  // A library whose effect describes more parameters than the page's record.
  constexpr int32_t kRecordValues = 4;
  Built built(kRecordValues);
  EXPECT_EQ(built.builder.SlotCount(), kRecordValues);
  EXPECT_EQ(built.Child(1007), nullptr);  // the pad of parameter 5
  EXPECT_EQ(built.callback.stores, kRecordValues);
  built.builder.LoadBuiltInPreset(built.effect, 1, true);
  built.builder.RefreshControls();
  PresetRecord record = {};
  ASSERT_TRUE(built.builder.FillPresetRecord("Tintwell", "All Kinds", &record));
  EXPECT_EQ(record.count, kRecordValues);
  const ParamValue zero = {};
  for (int32_t i = kRecordValues; i < TestPageCallback::kRoom; ++i) {
    EXPECT_EQ(std::memcmp(&built.callback.values[i], &zero, sizeof(ParamValue)), 0) << i;
  }
  EXPECT_EQ(built.callback.outOfRange, 0);
}

TEST(VegasPageBuilder, AnEffectThatFillsLittleLeavesNothingOfAnEarlierLayout) {
  // An effect filling only kind, range and name: the rest of its
  // descriptor is zero, with one decimal.
  struct SparseEffect final : public EffectObject<SparseEffect> {
    const char* GetName() override { return "Sparse"; }
    bool GetParamInfo(int32_t index, ParamDescriptor* out) override {
      if (index > 0) return false;
      out->kind = kParamSlider;
      out->minimum = 0;
      out->maximum = 10;
      std::strcpy(out->name, "Sparse");
      return true;
    }
    bool Render(IVideoHost*, const FrameDescriptor*, const FrameDescriptor*, FrameDescriptor*,
                const TimeRecord*) override {
      return false;
    }
    const char* GetPresetName(int32_t) override { return nullptr; }
    bool GetPresetValue(int32_t, int32_t, ParamValue*) override { return false; }
  };
  Built built;
  IVideoEffect* sparse = new SparseEffect;
  built.builder.Init(built.page.window(), kOrigin, kOrigin, ArtModule(), &built.callback, sparse,
                     built.callback.values, kAllKindsParams, &g_skinBitmapCache, false);
  sparse->Release();
  built.builder.Layout();
  ASSERT_EQ(built.builder.SlotCount(), 1);
  const ParamDescriptor& d = built.builder.Slot(0).descriptor;
  EXPECT_EQ(d.decimals, 1);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.w, 0);
  EXPECT_EQ(d.defaultValue.slider, 0.0f);
  EXPECT_EQ(TextOf(built.Child(1001)), "0.0");
  EXPECT_EQ(built.Child(1002), nullptr);  // the earlier layout's controls are gone
}

}  // namespace
}  // namespace tw::testing
