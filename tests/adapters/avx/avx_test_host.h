// A host of our own for the AVX plug-in: it loads Tintwell.avx, registers it
// through a definition factory that records every definition, attribute and
// value, creates components through the plug-in's class factories, and renders
// with its own render context, pictures, time sources and parameter set.
// Every host object lives in the test; Release never deletes, and the counts
// show what the plug-in left held.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adapters/avx/avx_api.h"
#include "tests/adapters/support/adapter_testing.h"
#include "tests/effects/support/test_frames.h"

namespace tw::testing {

using avx::IACFUnknown;

// The counting and QueryInterface of every host object: `Answer` gives the
// interface pointer for an identifier, or null.
template <class Interface>
class AvxHostObject : public Interface {
 public:
  HResult TW_AVX_CALL QueryInterface(const Guid& iid, void** out) override {
    if (out == nullptr) return avx::kAvxNullPointer;
    *out = Answer(iid);
    if (*out == nullptr) return avx::kAvxNoInterface;
    static_cast<IACFUnknown*>(*out)->AddRef();
    return avx::kAvxOk;
  }
  uint32_t TW_AVX_CALL AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t TW_AVX_CALL Release() override { return static_cast<uint32_t>(--references); }

  int32_t references = 0;  // beyond the test's own

 protected:
  virtual void* Answer(const Guid& iid) { return IsEqualGuid(iid, avx::kIidIACFUnknown) ? this : nullptr; }
};

// ---------------------------------------------------------------------------
// Registration.

struct RecordedAttribute {
  Guid attribute;
  Guid type;
  std::vector<uint8_t> value;  // text: its UTF-16 characters without the terminator
  int32_t size;
};

struct RecordedDefinition {
  Guid classId;
  Guid iid;
  bool outer;  // created with an outer object
  // Initialize's arguments: identifiers, numbers and texts in argument order.
  std::vector<Guid> guids;
  std::vector<int32_t> numbers;
  std::vector<std::wstring> texts;
  int32_t initializeCalls = 0;
  std::vector<RecordedAttribute> attributes;
  // Effects: inputs (identifier and name, "" for none) and the output (named
  // "output"), the format's numbers and the top-level controls. Controls:
  // their parameter and items.
  std::vector<std::pair<Guid, std::wstring>> inputs;
  std::vector<int32_t> format;
  std::vector<RecordedDefinition*> children;
  RecordedDefinition* parameter = nullptr;
  bool noKind = false;  // a control without a kind (a group)

  // The attribute's value as text (the first recorded).
  std::wstring Text(const Guid& attribute) const;
  const RecordedAttribute* Find(const Guid& attribute) const;
  // The int32 attribute's value, or -1 when missing.
  int32_t Int(const Guid& attribute) const;
};

// A definition the host's factory made; it records into `record`.
template <class Interface>
class RecordingDefinition : public AvxHostObject<Interface> {
 public:
  explicit RecordingDefinition(RecordedDefinition& record) : record(record) {}
  HResult TW_AVX_CALL SetAttribute(const Guid& attribute, const Guid& type, const void* value,
                                   int32_t size) override;
  void TW_AVX_CALL Reserved4() override {}
  void TW_AVX_CALL Reserved5() override {}

  RecordedDefinition& record;
};

class HostPluginDefinition final : public RecordingDefinition<avx::IACFPluginDefinition> {
 public:
  using RecordingDefinition::RecordingDefinition;
  HResult TW_AVX_CALL Initialize(const Guid& plugin, int32_t major, int32_t minor, const wchar_t* name,
                                 const Guid& vendor, const wchar_t* vendorName, int32_t components,
                                 int32_t reserved) override;
};

class HostDefinitionFactory;

// Effect and parameter-update definitions.
class HostComponentDefinition final : public RecordingDefinition<avx::IACFEffectDefinition> {
 public:
  HostComponentDefinition(RecordedDefinition& record, HostDefinitionFactory& factory)
      : RecordingDefinition(record), factory_(factory) {}
  HResult TW_AVX_CALL Initialize(const Guid& component, const Guid& kind, int32_t major, int32_t minor,
                                 const Guid& classId, const wchar_t* name) override;
  HResult TW_AVX_CALL DefineInput(const Guid& input, const wchar_t* name, int32_t reserved) override;
  void TW_AVX_CALL Reserved8() override {}
  HResult TW_AVX_CALL DefineOutput(const Guid& output, int32_t a, int32_t b) override;
  void TW_AVX_CALL Reserved10() override {}
  HResult TW_AVX_CALL SetFormat(int32_t a, int32_t b, int32_t c) override;
  void TW_AVX_CALL Reserved12() override {}
  void TW_AVX_CALL Reserved13() override {}
  void TW_AVX_CALL Reserved14() override {}
  HResult TW_AVX_CALL AddControl(IACFUnknown* element) override;

