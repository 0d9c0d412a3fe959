/*
 * Builds and tears down a property page's parameter controls and header, and moves values between
 * the slots, their controls, the page's record and presets. Init keeps the page, origin, callback
 * and values array, and takes a reference on the effect. Layout then destroys earlier controls and
 * asks the effect for each parameter's descriptor. It stores that descriptor's default through the
 * callback, creates the kind's controls with consecutive ids from kFirstControlId, and finally
 * builds the header. Each slot's descriptor.defaultValue doubles as its current value, so presets,
 * RefreshControls and ShowSlotValue all read and write that one field.
 */
#include "adapters/vegas/pages/page_builder.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "adapters/vegas/controls/control_colors.h"
#include "adapters/vegas/controls/control_window.h"
#include "adapters/vegas/controls/group_control.h"
#include "adapters/vegas/controls/skin_resources.h"

namespace tw::vegas {

namespace {

// Style of the skinned custom controls and the choice label; unlike the combo, none of them takes
// a tab stop.
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;  // 0x50010003
constexpr DWORD kGroupBoxStyle = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;                 // 0x50000007
// Frame count handed to every knob together with the knob skin bitmap.
constexpr int32_t kKnobFrames = 45;
// Width each shown header button takes; BuildHeader sums it into the header's width and steps
// leftwards by it when placing buttons.
constexpr int32_t kHeaderButtonWidth = 28;

}  // namespace

// Controls go first; the header is destroyed only while the page window still exists, and the
// effect reference taken in Init is released last.
PageBuilder::~PageBuilder() {
  DestroyControls();
  if (IsWindow(page_)) DestroyHeader();
  if (effect_ != nullptr) effect_->Release();
}

void PageBuilder::Init(HWND page, int32_t originX, int32_t originY, HINSTANCE module, IPageCallback* callback,
                       IVideoEffect* effect, ParamValue* values, int32_t valueCount, SkinBitmapCache* cache,
                       bool dragVertical) {
  page_ = page;
  originX_ = originX;
  originY_ = originY;
  module_ = module;
  callback_ = callback;
  // AddRef comes before Release, so passing the effect already held never drops its count to zero
  // in between.
  if (effect != nullptr) effect->AddRef();
  if (effect_ != nullptr) effect_->Release();
  effect_ = effect;
  values_ = values;
  // Without a values array no slot is laid out; otherwise the count is held to 0..kMaxSlots, e.g.
  // 55 becomes 40, so slots_ is never indexed past its end.
  valueCount_ = values != nullptr ? std::clamp(valueCount, 0, kMaxSlots) : 0;
  cache_ = cache;
  dragVertical_ = dragVertical;
  contentWidth_ = 0;
}

int32_t PageBuilder::Layout() {
  // DestroyControls also zeroes slotCount_ and contentWidth_, so a second Layout starts from empty
  // slots.
  DestroyControls();
  // Without an effect the page gets neither parameter controls nor a header.
  if (effect_ == nullptr) return 0;
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(page_, WM_GETFONT, 0, 0));
  // Ids run on across slots; CreateControls advances nextId by the number of ids its kind uses,
  // from zero to three.
  int32_t nextId = kFirstControlId;
  int32_t right = 0;
  // A record holds a value per slot: an effect describing more parameters
  // than the page's record gets no controls for the rest.
  for (int32_t i = 0; i < valueCount_; ++i) {
    ControlSlot& slot = slots_[i];
    slot = ControlSlot{};
    // One decimal unless GetParamInfo writes another.
    slot.descriptor.decimals = 1;
    // The first index the effect does not describe ends the layout, so later parameters get no
    // slot even if the effect would describe them.
    if (!effect_->GetParamInfo(i, &slot.descriptor)) break;
    slot.descriptor.described = 1;
    slot.kind = slot.descriptor.kind;
    const int32_t x = originX_ + slot.descriptor.x;
    // Descriptor positions are relative to the page origin and sit below the header band, e.g.
    // origin (10, 5) and descriptor (20, 0) give (30, 47).
    const int32_t y = originY_ + slot.descriptor.y + kHeaderHeight;
    slot.firstId = nextId;
    // The descriptor's default reaches the page's record before any control exists.
    Store(i);
    const POINT edge = CreateControls(i, x, y, nextId, font);
    // Counted only after its controls exist; while they are made and report their first values,
    // the event handlers still reach it through ReportingSlots.
    ++slotCount_;
    // A heading-style group or unknown kind takes no id, leaving lastId one below firstId, so
    // HandleCommand's range test never matches it.
    slot.lastId = nextId - 1;
    // An unknown kind returns (0, 0) and so never widens the content.
    right = std::max<int32_t>(right, edge.x);
  }
  contentWidth_ = right - originX_;
  // Built after the parameters because its width depends on contentWidth_.
  BuildHeader();
  return 0;
}

