// The host objects of a render as raw slot tables typed from the host's
// written slot lists: the built plug-in must call each value where the host
// keeps it, with the host's argument lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "adapters/avx/effect_table.h"
#include "tests/adapters/avx/avx_testing.h"
#include "tests/adapters/support/host_slots.h"

namespace tw::testing {
namespace {

// The host's answers and identifiers, as written.
constexpr HResult kNoInterface = static_cast<HResult>(0x80000004u);
const Guid kLookup = GuidText("8311B97A-ACC0-446F-AA15-D21326391173");
const Guid kSliderType = GuidText("B6F8CE00-7233-11D6-ACF3-0030658A6504");
const Guid kChoiceType = GuidText("52B99EB7-7103-11D6-A663-0030658A6504");
const Guid kColourType = GuidText("AA3FDAF4-7971-11D6-8793-00306542A024");
const Guid kCheckBoxType = GuidText("27A179D8-7103-11D6-94F7-0030658A6504");
const Guid kSliderMinimum = GuidText("81864EE2-A3F1-3235-90C6-1B1651F03BF5");
const Guid kSliderMaximum = GuidText("F41F6E7C-34D5-3F4F-B3FF-AB02AF32AE63");
const Guid kPopupType = GuidText("4EB1A950-7103-11D6-A663-0030658A6504");
const Guid kPopup = GuidText("0D8631F5-378B-42F0-9E0B-763F4CB5B381");
const Guid kKeyframeBox = GuidText("E0F214B5-3018-42A4-AE00-6B82CB840968");
const Guid kKeyframesIid = GuidText("2D226E5F-7391-4A47-9029-BE17B8F3EB5B");
const Guid kKeyInterpolation = GuidText("5B6C85A4-0EDE-11D3-80A9-006008143E6F");
const Guid kUpdateParamsIid = GuidText("64960940-3F12-4C5D-A311-24915DCD152A");
const Guid kClassFactoryIid = GuidText("80996EEE-7FCF-11D6-ACA8-00306542A024");
const Guid kInputIids[2] = {GuidText("4ABD6F8B-F4D6-47FF-A213-706E37A5E5EC"),
                            GuidText("C4B91F61-2C72-4545-9D6F-4A040A58ECC0")};
const Guid kOutputIids[2] = {GuidText("A3F7AE7E-4DA7-4C20-851E-4736E86E705E"),
                             GuidText("9D942896-AB0A-430A-9FB0-29A4935DA1DC")};

bool Is(const Guid* a, const Guid& b) { return a != nullptr && IsEqualGuid(*a, b); }

// A picture: slots 4 width, 5 height, 6 and 7 the two host words, 8 layout,
// 9 field, 11 pixel aspect, 13 row stride of a plane, 17 pixels.
struct Picture {
  Picture(const char* role, HostCallLog& log, int32_t width, int32_t height, int32_t word)
      : object(role, log,
               {TW_HOST_UNKNOWN_SLOTS, Uncalled<3>(), Slot(&Value<4, &Picture::width>),
                Slot(&Value<5, &Picture::height>), Slot(&Value<6, &Picture::word1>), Slot(&Value<7, &Picture::word2>),
                Slot(&Value<8, &Picture::layout>), Slot(&Value<9, &Picture::field>), Uncalled<10>(), Slot(&Aspect),
                Uncalled<12>(), Slot(&Stride), Uncalled<14>(), Uncalled<15>(), Uncalled<16>(), Slot(&Pixels)},
               kNoInterface),
        frame(width, height, kFormatBgra8, 8, true),
        width(width),
        height(height),
        word1(word),
        word2(word + 1) {}

  // The slots that answer one int32 of the picture.
  template <int32_t kSlot, int32_t Picture::*kValue>
  static HResult TW_COMCALL Value(Picture* self, int32_t* out) {
    TW_SLOT_CALLED(&self->object, kSlot);
    *out = self->*kValue;
    return 0;
  }
  static HResult TW_COMCALL Aspect(Picture* self, double* out) {
    TW_SLOT_CALLED(&self->object, 11);
    *out = self->aspect;
    return 0;
  }
  static HResult TW_COMCALL Stride(Picture* self, int32_t plane, int32_t* out) {
    TW_SLOT_CALLED(&self->object, 13);
    self->planes.push_back(plane);
    *out = self->frame.descriptor.rowStride;
    return 0;
  }
  static HResult TW_COMCALL Pixels(Picture* self, void** out) {
    TW_SLOT_CALLED(&self->object, 17);
    *out = self->frame.descriptor.pixels;
    return 0;
  }