 private:
  HostDefinitionFactory& factory_;
};

class HostParameterDefinition final : public RecordingDefinition<avx::IACFParameterDefinition> {
 public:
  using RecordingDefinition::RecordingDefinition;
  HResult TW_AVX_CALL Initialize(const Guid& parameter, const wchar_t* name, const wchar_t* shortName,
                                 const Guid& valueType, int32_t animatable, int32_t a, int32_t b,
                                 int32_t c) override;
};

class HostUIElement final : public RecordingDefinition<avx::IACFUIElement> {
 public:
  HostUIElement(RecordedDefinition& record, HostDefinitionFactory& factory)
      : RecordingDefinition(record), factory_(factory) {}
  HResult TW_AVX_CALL Initialize(const Guid& element, const wchar_t* name, const wchar_t* shortName,
                                 const Guid* kind, IACFUnknown* parameter) override;
  HResult TW_AVX_CALL AddItem(IACFUnknown* element) override;

 private:
  HostDefinitionFactory& factory_;
};

// Makes a plug-in definition for the plug-in definition's interface and a
// component definition for the two component interfaces; records each.
class HostDefinitionFactory final : public AvxHostObject<avx::IACFDefinitionFactory> {
 public:
  HResult TW_AVX_CALL CreateInstance(const Guid& classId, IACFUnknown* outer, const Guid& iid,
                                     void** out) override;

  // The record of an object this factory made, or null.
  RecordedDefinition* RecordOf(IACFUnknown* object);
  // The records of the plug-in and component definitions, in order.
  std::vector<RecordedDefinition*> Definitions() const;

  std::vector<std::unique_ptr<RecordedDefinition>> records;
  std::vector<std::unique_ptr<HostPluginDefinition>> plugins;
  std::vector<std::unique_ptr<HostComponentDefinition>> components;
  std::vector<std::unique_ptr<HostParameterDefinition>> parameters;
  std::vector<std::unique_ptr<HostUIElement>> elements;
  std::map<IACFUnknown*, RecordedDefinition*> made;
};

// The host's unknown as the exports and factories receive it.
class AvxHost final : public AvxHostObject<IACFUnknown> {
 public:
  HostDefinitionFactory factory;
  bool offersFactory = true;

 private:
  void* Answer(const Guid& iid) override;
};

// ---------------------------------------------------------------------------
// Rendering.

// A picture of the host over a frame of its own (bottom row first in memory:
// the stride is negative, as the plug-in describes host pictures).
class HostPicture final : public AvxHostObject<avx::IAVXPicture> {
 public:
  HostPicture(int32_t width, int32_t height) : frame(width, height, kFormatBgra8, 8, true) {}

  void TW_AVX_CALL Reserved3() override {}
  HResult TW_AVX_CALL GetWidth(int32_t* out) override { return Answer32(out, frame.descriptor.width); }
  HResult TW_AVX_CALL GetHeight(int32_t* out) override { return Answer32(out, frame.descriptor.height); }
  HResult TW_AVX_CALL GetHostWord1(int32_t* out) override { return Answer32(out, word1); }
  HResult TW_AVX_CALL GetHostWord2(int32_t* out) override { return Answer32(out, word2); }
  HResult TW_AVX_CALL GetLayout(int32_t* out) override { return Answer32(out, layout); }
  HResult TW_AVX_CALL GetField(int32_t* out) override { return Answer32(out, field); }
  void TW_AVX_CALL Reserved10() override {}
  HResult TW_AVX_CALL GetPixelAspect(double* out) override;
  void TW_AVX_CALL Reserved12() override {}
  HResult TW_AVX_CALL GetRowStride(int32_t plane, int32_t* out) override;
  void TW_AVX_CALL Reserved14() override {}
  void TW_AVX_CALL Reserved15() override {}
  void TW_AVX_CALL Reserved16() override {}
  HResult TW_AVX_CALL GetPixels(void** out) override;

  TestFrame frame;
  int32_t word1 = 0x1111, word2 = 0x2222;
  int32_t field = 0, layout = 0;
  double pixelAspect = 1.0;
  std::vector<int32_t> stridePlanes;  // GetRowStride's arguments

 private:
  HResult Answer32(int32_t* out, int32_t value) {
    *out = value;
    return 0;
  }
};

class HostInput final : public AvxHostObject<avx::IAVXInput> {
 public:
  explicit HostInput(HostPicture* picture) : picture(picture) {}
  void TW_AVX_CALL Reserved3() override {}
  void TW_AVX_CALL Reserved4() override {}
  HResult TW_AVX_CALL GetPicture(double frameTime, int32_t field, int32_t layout,
                                 avx::IAVXPicture** out) override;

