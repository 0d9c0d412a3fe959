// CBaseTransition: the RTFx plug-in object, one per effect instance in the
// host. It answers the host's seven faces; parameters live in the host and
// every call builds its own CRTFHost.
#pragma once
#include <cstdint>

#include "adapters/link/ui_lib_link.h"
#include "adapters/rtfx/rtfx_api.h"
#include "adapters/rtfx/rtfx_host.h"

namespace tw::rtfx {

// What the plug-in module holds for its objects.
struct PluginModule {
  PluginSetup setup;
  const CUILibLink& customUI;
};

class CBaseTransition final : public IFXBase,
                              public IFXSpecialAttributes,
                              public IFXParameterValidate,
                              public IFXCustomUI2,
                              public IFXCustomUI,
                              public IFXCertified,
                              public RCObject {
 public:
  explicit CBaseTransition(const PluginModule& module) : module_(module) {}

  // Every face's slots 0 to 3.
  Result TW_RTFX_CALL QueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_RTFX_CALL AddRef() override { return AddRefCount(); }
  uint32_t TW_RTFX_CALL Release() override { return ReleaseCount(); }
  int32_t TW_RTFX_CALL GetRefCount() override;

  // IFXBase.
  Result TW_RTFX_CALL Reserved4() override { return 0; }
  Result TW_RTFX_CALL DefineParams(IContext* context, IParamFactory* factory) override;
  Result TW_RTFX_CALL Prepare(IBase* caller, IInputList* inputs) override;
  Result TW_RTFX_CALL Render(IFrame* output, IInputList* inputs, IContext* context, ITimeInfo* time,
                             int32_t word) override;
  Result TW_RTFX_CALL Reserved8() override { return 0; }

  // IFXSpecialAttributes.
  bool TW_RTFX_CALL HasAttribute(const Guid& attribute) override;
  int32_t TW_RTFX_CALL Reserved5() override { return 0; }
  double TW_RTFX_CALL Reserved6() override { return 0.0; }
  int32_t TW_RTFX_CALL Reserved7() override { return 0; }

  // IFXParameterValidate: stores the defaults when the host holds no block.
  Result TW_RTFX_CALL Validate(IContext* context, bool* storedDefaults) override;

  // IFXCustomUI2 and IFXCustomUI: the two differ in how preview frames are
  // asked of the renderer they bring.
  bool TW_RTFX_CALL ShowDialog2(IWindow* window, IContext* context, IRenderer* renderer,
                                IClipSource* clips) override;
  bool TW_RTFX_CALL ShowDialog(IWindow* window, IContext* context, IRenderer* renderer,
                               IClipSource* clips) override;

  // IFXCertified.
  const char* TW_RTFX_CALL Certification() override;

  // RCObject.
  uint32_t TW_RTFX_CALL AddRefCount() override;
  uint32_t TW_RTFX_CALL ReleaseCount() override;
  bool TW_RTFX_CALL IsShared() override;

  // The number of the effect's parameters (at most 40); 0 without a library.
  int32_t CountParams() const;
  // Stores the defaults when the host holds no block; true when it did.
  bool ValidateParamBlock(IContext* context);
  bool RunCustomDialog(IWindow* window, IContext* context, const DialogFrames& frames);

 private:
  ~CBaseTransition() = default;

  const PluginModule& module_;
  int32_t count_ = 0;  // the host takes the first reference
};

}  // namespace tw::rtfx
