/*
 * Finds the type library inside the module that contains this code and returns IPlugin's
 * description from it, or null if any step fails.
 */
#include "adapters/vegas/render/dx_effect.h"

#include <oleauto.h>

namespace tw::vegas {

ITypeInfo* LoadPluginTypeInfo() {
  HMODULE module = nullptr;
  // The function's own address identifies the module. With the unchanged-refcount flag, no
  // FreeLibrary is owed for the handle.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<const wchar_t*>(&LoadPluginTypeInfo), &module)) {
    return nullptr;
  }
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  ITypeLib* library = nullptr;
  if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library))) return nullptr;
  ITypeInfo* info = nullptr;
  if (FAILED(library->GetTypeInfoOfGuid(kIidPlugin, &info))) info = nullptr;
  library->Release();
  return info;
}

}  // namespace tw::vegas
