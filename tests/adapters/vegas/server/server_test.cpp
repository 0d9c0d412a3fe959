// The COM server as a host meets it: registered with regsvr32 from a folder
// of its own, its registry content against the classes' table, registering
// twice, unregistering (also after the keys are gone, and beside another
// server's keys of the same names), its exports, and every class created
// through COM on its own and aggregated, driven through its interfaces.
#include <gtest/gtest.h>

#include <oaidl.h>
#include <objsafe.h>
#include <ocidl.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "adapters/link/lib_link.h"
#include "tests/adapters/support/adapter_testing.h"
#include "tests/adapters/vegas/vegas_testing.h"

namespace tw::testing {
namespace {

// The classes as the server registers them, by effect index: transition
// class, page class, friendly name, the transition's "TypeLib" value and its
// record size.
struct ServerClass {
  // Written in lower case, as the server writes it under CLSID, because registry dumps are
  // compared as literal text and only key paths are folded to lower case.
  const wchar_t* transition;
  // Pages get only a name, a Programmable key and InprocServer32; ExpectedKeys gives them no
  // ProgID, TypeLib or category.
  const wchar_t* page;
  const wchar_t* name;
  // Written under each transition's own TypeLib key; it is a different identifier from kTypeLib,
  // which is the library actually registered under TypeLib.
  const wchar_t* typeLib;
  // The exact byte size of the "Contents" stream that Save writes for a freshly initialised object
  // of this class, checked in the last test.
  uint32_t recordBytes;
};
// Order matters: ExpectedKeys takes the shared ProgIDs' name and class ids from entry 0, so moving
// a row changes the expected registry.
const ServerClass kClasses[] = {
    {L"{957d3721-e39d-412f-931d-858164269935}", L"{5735657c-30d3-49cd-b441-11d42b19c65c}", L"Veltrane TW Inkbright", L"{4a145df2-c3cd-44de-9c3b-999958e91e37}", 152},
    {L"{e8083282-6b84-49b4-9901-9e70e833d280}", L"{170cbc44-f788-48c6-bd8e-8a2dd6f1d525}", L"Veltrane TW Charcoal", L"{749c62f7-7e01-4687-addc-70cf1d446c3c}", 72},
    {L"{418f057f-6313-43ff-b444-641fdc7febef}", L"{c4a807ba-907b-4251-b8e4-dfc0b67e3be4}", L"Veltrane TW Colored Pencil", L"{6a9ef4b2-f6e4-4788-aa32-9ed30b045fcd}", 72},
    {L"{5838ef1e-d2fa-43d2-9018-b99bde45e5e1}", L"{6e849647-f8b1-447a-8f35-7d1c2289217d}", L"Veltrane TW Dot Matrix", L"{72fc53a8-ce24-4863-9edb-749f4e53b4d6}", 72},
    {L"{9f23c12e-1375-4e31-99a7-0e5c3e57ab68}", L"{f3aa4931-036c-4640-8cf9-76683191e5da}", L"Veltrane TW Lumenvale Plus", L"{698ab97d-a507-4d65-b505-afdef7ef270f}", 64},
    {L"{2c00ab0e-4d6b-4037-a126-a98e7235bd28}", L"{f8cd67bc-21ee-43ad-9262-d218b686c8ec}", L"Veltrane TW Impressionist", L"{6b4d3c58-db49-44c6-b0e0-e3c3ae0899da}", 112},
    {L"{a1fd1842-3dca-4644-83b4-8412c381891d}", L"{d8994beb-c1c3-46fc-8812-f5d08693e5c4}", L"Veltrane TW Mosaic", L"{40b5ff48-9e3c-4699-a631-5dc347c36c66}", 48},
    {L"{fd111158-7988-40e3-adbc-75c204bf762f}", L"{e621d05a-6193-4d84-8f92-024ae59e5ab7}", L"Veltrane TW Oil", L"{f4984c4f-86d5-4fbd-bd41-dfdff080433f}", 64},
    {L"{00d324a9-9c27-490e-badb-0ce9125325a2}", L"{083a7c35-4a2b-4d58-acf1-d4938baa1b0f}", L"Veltrane TW Paper Collage", L"{f5343f23-e2df-484c-9863-9c3330f36333}", 88},
    {L"{8482d4a8-5461-498d-8b9d-1577a3f81216}", L"{8850bd3f-a9b5-4115-99ca-0d1d66153994}", L"Veltrane TW Pencil Rubbing", L"{b0e2a39b-25ac-4ac7-bd6a-af7fbcd77916}", 64},
    {L"{c726c4b2-b0b0-4a59-a016-ee9ce8a7ea78}", L"{5a35b87a-83c4-41dd-863b-a35948f1f44b}", L"Veltrane TW Posterize", L"{20b5b745-5dec-4c6a-97aa-91128c8c0083}", 64},
    {L"{2d07898f-cac5-491f-a875-206b7a791a2a}", L"{f967e0ae-fc56-4ebe-94f4-9a6e745574d3}", L"Veltrane TW Watercolor", L"{59e1375f-b380-4f6b-9cd5-c0d4ff7ce017}", 64},
};
// The single library registered under TypeLib, with its version, platform path, flags and help
// folder beneath it.
constexpr wchar_t kTypeLib[] = L"{deb7a143-bd48-4cbe-a6ee-e0a650301b63}";
// Registered under Interface with IPlugin as its name, proxy stub keys and a link back to
// kTypeLib.
constexpr wchar_t kPluginInterface[] = L"{22b9b49a-8b55-4e52-9a1a-937ef47b243c}";
// A system interface key that the test writes itself and expects the server to leave unchanged
// through registration and unregistration.
constexpr wchar_t kDXEffectInterface[] = L"{e31fb81b-1335-11d1-8189-0000f87557db}";
// Present as an empty key under each transition's Implemented Categories.
constexpr wchar_t kImageTransformCategory[] = L"{c501edbe-9e70-11d1-9053-00c04fd9189d}";
// A class id that is none of the server's: asking for its factory must fail, and it stands as
// another server's CLSID under the shared ProgIDs.
constexpr wchar_t kForeignClass[] = L"{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}";
// Every transition class names the same Main.Plugin ProgIDs, so these keys are shared and may also
// belong to another server.
const wchar_t* const kSharedProgIds[] = {L"Main.Plugin.1", L"Main.Plugin", L"Main.PluginPP.1", L"Main.PluginPP"};

// Folds each character with towlower; used on key paths only, so value names and data still
// compare exactly.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Every key below HKEY_CLASSES_ROOT\`path` (included) as "key <path>" and
// every value as "value <path> <name>=<data>", key paths in lower case
// (registry names are compared without regard to case), sorted.
void DumpInto(const std::wstring& path, std::vector<std::wstring>& lines) {
  HKEY key = nullptr;
  // A key that cannot be opened adds no lines, so the dump of an unregistered server is simply
  // empty.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  lines.push_back(L"key " + Lower(path));
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    BYTE data[1024];
    // nameSize counts characters and dataSize counts bytes; both are in/out and are reset on each
    // pass because the call overwrites them.
    DWORD nameSize = 256, dataSize = sizeof(data) - sizeof(wchar_t), type = 0;
    // The loop ends at the first index that does not succeed, normally ERROR_NO_MORE_ITEMS after
    // the last value.
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    // Non-string values are recorded by type number only, so their data never takes part in the
    // comparison.
    std::wstring text = type == REG_SZ ? std::wstring(reinterpret_cast<wchar_t*>(data), dataSize / sizeof(wchar_t))
                                       : L"<type " + std::to_wstring(type) + L">";
    // A stored REG_SZ usually includes its terminator: "Both" comes back as 10 bytes, i.e. 5
    // characters ending in a null, and rebuilding from c_str() leaves "Both".
    text = text.c_str();  // without the terminator
    lines.push_back(L"value " + Lower(path) + L" " + name + L"=" + text);
  }
  // Subkey names are collected first and the handle is closed before recursing, so only one key is
  // open at each level while the tree below is read.
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameSize = 256;
    if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.push_back(name);
  }
  RegCloseKey(key);
  // The child path keeps the registry's own casing; it is lowered only when written out.
  for (const std::wstring& subkey : subkeys) DumpInto(path + L"\\" + subkey, lines);
}