  HostObject object;
  TestFrame frame;
  int32_t width, height;
  int32_t word1, word2;
  int32_t field = 2, layout = 3;  // field code 2
  double aspect = 0.9;
  std::vector<int32_t> planes;
};

// A time: slot 3.
struct Time {
  Time(const char* role, HostCallLog& log, double value)
      : object(role, log, {TW_HOST_UNKNOWN_SLOTS, Slot(&Get)}, kNoInterface), value(value) {}
  static HResult TW_COMCALL Get(Time* self, double* out) {
    TW_SLOT_CALLED(&self->object, 3);
    *out = self->value;
    return 0;
  }
  HostObject object;
  double value;
};

// An input: slot 5 (frame time, field, layout) gives its picture.
struct Input {
  Input(HostCallLog& log, Picture& picture)
      : object("input", log, {TW_HOST_UNKNOWN_SLOTS, Uncalled<3>(), Uncalled<4>(), Slot(&Get)}, kNoInterface),
        picture(picture) {}
  static HResult TW_COMCALL Get(Input* self, double frameTime, int32_t field, int32_t layout, HostObject** out) {
    TW_SLOT_CALLED(&self->object, 5);
    self->asked.push_back({frameTime, field, layout});
    ++self->picture.object.references;
    *out = &self->picture.object;
    return 0;
  }
  struct Request {
    double frameTime;
    int32_t field, layout;
  };
  HostObject object;
  Picture& picture;
  std::vector<Request> asked;
};

// The output source: slot 4 (index, two identifiers) gives the output picture.
struct Output {
  Output(HostCallLog& log, Picture& picture)
      : object("output source", log, {TW_HOST_UNKNOWN_SLOTS, Uncalled<3>(), Slot(&Get)}, kNoInterface),
        picture(picture) {}
  static HResult TW_COMCALL Get(Output* self, int32_t index, const Guid* a, const Guid* b, HostObject** out) {
    TW_SLOT_CALLED(&self->object, 4);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(Is(a, kOutputIids[0]) && Is(b, kOutputIids[1]));
    ++self->picture.object.references;
    *out = &self->picture.object;
    return 0;
  }
  HostObject object;
  Picture& picture;
};

// The keys of an animated parameter: 7 their count, 15 the key nearest a
// time and its distance, 20 sets a key's value, 21 adds a key, 24 sets a
// key's interpolation.
struct Keyframes {
  explicit Keyframes(HostCallLog& log)
      : object("keyframes", log,
               {TW_HOST_UNKNOWN_SLOTS, Uncalled<3>(),  Uncalled<4>(),     Uncalled<5>(),  Uncalled<6>(),
                Slot(&Count),          Uncalled<8>(),  Uncalled<9>(),     Uncalled<10>(), Uncalled<11>(),
                Uncalled<12>(),        Uncalled<13>(), Uncalled<14>(),    Slot(&Find),    Uncalled<16>(),
                Uncalled<17>(),        Uncalled<18>(), Uncalled<19>(),    Slot(&Set),     Slot(&Add),
                Uncalled<22>(),        Uncalled<23>(), Slot(&Interpolate)},
               kNoInterface) {}
  static HResult TW_COMCALL Count(Keyframes* self, int32_t* out) {
    TW_SLOT_CALLED(&self->object, 7);
    *out = static_cast<int32_t>(self->keys.size());
    return 0;
  }
  static HResult TW_COMCALL Find(Keyframes* self, double time, int32_t* index, double* distance) {
    TW_SLOT_CALLED(&self->object, 15);
    if (self->keys.empty()) return kNoInterface;
    *index = 0;
    *distance = time - self->keys[0].time;
    return 0;
  }
  static HResult TW_COMCALL Set(Keyframes* self, int32_t index, const Guid* type, const void* value, int32_t size) {
    TW_SLOT_CALLED(&self->object, 20);
    EXPECT_TRUE(Is(type, kSliderType));
    EXPECT_EQ(size, 8);
    std::memcpy(&self->keys.at(index).value, value, sizeof(double));
    return 0;
  }
  static HResult TW_COMCALL Add(Keyframes* self, double time, const Guid* type, const void* value, int32_t size) {
    TW_SLOT_CALLED(&self->object, 21);
    EXPECT_TRUE(Is(type, kSliderType));
    EXPECT_EQ(size, 8);
    self->keys.push_back({time, 0.0, false});
    std::memcpy(&self->keys.back().value, value, sizeof(double));
    return 0;
  }
  static HResult TW_COMCALL Interpolate(Keyframes* self, int32_t index, const Guid* interpolation) {
    TW_SLOT_CALLED(&self->object, 24);
    self->keys.at(index).interpolated = Is(interpolation, kKeyInterpolation);
    return 0;
  }
  struct Key {
    double time;
    double value;
    bool interpolated;
  };
  HostObject object;
  std::vector<Key> keys;
};

// A host parameter: slot 3 an attribute of its definition (the slider's
// range), 5 its value, 6 sets it, 9 its value at a time, 10 sets a value that
// is not animated, 13 a component of a point or colour.
struct Parameter {
  Parameter(HostCallLog& log, const Guid& type, std::vector<uint8_t> value)
      : object("parameter", log,
               {TW_HOST_UNKNOWN_SLOTS, Slot(&Attribute), Uncalled<4>(), Slot(&Value), Slot(&SetValue), Uncalled<7>(),
                Uncalled<8>(), Slot(&ValueAt), Slot(&SetValueAt), Uncalled<11>(), Uncalled<12>(), Slot(&Component)},
               kNoInterface),
        type(type),
        value(std::move(value)),
        keys(log) {
    object.faces = {{kKeyframesIid, &keys.object}};
  }
  static HResult TW_COMCALL Attribute(Parameter* self, const Guid* attribute, const Guid* type, void* value,
                                      int32_t size) {
    TW_SLOT_CALLED(&self->object, 3);
    EXPECT_EQ(size, 8);
    const double answer = Is(attribute, kSliderMinimum)   ? self->minimum
                          : Is(attribute, kSliderMaximum) ? self->maximum
                                                          : -1.0;
    EXPECT_NE(answer, -1.0) << "an attribute other than the slider's range";
    std::memcpy(value, &answer, sizeof answer);
    return 0;
  }
  static HResult TW_COMCALL Value(Parameter* self, const Guid* type, void* value, int32_t size) {
    TW_SLOT_CALLED(&self->object, 5);
    return self->Read(type, value, size);
  }
  static HResult TW_COMCALL SetValue(Parameter* self, const Guid* type, const void* value, int32_t size) {
    TW_SLOT_CALLED(&self->object, 6);
    return self->Write(type, value, size);
  }
  static HResult TW_COMCALL ValueAt(Parameter* self, double time, const Guid* type, void* value, int32_t size) {
    TW_SLOT_CALLED(&self->object, 9);
    self->times.push_back(time);
    return self->Read(type, value, size);
  }
  static HResult TW_COMCALL SetValueAt(Parameter* self, double time, const Guid* type, const void* value,
                                       int32_t size) {
    TW_SLOT_CALLED(&self->object, 10);
    self->times.push_back(time);
    return self->Write(type, value, size);
  }
  static HResult TW_COMCALL Component(Parameter* self, int32_t k, HostObject** out) {
    TW_SLOT_CALLED(&self->object, 13);
    *out = &self->components.at(k)->object;
    ++(*out)->references;
    return 0;
  }
  HResult Read(const Guid* asked, void* out, int32_t size) {
    EXPECT_TRUE(Is(asked, type));
    EXPECT_EQ(static_cast<size_t>(size), value.size());
    std::memcpy(out, value.data(), value.size());
    return 0;
  }
  HResult Write(const Guid* given, const void* in, int32_t size) {
    EXPECT_TRUE(Is(given, type));
    EXPECT_EQ(static_cast<size_t>(size), value.size());
    std::memcpy(value.data(), in, value.size());
    return 0;
  }
  template <class T>
  T As() const {
    T v{};
    std::memcpy(&v, value.data(), std::min(sizeof v, value.size()));
    return v;
  }

