/*
 * Implements the host objects the plug-in talks to in tests, each logging what it is asked. The
 * definition factory creates recording definition objects, keeps each record at a fixed address,
 * and maps every interface it hands out to that record, so AddControl and AddItem can link
 * children only to objects it made. HostRender builds a render: each input hands out its own
 * patterned picture, and the context serves those inputs and the parameters, which it looks up by
 * GuidString. Render then passes the context, frame time, position and output source to
 * RenderFrame. LoadedAvx copies the plug-in, and a library when one is given, into a folder, loads
 * the plug-in and finds its four exports.
 */
#include "tests/adapters/avx/avx_test_host.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "adapters/avx/effect_table.h"
#include "adapters/link/lib_link.h"

namespace tw::testing {

using namespace avx;

// Writes upper-case 8-4-4-4-12 hex without braces; the 36 characters and a terminator fit in 40.
// The result is the key of HostContext::parameters.
std::string GuidString(const Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2],
                g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

// Searches in order, so the first attribute with that id wins; returns null when there is none.
const RecordedAttribute* RecordedDefinition::Find(const Guid& attribute) const {
  for (const RecordedAttribute& a : attributes) {
    if (IsEqualGuid(a.attribute, attribute)) return &a;
  }
  return nullptr;
}

// Returns -1 when the attribute is absent or is not exactly four bytes, and a stored -1 looks the
// same.
int32_t RecordedDefinition::Int(const Guid& attribute) const {
  const RecordedAttribute* a = Find(attribute);
  if (a == nullptr || a->value.size() != sizeof(int32_t)) return -1;
  int32_t value;
  std::memcpy(&value, a->value.data(), sizeof value);
  return value;
}

// Reads the bytes as wide characters with no terminator; the division drops any bytes left over.
std::wstring RecordedDefinition::Text(const Guid& attribute) const {
  const RecordedAttribute* a = Find(attribute);
  if (a == nullptr) return L"<none>";
  return std::wstring(reinterpret_cast<const wchar_t*>(a->value.data()), a->value.size() / sizeof(wchar_t));
}

template <class Interface>
HResult RecordingDefinition<Interface>::SetAttribute(const Guid& attribute, const Guid& type,
                                                     const void* value, int32_t size) {
  // The size is recorded as passed, even when it is negative.
  RecordedAttribute a{attribute, type, {}, size};
  const auto* bytes = static_cast<const uint8_t*>(value);
  // A negative size marks a terminated wide string: L"ab" records 2 * sizeof(wchar_t) bytes,
  // without the terminator.
  const size_t count = size >= 0 ? static_cast<size_t>(size)
                                 : std::wcslen(static_cast<const wchar_t*>(value)) * sizeof(wchar_t);
  a.value.assign(bytes, bytes + count);
  record.attributes.push_back(a);
  return kAvxOk;
}

HResult HostPluginDefinition::Initialize(const Guid& plugin, int32_t major, int32_t minor,
                                         const wchar_t* name, const Guid& vendor, const wchar_t* vendorName,
                                         int32_t components, int32_t reserved) {
  // Repeated calls overwrite the fields, and only this counter shows that there were several.
  ++record.initializeCalls;
  record.guids = {plugin, vendor};
  record.numbers = {major, minor, components, reserved};
  record.texts = {name, vendorName};
  return kAvxOk;
}

HResult HostComponentDefinition::Initialize(const Guid& component, const Guid& kind, int32_t major,
                                            int32_t minor, const Guid& classId, const wchar_t* name) {
  ++record.initializeCalls;
  record.guids = {component, kind, classId};
  record.numbers = {major, minor};
  record.texts = {name};
  return kAvxOk;
}

HResult HostComponentDefinition::DefineInput(const Guid& input, const wchar_t* name, int32_t reserved) {
  // A nonzero reserved value is refused and nothing is recorded; a null name is stored as empty.
  if (reserved != 0) return kAvxInvalidArgument;
  record.inputs.emplace_back(input, name != nullptr ? name : L"");
  return kAvxOk;
}

HResult HostComponentDefinition::DefineOutput(const Guid& output, int32_t a, int32_t b) {
  if (a != 0 || b != 0) return kAvxInvalidArgument;
  // Outputs share the inputs list in call order, under the name "output".
  record.inputs.emplace_back(output, L"output");
  return kAvxOk;
}

HResult HostComponentDefinition::SetFormat(int32_t a, int32_t b, int32_t c) {
  record.format = {a, b, c};
  return kAvxOk;
}

HResult HostComponentDefinition::AddControl(IACFUnknown* element) {
  // Only objects this factory made can be added; any other object gives kAvxInvalidArgument.
  RecordedDefinition* child = factory_.RecordOf(element);
  if (child == nullptr) return kAvxInvalidArgument;
  record.children.push_back(child);
  return kAvxOk;
}

HResult HostParameterDefinition::Initialize(const Guid& parameter, const wchar_t* name,
                                            const wchar_t* shortName, const Guid& valueType,
                                            int32_t animatable, int32_t a, int32_t b, int32_t c) {
  ++record.initializeCalls;
  record.guids = {parameter, valueType};
  record.numbers = {animatable, a, b, c};
  record.texts = {name, shortName};
  return kAvxOk;
}

HResult HostUIElement::Initialize(const Guid& element, const wchar_t* name, const wchar_t* shortName,
                                  const Guid* kind, IACFUnknown* parameter) {
  ++record.initializeCalls;
  // A null kind is stored as the zero Guid and noKind is set, so the two cases can still be told
  // apart.
  record.guids = {element, kind != nullptr ? *kind : Guid{}};
  record.noKind = kind == nullptr;
  record.texts = {name != nullptr ? name : L"<null>", shortName != nullptr ? shortName : L"<null>"};
  // The record is already written by the time an unknown parameter is refused.
  record.parameter = parameter != nullptr ? factory_.RecordOf(parameter) : nullptr;
  if (parameter != nullptr && record.parameter == nullptr) return kAvxInvalidArgument;
  return kAvxOk;
}

HResult HostUIElement::AddItem(IACFUnknown* element) {
  RecordedDefinition* child = factory_.RecordOf(element);
  if (child == nullptr) return kAvxInvalidArgument;
  record.children.push_back(child);
  return kAvxOk;
}

RecordedDefinition* HostDefinitionFactory::RecordOf(IACFUnknown* object) {
  const auto found = made.find(object);
  // Null for any object that CreateInstance did not hand out.
  return found != made.end() ? found->second : nullptr;
}

// Returns plugin, effect and parameter-update records in creation order; parameter definitions and
// UI elements are reached through their children lists.
std::vector<RecordedDefinition*> HostDefinitionFactory::Definitions() const {
  std::vector<RecordedDefinition*> definitions;
  for (const auto& record : records) {
    if (IsEqualGuid(record->iid, kIidPluginDefinition) || IsEqualGuid(record->iid, kIidEffectDefinition) ||
        IsEqualGuid(record->iid, kIidParameterUpdateDefinition)) {
      definitions.push_back(record.get());
    }
  }
  return definitions;
}

HResult HostDefinitionFactory::CreateInstance(const Guid& classId, IACFUnknown* outer, const Guid& iid,
                                              void** out) {
  // The record is kept even when the interface is refused, so records also hold failed requests.
  records.push_back(std::make_unique<RecordedDefinition>());
  RecordedDefinition& record = *records.back();
  record.classId = classId;
  record.iid = iid;
  record.outer = outer != nullptr;
  *out = nullptr;
  if (IsEqualGuid(iid, kIidPluginDefinition)) {
    // unique_ptr keeps each object, and the record it refers to, at a fixed address as the vectors
    // grow.
    plugins.push_back(std::make_unique<HostPluginDefinition>(record));
    *out = static_cast<IACFPluginDefinition*>(plugins.back().get());
  } else if (IsEqualGuid(iid, kIidEffectDefinition) || IsEqualGuid(iid, kIidParameterUpdateDefinition)) {
    // The same class serves both component iids.
    components.push_back(std::make_unique<HostComponentDefinition>(record, *this));
    *out = static_cast<IACFEffectDefinition*>(components.back().get());
  } else if (IsEqualGuid(classId, kClassParameterDefinition) && IsEqualGuid(iid, kIidParameterDefinition)) {
    parameters.push_back(std::make_unique<HostParameterDefinition>(record));
    *out = static_cast<IACFParameterDefinition*>(parameters.back().get());
  } else if (IsEqualGuid(classId, kClassUIElement) && IsEqualGuid(iid, kIidUIElement)) {
    elements.push_back(std::make_unique<HostUIElement>(record, *this));
    *out = static_cast<IACFUIElement*>(elements.back().get());
  } else {
    return kAvxNoInterface;
  }
  // Keyed by the IACFUnknown view of the returned pointer, which is the pointer the plug-in later
  // passes back to AddControl or AddItem.
  made[static_cast<IACFUnknown*>(*out)] = &record;
  // The caller owns one reference, as with any returned interface.
  static_cast<IACFUnknown*>(*out)->AddRef();
  return kAvxOk;
}

void* AvxHost::Answer(const Guid& iid) {
  // The factory is offered only when offersFactory is set; other iids go to the base object.
  if (offersFactory && IsEqualGuid(iid, kIidDefinitionFactory)) {
    return static_cast<IACFDefinitionFactory*>(&factory);
  }
  return AvxHostObject::Answer(iid);
}

HResult HostPicture::GetPixelAspect(double* out) {
  *out = pixelAspect;
  return kAvxOk;
}

HResult HostPicture::GetRowStride(int32_t plane, int32_t* out) {
  // Logs each plane asked for, so tests can check which strides were read.
  stridePlanes.push_back(plane);
  *out = frame.descriptor.rowStride;
  return kAvxOk;
}

HResult HostPicture::GetPixels(void** out) {
  *out = frame.descriptor.pixels;
  return kAvxOk;
}

HResult HostInput::GetPicture(double frameTime, int32_t field, int32_t layout, IAVXPicture** out) {
  // Logs the request and always returns the same picture with one more reference, whatever the
  // time, field or layout.
  requests.push_back({frameTime, field, layout});
  *out = picture;
  picture->AddRef();
  return kAvxOk;
}

HResult HostOutput::GetPicture(int32_t index, const Guid& iidA, const Guid& iidB, IAVXPicture** out) {
  // Counted before the checks, so refused requests are counted too.
  ++requests;
  if (index != 0 || !IsEqualGuid(iidA, kIidOutputA) || !IsEqualGuid(iidB, kIidOutputB)) {
    return kAvxInvalidArgument;
  }
  *out = picture;
  picture->AddRef();
  return kAvxOk;
}

HResult HostParameter::GetAttribute(const Guid& attribute, const Guid& type, void* value, int32_t size) {
  // Serves only the slider type with a double-sized buffer, and only for its minimum and maximum.
  if (!IsEqualGuid(type, kTypeSlider) || size != sizeof(double)) return kAvxInvalidArgument;
  if (IsEqualGuid(attribute, kAttributeSliderMinimum)) {
    std::memcpy(value, &minimum, sizeof minimum);
  } else if (IsEqualGuid(attribute, kAttributeSliderMaximum)) {
    std::memcpy(value, &maximum, sizeof maximum);
  } else {
    return kAvxInvalidArgument;
  }
  return kAvxOk;
}

HResult HostParameter::GetValueAt(double time, const Guid& asked, void* out, int32_t size) {
  // Logs the time, but the value does not change with it.
  timesAsked.push_back(time);
  return GetValue(asked, out, size);
}

HResult HostParameter::GetValue(const Guid& asked, void* out, int32_t size) {
  // Type and size must match the stored bytes exactly: 8 for a slider, 24 for a colour, 4 for an
  // int.
  if (!IsEqualGuid(asked, type) || size != static_cast<int32_t>(value.size())) return kAvxInvalidArgument;
  std::memcpy(out, value.data(), value.size());
  return kAvxOk;
}

HResult HostParameter::SetValue(const Guid& asked, const void* in, int32_t size) {
  if (!IsEqualGuid(asked, type) || size != static_cast<int32_t>(value.size())) return kAvxInvalidArgument;
  std::memcpy(value.data(), in, value.size());
  ++writes;
  // Runs after the value and the write count have changed.
  if (afterWrite) afterWrite();
  return kAvxOk;
}

HResult HostParameter::SetValueAt(double time, const Guid& asked, const void* in, int32_t size) {
  // Only time 0 is accepted.
  if (time != 0.0) return kAvxInvalidArgument;
  return SetValue(asked, in, size);
}

HResult HostParameter::GetComponent(int32_t k, IAVXParameter** out) {
  // Returns the k-th sub-parameter with one more reference, after a bounds check.
  if (k < 0 || k >= static_cast<int32_t>(components.size())) return kAvxInvalidArgument;
  *out = &components[k];
  components[k].AddRef();
  return kAvxOk;
}

void* HostParameter::Answer(const Guid& iid) {
  // The keyframe face is answered only for animated parameters.
  if (animated && IsEqualGuid(iid, kIidKeyframes)) return static_cast<IAVXKeyframes*>(&keys);
  return AvxHostObject::Answer(iid);
}

HResult HostKeyframes::GetKeyCount(int32_t* out) {
  *out = static_cast<int32_t>(keys.size());
  return kAvxOk;
}

// Picks the nearest key by absolute distance, and the strict less-than keeps the earlier index on
// a tie. With keys at 0 and 10, time 4 gives index 0 and distance 4, and time 5 also gives index
// 0.
HResult HostKeyframes::FindKey(double time, int32_t* index, double* distance) {
  if (keys.empty()) return kAvxFailure;
  size_t best = 0;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (std::fabs(keys[i].time - time) < std::fabs(keys[best].time - time)) best = i;
  }
  *index = static_cast<int32_t>(best);
  *distance = time - keys[best].time;
  return kAvxOk;
}

