/*
 * Writes and removes the registry entries of the transition classes, their property-page classes
 * and the module's type library under HKEY_CLASSES_ROOT. WriteClass lays down the shared ProgIDs
 * and the CLSID key with its in-process server path and threading model; RemoveClass takes them
 * down, leaving a shared ProgID that names another server's class. Each registry step runs only
 * after all earlier ones succeeded, and the first failing status becomes the HRESULT. Category
 * changes go through the component category manager and never affect the result.
 */
#include "adapters/vegas/server/registration.h"

#include <comcat.h>
#include <oleauto.h>

#include <cwctype>

#include "adapters/vegas/render/dx_effect.h"

namespace tw::vegas {

namespace {

// Objects may be created in any apartment.
constexpr wchar_t kThreadingBoth[] = L"Both";
// The proxy of automation-compatible interfaces.
constexpr wchar_t kAutomationProxy[] = L"{00020424-0000-0000-C000-000000000046}";

// The ProgIDs every class of one kind shares.
struct ProgIds {
  const wchar_t* versioned;
  const wchar_t* independent;
};
// All transition classes write these same ProgIDs, so each registration overwrites the CLSID the
// previous one left under them.
constexpr ProgIds kTransitionProgIds = {L"Main.Plugin.1", L"Main.Plugin"};
constexpr ProgIds kPageProgIds = {L"Main.PluginPP.1", L"Main.PluginPP"};

LSTATUS SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The size includes the terminating null of the string.
  status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status;
}

// Creates a key without values, used for the Programmable marker.
LSTATUS CreateEmpty(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return status;
}

// The default value of `path`, or empty when it cannot be read.
std::wstring GetString(HKEY root, const std::wstring& path) {
  wchar_t value[256] = {};
  // One character is held back, so the zeroed last element keeps the buffer terminated whatever is
  // read.
  DWORD size = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return {};
  return value;
}

LSTATUS DeleteTree(HKEY root, const std::wstring& path) {
  const LSTATUS status = RegDeleteTreeW(root, path.c_str());
  // A key already gone counts as removed, so unregistering twice succeeds.
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

bool IsModuleClass(const std::wstring& guid) {
  for (const TransitionClass& cls : kTransitionClasses) {
    // Compared without case, as the stored text may differ in case from RegistryGuid's lower-case
    // form.
    if (_wcsicmp(guid.c_str(), RegistryGuid(cls.clsid).c_str()) == 0 ||
        _wcsicmp(guid.c_str(), RegistryGuid(cls.pageClsid).c_str()) == 0) {
      return true;
    }
  }
  return false;
}

// A shared ProgID key goes only while it names a class of this module, so
// another server's key of the same name survives.
LSTATUS DeleteOwnProgId(const wchar_t* progId) {
  // A missing or unreadable CLSID value matches no class, so that key survives too.
  if (!IsModuleClass(GetString(HKEY_CLASSES_ROOT, std::wstring(progId) + L"\\CLSID"))) return ERROR_SUCCESS;
  return DeleteTree(HKEY_CLASSES_ROOT, progId);
}

HRESULT Result(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

HRESULT WriteClass(const CLSID& clsid, const wchar_t* name, const ProgIds& progIds, const wchar_t* modulePath,
                   const wchar_t* typeLib) {
  const std::wstring id = RegistryGuid(clsid);
  const std::wstring versioned = progIds.versioned;
  const std::wstring independent = progIds.independent;
  const std::wstring classKey = L"CLSID\\" + id;
  LSTATUS status = SetString(HKEY_CLASSES_ROOT, versioned, nullptr, name);
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, versioned + L"\\CLSID", nullptr, id);
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, independent, nullptr, name);
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, independent + L"\\CLSID", nullptr, id);
  // CurVer ties the version-independent ProgID to the versioned one.
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, independent + L"\\CurVer", nullptr, versioned);
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, classKey, nullptr, name);
  // Only transition classes pass a type library; page classes get ProgID keys but no ProgID links
  // under their CLSID key.
  if (typeLib != nullptr) {
    if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, classKey + L"\\ProgID", nullptr, versioned);
    if (status == ERROR_SUCCESS) {
      status = SetString(HKEY_CLASSES_ROOT, classKey + L"\\VersionIndependentProgID", nullptr, independent);
    }
  }
  if (status == ERROR_SUCCESS) status = CreateEmpty(HKEY_CLASSES_ROOT, classKey + L"\\Programmable");
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr, modulePath);
  if (status == ERROR_SUCCESS) {
    status = SetString(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel", kThreadingBoth);
  }
  if (typeLib != nullptr && status == ERROR_SUCCESS) {
    status = SetString(HKEY_CLASSES_ROOT, classKey + L"\\TypeLib", nullptr, typeLib);
  }
  return Result(status);
}

HRESULT RemoveClass(const CLSID& clsid, const ProgIds& progIds) {
  LSTATUS status = DeleteOwnProgId(progIds.versioned);
  if (status == ERROR_SUCCESS) status = DeleteOwnProgId(progIds.independent);
  // The CLSID key belongs to this module alone and is deleted whole.
  if (status == ERROR_SUCCESS) status = DeleteTree(HKEY_CLASSES_ROOT, L"CLSID\\" + RegistryGuid(clsid));
  return Result(status);
}

