// The AVX host interfaces as this plug-in uses them. The hosts' own
// definitions are not ours to use; this layer names each host object by the
// role the plug-in gives it and holds the slots by their places. Every slot
// uses the COM calling convention and takes exactly the arguments the host
// passes or expects: on the 32-bit build the callee pops them, so a wrong count
// would unbalance the caller's stack. Slots the plug-in neither calls nor
// answers keep their places as `ReservedN` and are never called.
#pragma once
#include <cstdint>

#include "adapters/link/guid_text.h"
#include "effects/engine/contracts.h"

namespace tw::avx {

#define TW_AVX_CALL TW_COMCALL

// The host's result codes.
constexpr HResult kAvxOk = 0;
constexpr HResult kAvxNotImplemented = static_cast<HResult>(0x80000001u);
constexpr HResult kAvxOutOfMemory = static_cast<HResult>(0x80000002u);
constexpr HResult kAvxInvalidArgument = static_cast<HResult>(0x80000003u);
constexpr HResult kAvxNoInterface = static_cast<HResult>(0x80000004u);
constexpr HResult kAvxNullPointer = static_cast<HResult>(0x80000005u);
constexpr HResult kAvxFailure = static_cast<HResult>(0x80000008u);
constexpr HResult kAvxUnexpected = static_cast<HResult>(0x8000FFFFu);

// The host's unknown is COM's.
using IACFUnknown = IUnknown;
inline constexpr Guid kIidIACFUnknown = kIidIUnknown;

// ---------------------------------------------------------------------------
// Identifiers.

// Interfaces of the plug-in's objects.
inline constexpr Guid kIidIACFClassFactory = GuidText("80996EEE-7FCF-11D6-ACA8-00306542A024");
inline constexpr Guid kIidIAVXEffect = GuidText("31FF7105-88A3-4496-9DCA-C2A208623B5B");
inline constexpr Guid kIidIAVXTimeNeighborhood = GuidText("6A6755C0-0C99-4374-866F-E1E08F190636");

// The host's definition factory and what it makes.
inline constexpr Guid kIidDefinitionFactory = GuidText("382B6A96-7FD0-11D6-BCFE-00306542A024");
inline constexpr Guid kClassPluginDefinition = GuidText("6F8508AE-7295-11D6-8952-0030658A6504");
inline constexpr Guid kIidPluginDefinition = GuidText("00EEF015-7FD0-11D6-8485-00306542A024");
inline constexpr Guid kClassEffectDefinition = GuidText("FA6CE63D-35C3-469C-8D80-F9CF8FCE7A01");
inline constexpr Guid kIidEffectDefinition = GuidText("EA08C929-6B1C-4195-A0F8-872444E150A4");
inline constexpr Guid kClassParameterUpdateDefinition = GuidText("6C422BFA-70E5-11D6-8CDD-0030658A6504");
inline constexpr Guid kIidParameterUpdateDefinition = GuidText("1718A226-7FD0-11D6-BD1D-00306542A024");
// Component kinds.
inline constexpr Guid kKindEffect = GuidText("30F97600-68FC-11D5-8CC5-8AB41B9EF840");
inline constexpr Guid kKindParameterUpdate = GuidText("A32E8C65-971F-48B4-828F-0A1C2EFDFE62");
// Attribute value types.
inline constexpr Guid kTypeText = GuidText("40C6B9BA-7103-11D6-BB30-0030658A6504");
inline constexpr Guid kTypeGuid = GuidText("905DBB84-7104-11D6-AED3-0030658A6504");
inline constexpr Guid kTypeInt32 = GuidText("27A179D8-7103-11D6-94F7-0030658A6504");
// Attributes.
inline constexpr Guid kAttributePluginLabel = GuidText("3C099C4A-7FD2-11D6-9AEF-00306542A024");
inline constexpr Guid kAttributeEffectLabel = GuidText("A9DADEFC-D63D-46D9-BD5D-527B495FED97");
inline constexpr Guid kAttributeParameterUpdate = GuidText("0C39EDDF-E166-00AB-ABEA-F2DAC41C3018");
inline constexpr Guid kAttributeNeighbourFrames = GuidText("B3BC1BFB-E2A7-11D6-826D-00306542A024");
inline constexpr Guid kAttributeTwoInputs = GuidText("7B802742-B7EF-0098-98D0-D8FF86B2F8EB");
// The four integer attributes every effect component carries, in order.
inline constexpr Guid kAttributesAlways[4] = {
    GuidText("B394EA69-E2A7-11D6-8D39-00306542A024"), GuidText("B39F36A2-E2A7-11D6-957C-00306542A024"),
    GuidText("B3F06A93-E2A7-11D6-837E-00306542A024"), GuidText("B3EB641A-E2A7-11D6-82BD-00306542A024")};

// Parameters and controls of an effect definition.
inline constexpr Guid kClassParameterDefinition = GuidText("2CA1D73C-7DE5-4F8C-81E0-40A0655F9A4A");
inline constexpr Guid kIidParameterDefinition = GuidText("3DA89D01-6896-4C78-9071-33B1CF6BF4CD");
inline constexpr Guid kClassUIElement = GuidText("B710C2BC-DD00-4F3C-A8CC-ED5451F20BB4");
inline constexpr Guid kIidUIElement = GuidText("5977BECB-3906-4A95-974A-B9F7FB40DE76");
inline constexpr Guid kInputBackground = GuidText("1867872D-DA5C-4192-ABEA-AC39A45F2B8A");
inline constexpr Guid kInputNamed = GuidText("1867872A-DA5C-4192-ABEA-AC39A45F2B8A");
inline constexpr Guid kOutput = GuidText("1867872B-DA5C-4192-ABEA-AC39A45F2B8A");
inline constexpr Guid kTypePresetPopup = GuidText("4EB1A950-7103-11D6-A663-0030658A6504");
inline constexpr Guid kUIPoint = GuidText("0939E237-D8B8-0083-8357-AB474940BA18");
inline constexpr Guid kUIChoice = GuidText("F22BC77F-0E0A-00B0-B0A5-3EFAE9EFA7E1");
inline constexpr Guid kUISlider = GuidText("B456BE51-430D-00A9-A90E-0231CF964291");
inline constexpr Guid kUIColour = GuidText("9D2FDAE5-CBC5-00B3-B384-1BBBCEFE5BD8");
inline constexpr Guid kUICheckBox = GuidText("DFDCD5CA-1E9A-00B0-B001-DFED26BEDE85");
inline constexpr Guid kUIPushButton = GuidText("940D8D3A-730C-00A6-A684-B914C520A2FB");
inline constexpr Guid kUIListItem = GuidText("1E2EDEA8-3314-00B0-B03B-F3C9C211D57A");
inline constexpr Guid kAttributeDefault = GuidText("BD3BFEEB-042D-3AAE-BF21-70EBC74646A8");
inline constexpr Guid kAttributePresetControl = GuidText("C38E4D31-42A1-4D8F-9580-CA8326597EEA");
inline constexpr Guid kAttributeButton = GuidText("72CFF9FA-4EC9-435C-B82A-BEC4B6452E59");
inline constexpr Guid kAttributeGroup = GuidText("3CE128C3-4EFD-00A2-A282-D678B150F419");
// The fixed controls every effect has.
inline constexpr Guid kGroupPresets = GuidText("EB7B7AC9-5736-41E0-A8BE-C49E2FA3AB6D");
inline constexpr Guid kPresetPopup = GuidText("0D8631F5-378B-42F0-9E0B-763F4CB5B381");
inline constexpr Guid kPresetAsKeyframe = GuidText("E0F214B5-3018-42A4-AE00-6B82CB840968");
inline constexpr Guid kGroupOptions = GuidText("D872DDA8-1C84-4E98-9D69-872507B95A50");
inline constexpr Guid kButtonInfo = GuidText("C35C199D-B980-473D-9B17-D29EC8B976FE");
inline constexpr Guid kButtonHelp = GuidText("41309CF0-EA05-40E9-8178-05B60DD2A0C8");
// Parameter changes.
inline constexpr Guid kIidIAVXUpdateParams = GuidText("64960940-3F12-4C5D-A311-24915DCD152A");
inline constexpr Guid kIidKeyframes = GuidText("2D226E5F-7391-4A47-9029-BE17B8F3EB5B");
inline constexpr Guid kKeyInterpolation = GuidText("5B6C85A4-0EDE-11D3-80A9-006008143E6F");
// Host-side notifications the plug-in ignores.
inline constexpr Guid kHostNotificationA = GuidText("4EC566F3-B53B-48D8-8875-112B20A3A9D8");
inline constexpr Guid kHostNotificationB = GuidText("D9FE299B-4993-46F3-82DA-01787F45ED1D");

// Render objects.
inline constexpr Guid kIidInputA = GuidText("4ABD6F8B-F4D6-47FF-A213-706E37A5E5EC");
inline constexpr Guid kIidInputB = GuidText("C4B91F61-2C72-4545-9D6F-4A040A58ECC0");
inline constexpr Guid kIidOutputA = GuidText("A3F7AE7E-4DA7-4C20-851E-4736E86E705E");
inline constexpr Guid kIidOutputB = GuidText("9D942896-AB0A-430A-9FB0-29A4935DA1DC");

// Parameters: the lookup interface and the value types by kind.
inline constexpr Guid kIidParameterLookup = GuidText("8311B97A-ACC0-446F-AA15-D21326391173");
inline constexpr Guid kTypePoint = GuidText("79B43006-7971-11D6-B142-00306542A024");
inline constexpr Guid kTypeChoice = GuidText("52B99EB7-7103-11D6-A663-0030658A6504");
inline constexpr Guid kTypeSlider = GuidText("B6F8CE00-7233-11D6-ACF3-0030658A6504");
inline constexpr Guid kTypeColour = GuidText("AA3FDAF4-7971-11D6-8793-00306542A024");
inline constexpr Guid kTypeCheckBox = GuidText("27A179D8-7103-11D6-94F7-0030658A6504");
inline constexpr Guid kAttributeSliderMinimum = GuidText("81864EE2-A3F1-3235-90C6-1B1651F03BF5");
inline constexpr Guid kAttributeSliderMaximum = GuidText("F41F6E7C-34D5-3F4F-B3FF-AB02AF32AE63");

// ---------------------------------------------------------------------------
// The plug-in's own faces.

class IACFClassFactory : public IACFUnknown {
 public:
  virtual HResult TW_AVX_CALL CreateInstance(IACFUnknown* host, IACFUnknown* outer, const Guid& iid,
                                             void** out) = 0;