  HostObject object;
  Guid type;
  std::vector<uint8_t> value;
  double minimum = 10.0, maximum = 30.0;
  std::vector<double> times;
  Keyframes keys;
  std::vector<std::unique_ptr<Parameter>> components;
};

template <class T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// The render context, also the parameter set: slot 5 the rows of a whole
// frame, 9 the length in frames, 11 the input count, 12 an input, 18 a
// parameter by identifier, 20 frames per second.
struct Context {
  explicit Context(HostCallLog& log)
      : object("context", log,
               {TW_HOST_UNKNOWN_SLOTS, Uncalled<3>(), Uncalled<4>(), Slot(&FrameRows), Uncalled<6>(), Uncalled<7>(),
                Uncalled<8>(), Slot(&Length), Uncalled<10>(), Slot(&InputCount), Slot(&GetInput), Uncalled<13>(),
                Uncalled<14>(), Uncalled<15>(), Uncalled<16>(), Uncalled<17>(), Slot(&FindParameter), Uncalled<19>(),
                Slot(&FrameRate)},
               kNoInterface) {}
  static HResult TW_COMCALL FrameRows(Context* self, uint32_t* out) {
    TW_SLOT_CALLED(&self->object, 5);
    *out = self->frameRows;
    return 0;
  }
  static HResult TW_COMCALL Length(Context* self, uint32_t* out) {
    TW_SLOT_CALLED(&self->object, 9);
    *out = self->length;
    return 0;
  }
  static HResult TW_COMCALL InputCount(Context* self, uint32_t* out) {
    TW_SLOT_CALLED(&self->object, 11);
    *out = static_cast<uint32_t>(self->inputs.size());
    return 0;
  }
  static HResult TW_COMCALL GetInput(Context* self, uint32_t index, const Guid* a, const Guid* b, HostObject** out) {
    TW_SLOT_CALLED(&self->object, 12);
    EXPECT_TRUE(Is(a, kInputIids[0]) && Is(b, kInputIids[1]));
    self->inputsAsked.push_back(index);
    *out = index < self->inputs.size() ? &self->inputs[index]->object : nullptr;
    if (*out != nullptr) ++(*out)->references;
    return 0;
  }
  static HResult TW_COMCALL FindParameter(Context* self, const Guid* id, const Guid* iid, HostObject** out) {
    TW_SLOT_CALLED(&self->object, 18);
    EXPECT_TRUE(Is(iid, kLookup));
    *out = nullptr;
    for (auto& [parameterId, parameter] : self->parameters) {
      if (Is(id, parameterId)) *out = &parameter->object;
    }
    if (*out == nullptr) return kNoInterface;
    ++(*out)->references;
    return 0;
  }
  static HResult TW_COMCALL FrameRate(Context* self, double* out) {
    TW_SLOT_CALLED(&self->object, 20);
    *out = self->rate;
    return 0;
  }

