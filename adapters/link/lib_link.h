// The run-time link from an adapter to the effects library. No adapter links
// against Tintwell.dll: the link finds it in the install folder named in the
// registry (else beside the adapter), obtains the library object from its
// export "GetEffectsLibrary", tells the library's product services who the
// host is, and on unload releases the object and frees the library unless its
// export "CanUnloadDLLNow" says other objects still need it.
//
// Links are set up from the adapter's DllMain (under the loader lock) and only
// read afterwards; they hold no lock.
#pragma once
#include <windows.h>

#include <cstdint>

#include "effects/engine/contracts.h"
#include "util/vt_string.h"

namespace tw {

// The exports' signatures.
using GetEffectsLibraryProc = IEffectLibrary* (*)();
using CanUnloadDLLNowProc = bool (*)();

// The named export of `module` as a function of type Proc, or null.
template <typename Proc>
Proc FindExport(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Frees a library module unless it exports "CanUnloadDLLNow" and that answers
// false; then the module stays loaded for the rest of the process. Null is
// ignored.
void FreeLibraryUnlessInUse(HMODULE module);

// The link's mechanics; each adapter family says through the three slots which
// file it loads, under which product key its install path is registered, and
// who it is to the library.
class CLibLinkBase {
 public:
  // Slot 0: the library's file name, "Tintwell.dll".
  virtual VtString GetLibraryFileName() const = 0;
  // Slot 1: the product's key below "Software\Veltrane\".
  virtual VtString GetProductRegistryName() const = 0;
  // Slot 2: what the library's product services are told at load.
  virtual HostInfo GetHostInfo() const = 0;

  // Links the library from the install folder, else from beside `hostModule`
  // (the adapter's own module). True when the library object was obtained.
  bool Init(HINSTANCE hostModule, bool ownsLibrary);
  // Unloads whatever is linked, then loads the library at `path`, obtains its
  // object and hands its product services GetHostInfo(). A library without
  // the export, or whose export gives no object, is let go again: false.
  bool Load(const VtUnicodeString& path);
  // Releases the object (when owned) and frees the library as
  // FreeLibraryUnlessInUse does; the link is then empty. Always true.
  bool Unload();
  // Empties the link without calling into the library: at process exit the
  // library may already be gone.
  void Forget();

  // The registered "Install Path" (HKEY_CURRENT_USER, else
  // HKEY_LOCAL_MACHINE) followed by `fileName`. No separator is added, so the
  // value must end with a backslash. Empty when the value is missing or empty.
  VtUnicodeString GetInstalledFilePath(const VtString& fileName) const;
  // The value under HKEY_CURRENT_USER, or under HKEY_LOCAL_MACHINE when that
  // is empty.
  static VtUnicodeString ReadUserOrMachineString(const VtUnicodeString& keyPath,
                                                 const VtUnicodeString& valueName);
  // Loads an outside library that is installed with the effects library:
  // from the install folder, else from beside `hostModule`, else from the
  // system's own folders (the program's folder and the system folder, never
  // the current folder or PATH, where anyone could plant a copy). Null when
  // none loads.
  HMODULE LoadCompanionLibrary(const VtString& fileName, HINSTANCE hostModule) const;

  // The library object, or null when none is linked.
  IEffectLibrary* GetLibrary() const { return library_; }
  // A new effect object (null when unlinked or refused); the caller releases it.
  IVideoEffect* CreateEffect(int32_t index) const;

 protected:
  CLibLinkBase() = default;
  ~CLibLinkBase() = default;
  CLibLinkBase(const CLibLinkBase&) = delete;
  CLibLinkBase& operator=(const CLibLinkBase&) = delete;

 private:
  bool ownsLibrary_ = true;
  IEffectLibrary* library_ = nullptr;
  HMODULE libraryModule_ = nullptr;
};

// Who an adapter build is to the library: its host tag and its help file,
// relative to the library's folder. Both strings are static.
struct AdapterIdentity {
  const char* hostTag;
  const wchar_t* helpFile;
};
inline constexpr AdapterIdentity kRtfxLiquidIdentity = {"LIQUID", L"Help/TintwellLiquid.chm"};
inline constexpr AdapterIdentity kRtfxStudioIdentity = {"STUDIO", L"Help/TintwellStudio.chm"};
inline constexpr AdapterIdentity kPremiereIdentity = {"PREMIERE", L"Help/TintwellPremiere.chm"};

// The RTFx and Premiere adapters' link: "Tintwell.dll" of "Veltrane Tintwell
// for Windows". Unloads when destroyed.
class CLibLink final : public CLibLinkBase {
 public:
  explicit CLibLink(const AdapterIdentity& identity) : identity_(identity) {}
  ~CLibLink() { Unload(); }

  VtString GetLibraryFileName() const override;
  VtString GetProductRegistryName() const override;
  // {hostTag, helpFile, 0, 0}.
  HostInfo GetHostInfo() const override;

 private:
  AdapterIdentity identity_;
};

}  // namespace tw