 protected:
  ~IACFClassFactory() = default;
};

class IAVXContext;
class IAVXTimeSource;
class IAVXOutputSource;

// The effect component's face. Only RenderFrame (slot 8) does anything; the
// other slots answer without reading their arguments.
class IAVXEffect : public IACFUnknown {
 public:
  virtual HResult TW_AVX_CALL Slot3(void*, void*, void*, void*, void*, void*, void*) = 0;
  virtual HResult TW_AVX_CALL Slot4(void*) = 0;
  virtual HResult TW_AVX_CALL Slot5(void*, void*) = 0;
  virtual HResult TW_AVX_CALL Slot6(void*, void*, void*) = 0;
  virtual HResult TW_AVX_CALL Slot7(void*, void*, void*, void*, void*) = 0;
  // Arguments 2, 3 and 5 are not read.
  virtual HResult TW_AVX_CALL RenderFrame(IAVXContext* context, void* unused2, void* unused3,
                                          IAVXTimeSource* frameTime, void* unused5, IAVXTimeSource* position,
                                          IAVXOutputSource* output) = 0;
  virtual HResult TW_AVX_CALL Slot9(void*, void*, void*, void*, void*) = 0;
  virtual HResult TW_AVX_CALL Slot10(void*, void*, void*) = 0;
  virtual HResult TW_AVX_CALL Slot11(void*, void*) = 0;

