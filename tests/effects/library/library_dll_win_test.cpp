/*
 * Checks the effects DLL from the outside, the way a host sees it: its export table, its version
 * resource, and how library objects, effects, presets savers and the product-services object count
 * references against CanUnloadDLLNow. Each test builds its own LoadedLibrary, so every test starts
 * from a freshly loaded copy with no live objects. The slot test also calls the vtables by index,
 * the way a separately built caller does, so a method that moves within the contracts header
 * breaks it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "tests/effects/library/loaded_library_win.h"
#include "tests/effects/settings_testing_win.h"

namespace tw {
namespace {

using testing::CallComSlot;
using testing::CallSlot;
using testing::LoadedLibrary;

// Names in the module's export directory, read from its PE headers.
std::vector<std::string> ExportedNames(HMODULE module) {
  // The loaded module's handle is its base address, and every offset in the PE headers is relative
  // to it.
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // e_lfanew is the offset of the NT headers from the start of the image.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  // A module with no export directory yields an empty list, which the test then compares against
  // the two expected names.
  if (entry.Size == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  // AddressOfNames holds one RVA per named export, and each RVA points to a NUL-terminated name.
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  // Equal counts mean every exported function has a name, so no function is exported by ordinal
  // alone.
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames);
  // Sorting makes the comparison independent of the order in the directory; the expected list is
  // written already sorted.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LibraryModule, ExportsExactlyTheTwoEntryPoints) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  EXPECT_EQ(ExportedNames(library.module()), (std::vector<std::string>{"CanUnloadDLLNow", "GetEffectsLibrary"}));
}

TEST(LibraryModule, VersionResourceNamesTheProduct) {
  // This reads the file beside the test executable, not the temporary copy, because the version
  // resource is the same in both.
  const std::wstring path = testing::ProgramFolder() + L"Tintwell.dll";
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root query "\\" returns the fixed VS_FIXEDFILEINFO block.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The high word holds the major part and the low word the minor part, so 0x00010000 means 1.0,
  // and LS being 0 makes the full version 1.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  wchar_t* product = nullptr;
  // The block 040904B0 is language 0409 (US English) with code page 04B0 (1200, UTF-16).
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                             reinterpret_cast<void**>(&product), &length));
  EXPECT_STREQ(product, L"Veltrane Fablemark");
}

TEST(LibraryObject, TwoObjectsKeepTheLibraryUntilBothAreReleased) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  // No library object exists yet, so nothing should keep the module loaded.
  EXPECT_TRUE(library.CanUnloadDLLNow());
  IEffectLibrary* first = library.GetEffectsLibrary();
  IEffectLibrary* second = library.GetEffectsLibrary();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each call creates a new object with its own count rather than returning a shared one.
  EXPECT_NE(first, second);
  EXPECT_STREQ(first->GetName(), "Veltrane Tintwell");
  EXPECT_FALSE(library.CanUnloadDLLNow());
  // Each object starts at one reference, so one Release destroys it; the other object still blocks
  // unloading.
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_FALSE(library.CanUnloadDLLNow());
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_TRUE(library.CanUnloadDLLNow());
}

TEST(LibraryObject, CountsRiseAndFallAndTheLastReleaseDestroys) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  // A fresh object holds one reference, so the first AddRef reports 2.
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(library.CanUnloadDLLNow());
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(library.CanUnloadDLLNow());
}

TEST(LibraryObject, QueryInterfaceAnswersTheLibraryFacesOnly) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  const struct {
    const Guid* iid;
    HResult result;
  } cases[] = {
      {&kIidIUnknown, kOk},           {&kIidIEffectLibrary, kOk},         {&kIidIVideoEffect, kNoInterface},
      {&kIidIVideoHost, kNoInterface}, {&kIidIPresetSaver, kNoInterface},
  };
  uint32_t count = 1;
  for (const auto& c : cases) {
    // The out pointer starts at a non-null marker, so the test can see that a refused query writes
    // nullptr into it.
    void* out = reinterpret_cast<void*>(0x10);
    EXPECT_EQ(object->QueryInterface(*c.iid, &out), c.result);
    if (c.result == kOk) {
      EXPECT_EQ(out, object);
      ++count;
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  // Each answered query raised the count once.
  EXPECT_EQ(object->AddRef(), count + 1);
  // This drops every reference taken above, whatever the final count turns out to be.
  while (object->Release() != 0) {
  }
  EXPECT_TRUE(library.CanUnloadDLLNow());
}

TEST(LibraryObject, EffectIndicesOutsideTheTableGiveNullAndEffectsDoNotHoldTheLibrary) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  // The test treats 12 as past the effect table, and the extreme values probe how the index is
  // range-checked.
  for (int32_t index : {-1, 12, INT_MIN, INT_MAX}) EXPECT_EQ(object->CreateEffect(index), nullptr) << index;
  std::vector<IVideoEffect*> effects;
  for (int32_t index = 0; index < kEffectCount; ++index) {
    // Indices that have no built effect return null and are skipped.
    if (IVideoEffect* effect = object->CreateEffect(index)) effects.push_back(effect);
  }
  // Releasing the library object while its effects are still alive must leave the module
  // unloadable, because effects hold no reference to it.
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(library.CanUnloadDLLNow());
  // Each effect still has its own single reference and is destroyed here.
  for (IVideoEffect* effect : effects) EXPECT_EQ(effect->Release(), 0u);
}

TEST(ProductServicesSlots, OneUncountedObjectWithStubUnknownSlots) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* first = library.GetEffectsLibrary();
  IEffectLibrary* second = library.GetEffectsLibrary();
  ASSERT_NE(first, nullptr);
  IProductServices* services = first->GetProductServices();
  ASSERT_NE(services, nullptr);
  // Both library objects hand out the same services object.
  EXPECT_EQ(second->GetProductServices(), services);

  void* out = reinterpret_cast<void*>(0x10);
  // The services object refuses even IUnknown with kFail and leaves the out pointer untouched.
  EXPECT_EQ(services->QueryInterface(kIidIUnknown, &out), kFail);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x10));
  EXPECT_EQ(services->AddRef(), 2u);
  EXPECT_EQ(services->Release(), 1u);
  // Release stays at 1 and never destroys the object, which is why it outlives both library
  // objects below.
  EXPECT_EQ(services->Release(), 1u);
  EXPECT_TRUE(services->AlwaysTrue(nullptr));
  // The library object initialised the services already.
  EXPECT_FALSE(services->Init(library.module(), first, 1));
  services->Reserved4();
  services->Reserved5();
  services->Reserved7();
  services->Reserved9();
  services->DoNothing();
  services->Reserved16();
  EXPECT_TRUE(services->SetHostInfo({"VEGAS", L"Help/TintwellVegas.chm", 0, 0}));

  first->Release();
  second->Release();
  // The services live on without library objects.
  EXPECT_TRUE(library.CanUnloadDLLNow());
  EXPECT_TRUE(services->AlwaysTrue(nullptr));
}

class LibrarySettingsTest : public testing::SettingsFixture {};

// Slot indices count from the start of each object's table. CallComSlot uses the COM calling
// convention that the IUnknown-style slots (1 and 2) use, and CallSlot uses the member convention
// for the rest.
TEST_F(LibrarySettingsTest, SlotsSitWhereSeparatelyBuiltCallersLookForThem) {
  testing::StoreText(HKEY_CURRENT_USER, testing::kKnobs, "yes");
  testing::StoreText(HKEY_CURRENT_USER, testing::kCrop, "no");
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  // Slot 1 is AddRef: a fresh object holds one reference, so it reports 2. That extra reference is
  // why two slot-2 releases are needed at the end.
  EXPECT_EQ(CallComSlot<uint32_t>(object, 1), 2u);
  EXPECT_STREQ(CallSlot<const char*>(object, 3), "Veltrane Tintwell");
  // Slot 4 takes an effect index; 12 gives null, as it does for CreateEffect.
  EXPECT_EQ(CallSlot<void*>(object, 4, int32_t{12}), nullptr);
  void* services = CallSlot<void*>(object, 6);
  EXPECT_EQ(services, object->GetProductServices());

  EXPECT_EQ(CallComSlot<uint32_t>(services, 1), 2u);
  EXPECT_EQ(CallComSlot<uint32_t>(services, 2), 1u);
  EXPECT_TRUE(CallSlot<bool>(services, 3, static_cast<void*>(nullptr)));
  EXPECT_FALSE(CallSlot<bool>(services, 8, library.module(), static_cast<void*>(object), int32_t{1}));
  EXPECT_TRUE(CallSlot<bool>(services, 11));
  // Slot 14 follows the stored crop text: it is false for "no", and becomes true only after "yes"
  // is stored and slot 6 refreshes the settings.
  EXPECT_FALSE(CallSlot<bool>(services, 14));
  testing::StoreText(HKEY_CURRENT_USER, testing::kCrop, "yes");
  CallSlot<bool>(services, 6, 1.0f);
  EXPECT_TRUE(CallSlot<bool>(services, 14));
  EXPECT_TRUE(CallSlot<bool>(services, 17, HostInfo{"AVID", L"Help\\TintwellAvid.chm", 1, 0}));
  EXPECT_EQ(CallComSlot<uint32_t>(object, 2), 1u);
  EXPECT_EQ(CallComSlot<uint32_t>(object, 2), 0u);
  EXPECT_TRUE(library.CanUnloadDLLNow());
}

// The initial read accepts "YES" for the knobs setting and finds the crop setting under
// HKEY_LOCAL_MACHINE. The refresh rejects the uppercase value but still finds the crop value
// there.
TEST_F(LibrarySettingsTest, TheFirstLibraryObjectReadsTheSettingsAndRefreshUsesItsOwnRule) {
  testing::StoreText(HKEY_CURRENT_USER, testing::kKnobs, "YES");
  testing::StoreText(HKEY_LOCAL_MACHINE, testing::kCrop, "yes");
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  IProductServices* services = object->GetProductServices();
  EXPECT_TRUE(services->GetKnobsDragVertical());
  EXPECT_TRUE(services->GetCropOverscan());
  services->RefreshSettings(1.0f);
  EXPECT_FALSE(services->GetKnobsDragVertical());  // 'Y' is not a lowercase 'y'
  EXPECT_TRUE(services->GetCropOverscan());
  object->Release();
}

// The saver comes from the library with one reference of its own, and does not
// keep the library loaded.
TEST(LibraryObject, HandsOutPresetSavers) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  IPresetSaver* saver = object->NewPresetSaver();
  ASSERT_NE(saver, nullptr);
  // The library object can go to zero while the saver lives, and the module becomes unloadable at
  // once.
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(library.CanUnloadDLLNow());
  EXPECT_EQ(saver->AddRef(), 2u);
  EXPECT_EQ(saver->Release(), 1u);
  EXPECT_EQ(saver->Release(), 0u);
}

}  // namespace
}  // namespace tw