  HostObject object;
  uint32_t frameRows = 26;  // twice the output's rows: the output holds one field
  uint32_t length = 40;
  double rate = 50.0;
  std::vector<Input*> inputs;
  std::vector<uint32_t> inputsAsked;
  std::vector<std::pair<Guid, Parameter*>> parameters;
};

TEST(AvxHostSlots, ARenderReadsEveryValueFromItsWrittenSlot) {
  // The pictures' sizes and words differ, so a value read from a neighbouring
  // slot shows in what reaches the library.
  constexpr int32_t kWidth = 24, kHeight = 13;
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  AvxHost host;
  avx::IAVXEffect* effect = avx.NewEffect(host, kEffectOil);
  ASSERT_NE(effect, nullptr);
  StubLibraryState& stub = *avx.stub();

  HostCallLog log;
  Picture outputPicture("output picture", log, kWidth, kHeight, 0x100);
  Picture fromPicture("input picture", log, kWidth, kHeight, 0x200);
  Picture toPicture("input picture", log, kWidth, kHeight, 0x300);
  Input from(log, fromPicture), to(log, toPicture);
  Output output(log, outputPicture);
  Time position("position", log, 12.0), frameTime("frame time", log, 480.0);
  Context context(log);
  context.inputs = {&from, &to};
  // The stub effect's parameters: a slider, a choice, a group (not asked of
  // the host), a colour and a check box.
  Parameter slider(log, kSliderType, Bytes<double>({25.0}));
  Parameter choice(log, kChoiceType, Bytes<int32_t>({2}));
  Parameter colour(log, kColourType, Bytes<double>({1.0, 0.5, 0.0}));
  Parameter box(log, kCheckBoxType, Bytes<int32_t>({1}));
  const avx::EffectDescriptor rows = avx::EffectDescriptor::FromIndex(kEffectOil);
  context.parameters = {{rows.GetParameterId(0), &slider},
                        {rows.GetParameterId(1), &choice},
                        {rows.GetParameterId(3), &colour},
                        {rows.GetParameterId(4), &box}};

  ASSERT_EQ(effect->RenderFrame(context.object.as<avx::IAVXContext>(), nullptr, nullptr,
                                frameTime.object.as<avx::IAVXTimeSource>(), nullptr,
                                position.object.as<avx::IAVXTimeSource>(), output.object.as<avx::IAVXOutputSource>()),
            avx::kAvxOk);
  effect->Release();

  // The slots each object was asked, sorted. The output picture: field and
  // layout, its height against the frame's rows, the pixel aspect, then the
  // picture's descriptor (pixels, width, height, row stride, the two words);
  // every input picture its descriptor.
  using Slots = std::vector<int32_t>;
  EXPECT_EQ(log.SlotsOf("position"), Slots(1 + 4, 3));  // the frame's time, then each parameter's
  EXPECT_EQ(log.SlotsOf("frame time"), Slots{3});
  EXPECT_EQ(log.SlotsOf("context"), (Slots{5, 9, 11, 12, 12, 18, 18, 18, 18, 20}));
  EXPECT_EQ(log.SlotsOf("output source"), Slots{4});
  EXPECT_EQ(log.SlotsOf("output picture"), (Slots{4, 5, 5, 6, 7, 8, 9, 11, 13, 17}));
  EXPECT_EQ(log.SlotsOf("input"), (Slots{5, 5}));
  EXPECT_EQ(log.SlotsOf("input picture"), (Slots{4, 4, 5, 5, 6, 6, 7, 7, 13, 13, 17, 17}));
  EXPECT_EQ(log.SlotsOf("parameter"), (Slots{3, 3, 9, 9, 9, 9}));
  // Every object the plug-in took it gave back.
  for (const HostObject* o : {&outputPicture.object, &fromPicture.object, &toPicture.object, &from.object, &to.object,
                              &output.object, &position.object, &frameTime.object, &context.object, &slider.object,
                              &choice.object, &colour.object, &box.object}) {
    EXPECT_EQ(o->references, 0) << o->role;
  }

  // What the values became.
  ASSERT_EQ(stub.renderCount, 1);
  const StubRender& r = stub.renders[0];
  EXPECT_EQ(context.inputsAsked, (std::vector<uint32_t>{0, 1}));
  for (const auto& [d, picture] :
       {std::pair<const FrameDescriptor&, Picture&>{r.from, fromPicture}, {r.to, toPicture}, {r.out, outputPicture}}) {
    SCOPED_TRACE(picture.word1);
    EXPECT_EQ(d.pixels, picture.frame.descriptor.pixels);
    EXPECT_EQ(d.width, kWidth);
    EXPECT_EQ(d.height, kHeight);
    EXPECT_EQ(d.rowStride, picture.frame.descriptor.rowStride);
    EXPECT_EQ(d.hostWord1, picture.word1);
    EXPECT_EQ(d.hostWord2, picture.word2);
    EXPECT_EQ(picture.planes, std::vector<int32_t>{0});
  }
  for (const Input* input : {&from, &to}) {
    ASSERT_EQ(input->asked.size(), 1u);
    EXPECT_EQ(input->asked[0].frameTime, 480.0);
    EXPECT_EQ(input->asked[0].field, 2);
    EXPECT_EQ(input->asked[0].layout, 3);
  }
  EXPECT_DOUBLE_EQ(r.time.position, 12.0 / 50.0);
  EXPECT_DOUBLE_EQ(r.time.progress, 12.0 / 39.5);
  EXPECT_DOUBLE_EQ(r.time.duration, 40.0 / 50.0);
  EXPECT_EQ(r.time.frameRate, 50.0);
  EXPECT_EQ(r.time.fieldCode, 2);
  EXPECT_EQ(r.time.pixelAspect, 0.9);
  EXPECT_EQ(r.time.flags, 0x6Fu);  // one field, pixel aspect given
  // Parameters at the current position, in the library's units.
  for (const Parameter* p : {&slider, &choice, &colour, &box}) EXPECT_EQ(p->times, std::vector<double>{12.0});
  EXPECT_FLOAT_EQ(r.params[0].value.slider, 0.75f);
  EXPECT_EQ(r.params[1].value.choice, 2);
  EXPECT_EQ(r.params[3].value.colour, 0x000080FF);
  EXPECT_EQ(r.params[4].value.checked, 1);
  for (int32_t k : {0, 1, 3, 4}) EXPECT_TRUE(r.paramRead[k]) << k;
}

// A preset file opened through the "Preset" popup with "Insert Preset as
// Keyframe" on: the slider's key at the current time is set, the colour's
// components get the value on every key (one holds two keys, two none and so
// get keys at the end and the start), the choice and the check box get values
// that are not animated, and the popup goes back to "(None)".
TEST(AvxHostSlots, OpeningAPresetWritesEveryValueThroughItsWrittenSlot) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  StubLibraryState& stub = *avx.stub();
  stub.offersPresetSaver = true;
  const ParamEntry entries[] = {SliderEntry(0.5f), ChoiceEntry(1), ParamEntry{{}, kParamGroup}, ColourEntry(0x00336699),
                                CheckBoxEntry(true)};
  for (const ParamEntry& e : entries) stub.presetToLoad.AddValue(&e);
  AvxHost host;
  void* factory = nullptr;
  ASSERT_EQ(
      avx.getClassFactory(&host, &avx::kEffectTable[kEffectOil].parameterUpdateClassId, &kClassFactoryIid, &factory),
      avx::kAvxOk);
  void* made = nullptr;
  ASSERT_EQ(static_cast<avx::IACFClassFactory*>(factory)->CreateInstance(&host, nullptr, kUpdateParamsIid, &made),
            avx::kAvxOk);
  static_cast<avx::IACFClassFactory*>(factory)->Release();
  auto* component = static_cast<avx::IAVXUpdateParams*>(made);
  ASSERT_NE(component, nullptr);

