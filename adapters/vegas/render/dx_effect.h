// The DirectX Transform effect properties as the transitions present them:
// IDXEffect and IPlugin, which adds nothing to it, both dual interfaces
// described by the server's type library.
#pragma once
#include <windows.h>
#include <oaidl.h>

#include "effects/engine/contracts.h"

namespace tw::vegas {

inline constexpr IID kIidDXEffect = {0xE31FB81B, 0x1335, 0x11D1, {0x81, 0x89, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};
inline constexpr IID kIidPlugin = {0x22B9B49A, 0x8B55, 0x4E52, {0x9A, 0x1A, 0x93, 0x7E, 0xF4, 0x7B, 0x24, 0x3C}};

// Dispatch identifiers of the properties.
enum : DISPID {
  kDispidCapabilities = 10000,
  kDispidProgress = 10001,
  kDispidStepResolution = 10002,
  kDispidDuration = 10003,
};

class IDXEffect : public IDispatch {
 public:
  virtual HRESULT TW_COMCALL get_Capabilities(LONG* value) = 0;
  virtual HRESULT TW_COMCALL get_Progress(float* value) = 0;
  virtual HRESULT TW_COMCALL put_Progress(float value) = 0;
  virtual HRESULT TW_COMCALL get_StepResolution(float* value) = 0;
  virtual HRESULT TW_COMCALL get_Duration(float* value) = 0;
  virtual HRESULT TW_COMCALL put_Duration(float value) = 0;
};

class IPlugin : public IDXEffect {};

// IPlugin's description from the type library of the module holding this
// code, or null when the module has none.
ITypeInfo* LoadPluginTypeInfo();

}  // namespace tw::vegas