 protected:
  ~IAVXEffect() = default;
};

class IAVXTimeNeighborhood : public IACFUnknown {
 public:
  // 1 when the effect wants neighbour frames, else 0.
  virtual HResult TW_AVX_CALL WantsNeighbours(void*) = 0;
  virtual HResult TW_AVX_CALL NeighbourSlot4(void*, void*, void*, void*, void*) = 0;
  virtual HResult TW_AVX_CALL NeighbourSlot5(void*, void*, void*, void*, void*) = 0;

 protected:
  ~IAVXTimeNeighborhood() = default;
};

// The parameter-update component's face: the host tells it of every change.
class IAVXUpdateParams : public IACFUnknown {
 public:
  // `parameters` finds the effect's parameters, `time` gives the current
  // time; `changed` names the parameter changed.
  virtual HResult TW_AVX_CALL OnParameterChanged(IAVXContext* parameters, IACFUnknown* second,
                                                 IAVXTimeSource* time, int32_t flag, const Guid* changed) = 0;

 protected:
  ~IAVXUpdateParams() = default;
};

// ---------------------------------------------------------------------------
// Host objects of registration.

// The host's definition factory (kIidDefinitionFactory, asked of the host).
class IACFDefinitionFactory : public IACFUnknown {
 public:
  virtual HResult TW_AVX_CALL CreateInstance(const Guid& classId, IACFUnknown* outer, const Guid& iid,
                                             void** out) = 0;