  HostCallLog log;
  Context set(log);
  Time time("time", log, 20.0), second("second", log, 0.0);
  Parameter popup(log, kPopupType, Bytes<int32_t>({101}));  // "Open preset..."
  Parameter box(log, kCheckBoxType, Bytes<int32_t>({1}));
  Parameter slider(log, kSliderType, Bytes<double>({0.0}));
  slider.keys.keys = {{20.05, 0.0, false}};  // within 0.1 of the current time
  Parameter choice(log, kChoiceType, Bytes<int32_t>({0}));
  Parameter colour(log, kColourType, Bytes<double>({0.0, 0.0, 0.0}));
  for (int32_t c = 0; c < 3; ++c) {
    colour.components.push_back(std::make_unique<Parameter>(log, kSliderType, Bytes<double>({0.0})));
  }
  colour.components[0]->keys.keys = {{0.0, 0.0, false}, {40.0, 0.0, false}};
  Parameter check(log, kCheckBoxType, Bytes<int32_t>({0}));
  const avx::EffectDescriptor rows = avx::EffectDescriptor::FromIndex(kEffectOil);
  set.parameters = {{kPopup, &popup},
                    {kKeyframeBox, &box},
                    {rows.GetParameterId(0), &slider},
                    {rows.GetParameterId(1), &choice},
                    {rows.GetParameterId(3), &colour},
                    {rows.GetParameterId(4), &check}};