  HostPicture* picture;
  struct Request {
    double frameTime;
    int32_t field, layout;
  };
  std::vector<Request> requests;
};

class HostOutput final : public AvxHostObject<avx::IAVXOutputSource> {
 public:
  explicit HostOutput(HostPicture* picture) : picture(picture) {}
  void TW_AVX_CALL Reserved3() override {}
  HResult TW_AVX_CALL GetPicture(int32_t index, const Guid& iidA, const Guid& iidB,
                                 avx::IAVXPicture** out) override;
  HostPicture* picture;
  int32_t requests = 0;
};

class HostTime final : public AvxHostObject<avx::IAVXTimeSource> {
 public:
  explicit HostTime(double value = 0.0) : value(value) {}
  HResult TW_AVX_CALL GetTime(double* out) override {
    ++calls;
    *out = value;
    return answer;
  }
  double value;
  HResult answer = 0;
  int32_t calls = 0;
};

// The keys of a host parameter, in time order.
class HostKeyframes final : public AvxHostObject<avx::IAVXKeyframes> {
 public:
  void TW_AVX_CALL Reserved3() override {}
  void TW_AVX_CALL Reserved4() override {}
  void TW_AVX_CALL Reserved5() override {}
  void TW_AVX_CALL Reserved6() override {}
  HResult TW_AVX_CALL GetKeyCount(int32_t* out) override;
  void TW_AVX_CALL Reserved8() override {}
  void TW_AVX_CALL Reserved9() override {}
  void TW_AVX_CALL Reserved10() override {}
  void TW_AVX_CALL Reserved11() override {}
  void TW_AVX_CALL Reserved12() override {}
  void TW_AVX_CALL Reserved13() override {}
  void TW_AVX_CALL Reserved14() override {}
  HResult TW_AVX_CALL FindKey(double time, int32_t* index, double* distance) override;
  void TW_AVX_CALL Reserved16() override {}
  void TW_AVX_CALL Reserved17() override {}
  void TW_AVX_CALL Reserved18() override {}
  void TW_AVX_CALL Reserved19() override {}
  HResult TW_AVX_CALL SetKey(int32_t index, const Guid& type, const void* value, int32_t size) override;
  HResult TW_AVX_CALL AddKey(double time, const Guid& type, const void* value, int32_t size) override;
  void TW_AVX_CALL Reserved22() override {}
  void TW_AVX_CALL Reserved23() override {}
  HResult TW_AVX_CALL SetInterpolation(int32_t index, const Guid& interpolation) override;

  struct Key {
    double time;
    std::vector<uint8_t> value;
    bool interpolated;  // given the plug-in's interpolation
  };
  std::vector<Key> keys;
};

// A host parameter: its value type and the value's bytes, the slider range
// attributes, its keys (when animated) and its components (points, colours).
class HostParameter final : public AvxHostObject<avx::IAVXParameter> {
 public:
  HResult TW_AVX_CALL GetAttribute(const Guid& attribute, const Guid& type, void* value,
                                   int32_t size) override;
  void TW_AVX_CALL Reserved4() override {}
  HResult TW_AVX_CALL GetValue(const Guid& type, void* value, int32_t size) override;
  HResult TW_AVX_CALL SetValue(const Guid& type, const void* value, int32_t size) override;
  void TW_AVX_CALL Reserved7() override {}
  void TW_AVX_CALL Reserved8() override {}
  HResult TW_AVX_CALL GetValueAt(double time, const Guid& type, void* value, int32_t size) override;
  HResult TW_AVX_CALL SetValueAt(double time, const Guid& type, const void* value, int32_t size) override;
  void TW_AVX_CALL Reserved11() override {}
  void TW_AVX_CALL Reserved12() override {}
  HResult TW_AVX_CALL GetComponent(int32_t k, avx::IAVXParameter** out) override;

  // The value as T.
  template <class T>
  T As() const {
    T v{};
    std::memcpy(&v, value.data(), std::min(sizeof v, value.size()));
    return v;
  }

  Guid type{};
  std::vector<uint8_t> value;
  double minimum = 0.0, maximum = 1.0;
  std::vector<double> timesAsked;
  int32_t writes = 0;  // SetValue and SetValueAt
  // Called after each of those writes, as by a host that reports a change
  // while the plug-in is still making it.
  std::function<void()> afterWrite;
  bool animated = false;
  HostKeyframes keys;
  std::vector<HostParameter> components;