 protected:
  ~IACFDefinitionFactory() = default;
};

// What every definition has: attributes. `size` is the value's byte count,
// -1 for terminated text.
class IACFDefinition : public IACFUnknown {
 public:
  virtual HResult TW_AVX_CALL SetAttribute(const Guid& attribute, const Guid& type, const void* value,
                                           int32_t size) = 0;
  virtual void TW_AVX_CALL Reserved4() = 0;
  virtual void TW_AVX_CALL Reserved5() = 0;

 protected:
  ~IACFDefinition() = default;
};

class IACFPluginDefinition : public IACFDefinition {
 public:
  virtual HResult TW_AVX_CALL Initialize(const Guid& plugin, int32_t major, int32_t minor,
                                         const wchar_t* name, const Guid& vendor, const wchar_t* vendorName,
                                         int32_t components, int32_t reserved) = 0;

 protected:
  ~IACFPluginDefinition() = default;
};

// An effect's or a parameter-update component's definition.
class IACFComponentDefinition : public IACFDefinition {
 public:
  virtual HResult TW_AVX_CALL Initialize(const Guid& component, const Guid& kind, int32_t major,
                                         int32_t minor, const Guid& classId, const wchar_t* name) = 0;

 protected:
  ~IACFComponentDefinition() = default;
};

// An effect's definition: its inputs, output and controls.
class IACFEffectDefinition : public IACFComponentDefinition {
 public:
  // `name` may be null.
  virtual HResult TW_AVX_CALL DefineInput(const Guid& input, const wchar_t* name, int32_t reserved) = 0;
  virtual void TW_AVX_CALL Reserved8() = 0;
  virtual HResult TW_AVX_CALL DefineOutput(const Guid& output, int32_t reservedA, int32_t reservedB) = 0;
  virtual void TW_AVX_CALL Reserved10() = 0;
  virtual HResult TW_AVX_CALL SetFormat(int32_t a, int32_t b, int32_t c) = 0;
  virtual void TW_AVX_CALL Reserved12() = 0;
  virtual void TW_AVX_CALL Reserved13() = 0;
  virtual void TW_AVX_CALL Reserved14() = 0;
  // A control (UI element) at the effect's top level.
  virtual HResult TW_AVX_CALL AddControl(IACFUnknown* element) = 0;

 protected:
  ~IACFEffectDefinition() = default;
};

// A host parameter's definition.
class IACFParameterDefinition : public IACFDefinition {
 public:
  virtual HResult TW_AVX_CALL Initialize(const Guid& parameter, const wchar_t* name, const wchar_t* shortName,
                                         const Guid& valueType, int32_t animatable, int32_t reservedA,
                                         int32_t reservedB, int32_t reservedC) = 0;

