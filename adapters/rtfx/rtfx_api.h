// The RTFx host interfaces as this plug-in uses them. The hosts' own
// definitions are not ours to use; this layer names each host object by the
// role the plug-in gives it and holds only the slots the plug-in calls or
// answers. Every slot uses the COM calling convention.
#pragma once
#include <cstdint>

#include "adapters/rtfx/rtfx_time.h"
#include "effects/engine/contracts.h"

namespace tw::rtfx {

#define TW_RTFX_CALL TW_COMCALL

using Result = int32_t;
constexpr Result kResultOk = 0;
constexpr Result kResultNoInterface = 16;
constexpr Result kResultMissingInput = 0x4002;
constexpr Result kResultNoFactory = 0x5000;

// The plug-in object's interfaces.
inline constexpr Guid kIidBase = {0xD0412A67, 0x8488, 0x491F, {0x82, 0x10, 0xD4, 0x3A, 0x96, 0x92, 0x2C, 0x64}};
inline constexpr Guid kIidBaseAlias = {0xAC5709C0, 0x2B88, 0x4650, {0x96, 0xD6, 0x67, 0x16, 0x29, 0xFC, 0x52, 0x93}};
inline constexpr Guid kIidSpecialAttributes = {0x295050F4, 0x5A76, 0x460D, {0xBD, 0x76, 0xD6, 0xBA, 0xB4, 0x6A, 0xA4, 0x44}};
inline constexpr Guid kIidParameterValidate = {0xC2042D45, 0xC497, 0x495E, {0x9C, 0xDF, 0xD5, 0xAE, 0x21, 0x8A, 0x8B, 0x11}};
inline constexpr Guid kIidCustomUI2 = {0x767FDA90, 0xC98B, 0x4F74, {0xA4, 0xE9, 0x20, 0x6F, 0x70, 0xB5, 0x98, 0x75}};
inline constexpr Guid kIidCustomUI = {0x1EDAEE3B, 0x5DC1, 0x486E, {0xA5, 0x48, 0xDC, 0x91, 0x1E, 0xC1, 0xBB, 0xEA}};
inline constexpr Guid kIidCertified = {0xE676EAD0, 0xD3A3, 0x4C92, {0xB8, 0xC1, 0x8A, 0xD3, 0xF8, 0xD3, 0x86, 0xA8}};
// The one special attribute the plug-in has.
inline constexpr Guid kAttributeSupported = {0x816398F2, 0xE6E3, 0x4A06, {0x93, 0x31, 0x0C, 0xC1, 0x31, 0x95, 0x25, 0x7F}};
// Host objects.
inline constexpr Guid kIidFrame = {0xB86BF9A6, 0x9B63, 0x416A, {0xB9, 0x47, 0x4B, 0x5F, 0x42, 0x18, 0xA3, 0xC7}};
inline constexpr Guid kIidFrameConverter = {0x6C1FA43A, 0x8FEB, 0x4788, {0xB5, 0xFC, 0x92, 0x0E, 0x18, 0x56, 0x9E, 0x32}};
inline constexpr Guid kIidPrepareService = {0x85935AD3, 0x4D52, 0x4B64, {0xB3, 0xCB, 0x1E, 0x43, 0xBF, 0xF0, 0xB4, 0x11}};
inline constexpr Guid kParamTypeOpaque = {0xF8F2B80B, 0xCF77, 0x43A9, {0xB7, 0x94, 0xD5, 0xBE, 0x34, 0xC4, 0xEA, 0xDA}};
inline constexpr Guid kIidParamValue = {0x660E9A22, 0xD730, 0x45C7, {0xAA, 0x6D, 0x0E, 0x69, 0x9A, 0x04, 0x15, 0xA9}};
inline constexpr Guid kIidDescriptorOptions = {0xBA0DE517, 0xF4EC, 0x4FD0, {0xA3, 0xCE, 0x55, 0xCE, 0x94, 0x30, 0x59, 0xED}};
inline constexpr Guid kIidDescriptorFlags = {0xA424163D, 0x6D2C, 0x4323, {0xAE, 0x70, 0x2D, 0x1F, 0x86, 0x43, 0x2B, 0x78}};

// The RTFx parameter type of an opaque block.
constexpr int32_t kParamTypeBlock = 3;
// The frame format the plug-in works in (8-bit B, G, R, A).
constexpr int32_t kFrameFormatBgra = 4;

// Every RTFx object: QueryInterface answers 0 or kResultNoInterface.
class IBase {
 public:
  virtual Result TW_RTFX_CALL QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t TW_RTFX_CALL AddRef() = 0;
  virtual uint32_t TW_RTFX_CALL Release() = 0;
  virtual int32_t TW_RTFX_CALL GetRefCount() = 0;