// Sorting makes the result independent of enumeration order and of the order of `paths`, so it
// compares line for line with ExpectedKeys.
std::vector<std::wstring> Dump(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> lines;
  for (const std::wstring& path : paths) DumpInto(path, lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Every key the server may write.
std::vector<std::wstring> ServerKeys() {
  std::vector<std::wstring> paths(std::begin(kSharedProgIds), std::end(kSharedProgIds));
  for (const ServerClass& cls : kClasses) {
    paths.push_back(std::wstring(L"CLSID\\") + cls.transition);
    paths.push_back(std::wstring(L"CLSID\\") + cls.page);
  }
  paths.push_back(std::wstring(L"TypeLib\\") + kTypeLib);
  paths.push_back(std::wstring(L"Interface\\") + kPluginInterface);
  return paths;
}

// What a full registration of the server at `path` leaves.
std::vector<std::wstring> ExpectedKeys(const std::wstring& path) {
  // Produces lines in the same format as DumpInto, where a default value has an empty name, as in
  // "value clsid\\{...} =Veltrane TW Mosaic".
  std::vector<std::wstring> lines;
  auto key = [&](const std::wstring& name) { lines.push_back(L"key " + Lower(name)); };
  auto value = [&](const std::wstring& name, const std::wstring& valueName, const std::wstring& data) {
    lines.push_back(L"value " + Lower(name) + L" " + valueName + L"=" + data);
  };
  // The shared ProgIDs are expected to carry entry 0's friendly name and class ids.
  const ServerClass& last = kClasses[0];
  // Each ProgID appears twice: once versioned with ".1" and once version-independent, with CurVer
  // pointing from the plain name to the ".1" name.
  for (const auto& [progId, clsid] : {std::pair<std::wstring, std::wstring>{L"Main.Plugin", last.transition},
                                      {L"Main.PluginPP", last.page}}) {
    key(progId + L".1");
    value(progId + L".1", L"", last.name);
    key(progId + L".1\\CLSID");
    value(progId + L".1\\CLSID", L"", clsid);
    key(progId);
    value(progId, L"", last.name);
    key(progId + L"\\CLSID");
    value(progId + L"\\CLSID", L"", clsid);
    key(progId + L"\\CurVer");
    value(progId + L"\\CurVer", L"", progId + L".1");
  }
  for (const ServerClass& cls : kClasses) {
    // Each element is copied into a std::wstring, so the == on the next line compares text rather
    // than pointers.
    for (const std::wstring clsid : {cls.transition, cls.page}) {
      const bool transition = clsid == cls.transition;
      const std::wstring root = L"CLSID\\" + clsid;
      key(root);
      value(root, L"", cls.name);
      // Programmable is expected as a bare key with no values.
      key(root + L"\\Programmable");
      key(root + L"\\InprocServer32");
      value(root + L"\\InprocServer32", L"", path);
      // Page and transition classes alike are expected to be registered with the Both threading
      // model.
      value(root + L"\\InprocServer32", L"ThreadingModel", L"Both");
      // Pages stop here; only transitions get ProgID, TypeLib and category keys.
      if (!transition) continue;
      key(root + L"\\ProgID");
      value(root + L"\\ProgID", L"", L"Main.Plugin.1");
      key(root + L"\\VersionIndependentProgID");
      value(root + L"\\VersionIndependentProgID", L"", L"Main.Plugin");
      key(root + L"\\TypeLib");
      value(root + L"\\TypeLib", L"", cls.typeLib);
      key(root + L"\\Implemented Categories");
      // The category appears only as a key, with no value.
      key(root + L"\\Implemented Categories\\" + kImageTransformCategory);
    }
  }
  const std::wstring library = std::wstring(L"TypeLib\\") + kTypeLib;
  key(library);
  key(library + L"\\1.0");
  value(library + L"\\1.0", L"", L"Main 1.0 Type Library");
  key(library + L"\\1.0\\0");
  // The platform subkey follows the test build's pointer size: 8 bytes gives win64, otherwise
  // win32.
  const std::wstring platform = sizeof(void*) == 8 ? L"\\1.0\\0\\win64" : L"\\1.0\\0\\win32";
  key(library + platform);
  value(library + platform, L"", path);
  key(library + L"\\1.0\\FLAGS");
  value(library + L"\\1.0\\FLAGS", L"", L"0");
  key(library + L"\\1.0\\HELPDIR");
  // HELPDIR is the server's folder: for a server at C:\t\x.dll this gives C:\t.
  value(library + L"\\1.0\\HELPDIR", L"", path.substr(0, path.rfind(L'\\')));
  const std::wstring plugin = std::wstring(L"Interface\\") + kPluginInterface;
  key(plugin);
  value(plugin, L"", L"IPlugin");
  // Both proxy stub keys are expected to hold the same class id.
  for (const wchar_t* proxy : {L"\\ProxyStubClsid", L"\\ProxyStubClsid32"}) {
    key(plugin + proxy);
    value(plugin + proxy, L"", L"{00020424-0000-0000-C000-000000000046}");
  }
  key(plugin + L"\\TypeLib");
  value(plugin + L"\\TypeLib", L"", kTypeLib);
  value(plugin + L"\\TypeLib", L"Version", L"1.0");
  std::sort(lines.begin(), lines.end());
  return lines;
}

void SetKey(const std::wstring& path, const std::wstring& data) {
  // The byte count includes the terminator: "IDXEffect" is 9 characters, so 10 × 2 = 20 bytes.
  // RegSetKeyValueW creates any missing key on the way.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, REG_SZ, data.c_str(),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

TEST(VegasServer, RegistersItsClassesAndUnregistersOnlyItsOwnKeys) {
  TempFolder folder;
  const std::wstring server = folder.Copy(kServerFile, kServerFile);
  // A fresh copy is unregistered first; this must still return 0, and the empty dump after it
  // confirms that no leftovers can satisfy later checks.
  ASSERT_EQ(RegSvr32(server, true), 0u);  // a clean start: unregistering what is not there succeeds
  ASSERT_TRUE(Dump(ServerKeys()).empty());
  // The system's own IDXEffect key, which the server's library must leave alone.
  const std::wstring dxEffect = std::wstring(L"Interface\\") + kDXEffectInterface;
  SetKey(dxEffect, L"IDXEffect");
  SetKey(dxEffect + L"\\TypeLib", L"{5e77eb03-937c-11d1-b047-00aa003b6061}");
  // The system key is captured before registration so that later dumps can prove it was neither
  // rewritten nor removed.
  const std::vector<std::wstring> systemKey = Dump({dxEffect});

  EXPECT_EQ(RegSvr32(server, false), 0u);
  const std::vector<std::wstring> registered = Dump(ServerKeys());
  EXPECT_EQ(registered, ExpectedKeys(server));
  EXPECT_EQ(Dump({dxEffect}), systemKey);
  // Registering a second time must leave exactly the same tree, with no duplicated or changed
  // values.
  EXPECT_EQ(RegSvr32(server, false), 0u);
  EXPECT_EQ(Dump(ServerKeys()), registered);

  EXPECT_EQ(RegSvr32(server, true), 0u);
  EXPECT_TRUE(Dump(ServerKeys()).empty());
  EXPECT_EQ(Dump({dxEffect}), systemKey);
  // Unregistering removes the class keys but must leave their parent CLSID key in place.
  HKEY classes = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &classes), ERROR_SUCCESS);
  RegCloseKey(classes);

  // Another server's keys of the shared names survive; keys already gone
  // are no failure.
  for (const wchar_t* progId : kSharedProgIds) SetKey(std::wstring(progId) + L"\\CLSID", kForeignClass);
  const std::vector<std::wstring> foreign = Dump({kSharedProgIds[0], kSharedProgIds[1], kSharedProgIds[2], kSharedProgIds[3]});
  EXPECT_EQ(RegSvr32(server, true), 0u);
  EXPECT_EQ(Dump({kSharedProgIds[0], kSharedProgIds[1], kSharedProgIds[2], kSharedProgIds[3]}), foreign);
  // The test removes the keys it planted itself, since the server is expected to leave them.
  for (const wchar_t* progId : kSharedProgIds) RegDeleteTreeW(HKEY_CLASSES_ROOT, progId);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, dxEffect.c_str());
}