 protected:
  ~IACFParameterDefinition() = default;
};

// A control, list item or group. `kind` and `parameter` are null for a group.
class IACFUIElement : public IACFDefinition {
 public:
  virtual HResult TW_AVX_CALL Initialize(const Guid& element, const wchar_t* name, const wchar_t* shortName,
                                         const Guid* kind, IACFUnknown* parameter) = 0;
  virtual HResult TW_AVX_CALL AddItem(IACFUnknown* element) = 0;

 protected:
  ~IACFUIElement() = default;
};

// ---------------------------------------------------------------------------
// Host objects of a render. Values come back through the last argument; a
// negative result is a failure.

// A picture of the host.
class IAVXPicture : public IACFUnknown {
 public:
  virtual void TW_AVX_CALL Reserved3() = 0;
  virtual HResult TW_AVX_CALL GetWidth(int32_t* out) = 0;
  virtual HResult TW_AVX_CALL GetHeight(int32_t* out) = 0;
  virtual HResult TW_AVX_CALL GetHostWord1(int32_t* out) = 0;
  virtual HResult TW_AVX_CALL GetHostWord2(int32_t* out) = 0;
  virtual HResult TW_AVX_CALL GetLayout(int32_t* out) = 0;
  virtual HResult TW_AVX_CALL GetField(int32_t* out) = 0;
  virtual void TW_AVX_CALL Reserved10() = 0;
  virtual HResult TW_AVX_CALL GetPixelAspect(double* out) = 0;
  virtual void TW_AVX_CALL Reserved12() = 0;
  virtual HResult TW_AVX_CALL GetRowStride(int32_t plane, int32_t* out) = 0;
  virtual void TW_AVX_CALL Reserved14() = 0;
  virtual void TW_AVX_CALL Reserved15() = 0;
  virtual void TW_AVX_CALL Reserved16() = 0;
  virtual HResult TW_AVX_CALL GetPixels(void** out) = 0;

 protected:
  ~IAVXPicture() = default;
};

// One input of a render.
class IAVXInput : public IACFUnknown {
 public:
  virtual void TW_AVX_CALL Reserved3() = 0;
  virtual void TW_AVX_CALL Reserved4() = 0;
  virtual HResult TW_AVX_CALL GetPicture(double frameTime, int32_t field, int32_t layout,
                                         IAVXPicture** out) = 0;

 protected:
  ~IAVXInput() = default;
};

// Where the output picture comes from.
class IAVXOutputSource : public IACFUnknown {
 public:
  virtual void TW_AVX_CALL Reserved3() = 0;
  virtual HResult TW_AVX_CALL GetPicture(int32_t index, const Guid& iidA, const Guid& iidB,
                                         IAVXPicture** out) = 0;

 protected:
  ~IAVXOutputSource() = default;
};

// A time: the current position (in frames) or a frame time.
class IAVXTimeSource : public IACFUnknown {
 public:
  virtual HResult TW_AVX_CALL GetTime(double* out) = 0;

 protected:
  ~IAVXTimeSource() = default;
};

// A host parameter (found through IAVXContext::FindParameter).
class IAVXParameter : public IACFUnknown {
 public:
  // An attribute of the parameter's definition (the slider's range).
  virtual HResult TW_AVX_CALL GetAttribute(const Guid& attribute, const Guid& type, void* value,
                                           int32_t size) = 0;
  virtual void TW_AVX_CALL Reserved4() = 0;
  // The value without animation.
  virtual HResult TW_AVX_CALL GetValue(const Guid& type, void* value, int32_t size) = 0;
  virtual HResult TW_AVX_CALL SetValue(const Guid& type, const void* value, int32_t size) = 0;
  virtual void TW_AVX_CALL Reserved7() = 0;
  virtual void TW_AVX_CALL Reserved8() = 0;
  // The value at `time`, animation applied.
  virtual HResult TW_AVX_CALL GetValueAt(double time, const Guid& type, void* value, int32_t size) = 0;
  // A value that is not animated.
  virtual HResult TW_AVX_CALL SetValueAt(double time, const Guid& type, const void* value, int32_t size) = 0;
  virtual void TW_AVX_CALL Reserved11() = 0;
  virtual void TW_AVX_CALL Reserved12() = 0;
  // Component k of a compound parameter (point, colour).
  virtual HResult TW_AVX_CALL GetComponent(int32_t k, IAVXParameter** out) = 0;