 private:
  void* Answer(const Guid& iid) override;
};

HostParameter SliderParameter(double value, double minimum, double maximum);
HostParameter ColourParameter(double r, double g, double b);
HostParameter PointParameter(double x, double y);
HostParameter IntParameter(const Guid& type, int32_t value);

// The render context and parameter set.
class HostContext final : public AvxHostObject<avx::IAVXContext> {
 public:
  void TW_AVX_CALL Reserved3() override {}
  void TW_AVX_CALL Reserved4() override {}
  HResult TW_AVX_CALL GetFrameHeight(uint32_t* out) override {
    return Answer("GetFrameHeight", out, frameHeight);
  }
  void TW_AVX_CALL Reserved6() override {}
  void TW_AVX_CALL Reserved7() override {}
  void TW_AVX_CALL Reserved8() override {}
  HResult TW_AVX_CALL GetLength(uint32_t* out) override { return Answer("GetLength", out, length); }
  void TW_AVX_CALL Reserved10() override {}
  HResult TW_AVX_CALL GetInputCount(uint32_t* out) override {
    return Answer("GetInputCount", out, static_cast<uint32_t>(inputs.size()));
  }
  HResult TW_AVX_CALL GetInput(uint32_t index, const Guid& iidA, const Guid& iidB,
                               avx::IAVXInput** out) override;
  void TW_AVX_CALL Reserved13() override {}
  void TW_AVX_CALL Reserved14() override {}
  void TW_AVX_CALL Reserved15() override {}
  void TW_AVX_CALL Reserved16() override {}
  void TW_AVX_CALL Reserved17() override {}
  HResult TW_AVX_CALL FindParameter(const Guid& parameter, const Guid& iid, void** out) override;
  void TW_AVX_CALL Reserved19() override {}
  HResult TW_AVX_CALL GetFrameRate(double* out) override {
    *out = frameRate;
    return failing == "GetFrameRate" ? failure : 0;
  }

  uint32_t frameHeight = 0;
  uint32_t length = 50;
  double frameRate = 25.0;
  std::vector<HostInput*> inputs;
  std::vector<uint32_t> inputsAsked;
  std::map<std::string, HostParameter*> parameters;  // by identifier text
  std::vector<Guid> parametersAsked;
  // The slot, by name, that answers `failure`.
  std::string failing;
  HResult failure = avx::kAvxFailure;

 private:
  HResult Answer(const char* slot, uint32_t* out, uint32_t value) {
    *out = value;
    return failing == slot ? failure : 0;
  }
};

// A GUID as registry text, for the parameter map and messages.
std::string GuidString(const Guid& guid);

// A frame of the transition: a context with `inputs` pictures and an output,
// all of one size, at position `t` of `length` frames.
struct HostRender {
  HostRender(int32_t width, int32_t height, int32_t inputs);

  HResult Render(avx::IAVXEffect* effect);

  std::vector<std::unique_ptr<HostPicture>> pictures;
  std::vector<std::unique_ptr<HostInput>> inputs;
  HostPicture output;
  HostOutput outputSource{&output};
  HostContext context;
  HostTime position{12.0};
  HostTime frameTime{480.0};
};

// ---------------------------------------------------------------------------
// The plug-in file.

using ACFRegisterPluginProc = HResult(TW_AVX_CALL*)(IACFUnknown*, void**);
using ACFRegisterComponentProc = HResult(TW_AVX_CALL*)(IACFUnknown*, uint32_t, void**);
using ACFGetClassFactoryProc = HResult(TW_AVX_CALL*)(IACFUnknown*, const Guid*, const Guid*, void**);
using ACFCanUnloadNowProc = HResult(TW_AVX_CALL*)(IACFUnknown*);

// Tintwell.avx copied into a folder of its own (with the stub library, the
// real one or none beside it) and loaded; freed at the end.
class LoadedAvx {
 public:
  // `library`: the built file copied in as "Tintwell.dll"; empty: none.
  // Unless `installed`, the product's install path is cleared first, so that
  // only the folder's own library (or none) is found.
  explicit LoadedAvx(const std::wstring& library, bool installed = false);
  ~LoadedAvx();
  LoadedAvx(const LoadedAvx&) = delete;
  LoadedAvx& operator=(const LoadedAvx&) = delete;

  bool loaded() const;
  // Frees the plug-in now, as a host unloads it; the folder stays.
  void Free();
  // The stub library's state when the stub was copied in.
  StubLibraryState* stub() const;
  // A new object of the library copied in (the caller releases it), or null.
  IEffectLibrary* NewLibraryObject() const;
  // A component of effect `index` made through the plug-in's class factory,
  // with the test's reference on IAVXEffect; null on failure.
  avx::IAVXEffect* NewEffect(AvxHost& host, int32_t index) const;

  ACFRegisterPluginProc registerPlugin = nullptr;
  ACFRegisterComponentProc registerComponent = nullptr;
  ACFGetClassFactoryProc getClassFactory = nullptr;
  ACFCanUnloadNowProc canUnloadNow = nullptr;

 private:
  std::unique_ptr<InstallPathKey> cleared_;
  TempFolder folder_;
  std::wstring libraryPath_;
  HMODULE module_ = nullptr;
};

}  // namespace tw::testing