HResult HostKeyframes::SetKey(int32_t index, const Guid& type, const void* value, int32_t size) {
  if (index < 0 || index >= static_cast<int32_t>(keys.size()) || !IsEqualGuid(type, kTypeSlider)) {
    return kAvxInvalidArgument;
  }
  const auto* bytes = static_cast<const uint8_t*>(value);
  keys[index].value.assign(bytes, bytes + size);
  return kAvxOk;
}

HResult HostKeyframes::AddKey(double time, const Guid& type, const void* value, int32_t size) {
  if (!IsEqualGuid(type, kTypeSlider)) return kAvxInvalidArgument;
  const auto* bytes = static_cast<const uint8_t*>(value);
  Key key{time, std::vector<uint8_t>(bytes, bytes + size), false};
  // Inserts before the first later key, so keys stay in time order and a new key at an existing
  // time goes after the old one.
  const auto at = std::find_if(keys.begin(), keys.end(), [time](const Key& k) { return k.time > time; });
  keys.insert(at, key);
  return kAvxOk;
}

HResult HostKeyframes::SetInterpolation(int32_t index, const Guid& interpolation) {
  if (index < 0 || index >= static_cast<int32_t>(keys.size()) ||
      !IsEqualGuid(interpolation, kKeyInterpolation)) {
    return kAvxInvalidArgument;
  }
  keys[index].interpolated = true;
  return kAvxOk;
}