 protected:
  ~IAVXParameter() = default;
};

// The keys of an animated parameter (kIidKeyframes, asked of the parameter).
class IAVXKeyframes : public IACFUnknown {
 public:
  virtual void TW_AVX_CALL Reserved3() = 0;
  virtual void TW_AVX_CALL Reserved4() = 0;
  virtual void TW_AVX_CALL Reserved5() = 0;
  virtual void TW_AVX_CALL Reserved6() = 0;
  virtual HResult TW_AVX_CALL GetKeyCount(int32_t* out) = 0;
  virtual void TW_AVX_CALL Reserved8() = 0;
  virtual void TW_AVX_CALL Reserved9() = 0;
  virtual void TW_AVX_CALL Reserved10() = 0;
  virtual void TW_AVX_CALL Reserved11() = 0;
  virtual void TW_AVX_CALL Reserved12() = 0;
  virtual void TW_AVX_CALL Reserved13() = 0;
  virtual void TW_AVX_CALL Reserved14() = 0;
  // The key nearest `time` and its distance from it.
  virtual HResult TW_AVX_CALL FindKey(double time, int32_t* index, double* distance) = 0;
  virtual void TW_AVX_CALL Reserved16() = 0;
  virtual void TW_AVX_CALL Reserved17() = 0;
  virtual void TW_AVX_CALL Reserved18() = 0;
  virtual void TW_AVX_CALL Reserved19() = 0;
  virtual HResult TW_AVX_CALL SetKey(int32_t index, const Guid& type, const void* value, int32_t size) = 0;
  virtual HResult TW_AVX_CALL AddKey(double time, const Guid& type, const void* value, int32_t size) = 0;
  virtual void TW_AVX_CALL Reserved22() = 0;
  virtual void TW_AVX_CALL Reserved23() = 0;
  virtual HResult TW_AVX_CALL SetInterpolation(int32_t index, const Guid& interpolation) = 0;

 protected:
  ~IAVXKeyframes() = default;
};

// The render context of a frame; as a parameter set it finds the effect's
// host parameters.
class IAVXContext : public IACFUnknown {
 public:
  virtual void TW_AVX_CALL Reserved3() = 0;
  virtual void TW_AVX_CALL Reserved4() = 0;
  // The rows of a whole frame.
  virtual HResult TW_AVX_CALL GetFrameHeight(uint32_t* out) = 0;
  virtual void TW_AVX_CALL Reserved6() = 0;
  virtual void TW_AVX_CALL Reserved7() = 0;
  virtual void TW_AVX_CALL Reserved8() = 0;
  // The transition's length in frames.
  virtual HResult TW_AVX_CALL GetLength(uint32_t* out) = 0;
  virtual void TW_AVX_CALL Reserved10() = 0;
  virtual HResult TW_AVX_CALL GetInputCount(uint32_t* out) = 0;
  virtual HResult TW_AVX_CALL GetInput(uint32_t index, const Guid& iidA, const Guid& iidB,
                                       IAVXInput** out) = 0;
  virtual void TW_AVX_CALL Reserved13() = 0;
  virtual void TW_AVX_CALL Reserved14() = 0;
  virtual void TW_AVX_CALL Reserved15() = 0;
  virtual void TW_AVX_CALL Reserved16() = 0;
  virtual void TW_AVX_CALL Reserved17() = 0;
  virtual HResult TW_AVX_CALL FindParameter(const Guid& parameter, const Guid& iid, void** out) = 0;
  virtual void TW_AVX_CALL Reserved19() = 0;
  virtual HResult TW_AVX_CALL GetFrameRate(double* out) = 0;

 protected:
  ~IAVXContext() = default;
};

}  // namespace tw::avx