  ASSERT_EQ(component->OnParameterChanged(set.object.as<avx::IAVXContext>(), second.object.as<avx::IACFUnknown>(),
                                          time.object.as<avx::IAVXTimeSource>(), 1, &kPopup),
            avx::kAvxOk);
  component->Release();

  // The parameter set: the popup twice (read, reset), each value's parameter
  // and the keyframe box with it, the length for the two components without
  // keys; the current time for the slider's key.
  using Slots = std::vector<int32_t>;
  EXPECT_EQ(log.SlotsOf("context"), (Slots{9, 9, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18}));
  EXPECT_EQ(log.SlotsOf("time"), Slots{3});
  EXPECT_EQ(log.SlotsOf("second"), Slots{});
  // The popup read and reset, the box read with each value, the choice and
  // the check box written unanimated, the colour's three components.
  EXPECT_EQ(log.SlotsOf("parameter"), (Slots{5, 5, 5, 5, 5, 6, 10, 10, 13, 13, 13}));
  // The slider's key found and set; the first component's two keys set and
  // made to interpolate; the others' keys looked for and added, twice each.
  EXPECT_EQ(log.SlotsOf("keyframes"), (Slots{7, 7, 7, 15, 15, 15, 15, 15, 20, 20, 20, 21, 21, 21, 21, 24, 24}));
  for (const Parameter* p : {&popup, &box, &slider, &choice, &colour, &check, colour.components[0].get(),
                             colour.components[1].get(), colour.components[2].get()}) {
    EXPECT_EQ(p->object.references, 0) << p->object.role;
    EXPECT_EQ(p->keys.object.references, 0) << p->object.role;
  }
  EXPECT_EQ(set.object.references + time.object.references + second.object.references, 0);