namespace {

// Stores the raw bytes of value; for an array that is the whole array, so three doubles make 24
// bytes.
template <class T>
HostParameter ParameterOf(const Guid& type, const T& value) {
  HostParameter p;
  p.type = type;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  p.value.assign(bytes, bytes + sizeof value);
  return p;
}

}  // namespace

HostParameter SliderParameter(double value, double minimum, double maximum) {
  HostParameter p = ParameterOf(kTypeSlider, value);
  // The range is what GetAttribute answers for the slider's minimum and maximum.
  p.minimum = minimum;
  p.maximum = maximum;
  return p;
}

HostParameter ColourParameter(double r, double g, double b) {
  const double rgb[3] = {r, g, b};
  return ParameterOf(kTypeColour, rgb);
}

HostParameter PointParameter(double x, double y) {
  const double xy[2] = {x, y};
  return ParameterOf(kTypePoint, xy);
}

// Four bytes, the size that choice and check-box parameters are read with.
HostParameter IntParameter(const Guid& type, int32_t value) { return ParameterOf(type, value); }

HResult HostContext::GetInput(uint32_t index, const Guid& iidA, const Guid& iidB, IAVXInput** out) {
  // Logged before the failure check, so failed calls still appear in inputsAsked.
  inputsAsked.push_back(index);
  // The failing slot is chosen by comparing its name.
  if (failing == "GetInput") return failure;
  if (index >= inputs.size() || !IsEqualGuid(iidA, kIidInputA) || !IsEqualGuid(iidB, kIidInputB)) {
    return kAvxInvalidArgument;
  }
  *out = inputs[index];
  inputs[index]->AddRef();
  return kAvxOk;
}

