// The process-wide cache of the controls' bitmaps. Its Init registers the
// nine control window classes; its Term, at process detach, deletes the
// bitmaps and unregisters the classes again.
#pragma once
#include <windows.h>

#include <cstdint>

namespace tw {

class SkinBitmapCache {
 public:
  static constexpr uint32_t kCapacity = 20;

  SkinBitmapCache() = default;
  ~SkinBitmapCache() { Term(); }
  SkinBitmapCache(const SkinBitmapCache&) = delete;
  SkinBitmapCache& operator=(const SkinBitmapCache&) = delete;

  // Keeps `module` (the adapter, source of the artwork), loads the dropper
  // cursor and registers the control classes in this order: BitButton, Knob,
  // Color, Dropper, XYControl, Title, Slider, BitCheckBox, GroupControl.
  // Registration results are not checked: a missing class only makes its
  // controls fail to appear.
  void Init(HINSTANCE module);
  // Deletes every held bitmap and unregisters the classes; the cache is then
  // as constructed. Harmless when nothing was set up.
  void Term();

  // The bitmap resource `id` of the module, loaded on first request and held
  // until Term; null when it cannot be loaded or when 20 other bitmaps are
  // held already (there is no eviction).
  HBITMAP GetBitmap(int32_t id);

  HINSTANCE Module() const { return module_; }
  HCURSOR DropperCursor() const { return dropperCursor_; }

 private:
  HINSTANCE module_ = nullptr;
  HCURSOR dropperCursor_ = nullptr;
  HBITMAP bitmaps_[kCapacity] = {};
  int32_t ids_[kCapacity] = {};
  uint32_t count_ = 0;
};

extern SkinBitmapCache g_skinBitmapCache;

}  // namespace tw
