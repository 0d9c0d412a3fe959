// PageBuilder: lays out a property page's parameter controls from its
// effect's parameter descriptors, one slot per parameter, turns control events
// and typed numbers into normalised values, builds the page header (title and
// the info, help and presets buttons) with the preset menu, and moves values
// between the controls, the page's record, built-in presets and preset
// records. It reaches its page only through IPageCallback, so every page
// uses the same builder.
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/vegas/controls/bit_button.h"
#include "adapters/vegas/controls/bit_check_box.h"
#include "adapters/vegas/controls/color_control.h"
#include "adapters/vegas/controls/control_events.h"
#include "adapters/vegas/controls/dropper_control.h"
#include "adapters/vegas/controls/knob_control.h"
#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/title_control.h"
#include "adapters/vegas/controls/xy_control.h"
#include "effects/engine/contracts.h"

namespace tw::vegas {

// Header flags.
enum HeaderFlags : int32_t {
  kHeaderTitle = 1,
  kHeaderInfo = 2,
  kHeaderHelp = 4,
  kHeaderPresets = 8,
  kHeaderAll = 15,
};

// Control ids of the header, and the first id of the parameter controls.
inline constexpr int32_t kHelpButtonId = 1990;
inline constexpr int32_t kPresetsButtonId = 1991;
inline constexpr int32_t kInfoButtonId = 1992;
inline constexpr int32_t kTitleId = 1994;
inline constexpr int32_t kFirstControlId = 1000;
inline constexpr int32_t kMaxSlots = 40;
// Room above the parameters for the header.
inline constexpr int32_t kHeaderHeight = 42;

// Notification of a value edit: Enter was released in it.
inline constexpr WORD kEditEnterCode = 0x21F;

// OnHeaderCommand kinds.
enum HeaderCommand : int32_t {
  kHeaderCommandAbout = 2,
  kHeaderCommandHelp = 4,
  kHeaderCommandPreset = 8,
};

// Text categories of the page's text callbacks.
enum TextCategory : int32_t {
  kTextEffectTitle = 1,
  kTextParameter = 2,
  kTextPresetName = 3,
  kTextMenu = 4,
};

// One parameter's controls, its descriptor (whose leading ParamEntry holds the
// slot's current value) and its range of control ids.
struct ControlSlot {
  union Controls {
    struct {
      int32_t padId, xEditId, yEditId;
      XYControl* pad;
      HWND padWindow, xEdit, yEdit;
    } point;
    struct {
      int32_t comboId;
      HWND combo, label;
    } choice;
    struct {
      int32_t knobId, editId;
      KnobControl* knob;
      HWND knobWindow, edit;
    } slider;
    struct {
      int32_t swatchId, dropperId;
      ColorControl* swatch;
      DropperControl* dropper;
      HWND swatchWindow, dropperWindow;
    } colour;
    struct {
      int32_t checkBoxId;
      BitCheckBox* checkBox;
    } checkBox;
    struct {
      int32_t frameId;
      HWND frame;
    } group;
  } controls;
  ParamDescriptor descriptor;
  int32_t kind;  // ParamKind
  int32_t firstId;
  int32_t lastId;

  ParamValue& value() { return descriptor.defaultValue; }
};

// What the builder asks of its page.
class IPageCallback {
 public:
  // The page's record value `index` = the slot's value.
  virtual void StoreSlotValue(int32_t index, ControlSlot* slot) = 0;
  // The user changed a value: the page applies its record.
  virtual void OnValuesChanged() = 0;
  virtual void ShowEffectPreview(bool show) = 0;
  // kind: HeaderCommand; arg: the built-in preset of kHeaderCommandPreset.
  virtual void OnHeaderCommand(int32_t kind, int32_t arg) = 0;
  virtual void SavePresetFile() = 0;
  virtual void OpenPresetFile() = 0;
  virtual const char* GetDisplayText(int32_t category, const char* effectName, const char* itemName,
                                     const char* choiceLabel, const char* reserved, bool* translated) = 0;
  virtual const char* GetUiText(int32_t category, const char* text, const char* reserved, bool* translated) = 0;

