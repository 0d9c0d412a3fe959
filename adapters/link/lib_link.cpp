/*
 * Implements the run-time link. Init tries the library at the registered install path, then the
 * copy beside the adapter module. Load replaces whatever was linked and keeps a module only if its
 * GetEffectsLibrary export yields an object. Unload releases the object only when the link owns
 * it, then frees the module unless CanUnloadDLLNow declines; Forget just drops both handles.
 */
#include "adapters/link/lib_link.h"

#include "util/path_utils.h"

namespace tw {

namespace {

constexpr wchar_t kRegistryRoot[] = L"Software\\Veltrane\\";
constexpr wchar_t kInstallPathValue[] = L"Install Path";

HMODULE LoadFullPath(const VtUnicodeString& path) {
  // An empty path gives null without any load attempt.
  return path.IsEmpty() ? nullptr : LoadLibraryW(path.GetBuffer());
}

}  // namespace

void FreeLibraryUnlessInUse(HMODULE module) {
  if (module == nullptr) return;
  const auto canUnload = FindExport<CanUnloadDLLNowProc>(module, "CanUnloadDLLNow");
  // A module without the export is always freed; one whose export answers false stays loaded.
  if (canUnload == nullptr || canUnload()) FreeLibrary(module);
}

bool CLibLinkBase::Init(HINSTANCE hostModule, bool ownsLibrary) {
  // Recorded before any Load, because every Unload, including Load's own, decides from it whether
  // to Release the object.
  ownsLibrary_ = ownsLibrary;
  const VtString fileName = GetLibraryFileName();
  const VtUnicodeString installed = GetInstalledFilePath(fileName);
  // The install folder wins when it yields a library. When the registry value is empty, or that
  // load fails, the copy beside hostModule is tried.
  if (installed.IsNotEmpty() && Load(installed)) return true;
  return Load(GetPathBesideModule(hostModule, fileName.ToUnicode()));
}

bool CLibLinkBase::Load(const VtUnicodeString& path) {
  // Unloading first keeps a link that is re-pointed at a new path from holding the previous object
  // or module.
  Unload();
  libraryModule_ = LoadFullPath(path);
  if (libraryModule_ == nullptr) return false;
  const auto getLibrary = FindExport<GetEffectsLibraryProc>(libraryModule_, "GetEffectsLibrary");
  library_ = getLibrary != nullptr ? getLibrary() : nullptr;
  if (library_ == nullptr) {
    // Not a library this link can use: let it go, so that the caller can try
    // the next place.
    Unload();
    return false;
  }
  if (IProductServices* services = library_->GetProductServices()) services->SetHostInfo(GetHostInfo());
  return true;
}

bool CLibLinkBase::Unload() {
  if (library_ != nullptr && ownsLibrary_) library_->Release();
  library_ = nullptr;
  // The module is freed only after the object is released, so the Release still runs code inside
  // it.
  FreeLibraryUnlessInUse(libraryModule_);
  libraryModule_ = nullptr;
  return true;
}

void CLibLinkBase::Forget() {
  library_ = nullptr;
  libraryModule_ = nullptr;
}

VtUnicodeString CLibLinkBase::GetInstalledFilePath(const VtString& fileName) const {
  const VtUnicodeString folder = ReadUserOrMachineString(
      VtUnicodeString(kRegistryRoot) + GetProductRegistryName().ToUnicode(), kInstallPathValue);
  if (folder.IsEmpty()) return VtUnicodeString();
  return folder + fileName.ToUnicode();
}

VtUnicodeString CLibLinkBase::ReadUserOrMachineString(const VtUnicodeString& keyPath,
                                                      const VtUnicodeString& valueName) {
  const VtUnicodeString user = ReadRegistryString(HKEY_CURRENT_USER, keyPath, valueName);
  return user.IsNotEmpty() ? user : ReadRegistryString(HKEY_LOCAL_MACHINE, keyPath, valueName);
}

HMODULE CLibLinkBase::LoadCompanionLibrary(const VtString& fileName, HINSTANCE hostModule) const {
  if (HMODULE module = LoadFullPath(GetInstalledFilePath(fileName))) return module;
  const VtUnicodeString name = fileName.ToUnicode();
  if (HMODULE module = LoadFullPath(GetPathBesideModule(hostModule, name))) return module;
  // An empty name is never handed to the system search.
  if (name.IsEmpty()) return nullptr;
  return LoadLibraryExW(name.GetBuffer(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

IVideoEffect* CLibLinkBase::CreateEffect(int32_t index) const {
  return library_ != nullptr ? library_->CreateEffect(index) : nullptr;
}

VtString CLibLink::GetLibraryFileName() const { return VtUnicodeString(L"Tintwell.dll").ToAnsi(); }

VtString CLibLink::GetProductRegistryName() const {
  return VtUnicodeString(L"Veltrane Tintwell for Windows").ToAnsi();
}

HostInfo CLibLink::GetHostInfo() const { return HostInfo{identity_.hostTag, identity_.helpFile, 0, 0}; }

}  // namespace tw