 protected:
  ~IBase() = default;
};

// A counted reference to `iid` of `object`, or null.
template <class Interface>
Interface* Query(IBase* object, const Guid& iid) {
  void* out = nullptr;
  if (object == nullptr || object->QueryInterface(iid, &out) != kResultOk) return nullptr;
  return static_cast<Interface*>(out);
}

template <class Interface>
void ReleaseIf(Interface* object) {
  if (object != nullptr) object->Release();
}

// ---------------------------------------------------------------------------
// Host objects.

// A picture (kIidFrame).
class IFrame : public IBase {
 public:
  virtual uint8_t* TW_RTFX_CALL Pixels() = 0;
  virtual int32_t TW_RTFX_CALL Width() = 0;
  virtual int32_t TW_RTFX_CALL Height() = 0;
  virtual int32_t TW_RTFX_CALL RowBytes() = 0;
  virtual int32_t TW_RTFX_CALL BitsPerPixel() = 0;
  virtual int32_t TW_RTFX_CALL Format() = 0;
  // The second format query: not 0 when the pixels need converting too.
  virtual int32_t TW_RTFX_CALL FormatVariant() = 0;

 protected:
  ~IFrame() = default;
};

// One input of a render; its frame is asked for kIidFrame.
class IInput : public IBase {
 public:
  virtual IBase* TW_RTFX_CALL GetFrame() = 0;  // not counted; null when none

 protected:
  ~IInput() = default;
};

class IInputList : public IBase {
 public:
  virtual int32_t TW_RTFX_CALL Count() = 0;
  virtual IInput* TW_RTFX_CALL Get(int32_t index) = 0;  // not counted

 protected:
  ~IInputList() = default;
};

// The stored value of a parameter (kIidParamValue).
class IParamValue : public IBase {
 public:
  // The value's bytes, owned by the host; false when it has none.
  virtual bool TW_RTFX_CALL GetValue(const void** data, uint32_t* size) = 0;
  virtual Result TW_RTFX_CALL SetValue(const void* data, uint32_t size) = 0;
  virtual Result TW_RTFX_CALL SetDefault(const void* data, uint32_t size) = 0;

 protected:
  ~IParamValue() = default;
};

class IParam : public IBase {
 public:
  virtual Result TW_RTFX_CALL SetName(const char* name) = 0;

 protected:
  ~IParam() = default;
};

class IParamFactory : public IBase {
 public:
  virtual Result TW_RTFX_CALL CreateParam(int32_t type, const Guid& kind, IParam** out) = 0;

 protected:
  ~IParamFactory() = default;
};

// The effect's place on the timeline and its parameters.
class IContext : public IBase {
 public:
  virtual IParam* TW_RTFX_CALL FindParam(const char* name) = 0;  // not counted
  virtual Result TW_RTFX_CALL AddParam(IParam* param) = 0;
  virtual void TW_RTFX_CALL StartTime(RtfxTime* out) = 0;
  virtual void TW_RTFX_CALL Duration(RtfxTime* out) = 0;
  virtual void TW_RTFX_CALL CurrentTime(RtfxTime* out) = 0;

 protected:
  ~IContext() = default;
};

// Timing and fields of the frame being rendered.
class ITimeInfo : public IBase {
 public:
  virtual int32_t TW_RTFX_CALL FieldMode() = 0;    // 0 frames, 1 fields
  virtual int32_t TW_RTFX_CALL WhichFields() = 0;  // 0 first, 1 second, 2 both
  virtual int32_t TW_RTFX_CALL Dominance() = 0;    // 1: the second field comes first
  virtual void TW_RTFX_CALL FieldTime(int32_t field, RtfxTime* out) = 0;
  virtual float TW_RTFX_CALL PixelAspect() = 0;

 protected:
  ~ITimeInfo() = default;
};

// Prepares the host's frames for a render (kIidPrepareService, asked of the
// prepare call's first argument).
class IPrepareService : public IBase {
 public:
  virtual Result TW_RTFX_CALL Prepare(IBase* caller, IFrame* frame, int32_t a, int32_t b) = 0;

 protected:
  ~IPrepareService() = default;
};

// The dialog's owner window.
class IWindow : public IBase {
 public:
  virtual HWND TW_RTFX_CALL Handle() = 0;

 protected:
  ~IWindow() = default;
};

// Gives the dialog frame buffers; the later operation takes two flags.
class IRenderer : public IBase {
 public:
  virtual Result TW_RTFX_CALL NewFrame(const Guid& iid, int32_t width, int32_t height,
                                       int32_t format, IFrame** out) = 0;
  virtual Result TW_RTFX_CALL NewFrameEx(const Guid& iid, int32_t width, int32_t height,
                                         int32_t format, bool flagA, bool flagB, IFrame** out) = 0;