using DllGetClassObjectProc = HRESULT(TW_COMCALL*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowProc = HRESULT(TW_COMCALL*)();

// The server loaded from a folder without the effects library still gives
// its classes, and may be unloaded exactly while nothing of it is alive.
TEST(VegasServer, GivesFactoriesAndCountsWhatKeepsItLoaded) {
  ComScope com;
  TempFolder folder;
  // Loaded from a folder that holds only the server, so creating factories and objects cannot
  // depend on the effects library being present.
  HMODULE module = LoadLibraryW(folder.Copy(kServerFile, kServerFile).c_str());
  ASSERT_NE(module, nullptr);
  auto getClassObject = FindExport<DllGetClassObjectProc>(module, "DllGetClassObject");
  auto canUnloadNow = FindExport<DllCanUnloadNowProc>(module, "DllCanUnloadNow");
  ASSERT_TRUE(getClassObject != nullptr && canUnloadNow != nullptr);

  // The controls' window classes come with the server and go with it.
  constexpr const char* kControlClasses[] = {
      "Veltrane BitButton", "Veltrane Knob",   "Veltrane Color",       "Veltrane Dropper",     "Veltrane XYControl",
      "Veltrane Title",     "Veltrane Slider", "Veltrane BitCheckBox", "VeltraneGroupControl"};
  WNDCLASSA info;
  // The window classes are registered against the module's instance once it is loaded, so lookups
  // go through `module`.
  for (const char* name : kControlClasses) EXPECT_TRUE(GetClassInfoA(module, name, &info)) << name;

  void* factory = nullptr;
  // An unknown class fails with CLASS_E_CLASSNOTAVAILABLE and leaves the out pointer null.
  EXPECT_EQ(getClassObject(ClassId(kForeignClass), IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  // Nothing has been created yet, so the server may be unloaded.
  EXPECT_EQ(canUnloadNow(), S_OK);
  for (const ServerClass& cls : kClasses) {
    for (const wchar_t* clsid : {cls.transition, cls.page}) {
      SCOPED_TRACE(::testing::Message() << std::string(clsid, clsid + wcslen(clsid)));
      IClassFactory* classFactory = nullptr;
      ASSERT_EQ(getClassObject(ClassId(clsid), IID_IClassFactory, reinterpret_cast<void**>(&classFactory)), S_OK);
      ::IUnknown* object = nullptr;
      ASSERT_EQ(classFactory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
      // A live object holds the server; releasing it must bring the count back so that S_OK
      // returns.
      EXPECT_EQ(canUnloadNow(), S_FALSE);
      object->Release();
      EXPECT_EQ(canUnloadNow(), S_OK);
      // LockServer counts like an object does, while the factory reference held through the whole
      // loop does not keep the server loaded.
      EXPECT_EQ(classFactory->LockServer(TRUE), S_OK);
      EXPECT_EQ(canUnloadNow(), S_FALSE);
      EXPECT_EQ(classFactory->LockServer(FALSE), S_OK);
      EXPECT_EQ(canUnloadNow(), S_OK);
      classFactory->Release();
    }
  }
  FreeLibrary(module);
  // After FreeLibrary the same lookups must fail, so the server unregisters its window classes on
  // unload.
  for (const char* name : kControlClasses) EXPECT_FALSE(GetClassInfoA(module, name, &info)) << name;
}

// Compared with the string list in the identifier test, this list also asks for IObjectWithSite.
constexpr IID kAnswered[] = {
    {0x709BA0D3, 0xF965, 0x11D1, {0x9A, 0xA9, 0x00, 0xA0, 0xC9, 0x9B, 0x12, 0xC5}},  // ITransitionInfo
    {0x8D506FC4, 0x9541, 0x11D2, {0x96, 0x01, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}},  // IParamStreams
    {0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}},  // IHostPresetList
    {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}},  // IPersistStreamInit
    {0x0CC91747, 0xEF4A, 0x11D3, {0x85, 0x58, 0x00, 0x80, 0x29, 0x68, 0x50, 0x2D}},  // IParamAccess
    {0x22B9B49A, 0x8B55, 0x4E52, {0x9A, 0x1A, 0x93, 0x7E, 0xF4, 0x7B, 0x24, 0x3C}},  // IPlugin
    {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},  // IDispatch
    {0x00000003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},  // IMarshal
    {0xE31FB81B, 0x1335, 0x11D1, {0x81, 0x89, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}},  // IDXEffect
    {0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}},  // IObjectSafety
    {0x0000010A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},  // IPersistStorage
    {0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}},  // ISpecifyPropertyPages
    {0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}},  // IPersistPropertyBag
    // The transform base's, after the class's own.
    {0x30A5FB78, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}},  // IDXTransform
    {0x17B59B2B, 0x9CC8, 0x11D1, {0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}},  // IDXBaseObject
    {0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}},  // IObjectWithSite
    {0x30A5FB79, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}},  // IDXSurfacePick
};
// Neither the IVideoHost face nor an allocator is answered.
const IID kRefused[] = {AsIid(kIidIVideoHost), AsIid(kIidIMemoryAllocator)};

