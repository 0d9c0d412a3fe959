/*
 * Checks what SkinBitmapCache sets up in the program's module: the nine control window classes,
 * the dropper cursor, the artwork sizes, the limit of twenty bitmaps, and Term's undoing of all of
 * it. The tests rely on the global environment having initialised the cache. The last test runs
 * Term and Init itself and ends with the cache initialised again, so later tests and the
 * environment's TearDown find it as before.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "adapters/vegas/controls/skin_bitmap_cache.h"
#include "adapters/vegas/controls/skin_resources.h"
#include "controls_testing.h"

namespace tw {
namespace {

using testing::ArtModule;

const char* const kClasses[] = {"Veltrane BitButton", "Veltrane Knob",        "Veltrane Color",
                                "Veltrane Dropper",   "Veltrane XYControl",   "Veltrane Title",
                                "Veltrane Slider",    "Veltrane BitCheckBox", "VeltraneGroupControl"};

TEST(SkinBitmapCache, RegistersTheNineClassesInTheModule) {
  WNDCLASSA button;
  ASSERT_TRUE(GetClassInfoA(nullptr, "BUTTON", &button));
  for (const char* name : kClasses) {
    SCOPED_TRACE(name);
    WNDCLASSA info;
    ASSERT_TRUE(GetClassInfoA(ArtModule(), name, &info));
    if (strcmp(name, "VeltraneGroupControl") == 0) {
      // A private superclass of BUTTON with a procedure of its own.
      EXPECT_EQ(info.style, button.style & ~CS_GLOBALCLASS);
      EXPECT_NE(info.lpfnWndProc, button.lpfnWndProc);
      continue;
    }
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(15)));
    EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    // The control object lives in the pointer-sized user data, not in extra bytes.
    EXPECT_EQ(info.cbWndExtra, 0);
  }
  EXPECT_NE(g_skinBitmapCache.DropperCursor(), nullptr);
}

TEST(SkinBitmapCache, ArtworkHasTheSizesTheControlsDivide) {
  struct Art {
    int id, width, height;
  };
  // The knob strip is 48 wide and 2160 = 45 x 48 tall, matching the 45 frames the knob is attached
  // with.
  const Art kArt[] = {{TW_SKIN_KNOB, 48, 2160},      {TW_SKIN_XY_HANDLE, 18, 54},      {TW_SKIN_HELP_BUTTON, 28, 84},
                      {TW_SKIN_INFO_BUTTON, 28, 84}, {TW_SKIN_PRESETS_BUTTON, 28, 84}, {TW_SKIN_DROPPER, 48, 84},
                      {TW_SKIN_XY_PAD, 112, 69},     {TW_SKIN_SWATCH_FRAME, 48, 126},  {TW_SKIN_CHECK_BOX, 18, 108}};
  for (const Art& art : kArt) {
    SCOPED_TRACE(art.id);
    HBITMAP bitmap = g_skinBitmapCache.GetBitmap(art.id);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(g_skinBitmapCache.GetBitmap(art.id), bitmap);  // held, not loaded again
    BITMAP info;
    ASSERT_NE(GetObjectA(bitmap, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, art.width);
    EXPECT_EQ(info.bmHeight, art.height);
  }
}

// Empties the cache first and sets it up again at the end, as an unload and
// a new load of the adapter would.
TEST(SkinBitmapCache, HoldsTwentyBitmapsAndForgetsEverythingAtTerm) {
  const int kArtwork[] = {TW_SKIN_KNOB,        TW_SKIN_XY_HANDLE,      TW_SKIN_HELP_BUTTON,
                          TW_SKIN_INFO_BUTTON, TW_SKIN_PRESETS_BUTTON, TW_SKIN_DROPPER,
                          TW_SKIN_XY_PAD,      TW_SKIN_SWATCH_FRAME,   TW_SKIN_CHECK_BOX};
  g_skinBitmapCache.Term();
  g_skinBitmapCache.Init(ArtModule());
  // A missing resource gives null and takes no slot, so the twenty bitmaps below still fit.
  EXPECT_EQ(g_skinBitmapCache.GetBitmap(999), nullptr);  // no such resource: takes no place
  HBITMAP first[SkinBitmapCache::kCapacity];
  int held = 0;
  for (int id : kArtwork) first[held++] = g_skinBitmapCache.GetBitmap(id);
  // Nine artwork bitmaps plus ids 301 to 311 make twenty, which fills the cache.
  for (int id = 301; held < 20; ++id) first[held++] = g_skinBitmapCache.GetBitmap(id);
  for (HBITMAP bitmap : first) ASSERT_NE(bitmap, nullptr);
  // The program holds bitmap 900 as well, but the cache is full.
  ASSERT_NE(FindResourceA(ArtModule(), MAKEINTRESOURCEA(900), MAKEINTRESOURCEA(2)), nullptr);
  // Bitmap 900 exists in the module, so this null comes from the full cache alone.
  EXPECT_EQ(g_skinBitmapCache.GetBitmap(900), nullptr);
  // Bitmaps already held, the first and the last, are still returned from the full cache.
  EXPECT_EQ(g_skinBitmapCache.GetBitmap(TW_SKIN_KNOB), first[0]);
  EXPECT_EQ(g_skinBitmapCache.GetBitmap(311), first[19]);

  g_skinBitmapCache.Term();
  BITMAP info;
  // GetObjectA fails on a deleted bitmap, so the zero shows that Term deleted it.
  EXPECT_EQ(GetObjectA(first[0], sizeof(info), &info), 0) << "bitmaps are deleted";
  for (const char* name : kClasses) {
    WNDCLASSA unused;
    EXPECT_FALSE(GetClassInfoA(ArtModule(), name, &unused)) << name << " is still registered";
  }
  // Init runs again so the classes and artwork exist for the tests that follow.
  g_skinBitmapCache.Init(ArtModule());
  for (const char* name : kClasses) {
    WNDCLASSA unused;
    EXPECT_TRUE(GetClassInfoA(ArtModule(), name, &unused)) << name;
  }
}

}  // namespace
}  // namespace tw