 protected:
  ~IRenderer() = default;
};

// Renders a clip of the transition for the dialog (input 1 outgoing, 0
// incoming).
class IClipSource : public IBase {
 public:
  virtual Result TW_RTFX_CALL RenderInput(int32_t input, const RtfxTime& at, IFrame* into) = 0;

 protected:
  ~IClipSource() = default;
};

// Converts a frame to another format (kIidFrameConverter, asked of the
// renderer).
class IFrameConverter : public IBase {
 public:
  virtual Result TW_RTFX_CALL Convert(IFrame* source, int32_t format, IFrame** out) = 0;

 protected:
  ~IFrameConverter() = default;
};

// Registration.
class IEffectDescriptor : public IBase {
 public:
  virtual void TW_RTFX_CALL SetProductLabel(const char* label) = 0;
  virtual void TW_RTFX_CALL SetDisplayName(const wchar_t* name) = 0;
  virtual void TW_RTFX_CALL SetEffectGuid(const Guid& guid) = 0;
  virtual void TW_RTFX_CALL SetVersion(const char* version) = 0;
  virtual void TW_RTFX_CALL SetReserved(int32_t value) = 0;
  virtual Result TW_RTFX_CALL Configure(int32_t a, int32_t b) = 0;

 protected:
  ~IEffectDescriptor() = default;
};

class IDescriptorOptions : public IBase {  // kIidDescriptorOptions
 public:
  virtual Result TW_RTFX_CALL Set(int32_t a, int32_t b, int32_t c) = 0;

 protected:
  ~IDescriptorOptions() = default;
};

class IDescriptorFlags : public IBase {  // kIidDescriptorFlags
 public:
  virtual Result TW_RTFX_CALL Set(int32_t value) = 0;

 protected:
  ~IDescriptorFlags() = default;
};

class IEffectRegistry : public IBase {
 public:
  virtual Result TW_RTFX_CALL Register(IEffectDescriptor* descriptor) = 0;

 protected:
  ~IEffectRegistry() = default;
};

// ---------------------------------------------------------------------------
// The plug-in object's faces, in the order the object derives from them.

class IFXBase : public IBase {
 public:
  virtual Result TW_RTFX_CALL Reserved4() = 0;  // 0
  virtual Result TW_RTFX_CALL DefineParams(IContext* context, IParamFactory* factory) = 0;
  virtual Result TW_RTFX_CALL Prepare(IBase* caller, IInputList* inputs) = 0;
  virtual Result TW_RTFX_CALL Render(IFrame* output, IInputList* inputs, IContext* context,
                                     ITimeInfo* time, int32_t word) = 0;
  virtual Result TW_RTFX_CALL Reserved8() = 0;  // 0

 protected:
  ~IFXBase() = default;
};

class IFXSpecialAttributes : public IBase {
 public:
  virtual bool TW_RTFX_CALL HasAttribute(const Guid& attribute) = 0;
  virtual int32_t TW_RTFX_CALL Reserved5() = 0;  // 0
  virtual double TW_RTFX_CALL Reserved6() = 0;   // 0.0
  virtual int32_t TW_RTFX_CALL Reserved7() = 0;  // 0

 protected:
  ~IFXSpecialAttributes() = default;
};

class IFXParameterValidate : public IBase {
 public:
  virtual Result TW_RTFX_CALL Validate(IContext* context, bool* storedDefaults) = 0;

 protected:
  ~IFXParameterValidate() = default;
};

// Both dialog faces: true when the user changed the parameters.
class IFXCustomUI2 : public IBase {
 public:
  virtual bool TW_RTFX_CALL ShowDialog2(IWindow* window, IContext* context, IRenderer* renderer,
                                       IClipSource* clips) = 0;

 protected:
  ~IFXCustomUI2() = default;
};

class IFXCustomUI : public IBase {
 public:
  virtual bool TW_RTFX_CALL ShowDialog(IWindow* window, IContext* context, IRenderer* renderer,
                                       IClipSource* clips) = 0;

 protected:
  ~IFXCustomUI() = default;
};

class IFXCertified : public IBase {
 public:
  virtual const char* TW_RTFX_CALL Certification() = 0;

 protected:
  ~IFXCertified() = default;
};

// The reference count's own face.
class RCObject {
 public:
  virtual uint32_t TW_RTFX_CALL AddRefCount() = 0;
  virtual uint32_t TW_RTFX_CALL ReleaseCount() = 0;
  virtual bool TW_RTFX_CALL IsShared() = 0;  // count above 1

 protected:
  ~RCObject() = default;
};

// The exports' signatures.
using CreateEffectProc = IFXBase* (TW_RTFX_CALL*)(void* reserved);
using RegisterEffectsProc = Result (TW_RTFX_CALL*)(IEffectRegistry* registry,
                                                   IEffectDescriptor* descriptor);

}  // namespace tw::rtfx