// For a put, IDispatch requires the single argument to be named DISPID_PROPERTYPUT; for a get with
// no argument, both counts are zero. The locale 0x0409 is US English.
HRESULT InvokeProperty(IDispatch* dispatch, DISPID id, WORD flags, VARIANT* argument, VARIANT* result) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{argument, flags == DISPATCH_PROPERTYPUT ? &named : nullptr, argument != nullptr ? 1u : 0u,
                    flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  EXCEPINFO exception{};
  UINT argumentError = 0;
  HRESULT hr = dispatch->Invoke(id, IID_NULL, 0x0409, flags, &params, result, &exception, &argumentError);
  // A failing property call comes back as an exception carrying its result.
  if (hr == DISP_E_EXCEPTION) hr = exception.scode;
  // SysFreeString ignores null, so fields that Invoke left empty can be freed without checks.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

// Reads `id` as a float (Capabilities as a long).
double Read(IDispatch* dispatch, DISPID id) {
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(InvokeProperty(dispatch, id, DISPATCH_PROPERTYGET, nullptr, &result), S_OK);
  // Any other variant type comes back as -1.0, so a wrong result type fails the caller's
  // comparison instead of passing.
  return result.vt == VT_R4 ? result.fltVal : result.vt == VT_I4 ? result.lVal : -1.0;
}

HRESULT Write(IDispatch* dispatch, DISPID id, float value) {
  VARIANT argument;
  VariantInit(&argument);
  // Always sent as VT_R4, the type that Read accepts back for every property except Capabilities.
  argument.vt = VT_R4;
  argument.fltVal = value;
  return InvokeProperty(dispatch, id, DISPATCH_PROPERTYPUT, &argument, nullptr);
}

// Every class created through COM from the registered server, beside a stub
// library that describes fewer parameters than any class holds.
TEST(VegasServer, EveryClassCreatesThroughComAndAnswersAsATransition) {
  ComScope com;
  TempFolder folder;
  const std::wstring server = folder.Copy(kServerFile, kServerFile);
  // The stub is copied under the library name expected to sit beside the server, so classes get a
  // library describing fewer parameters than they hold.
  folder.Copy(kStubLibraryFile, L"Tintwell.dll");
  ASSERT_EQ(RegSvr32(server, false), 0u);

  for (const ServerClass& cls : kClasses) {
    SCOPED_TRACE(::testing::Message() << std::string(cls.name, cls.name + wcslen(cls.name)));
    for (const bool aggregated : {false, true}) {
      // A fresh outer object on each pass; its count starts at 1, and every face handed out while
      // aggregated raises it by one.
      Outer outer;
      ::IUnknown* page = nullptr;
      ASSERT_EQ(CoCreateInstance(ClassId(cls.page), aggregated ? &outer : nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IUnknown, reinterpret_cast<void**>(&page)),
                S_OK);
      // A page: IPropertyPage, and IMarshal through its free-threaded marshaler.
      for (const IID& iid : {IID_IPropertyPage, IID_IMarshal}) {
        ::IUnknown* face = nullptr;
        EXPECT_EQ(page->QueryInterface(iid, reinterpret_cast<void**>(&face)), S_OK);
        // A count of 2 shows the face's AddRef went to the outer object rather than the inner
        // page.
        if (aggregated) { EXPECT_EQ(outer.count, 2); }
        if (face != nullptr) face->Release();
      }
      // Seeded with a non-null value so the check below proves that a refused QueryInterface
      // clears the pointer.
      void* refused = page;
      EXPECT_EQ(page->QueryInterface(IID_IPersistStreamInit, &refused), E_NOINTERFACE);
      EXPECT_EQ(refused, nullptr);
      // When aggregated, `page` is the inner unknown, and this release must destroy it outright.
      EXPECT_EQ(page->Release(), 0u);

      ::IUnknown* object = nullptr;
      ASSERT_EQ(CoCreateInstance(ClassId(cls.transition), aggregated ? &outer : nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IUnknown, reinterpret_cast<void**>(&object)),
                S_OK);
      for (const IID& iid : kAnswered) {
        ::IUnknown* face = nullptr;
        EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&face)), S_OK);
        // An aggregated object's faces count on the outer object.
        if (aggregated) {
          EXPECT_EQ(outer.count, 2);
        }
        if (face != nullptr) face->Release();
      }
      for (const IID& iid : kRefused) {
        void* face = object;
        EXPECT_EQ(object->QueryInterface(iid, &face), E_NOINTERFACE);
        EXPECT_EQ(face, nullptr);
      }
      // Every face has been released again, so the outer count is back to its starting 1 in both
      // passes.
      EXPECT_EQ(outer.count, 1);
      if (aggregated) {
        // The aggregated pass stops after the interface checks; dispatch and storage are exercised
        // only on the plain object.
        EXPECT_EQ(object->Release(), 0u);
        continue;
      }

      IDispatch* dispatch = nullptr;
      ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
      UINT count = 0;
      EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
      EXPECT_EQ(count, 1u);
      wchar_t name[] = L"Duration";
      LPOLESTR names[] = {name};
      DISPID id = 0;
      EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), S_OK);
      // Duration must map to 10003, the same id that Read and Write use directly below.
      EXPECT_EQ(id, 10003);
      EXPECT_EQ(Read(dispatch, 10000), 0.0);  // Capabilities
      EXPECT_EQ(Read(dispatch, 10001), 0.0);  // Progress
      EXPECT_EQ(Read(dispatch, 10002), 0.0);  // StepResolution
      EXPECT_EQ(Read(dispatch, 10003), 0.5);  // Duration
      const struct {
        DISPID id;
        float value;
        HRESULT result;
        double after;
      } kWrites[] = {{10001, 1.0f, S_OK, 1.0},          {10001, 1.0001f, E_INVALIDARG, 1.0},
                     {10001, -0.0001f, E_INVALIDARG, 1.0}, {10001, 0.0f, S_OK, 0.0},
                     {10003, 0.0f, E_INVALIDARG, 0.5},     {10003, 2.0f, S_OK, 2.0}};
      for (const auto& write : kWrites) {
        SCOPED_TRACE(::testing::Message() << write.id << " = " << write.value);
        EXPECT_EQ(Write(dispatch, write.id, write.value), write.result);
        EXPECT_EQ(Read(dispatch, write.id), write.after);
      }
      dispatch->Release();

      // The storage form: one "Contents" stream of the class's record size,
      // though the library's effect describes fewer parameters.
      IPersistStorage* storage = nullptr;
      ASSERT_EQ(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&storage)), S_OK);
      ILockBytes* bytes = nullptr;
      // TRUE lets the memory block be freed when the last reference to `bytes` goes.
      ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
      IStorage* document = nullptr;
      ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                             &document),
                S_OK);
      EXPECT_EQ(storage->InitNew(document), S_OK);
      // Save with fSameAsLoad TRUE writes into the same storage that InitNew was given.
      EXPECT_EQ(storage->Save(document, TRUE), S_OK);
      STATSTG stat{};
      IStream* contents = nullptr;
      ASSERT_EQ(document->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents), S_OK);
      EXPECT_EQ(contents->Stat(&stat, STATFLAG_NONAME), S_OK);
      // For example, 152 bytes for the first class, a size the test expects to come from the class
      // itself rather than from the stub library's effect.
      EXPECT_EQ(stat.cbSize.QuadPart, cls.recordBytes);
      contents->Release();
      document->Release();
      bytes->Release();
      storage->Release();
      EXPECT_EQ(object->Release(), 0u);
    }
  }
  // Unregistering at the end leaves the registry as the test found it.
  EXPECT_EQ(RegSvr32(server, true), 0u);
}

}  // namespace
}  // namespace tw::testing