HResult HostContext::FindParameter(const Guid& parameter, const Guid& iid, void** out) {
  // Logged first, and *out is cleared, so a failed lookup still leaves null.
  parametersAsked.push_back(parameter);
  *out = nullptr;
  const auto found = parameters.find(GuidString(parameter));
  // A wrong iid or an unknown id gives kAvxFailure.
  if (!IsEqualGuid(iid, kIidParameterLookup) || found == parameters.end()) return kAvxFailure;
  *out = static_cast<IAVXParameter*>(found->second);
  found->second->AddRef();
  return kAvxOk;
}

HostRender::HostRender(int32_t width, int32_t height, int32_t count) : output(width, height) {
  for (int32_t i = 0; i < count; ++i) {
    pictures.push_back(std::make_unique<HostPicture>(width, height));
    // The seed 17 + 31 * i gives each input different pixels: 17, 48, 79.
    pictures.back()->frame.FillPattern(17 + 31 * i);
    inputs.push_back(std::make_unique<HostInput>(pictures.back().get()));
    context.inputs.push_back(inputs.back().get());
  }
  // The frame height equals the output's rows unless a test changes it.
  context.frameHeight = static_cast<uint32_t>(height);
}

HResult HostRender::Render(IAVXEffect* effect) {
  // Passes null as the second, third and fifth arguments.
  return effect->RenderFrame(&context, nullptr, nullptr, &frameTime, nullptr, &position, &outputSource);
}