HWND PageBuilder::CreateChild(HINSTANCE instance, const char* className, const char* text, DWORD style, DWORD exStyle,
                              int32_t id, int x, int y, int width, int height, HFONT font) {
  // The control id is passed in the HMENU argument, as CreateWindowEx takes it for child windows.
  HWND window = CreateWindowExA(exStyle, className, text, style, x, y, width, height, page_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (window != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  return window;
}

POINT PageBuilder::CreateControls(int32_t index, int32_t x, int32_t y, int32_t& nextId, HFONT font) {
  ControlSlot& slot = slots_[index];
  ParamDescriptor& d = slot.descriptor;
  // Translated parameter name from the callback; null without a callback.
  const char* name = EffectText(effect_, kTextParameter, d.name, nullptr);
  const int32_t n = nextId;
  ControlSlot::Controls& c = slot.controls;
  // Each kind fills only its own member of the Controls union, so the kind must always be read
  // before any member.
  switch (slot.kind) {
    case kParamPoint: {
      // A point takes three ids: the pad, then the x and y edits.
      c.point.padId = n;
      c.point.xEditId = n + 1;
      c.point.yEditId = n + 2;
      // Custom control classes are created from ControlModule(), while edits and standard controls
      // use module_.
      c.point.padWindow = CreateChild(ControlModule(), XYControl::kClassName, name, kChildStyle, WS_EX_NOPARENTNOTIFY,
                                      n, x, y, 198, 30, font);
      c.point.xEdit = CreateValueEdit(page_, x + 48, y, 66, 17, module_, n + 1);
      c.point.yEdit = CreateValueEdit(page_, x + 48, y + 20, 66, 17, module_, n + 2);
      // CreateValueEdit sets no font, so both edits get the page's font here.
      for (HWND edit : {c.point.xEdit, c.point.yEdit}) {
        if (edit != nullptr) SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      }
      nextId += 3;
      // On a failed nothrow allocation the windows stay without an object driving them; every
      // later use checks the pointer for null.
      c.point.pad = new (std::nothrow) XYControl;
      if (c.point.pad != nullptr) {
        c.point.pad->Attach(this, page_, GetBitmap(TW_SKIN_XY_PAD), GetBitmap(TW_SKIN_XY_HANDLE), n, n + 1, n + 2);
        c.point.pad->SetValue(d.defaultValue.point.x, d.defaultValue.point.y);
      }
      return {x + 180, y + 110};
    }
    case kParamChoice: {
      // The label takes id 0 and so lies outside the slot's id range.
      c.choice.label = CreateChild(module_, "STATIC", name, kChildStyle, WS_EX_TRANSPARENT, 0, x, y, d.w, 16, font);
      c.choice.comboId = n;
      // The 160 is the height of the dropped list; the closed box sits 18 below the label.
      c.choice.combo = CreateChild(module_, "COMBOBOX", name, kComboStyle, 0, n, x, y + 18, d.w, 160, font);
      nextId += 1;
      // Clamped so choiceLabels is never read past kMaxChoices; a negative count gives an empty
      // list.
      const int32_t count = std::clamp(d.choiceCount, 0, kMaxChoices);
      for (int32_t k = 0; k < count; ++k) {
        // Labels are fixed-size fields that may lack a terminator, so each is copied into a
        // zero-filled buffer one byte longer.
        char label[kChoiceLabelBytes + 1] = {};
        std::memcpy(label, d.choiceLabels[k], kChoiceLabelBytes);
        // The translated choice text when the callback gives one, else the raw label.
        const char* text = EffectText(effect_, kTextParameter, d.name, label);
        SendMessageA(c.choice.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : label));
      }
      SendMessageA(c.choice.combo, CB_SETMINVISIBLE, count, 0);
      // Selects the default choice; an index outside the list leaves the combo with no selection.
      SendMessageA(c.choice.combo, CB_SETCURSEL, d.defaultValue.choice, 0);
      return {x + d.w, y + 38};
    }
    case kParamSlider: {
      // A slider takes two ids: the knob, then its value edit.
      c.slider.knobId = n;
      c.slider.editId = n + 1;
      c.slider.knobWindow = CreateChild(ControlModule(), KnobControl::kClassName, name, kChildStyle,
                                        WS_EX_NOPARENTNOTIFY, n, x, y, 66, 30, font);
      c.slider.edit = CreateValueEdit(page_, x, y + 37, 48, 20, module_, n + 1);
      if (c.slider.edit != nullptr) SendMessageA(c.slider.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      nextId += 2;
      c.slider.knob = new (std::nothrow) KnobControl;
      if (c.slider.knob != nullptr) {
        // The drag direction comes from Init and can be changed later with SetKnobsDragVertical.
        c.slider.knob->Attach(this, page_, n, n + 1, GetBitmap(TW_SKIN_KNOB), kKnobFrames, dragVertical_);
        c.slider.knob->SetValue(d.defaultValue.slider);
      }
      return {x + 48, y + 90};
    }
    case kParamColour: {
      // A colour takes two ids: the swatch, then its dropper.
      c.colour.swatchId = n;
      c.colour.dropperId = n + 1;
      c.colour.swatchWindow = CreateChild(ControlModule(), ColorControl::kClassName, name, kChildStyle,
                                          WS_EX_NOPARENTNOTIFY, n, x, y, 66, 30, font);
      c.colour.dropperWindow = CreateChild(ControlModule(), DropperControl::kClassName, name, kChildStyle,
                                           WS_EX_NOPARENTNOTIFY, n + 1, x, y + 20, 66, 15, font);
      nextId += 2;
      c.colour.swatch = new (std::nothrow) ColorControl;
      c.colour.dropper = new (std::nothrow) DropperControl;
      if (c.colour.swatch != nullptr) {
        c.colour.swatch->Attach(this, page_, n, n + 1, GetBitmap(TW_SKIN_SWATCH_FRAME));
        c.colour.swatch->SetColor(static_cast<COLORREF>(d.defaultValue.colour));
      }
      if (c.colour.dropper != nullptr) {
        // The dropper is tied to the swatch, which may be null if its allocation failed, and gets
        // the cache's cursor only when a cache exists.
        c.colour.dropper->Attach(this, page_, n + 1, c.colour.swatch, GetBitmap(TW_SKIN_DROPPER),
                                 cache_ != nullptr ? cache_->DropperCursor() : nullptr);
      }
      return {x + 48, y + 90};
    }
    case kParamCheckBox: {
      c.checkBox.checkBoxId = n;
      nextId += 1;
      // The check box creates its own window inside Create and takes one id.
      c.checkBox.checkBox = new (std::nothrow) BitCheckBox;
      if (BitCheckBox* box = c.checkBox.checkBox) {
        box->Create(page_, n, GetBitmap(TW_SKIN_CHECK_BOX), name, x, y, d.w, 18);
        if (box->Window() != nullptr) SendMessageA(box->Window(), WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        box->FitToText();
        box->SetChecked(d.defaultValue.checked != 0);
      }
      return {x + d.w, y + 18};
    }
    case kParamGroup: {
      // The frame reaches 2 pixels left, right and above the described area, e.g. w 100 and h 50
      // at (30, 47) give a frame at (28, 45), 104 wide and 52 high.
      const int32_t height = d.h + 2;
      // A heading-style group draws nothing of its own and takes no id.
      if (d.groupStyle != 0) {
        c.group.frameId = n;
        nextId += 1;
        // A global colour setting picks the standard BUTTON group box or the skinned GroupControl.
        if (g_controlColors.standardGroupBox) {
          c.group.frame =
              CreateChild(module_, "BUTTON", name, kGroupBoxStyle, 0, n, x - 2, y - 2, d.w + 4, height, font);
        } else {
          c.group.frame = GroupControl::Create(page_, n, name, kGroupBoxStyle, x - 2, y - 2, d.w + 4, height);
          if (c.group.frame != nullptr) {
            SendMessageA(c.group.frame, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
          }
        }
      }
      return {x + d.w, y + height};
    }
    default:
      // Not a kind the library describes: no controls, no ids.
      return {0, 0};
  }
}

void PageBuilder::BuildHeader() {
  // Drops any earlier header so that BuildHeader can be called again.
  DestroyHeader();
  int32_t titleWidth = 0;
  if ((flags_ & kHeaderTitle) != 0 && effect_ != nullptr) {
    const char* text = EffectText(effect_, kTextEffectTitle, nullptr, nullptr);
    const SIZE size = TitleControl::Measure(text);
    // A title that measures zero wide gets no window and no gap.
    if (size.cx > 0) {
      titleWidth = size.cx;
      title_.Create(page_, kTitleId, originX_, originY_, titleWidth, 31, text);
    }
  }
  int32_t buttons = 0;
  for (int32_t flag : {kHeaderPresets, kHeaderHelp, kHeaderInfo}) {
    if ((flags_ & flag) != 0) buttons += kHeaderButtonWidth;
  }
  // The 10-pixel gap is only put between a title and buttons when both are shown.
  const int32_t gap = titleWidth > 0 && buttons > 0 ? 10 : 0;
  // The header ends after title, gap and buttons, or at the content's right edge if that lies
  // farther; e.g. origin 10, title 120 and three buttons give 10 + 120 + 10 + 84 = 224.
  const int32_t right = std::max(originX_ + titleWidth + gap + buttons, originX_ + contentWidth_);
  contentWidth_ = right;
  // From the right edge leftwards: presets, help, info.
  int32_t place = right;
  const struct {
    int32_t flag;
    BitButton* button;
    int32_t id;
    int32_t bitmap;
  } kButtons[] = {{kHeaderPresets, &presets_, kPresetsButtonId, TW_SKIN_PRESETS_BUTTON},
                  {kHeaderHelp, &help_, kHelpButtonId, TW_SKIN_HELP_BUTTON},
                  {kHeaderInfo, &info_, kInfoButtonId, TW_SKIN_INFO_BUTTON}};
  for (const auto& button : kButtons) {
    if ((flags_ & button.flag) == 0) continue;
    place -= kHeaderButtonWidth;
    // Buttons sit 3 pixels below the top of the header band.
    button.button->Create(page_, button.id, GetBitmap(button.bitmap), place, originY_ + 3);
  }
}

void PageBuilder::DestroyHeader() {
  help_.Destroy();
  info_.Destroy();
  presets_.Destroy();
  title_.Destroy();
}

void PageBuilder::DestroyControls() {
  // The content width is only valid for the controls that exist.
  contentWidth_ = 0;
  // The controls' windows go with the page: only those still on it are
  // destroyed here, so that no handle of a gone page is used.
  auto destroy = [this](HWND window) {
    // Windows whose handle is stale, or whose parent is no longer this page, are left alone.
    if (window != nullptr && IsWindow(window) && GetParent(window) == page_) DestroyWindow(window);
  };
  // Only counted slots own controls, and the union member read depends on each slot's kind.
  for (int32_t i = 0; i < slotCount_; ++i) {
    ControlSlot::Controls& c = slots_[i].controls;
    switch (slots_[i].kind) {
      case kParamPoint:
        destroy(c.point.padWindow);
        destroy(c.point.xEdit);
        destroy(c.point.yEdit);
        // Each skinned object is detached with Destroy before it is deleted.
        if (c.point.pad != nullptr) c.point.pad->Destroy();
        delete c.point.pad;
        break;
      case kParamChoice:
        destroy(c.choice.combo);
        destroy(c.choice.label);
        break;
      case kParamSlider:
        destroy(c.slider.knobWindow);
        destroy(c.slider.edit);
        if (c.slider.knob != nullptr) c.slider.knob->Destroy();
        delete c.slider.knob;
        break;
      case kParamColour:
        destroy(c.colour.swatchWindow);
        destroy(c.colour.dropperWindow);
        if (c.colour.swatch != nullptr) c.colour.swatch->Destroy();
        // The dropper goes before the swatch it was attached to.
        delete c.colour.dropper;
        delete c.colour.swatch;
        break;
      case kParamCheckBox:
        // The check box owns its window and destroys it itself.
        if (c.checkBox.checkBox != nullptr) c.checkBox.checkBox->Destroy();
        delete c.checkBox.checkBox;
        break;
      case kParamGroup:
        destroy(c.group.frame);
        break;
      default:
        break;
    }
  }
  // All kMaxSlots slots are reset, not just the counted ones, so the extra slot that
  // ReportingSlots searches never holds stale pointers.
  std::fill(std::begin(slots_), std::end(slots_), ControlSlot{});
  slotCount_ = 0;
}

void PageBuilder::Store(int32_t index) {
  // The callback copies the slot's current value into the page's record at `index`.
  if (callback_ != nullptr) callback_->StoreSlotValue(index, &slots_[index]);
}

void PageBuilder::ShowSlotValue(ControlSlot& slot) {
  // Group and unknown kinds show nothing.
  const ParamValue value = slot.value();
  ControlSlot::Controls& c = slot.controls;
  switch (slot.kind) {
    case kParamPoint:
      if (c.point.pad != nullptr) c.point.pad->SetValue(value.point.x, value.point.y);
      break;
    case kParamChoice:
      SendMessageA(c.choice.combo, CB_SETCURSEL, value.choice, 0);
      break;
    case kParamSlider:
      if (c.slider.knob != nullptr) c.slider.knob->SetValue(value.slider);
      break;
    case kParamColour:
      if (c.colour.swatch != nullptr) c.colour.swatch->SetColor(static_cast<COLORREF>(value.colour));
      break;
    case kParamCheckBox:
      if (c.checkBox.checkBox != nullptr) c.checkBox.checkBox->SetChecked(value.checked != 0);
      break;
    default:
      break;
  }
}

void PageBuilder::LoadBuiltInPreset(IVideoEffect* effect, int32_t preset, bool storeValues) {
  if (effect == nullptr) return;
  // With notify_ off, change events raised while controls are set do not call OnValuesChanged.
  notify_ = false;
  // GetPresetValue writes straight into each slot's value; the first slot it cannot fill ends the
  // load.
  for (int32_t i = 0; i < slotCount_ && effect->GetPresetValue(preset, i, &slots_[i].value()); ++i) {
    // The page's values array is written only on request and only within valueCount_.
    if (storeValues && values_ != nullptr && i < valueCount_) values_[i] = slots_[i].value();
    ShowSlotValue(slots_[i]);
  }
  notify_ = true;
}

void PageBuilder::ApplyPresetRecord(const PresetRecord* record) {
  // A record with fewer entries than slots, a null record or no callback leaves everything
  // untouched.
  if (callback_ == nullptr || record == nullptr || record->count < slotCount_) return;
  PresetRecord entries = *record;
  notify_ = false;
  for (int32_t i = 0; i < slotCount_; ++i) {
    const ParamEntry* entry = entries.GetValue(i);
    // The first missing entry ends the load; later slots keep their values.
    if (entry == nullptr) break;
    slots_[i].descriptor.defaultValue = entry->value;
    // Only the descriptor's kind changes; slot.kind, which chose the controls, stays as laid out.
    slots_[i].descriptor.kind = entry->kind;
    // The record is updated before the control, so the page holds the preset value even if showing
    // it fails.
    Store(i);
    ShowSlotValue(slots_[i]);
  }
  notify_ = true;
}

bool PageBuilder::FillPresetRecord(const char* libraryName, const char* effectName, PresetRecord* record) {
  if (record == nullptr) return false;
  // Count and both names are cleared before the setters run, so nothing of an earlier fill
  // survives.
  record->count = 0;
  record->Name[0] = '\0';
  record->LibraryName[0] = '\0';
  record->SetLibraryName(libraryName);
  record->SetEffectName(effectName);
  for (int32_t i = 0; i < slotCount_; ++i) {
    // One entry per slot, each holding its current value and the descriptor's kind.
    const ParamEntry entry = {slots_[i].descriptor.defaultValue, slots_[i].descriptor.kind};
    record->AddValue(&entry);
  }
  // False when no slot was laid out, or when no entry was added.
  return record->count > 0;
}

void PageBuilder::RefreshControls() {
  if (values_ == nullptr) return;
  // Bounded by both counts, because the values array may be shorter than the slot list.
  for (int32_t i = 0; i < slotCount_ && i < valueCount_; ++i) {
    slots_[i].value() = values_[i];
    ShowSlotValue(slots_[i]);
  }
}

void PageBuilder::SetKnobsDragVertical(bool dragVertical) {
  for (int32_t i = 0; i < slotCount_; ++i) {
    // Only sliders with a live knob object are changed.
    if (slots_[i].kind == kParamSlider && slots_[i].controls.slider.knob != nullptr) {
      slots_[i].controls.slider.knob->SetDragVertical(dragVertical);
    }
  }
}

const char* PageBuilder::EffectText(IVideoEffect* effect, int32_t category, const char* item, const char* label) {
  // Null when there is no callback or no effect; every caller then falls back to the untranslated
  // text.
  if (callback_ == nullptr || effect == nullptr) return nullptr;
  return callback_->GetDisplayText(category, effect->GetName(), item, label, nullptr, nullptr);
}

const char* PageBuilder::UiText(int32_t category, const char* text) {
  // Null without a callback, as in EffectText.
  if (callback_ == nullptr) return nullptr;
  return callback_->GetUiText(category, text, nullptr, nullptr);
}

}  // namespace tw::vegas
