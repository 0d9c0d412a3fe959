// What the page builder does with the page's commands and its controls'
// events: typed numbers, choices, check boxes, the header buttons with the
// preset menu, and the value controls' owner faces.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "adapters/vegas/controls/control_window.h"
#include "adapters/vegas/pages/page_builder.h"

namespace tw::vegas {

namespace {

// Text buffer size, matching the at least 64 bytes FormatValue requires.
constexpr size_t kValueTextBytes = 64;
// TPM_RETURNCMD makes TrackPopupMenuEx return the chosen item id instead of sending WM_COMMAND;
// the menu is centred on the cursor.
constexpr UINT kPresetMenuFlags = TPM_RETURNCMD | TPM_CENTERALIGN;  // 0x104

// The procedure of the first value edit made in the process; every value
// edit calls it from its subclass.
WNDPROC g_editProcedure = nullptr;

// Lets the edit's stored procedure handle every message first; on the release of Enter it then
// posts a command carrying kEditEnterCode to the parent, which HandleCommand treats like a loss of
// focus.
LRESULT CALLBACK ValueEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // DefWindowProc handles the edit only if no procedure has been recorded.
  const LRESULT result = g_editProcedure != nullptr ? CallWindowProcA(g_editProcedure, edit, message, wParam, lParam)
                                                    : DefWindowProcA(edit, message, wParam, lParam);
  if (message == WM_KEYUP && wParam == VK_RETURN) {
    PostMessageA(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), kEditEnterCode),
                 reinterpret_cast<LPARAM>(edit));
  }
  return result;
}

// A typed number: "%f" of the edit's text, 0 when it does not parse.
float ParseEdit(HWND edit) {
  WindowText<256> text(edit);
  float value = 0;
  // Unparsable text such as "abc" gives 0; "12.5x" gives 12.5, since sscanf stops at the first
  // character that is not part of the number.
  if (std::sscanf(text.text, "%f", &value) != 1) value = 0;
  return value;
}

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double value) { return static_cast<int32_t>(std::floor(value + 0.5)); }

void SetEditValue(HWND edit, float n, float lo, float hi, int32_t decimals) {
  char text[kValueTextBytes];
  // On a failed format the edit keeps its old text.
  if (FormatValue(n, lo, hi, decimals, text)) SetWindowTextA(edit, text);
}

}  // namespace

// Example: n 0.25 over -100..100 gives -50, moved to -50.05, printed "-50.050000" and cut to
// "-50.0" with one decimal; n 0.6815 gives 36.3 + 0.05 = 36.35, shown as "36.3".
bool FormatValue(float n, float lo, float hi, int32_t decimals, char* buffer) {
  if (buffer == nullptr) return false;
  double value = lo + (hi - lo) * n;
  value += value >= 0 ? 0.05 : -0.05;
  std::snprintf(buffer, kValueTextBytes, "%f", value);
  if (char* point = std::strchr(buffer, '.')) {
    // With no decimals the text ends at the point, so 12.6 gives "12".
    if (decimals <= 0) {
      *point = '\0';
    } else if (std::strlen(point + 1) > static_cast<size_t>(decimals)) {
      point[1 + decimals] = '\0';
    }
  }
  // False only when the formatted text is empty.
  return buffer[0] != '\0';
}

HWND CreateValueEdit(HWND page, int32_t x, int32_t y, int32_t width, int32_t height, HINSTANCE module, int32_t id) {
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, "EDIT", "X",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_CENTER, x, y, width, height,
                              page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module, nullptr);
  if (edit == nullptr) return nullptr;
  // Every edit is subclassed so that ValueEditProc sees its key releases.
  const auto previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ValueEditProc)));
  // Only the first edit's previous procedure is kept; all later edits are also EDIT windows
  // created here, and ValueEditProc calls it for all of them.
  if (g_editProcedure == nullptr) g_editProcedure = previous;
  return edit;
}

bool PageBuilder::HandleCommand(WPARAM wParam, LPARAM) {
  // The control id and notification code come packed into wParam.
  const int32_t id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  switch (id) {
    // The header buttons are acted on here but still report false.
    case kPresetsButtonId:
      ShowPresetMenu();
      return false;
    case kHelpButtonId:
      if (callback_ != nullptr) callback_->OnHeaderCommand(kHeaderCommandHelp, 0);
      return false;
    case kInfoButtonId:
      if (callback_ != nullptr) callback_->OnHeaderCommand(kHeaderCommandAbout, 0);
      return false;
    default:
      break;
  }
  int32_t index = 0;
  while (index < slotCount_ && !(slots_[index].firstId <= id && id <= slots_[index].lastId)) ++index;
  if (index == slotCount_) return false;
  ControlSlot& slot = slots_[index];
  switch (slot.kind) {
    case kParamPoint:
      // Typed coordinates are taken on loss of focus or on a released Enter.
      if (code != EN_KILLFOCUS && code != kEditEnterCode) return false;
      return XYEditCommand(index, id,
                           id == slot.controls.point.xEditId ? slot.controls.point.xEdit : slot.controls.point.yEdit);
    case kParamChoice: {
      if (code != CBN_SELCHANGE) return false;
      const LRESULT selected = SendMessageA(slot.controls.choice.combo, CB_GETCURSEL, 0, 0);
      if (selected == CB_ERR) return false;
      // Compared before the value is overwritten; the record is updated even when nothing changed,
      // but only a real change notifies the page.
      const bool changed = selected != slot.value().choice;
      slot.value().choice = static_cast<int32_t>(selected);
      Store(index);
      if (notify_ && changed && callback_ != nullptr) callback_->OnValuesChanged();
      return true;
    }
    case kParamSlider:
      if (code != EN_KILLFOCUS && code != kEditEnterCode) return false;
      return KnobEditCommand(index, slot.controls.slider.edit);
    case kParamCheckBox: {
      BitCheckBox* box = slot.controls.checkBox.checkBox;
      if (box == nullptr) return false;
      // Reads the box's current state on any notification from its id.
      slot.value().checked = box->IsChecked() ? 1 : 0;
      Store(index);
      if (notify_ && callback_ != nullptr) callback_->OnValuesChanged();
      return true;
    }
    default:
      // Colours arrive through IColorEvents; groups send nothing.
      return false;
  }
}