 protected:
  ~IPageCallback() = default;
};

// The value text of normalised `n` over lo..hi: lo + (hi - lo) n moved 0.05
// away from zero, printed with "%f" and cut after `decimals` digits (at the
// point for 0). False for a null buffer (of at least 64 bytes) or an empty text.
bool FormatValue(float n, float lo, float hi, int32_t decimals, char* buffer);

// A value edit of the page; every one is subclassed so that releasing Enter
// in it posts WM_COMMAND(MAKEWPARAM(id, kEditEnterCode), edit) to the page.
HWND CreateValueEdit(HWND page, int32_t x, int32_t y, int32_t width, int32_t height, HINSTANCE module, int32_t id);

class PageBuilder final : public IKnobEvents, public IColorEvents, public IXYEvents {
 public:
  PageBuilder() = default;
  ~PageBuilder();
  PageBuilder(const PageBuilder&) = delete;
  PageBuilder& operator=(const PageBuilder&) = delete;

  // Keeps everything and takes a reference on `effect`. `values` holds
  // `valueCount` values (the page record's); no more slots than that are made.
  void Init(HWND page, int32_t originX, int32_t originY, HINSTANCE module, IPageCallback* callback,
            IVideoEffect* effect, ParamValue* values, int32_t valueCount, SkinBitmapCache* cache, bool dragVertical);
  void SetFlags(int32_t flags) { flags_ = flags; }
  // Destroys earlier controls, lays out every parameter, builds the header.
  int32_t Layout();
  void BuildHeader();
  void DestroyHeader();
  void DestroyControls();

  // The page's WM_COMMAND; true when a parameter control's notification was taken.
  bool HandleCommand(WPARAM wParam, LPARAM lParam);

  void LoadBuiltInPreset(IVideoEffect* effect, int32_t preset, bool storeValues);
  // Takes the first slot-count entries of `record`; a record with fewer
  // changes nothing.
  void ApplyPresetRecord(const PresetRecord* record);
  bool FillPresetRecord(const char* libraryName, const char* effectName, PresetRecord* record);
  // From the values array into the slots and controls.
  void RefreshControls();
  void SetKnobsDragVertical(bool dragVertical);

  HBITMAP GetBitmap(int32_t id) { return cache_ != nullptr ? cache_->GetBitmap(id) : nullptr; }
  const char* EffectText(IVideoEffect* effect, int32_t category, const char* item, const char* label);
  const char* UiText(int32_t category, const char* text);

  // Builds the preset menu into `menu`; returns the number of built-in presets.
  int32_t FillPresetMenu(HMENU menu);

  // IKnobEvents, IColorEvents, IXYEvents.
  void OnKnobChanged(KnobControl* knob, bool byUser) override;
  void OnColorChosen(ColorControl* swatch, bool byUser) override;
  void OnDropperColor(DropperControl* dropper, bool byUser) override;
  void ShowEffectPreview(bool show) override;
  void OnXYChanged(XYControl* pad, bool byUser) override;

  int32_t SlotCount() const { return slotCount_; }
  ControlSlot& Slot(int32_t index) { return slots_[index]; }
  int32_t ContentWidth() const { return contentWidth_; }
  HWND TitleWindow() const { return title_.Window(); }
  HWND HelpButton() const { return help_.Window(); }
  HWND InfoButton() const { return info_.Window(); }
  HWND PresetsButton() const { return presets_.Window(); }

 private:
  // Creates the controls of slot `index` at (x, y); returns its right and bottom.
  POINT CreateControls(int32_t index, int32_t x, int32_t y, int32_t& nextId, HFONT font);
  // A child of the page in the page's font; `instance` is the module of its class.
  HWND CreateChild(HINSTANCE instance, const char* className, const char* text, DWORD style, DWORD exStyle, int32_t id,
                   int x, int y, int width, int height, HFONT font);
  // The slot's control shows its value; none reports a change by the user.
  void ShowSlotValue(ControlSlot& slot);
  void Store(int32_t index);
  // The slots an owner face searches for the control that reports.
  int32_t ReportingSlots() const;
  void ShowPresetMenu();
  bool XYEditCommand(int32_t index, int32_t id, HWND edit);
  bool KnobEditCommand(int32_t index, HWND edit);

  int32_t flags_ = 0;
  SkinBitmapCache* cache_ = nullptr;
  ParamValue* values_ = nullptr;
  int32_t valueCount_ = 0;
  HINSTANCE module_ = nullptr;
  HWND page_ = nullptr;
  IVideoEffect* effect_ = nullptr;
  IPageCallback* callback_ = nullptr;
  ControlSlot slots_[kMaxSlots] = {};
  int32_t slotCount_ = 0;
  TitleControl title_;
  BitButton help_;
  BitButton info_;
  BitButton presets_;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  int32_t contentWidth_ = 0;
  bool notify_ = true;
  bool dragVertical_ = false;
};

}  // namespace tw::vegas
