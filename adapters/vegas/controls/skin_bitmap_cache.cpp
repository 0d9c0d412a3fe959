#include "adapters/vegas/controls/skin_bitmap_cache.h"

#include "adapters/vegas/controls/bit_button.h"
#include "adapters/vegas/controls/bit_check_box.h"
#include "adapters/vegas/controls/color_control.h"
#include "adapters/vegas/controls/dropper_control.h"
#include "adapters/vegas/controls/group_control.h"
#include "adapters/vegas/controls/knob_control.h"
#include "adapters/vegas/controls/skin_resources.h"
#include "adapters/vegas/controls/slider_control.h"
#include "adapters/vegas/controls/title_control.h"
#include "adapters/vegas/controls/xy_control.h"

namespace tw {

SkinBitmapCache g_skinBitmapCache;

namespace {

struct ControlClass {
  const char* name;
  WNDPROC procedure;
};

// Registration order; the group box, a superclass of BUTTON, comes last.
const ControlClass kControlClasses[] = {
    {BitButton::kClassName, BitButton::WindowProc},         {KnobControl::kClassName, KnobControl::WindowProc},
    {ColorControl::kClassName, ColorControl::WindowProc},   {DropperControl::kClassName, DropperControl::WindowProc},
    {XYControl::kClassName, XYControl::WindowProc},         {TitleControl::kClassName, TitleControl::WindowProc},
    {SliderControl::kClassName, SliderControl::WindowProc}, {BitCheckBox::kClassName, BitCheckBox::WindowProc},
};

// The classes' background brush is the value 15 (system colour 14 plus one),
// kept as the controls have always had it: the controls that paint their
// background cover it, and only the title shows it around its text.
const HBRUSH kClassBrush = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(15));

}  // namespace

void SkinBitmapCache::Init(HINSTANCE module) {
  module_ = module;
  dropperCursor_ = LoadCursorA(module, MAKEINTRESOURCEA(TW_SKIN_DROPPER_CURSOR));
  for (const ControlClass& c : kControlClasses) {
    WNDCLASSA info = {};
    info.style = CS_HREDRAW | CS_VREDRAW;
    info.lpfnWndProc = c.procedure;
    info.hInstance = module;
    info.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    info.hbrBackground = kClassBrush;
    info.lpszClassName = c.name;
    RegisterClassA(&info);
  }
  GroupControl::Register(module);
}

void SkinBitmapCache::Term() {
  for (uint32_t i = 0; i < count_; ++i) DeleteObject(bitmaps_[i]);
  count_ = 0;
  if (module_ != nullptr) {
    for (const ControlClass& c : kControlClasses) UnregisterClassA(c.name, module_);
    GroupControl::Unregister(module_);
  }
  module_ = nullptr;
  dropperCursor_ = nullptr;
}

HBITMAP SkinBitmapCache::GetBitmap(int32_t id) {
  for (uint32_t i = 0; i < count_; ++i) {
    if (ids_[i] == id) return bitmaps_[i];
  }
  if (count_ == kCapacity) return nullptr;
  HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCEA(id));
  if (bitmap != nullptr) {
    ids_[count_] = id;
    bitmaps_[count_] = bitmap;
    ++count_;
  }
  return bitmap;
}

}  // namespace tw