LoadedAvx::LoadedAvx(const std::wstring& library, bool installed) {
  // Unless installed is set, holds an InstallPathKey on kProductKey for this object's life.
  if (!installed) cleared_ = std::make_unique<InstallPathKey>(kProductKey);
  // The library is copied beside the plug-in under the name Tintwell.dll.
  if (!library.empty()) libraryPath_ = folder_.Copy(library, L"Tintwell.dll");
  // Loads the plug-in from its copy in the folder; if loading fails, the exports stay null and
  // loaded() is false.
  module_ = LoadLibraryW(folder_.Copy(L"avx\\Tintwell.avx", L"Tintwell.avx").c_str());
  if (module_ == nullptr) return;
  registerPlugin = FindExport<ACFRegisterPluginProc>(module_, "ACFRegisterPlugin");
  registerComponent = FindExport<ACFRegisterComponentProc>(module_, "ACFRegisterComponent");
  getClassFactory = FindExport<ACFGetClassFactoryProc>(module_, "ACFGetClassFactory");
  canUnloadNow = FindExport<ACFCanUnloadNowProc>(module_, "ACFCanUnloadNow");
}

LoadedAvx::~LoadedAvx() { Free(); }

// Nulls the handle, so a second call frees nothing.
void LoadedAvx::Free() {
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
}

// All four exports must have been found.
bool LoadedAvx::loaded() const {
  return registerPlugin != nullptr && registerComponent != nullptr && getClassFactory != nullptr &&
         canUnloadNow != nullptr;
}

// Requires loaded(). Returns null if the class factory is refused; otherwise returns whatever
// CreateInstance wrote, and the factory is released either way.
IAVXEffect* LoadedAvx::NewEffect(AvxHost& host, int32_t index) const {
  void* factory = nullptr;
  if (getClassFactory(&host, &kEffectTable[index].classId, &kIidIACFClassFactory, &factory) != kAvxOk) {
    return nullptr;
  }
  void* effect = nullptr;
  static_cast<IACFClassFactory*>(factory)->CreateInstance(&host, nullptr, kIidIAVXEffect, &effect);
  static_cast<IACFClassFactory*>(factory)->Release();
  return static_cast<IAVXEffect*>(effect);
}

IEffectLibrary* LoadedAvx::NewLibraryObject() const {
  // Returns null when the library has no GetEffectsLibrary export.
  const auto get = FindExport<GetEffectsLibraryProc>(LoadedModule(libraryPath_), "GetEffectsLibrary");
  return get != nullptr ? get() : nullptr;
}

StubLibraryState* LoadedAvx::stub() const { return StubLibraryStateOf(LoadedModule(libraryPath_)); }

}  // namespace tw::testing