bool PageBuilder::XYEditCommand(int32_t index, int32_t id, HWND edit) {
  ControlSlot& slot = slots_[index];
  const float typed = ParseEdit(edit);
  float v = typed;
  // Nudged 0.01 away from zero, clamped to -100..100 and mapped to 0..1: typed 50 gives 50.01 and
  // n = 0.75005.
  v += v >= 0 ? 0.01 : -0.01;
  v = v < -100 ? -100 : (v > 100 ? 100 : v);
  const float n = (v + 100) / 200;
  const float oldX = slot.value().point.x, oldY = slot.value().point.y;
  // Typed and old values are compared in tenths: typed 50 gives 1500, and an old x of 0.75 gives
  // RoundHalfUp(1500.0) = 1500, so nothing changed.
  const int32_t typedTenths = static_cast<int32_t>((typed + 100.005) * 10);
  bool changed;
  if (id == slot.controls.point.xEditId) {
    changed = typedTenths != RoundHalfUp(2000.0 * oldX);
    // The value is replaced only when it differs in the third decimal after truncation, so a
    // retyped value keeps its exact old fraction.
    if (static_cast<int32_t>(oldX * 1000) != static_cast<int32_t>(n * 1000)) slot.value().point.x = n;
  } else {
    // The y edit shows 100 - 200y, so the stored y is 1 - n and the old value is compared
    // inverted.
    changed = typedTenths != RoundHalfUp(2000.0 * (1 - oldY));
    if (static_cast<int32_t>(oldY * 1000) != static_cast<int32_t>((1 - n) * 1000)) slot.value().point.y = 1 - n;
  }
  Store(index);
  XYControl* pad = slot.controls.point.pad;
  // Without a pad, or when the pad refuses the value, the edit is rewritten directly with one
  // decimal.
  if (pad == nullptr || !pad->SetValue(slot.value().point.x, slot.value().point.y)) {
    SetEditValue(edit, n, -100, 100, 1);
  }
  if (notify_ && changed && callback_ != nullptr) callback_->OnValuesChanged();
  return true;
}

bool PageBuilder::KnobEditCommand(int32_t index, HWND edit) {
  ControlSlot& slot = slots_[index];
  const ParamDescriptor& d = slot.descriptor;
  const float typed = ParseEdit(edit);
  // Clamped to the descriptor's range before normalising; a range whose maximum is not above its
  // minimum gives 0.
  const float v = typed < d.minimum ? d.minimum : (typed > d.maximum ? d.maximum : typed);
  float n = d.maximum > d.minimum ? (v - d.minimum) / (d.maximum - d.minimum) : 0;
  // At the maximum this stores 1.0001 while the knob stays at 1, as built-in
  // presets do; the library reads such values as the maximum.
  n += 0.0001f;
  const double shown = d.minimum + (d.maximum - d.minimum) * slot.value().slider;
  // With decimals, tenths are compared: typed 2.5 over a shown 2.5 gives 25 against 25, so no
  // change; without decimals whole numbers are compared.
  const bool changed = d.decimals > 0 ? static_cast<int32_t>((typed + 0.005) * 10) != RoundHalfUp(shown * 10)
                                      : static_cast<int32_t>(typed + 0.005) != RoundHalfUp(shown);
  slot.value().slider = n;
  KnobControl* knob = slot.controls.slider.knob;
  // If the knob is missing or refuses the value, the edit is rewritten from the stored value.
  if (knob == nullptr || !knob->SetValue(n)) SetEditValue(edit, n, d.minimum, d.maximum, d.decimals);
  Store(index);
  if (notify_ && changed && callback_ != nullptr) callback_->OnValuesChanged();
  return true;
}