  // The values in the host's units.
  EXPECT_EQ(popup.As<int32_t>(), 0) << "\"(None)\": the stub has no presets";
  ASSERT_EQ(slider.keys.keys.size(), 1u);
  EXPECT_EQ(slider.keys.keys[0].value, 50.0);  // the stub's "Amount" runs from 0 to 100
  EXPECT_EQ(choice.As<int32_t>(), 1);
  EXPECT_EQ(check.As<int32_t>(), 1);
  EXPECT_EQ(choice.times, std::vector<double>{0.0});
  EXPECT_EQ(check.times, std::vector<double>{0.0});
  const double channels[3] = {0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0};
  const std::vector<double> added = {40.0, 0.0};  // at the length, then the start
  for (int32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const auto& keys = colour.components[c]->keys.keys;
    ASSERT_EQ(keys.size(), 2u);
    for (int32_t k = 0; k < 2; ++k) {
      EXPECT_DOUBLE_EQ(keys[k].value, channels[c]);
      EXPECT_EQ(keys[k].time, c == 0 ? k * 40.0 : added[k]);
      EXPECT_EQ(keys[k].interpolated, c == 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Registration: the host's definition factory and the definitions it makes.

const Guid kFactoryIid = GuidText("382B6A96-7FD0-11D6-BCFE-00306542A024");
const Guid kPluginClass = GuidText("6F8508AE-7295-11D6-8952-0030658A6504");
const Guid kEffectClass = GuidText("FA6CE63D-35C3-469C-8D80-F9CF8FCE7A01");
const Guid kUpdateClass = GuidText("6C422BFA-70E5-11D6-8CDD-0030658A6504");
const Guid kParameterClass = GuidText("2CA1D73C-7DE5-4F8C-81E0-40A0655F9A4A");
const Guid kControlClass = GuidText("B710C2BC-DD00-4F3C-A8CC-ED5451F20BB4");

// A definition: slot 3 sets an attribute (identifier, value type, value, byte
// count or -1 for text); slot 6 initialises it with its kind's own list. An
// effect definition also defines inputs (7), its output (9), its format (11)
// and adds top-level controls (15); a control adds items or grouped controls
// (7).
struct Definition {
  Definition(HostCallLog& log, const Guid& classId) : object(RoleOf(classId), log, SlotsOf(classId), kNoInterface) {}

  static const char* RoleOf(const Guid& classId) {
    return IsEqualGuid(classId, kPluginClass)      ? "plug-in definition"
           : IsEqualGuid(classId, kEffectClass)    ? "effect definition"
           : IsEqualGuid(classId, kUpdateClass)    ? "parameter-update definition"
           : IsEqualGuid(classId, kParameterClass) ? "parameter definition"
                                                   : "control";
  }
  static std::vector<SlotEntry> SlotsOf(const Guid& classId) {
    std::vector<SlotEntry> slots = {TW_HOST_UNKNOWN_SLOTS, Slot(&Attribute), Uncalled<4>(), Uncalled<5>()};
    if (IsEqualGuid(classId, kPluginClass)) {
      slots.push_back(Slot(&InitPlugin));
    } else if (IsEqualGuid(classId, kEffectClass) || IsEqualGuid(classId, kUpdateClass)) {
      slots.push_back(Slot(&InitComponent));
      if (IsEqualGuid(classId, kEffectClass)) {
        slots.insert(slots.end(), {Slot(&Input), Uncalled<8>(), Slot(&Output), Uncalled<10>(), Slot(&Format),
                                   Uncalled<12>(), Uncalled<13>(), Uncalled<14>(), Slot(&AddControl)});
      }
    } else if (IsEqualGuid(classId, kParameterClass)) {
      slots.push_back(Slot(&InitParameter));
    } else {
      slots.insert(slots.end(), {Slot(&InitControl), Slot(&AddItem)});
    }
    return slots;
  }

  static HResult TW_COMCALL Attribute(Definition* self, const Guid* attribute, const Guid* type, const void* value,
                                      int32_t size) {
    TW_SLOT_CALLED(&self->object, 3);
    ++self->attributes;
    return 0;
  }
  static HResult TW_COMCALL InitPlugin(Definition* self, const Guid* plugin, int32_t major, int32_t minor,
                                       const wchar_t* name, const Guid* vendor, const wchar_t* vendorName,
                                       int32_t components, int32_t reserved) {
    TW_SLOT_CALLED(&self->object, 6);
    EXPECT_EQ(components, 24);
    self->name = name;
    return 0;
  }
  static HResult TW_COMCALL InitComponent(Definition* self, const Guid* component, const Guid* kind, int32_t major,
                                          int32_t minor, const Guid* classId, const wchar_t* name) {
    TW_SLOT_CALLED(&self->object, 6);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    self->name = name;
    return 0;
  }
  static HResult TW_COMCALL InitParameter(Definition* self, const Guid* parameter, const wchar_t* name,
                                          const wchar_t* shortName, const Guid* type, int32_t animatable, int32_t a,
                                          int32_t b, int32_t c) {
    TW_SLOT_CALLED(&self->object, 6);
    EXPECT_EQ(a + b + c, 0);
    self->name = shortName;
    return 0;
  }
  static HResult TW_COMCALL InitControl(Definition* self, const Guid* id, const wchar_t* name, const wchar_t* shortName,
                                        const Guid* kind, HostObject* parameter) {
    TW_SLOT_CALLED(&self->object, 6);
    self->name = name != nullptr ? name : parameter != nullptr ? reinterpret_cast<Definition*>(parameter)->name : L"";
    return 0;
  }
  static HResult TW_COMCALL Input(Definition* self, const Guid* input, const wchar_t* name, int32_t reserved) {
    TW_SLOT_CALLED(&self->object, 7);
    self->inputs.push_back(name != nullptr ? name : L"");
    return 0;
  }
  static HResult TW_COMCALL Output(Definition* self, const Guid* output, int32_t a, int32_t b) {
    TW_SLOT_CALLED(&self->object, 9);
    return 0;
  }
  static HResult TW_COMCALL Format(Definition* self, int32_t a, int32_t b, int32_t c) {
    TW_SLOT_CALLED(&self->object, 11);
    self->format = {a, b, c};
    return 0;
  }
  static HResult TW_COMCALL AddItem(Definition* self, HostObject* child) {
    TW_SLOT_CALLED(&self->object, 7);
    self->children.push_back(reinterpret_cast<Definition*>(child)->name);
    return 0;
  }
  static HResult TW_COMCALL AddControl(Definition* self, HostObject* child) {
    TW_SLOT_CALLED(&self->object, 15);
    self->children.push_back(reinterpret_cast<Definition*>(child)->name);
    return 0;
  }

  HostObject object;
  std::wstring name;
  int32_t attributes = 0;
  std::vector<std::wstring> inputs, children;
  std::vector<int32_t> format;
};

// The definition factory: slot 3 makes a definition of a class.
struct DefinitionFactory {
  explicit DefinitionFactory(HostCallLog& log)
      : object("definition factory", log, {TW_HOST_UNKNOWN_SLOTS, Slot(&Create)}, kNoInterface), log(log) {}
  static HResult TW_COMCALL Create(DefinitionFactory* self, const Guid* classId, HostObject* outer, const Guid* iid,
                                   HostObject** out) {
    TW_SLOT_CALLED(&self->object, 3);
    EXPECT_EQ(outer, nullptr);
    self->made.push_back(std::make_unique<Definition>(self->log, *classId));
    *out = &self->made.back()->object;
    ++(*out)->references;
    return 0;
  }
  // The definitions made with `role`.
  std::vector<const Definition*> Made(const std::string& role) const {
    std::vector<const Definition*> found;
    for (const auto& d : made) {
      if (d->object.role == role) found.push_back(d.get());
    }
    return found;
  }
  HostObject object;
  HostCallLog& log;
  std::vector<std::unique_ptr<Definition>> made;
};

// The host's unknown: it answers the definition factory.
struct RegisteringHost {
  explicit RegisteringHost(HostCallLog& log)
      : object("host", log, {TW_HOST_UNKNOWN_SLOTS}, kNoInterface), factory(log) {
    object.faces = {{kFactoryIid, &factory.object}};
  }
  HostObject object;
  DefinitionFactory factory;
};

// The plug-in's definition and an effect's: the stub's effect has a slider,
// a choice of three, the end of a group, a colour and a check box, two inputs
// and no built-in presets; product services give it the "Options" group.
TEST(AvxHostSlots, RegistrationDefinesThroughTheFactorysWrittenSlots) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  using Slots = std::vector<int32_t>;
  {
    HostCallLog log;
    RegisteringHost host(log);
    HostObject* out = nullptr;
    ASSERT_EQ(avx.registerPlugin(host.object.as<avx::IACFUnknown>(), reinterpret_cast<void**>(&out)), avx::kAvxOk);
    ASSERT_EQ(host.factory.made.size(), 1u);
    EXPECT_EQ(out, &host.factory.made[0]->object);
    EXPECT_EQ(log.SlotsOf("definition factory"), Slots{3});
    EXPECT_EQ(log.SlotsOf("plug-in definition"), (Slots{3, 6}));
    EXPECT_EQ(host.factory.made[0]->name, L"Veltrane Tintwell.avx");
    EXPECT_EQ(host.factory.made[0]->object.references, 1) << "the host's own";
    EXPECT_EQ(host.object.references + host.factory.object.references, 0);
  }
  HostCallLog log;
  RegisteringHost host(log);
  HostObject* out = nullptr;
  ASSERT_EQ(avx.registerComponent(host.object.as<avx::IACFUnknown>(), kEffectOil, reinterpret_cast<void**>(&out)),
            avx::kAvxOk);
  ASSERT_FALSE(host.factory.made.empty());
  const Definition& effect = *host.factory.made[0];
  EXPECT_EQ(out, &effect.object);
  // Every definition the factory made: the effect, eight parameters (four of
  // the effect, the two buttons, the popup, the keyframe box) and seventeen
  // controls.
  EXPECT_EQ(log.SlotsOf("definition factory"), Slots(26, 3));
  // The effect: its initialisation and seven attributes, three inputs, the
  // output, the format and six top-level controls.
  EXPECT_EQ(log.SlotsOf("effect definition"), (Slots{3, 3, 3, 3, 3, 3, 3, 6, 7, 7, 7, 9, 11, 15, 15, 15, 15, 15, 15}));
  EXPECT_EQ(effect.inputs, (std::vector<std::wstring>{L"", L"Incoming", L"Outgoing"}));
  EXPECT_EQ(effect.format, (std::vector<int32_t>{4, 1, 0}));
  EXPECT_EQ(effect.children,
            (std::vector<std::wstring>{L"Options", L"Presets", L"Amount", L"Style", L"Tint", L"Invert"}));
  // The parameters: each initialised; the slider's default and range, one
  // default each for the choice, colour and check box, the buttons' flag, the
  // popup's flag and default, the keyframe box's flag.
  const std::vector<const Definition*> parameters = host.factory.Made("parameter definition");
  EXPECT_EQ(parameters.size(), 8u);
  Slots parameterSlots(8, 6);
  parameterSlots.insert(parameterSlots.begin(), 11, 3);
  EXPECT_EQ(log.SlotsOf("parameter definition"), parameterSlots);
  // The controls: each initialised; the three groups' and six items' flags
  // or values; the groups' and the lists' items.
  Slots controlSlots(9, 3);
  controlSlots.insert(controlSlots.end(), 17, 6);
  controlSlots.insert(controlSlots.end(), 11, 7);
  EXPECT_EQ(log.SlotsOf("control"), controlSlots);
  for (const auto& d : host.factory.made) {
    EXPECT_EQ(d->object.references, d.get() == &effect ? 1 : 0) << d->object.role;
  }
  EXPECT_EQ(host.object.references + host.factory.object.references, 0);
}

}  // namespace
}  // namespace tw::testing