// The category entry through the system's category manager; its failures
// are not the registration's.
void RegisterCategory(const CLSID& clsid, bool doRegister) {
  ICatRegister* categories = nullptr;
  // Without the category manager the category step is skipped silently.
  if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                              reinterpret_cast<void**>(&categories)))) {
    return;
  }
  CATID category = kCatidImageTransform;
  if (doRegister) {
    // The manager's result is ignored here.
    categories->RegisterClassImplCategories(clsid, 1, &category);
  } else {
    categories->UnRegisterClassImplCategories(clsid, 1, &category);
  }
  categories->Release();
}

}  // namespace

std::wstring RegistryGuid(const GUID& guid) {
  // The braced form is 38 characters plus the terminator, which fits 40; lower-casing changes only
  // the hex letters.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

HRESULT RegisterTransitionClass(const TransitionClass& cls, const wchar_t* modulePath, bool doRegister) {
  if (doRegister) {
    const HRESULT result = WriteClass(cls.clsid, cls.friendlyName, kTransitionProgIds, modulePath, cls.typeLib);
    // The category is added only once all registry keys are in place.
    if (SUCCEEDED(result)) RegisterCategory(cls.clsid, true);
    return result;
  }
  // Removal drops the category first, whatever its outcome, then the keys.
  RegisterCategory(cls.clsid, false);
  return RemoveClass(cls.clsid, kTransitionProgIds);
}

HRESULT RegisterPageClass(const TransitionClass& cls, const wchar_t* modulePath, bool doRegister) {
  // Page classes get no category and no type library link.
  if (doRegister) return WriteClass(cls.pageClsid, cls.friendlyName, kPageProgIds, modulePath, nullptr);
  return RemoveClass(cls.pageClsid, kPageProgIds);
}

// The library's keys are written here rather than by the system's type
// library registration, which would also point the system's IDXEffect
// interface key at this module's library (and delete it on removal).
HRESULT RegisterTypeLibrary(const wchar_t* modulePath, bool doRegister) {
  const std::wstring library = L"TypeLib\\" + RegistryGuid(kTypeLibId);
  const std::wstring plugin = L"Interface\\" + RegistryGuid(kIidPlugin);
  if (!doRegister) {
    // The IPlugin key goes only while its TypeLib value names this library, so another
    // registration of that interface survives.
    LSTATUS status = DeleteTree(HKEY_CLASSES_ROOT, library);
    if (status == ERROR_SUCCESS && _wcsicmp(GetString(HKEY_CLASSES_ROOT, plugin + L"\\TypeLib").c_str(),
                                            RegistryGuid(kTypeLibId).c_str()) == 0) {
      status = DeleteTree(HKEY_CLASSES_ROOT, plugin);
    }
    return Result(status);
  }
  // The library must load from the module before it is announced.
  ITypeLib* typeLib = nullptr;
  // REGKIND_NONE loads without registering, so the system writes no keys of its own.
  HRESULT result = LoadTypeLibEx(modulePath, REGKIND_NONE, &typeLib);
  if (FAILED(result)) return result;
  BSTR docString = nullptr;
  result = typeLib->GetDocumentation(-1, nullptr, &docString, nullptr, nullptr);
  typeLib->Release();
  if (FAILED(result)) return result;
  // A library without a doc string gets an empty description.
  const std::wstring description = docString != nullptr ? docString : L"";
  SysFreeString(docString);

  std::wstring folder = modulePath;
  // HELPDIR is the module path up to its last backslash or slash: "dir\mod.dll" gives "dir".
  folder.erase(folder.find_last_of(L"\\/"));
  const std::wstring version = library + L"\\1.0";
  // The subkey follows the pointer size of the running build, so a 64-bit module registers under
  // win64.
  const wchar_t* platform = sizeof(void*) == 8 ? L"\\0\\win64" : L"\\0\\win32";
  LSTATUS status = SetString(HKEY_CLASSES_ROOT, version, nullptr, description);
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, version + platform, nullptr, modulePath);
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, version + L"\\FLAGS", nullptr, L"0");
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, version + L"\\HELPDIR", nullptr, folder);
  // IPlugin marshals through the automation proxy and points back at this library, version 1.0.
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, plugin, nullptr, L"IPlugin");
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, plugin + L"\\ProxyStubClsid", nullptr, kAutomationProxy);
  if (status == ERROR_SUCCESS) {
    status = SetString(HKEY_CLASSES_ROOT, plugin + L"\\ProxyStubClsid32", nullptr, kAutomationProxy);
  }
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, plugin + L"\\TypeLib", nullptr, RegistryGuid(kTypeLibId));
  if (status == ERROR_SUCCESS) status = SetString(HKEY_CLASSES_ROOT, plugin + L"\\TypeLib", L"Version", L"1.0");
  return Result(status);
}

}  // namespace tw::vegas