int32_t PageBuilder::FillPresetMenu(HMENU menu) {
  int32_t count = 0;
  if (effect_ != nullptr) {
    // Built-in presets take ids 1..count; the first null name ends the list.
    while (const char* name = effect_->GetPresetName(count)) {
      const char* text = EffectText(effect_, kTextPresetName, name, nullptr);
      AppendMenuA(menu, MF_STRING, count + 1, text != nullptr ? text : name);
      ++count;
    }
  }
  // With three presets the separator takes id 4, Open id 5 and Save id 6.
  AppendMenuA(menu, MF_SEPARATOR, count + 1, "-");
  const struct {
    int32_t id;
    const char* text;
  } kFileItems[] = {{count + 2, "Open Preset..."}, {count + 3, "Save Preset As..."}};
  for (const auto& item : kFileItems) {
    // Menu texts go through UiText for translation and fall back to the English text.
    const char* text = UiText(kTextMenu, item.text);
    AppendMenuA(menu, MF_STRING, item.id, text != nullptr ? text : item.text);
  }
  return count;
}

void PageBuilder::ShowPresetMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const int32_t count = FillPresetMenu(menu);
  POINT at = {};
  GetCursorPos(&at);
  // Zero when the menu is dismissed without a choice.
  const int32_t chosen = static_cast<int32_t>(TrackPopupMenuEx(menu, kPresetMenuFlags, at.x, at.y, page_, nullptr));
  DestroyMenu(menu);
  if (chosen <= 0 || callback_ == nullptr) return;
  if (chosen <= count) {
    // Menu ids start at 1, so the preset index is one lower.
    callback_->OnHeaderCommand(kHeaderCommandPreset, chosen - 1);
  } else if (chosen == count + 2) {
    callback_->OpenPresetFile();
  } else if (chosen == count + 3) {
    callback_->SavePresetFile();
  }
}

// The controls of the slot being laid out report their first values before
// it is counted; slots past it are empty.
int32_t PageBuilder::ReportingSlots() const { return slotCount_ < kMaxSlots ? slotCount_ + 1 : kMaxSlots; }

void PageBuilder::OnKnobChanged(KnobControl* knob, bool byUser) {
  const int32_t end = ReportingSlots();
  for (int32_t i = 0; i < end; ++i) {
    ControlSlot& slot = slots_[i];
    // A knob is matched by the slot's first id, which is the knob's own.
    if (slot.kind != kParamSlider || slot.firstId != knob->Id()) continue;
    HWND edit = slot.controls.slider.edit;
    // The edit is rewritten only when it already holds text.
    if (edit != nullptr && GetWindowTextLengthA(edit) > 0) {
      SetEditValue(edit, knob->Value(), slot.descriptor.minimum, slot.descriptor.maximum, slot.descriptor.decimals);
    }
    // Programmatic changes update only the slot; the record and the page hear of a change only
    // when the user made it outside a preset load.
    slot.value().slider = knob->Value();
    if (byUser && notify_) {
      Store(i);
      if (callback_ != nullptr) callback_->OnValuesChanged();
    }
    return;
  }
}

void PageBuilder::OnColorChosen(ColorControl* swatch, bool byUser) {
  const int32_t end = ReportingSlots();
  for (int32_t i = 0; i < end; ++i) {
    ControlSlot& slot = slots_[i];
    // The swatch takes the slot's first id, so it is matched like a knob.
    if (slot.kind != kParamColour || slot.firstId != swatch->Id()) continue;
    slot.value().colour = static_cast<int32_t>(swatch->Color());
    if (byUser && notify_) {
      Store(i);
      if (callback_ != nullptr) callback_->OnValuesChanged();
    }
    return;
  }
}

void PageBuilder::OnDropperColor(DropperControl* dropper, bool byUser) {
  const int32_t end = ReportingSlots();
  for (int32_t i = 0; i < end; ++i) {
    ControlSlot& slot = slots_[i];
    // The dropper holds the second id and is matched through dropperId.
    if (slot.kind != kParamColour || slot.controls.colour.dropperId != dropper->Id()) continue;
    slot.value().colour = static_cast<int32_t>(dropper->PickedColor());
    if (byUser && notify_) {
      Store(i);
      if (callback_ != nullptr) callback_->OnValuesChanged();
    }
    return;
  }
}

void PageBuilder::ShowEffectPreview(bool show) {
  if (callback_ != nullptr) callback_->ShowEffectPreview(show);
}

void PageBuilder::OnXYChanged(XYControl* pad, bool byUser) {
  const int32_t end = ReportingSlots();
  for (int32_t i = 0; i < end; ++i) {
    ControlSlot& slot = slots_[i];
    if (slot.kind != kParamPoint || slot.firstId != pad->Id()) continue;
    // The pad's x and y are 0..1; the edits show -100..100 with y inverted, so Y 0.25 shows as
    // 50.0.
    slot.value().point = {pad->X(), pad->Y()};
    char text[kValueTextBytes];
    std::snprintf(text, sizeof(text), "%.1f", 200.0 * pad->X() - 100);
    SetWindowTextA(slot.controls.point.xEdit, text);
    std::snprintf(text, sizeof(text), "%.1f", 100 - 200.0 * pad->Y());
    SetWindowTextA(slot.controls.point.yEdit, text);
    if (byUser && notify_) {
      Store(i);
      if (callback_ != nullptr) callback_->OnValuesChanged();
    }
  }
}

}  // namespace tw::vegas
