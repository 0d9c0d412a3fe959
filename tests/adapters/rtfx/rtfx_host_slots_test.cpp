// The RTFx host's objects as raw tables of functions typed from the host's
// written interface, not from the plug-in's declarations: registration,
// parameter definition and validation, prepare, a field render and the
// dialog's source frames each ask the host the question they mean to, in
// the slot and with the arguments the host has for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/link/guid_text.h"
#include "adapters/link/lib_link.h"
#include "tests/adapters/rtfx/rtfx_testing.h"
#include "tests/adapters/support/raw_slots.h"

namespace tw::testing {
namespace {

// Every RTFx object opens with the four slots of the RTFx base.
#define TW_RTFX_BASE_SLOTS {"QueryInterface", 2}, {"AddRef", 0}, {"Release", 0}, {"GetRefCount", 0}
// The order of the specs is the order of the raw table, so a spec's place is its slot number:
// moving one renames the slot that every call landing there is answered as. The number beside each
// name matches the arguments that slot's calls carry, as the tests read them; PixelAspect alone
// carries the extra mark and is answered with FloatWord.
constexpr SlotSpec kFrameSlots[] = {TW_RTFX_BASE_SLOTS, {"Pixels", 0},       {"Width", 0},
                                    {"Height", 0},      {"RowBytes", 0},     {"BitsPerPixel", 0},
                                    {"Format", 0},      {"FormatVariant", 0}};
constexpr SlotSpec kInputSlots[] = {TW_RTFX_BASE_SLOTS, {"GetFrame", 0}};
constexpr SlotSpec kInputListSlots[] = {TW_RTFX_BASE_SLOTS, {"Count", 0}, {"Get", 1}};
constexpr SlotSpec kParamValueSlots[] = {TW_RTFX_BASE_SLOTS, {"GetValue", 2}, {"SetValue", 2}, {"SetDefault", 2}};
constexpr SlotSpec kParamSlots[] = {TW_RTFX_BASE_SLOTS, {"SetName", 1}};
constexpr SlotSpec kParamFactorySlots[] = {TW_RTFX_BASE_SLOTS, {"CreateParam", 3}};
constexpr SlotSpec kContextSlots[] = {TW_RTFX_BASE_SLOTS, {"FindParam", 1},   {"AddParam", 1},
                                      {"StartTime", 1},   {"Duration", 1}, {"CurrentTime", 1}};
constexpr SlotSpec kTimeInfoSlots[] = {TW_RTFX_BASE_SLOTS, {"FieldMode", 0}, {"WhichFields", 0},
                                       {"Dominance", 0},   {"FieldTime", 2}, {"PixelAspect", 0, true}};
constexpr SlotSpec kPrepareServiceSlots[] = {TW_RTFX_BASE_SLOTS, {"Prepare", 4}};
constexpr SlotSpec kWindowSlots[] = {TW_RTFX_BASE_SLOTS, {"Handle", 0}};
constexpr SlotSpec kRendererSlots[] = {TW_RTFX_BASE_SLOTS, {"NewFrame", 5}, {"NewFrameEx", 7}};
constexpr SlotSpec kClipSourceSlots[] = {TW_RTFX_BASE_SLOTS, {"RenderInput", 3}};
constexpr SlotSpec kConverterSlots[] = {TW_RTFX_BASE_SLOTS, {"Convert", 3}};
constexpr SlotSpec kDescriptorSlots[] = {TW_RTFX_BASE_SLOTS, {"SetProductLabel", 1}, {"SetDisplayName", 1},
                                        {"SetEffectGuid", 1},   {"SetVersion", 1},      {"SetReserved", 1},
                                        {"Configure", 2}};
constexpr SlotSpec kDescriptorOptionsSlots[] = {TW_RTFX_BASE_SLOTS, {"Set", 3}};
constexpr SlotSpec kDescriptorFlagsSlots[] = {TW_RTFX_BASE_SLOTS, {"Set", 1}};
constexpr SlotSpec kRegistrySlots[] = {TW_RTFX_BASE_SLOTS, {"Register", 1}};
#undef TW_RTFX_BASE_SLOTS

// Identifiers as the host spells them.
constexpr Guid kFrameIid = GuidText("B86BF9A6-9B63-416A-B947-4B5F4218A3C7");
constexpr Guid kConverterIid = GuidText("6C1FA43A-8FEB-4788-B5FC-920E18569E32");
constexpr Guid kPrepareServiceIid = GuidText("85935AD3-4D52-4B64-B3CB-1E43BFF0B411");
constexpr Guid kOpaqueParamType = GuidText("F8F2B80B-CF77-43A9-B794-D5BE34C4EADA");
constexpr Guid kParamValueIid = GuidText("660E9A22-D730-45C7-AA6D-0E699A0415A9");
constexpr Guid kDescriptorOptionsIid = GuidText("BA0DE517-F4EC-4FD0-A3CE-55CE943059ED");
constexpr Guid kDescriptorFlagsIid = GuidText("A424163D-6D2C-4323-AE70-2D1F86432B78");
constexpr Guid kParameterValidateIid = GuidText("C2042D45-C497-495E-9CDF-D5AE218A8B11");
constexpr Guid kCustomUI2Iid = GuidText("767FDA90-C98B-4F74-A4E9-206F70B59875");
constexpr Guid kCustomUIIid = GuidText("1EDAEE3B-5DC1-486E-A548-DC911EC1BBEA");

// Slots of the plug-in's faces.
constexpr int32_t kDefineParamsSlot = 5, kPrepareSlot = 6, kRenderSlot = 7, kFaceEntrySlot = 4;

// The RTFx time value: ticks, ticks per second, ticks per frame.
struct HostTime {
  int64_t ticks, perSecond, perFrame;
};
// Every time here runs at 1000 ticks per second and 40 ticks per frame, which is 25 frames per
// second; At(12000) is 12 s, and one frame before At(14000) is At(13960).
HostTime At(int64_t ticks) { return HostTime{ticks, 1000, 40}; }

// A host object: its raw table, the references the plug-in holds, the faces
// it answers QueryInterface with (each raising that face's count), and the
// answer of its other slots by name.
template <auto& Specs>
class HostObject {
 public:
  using Answer = std::function<Word(std::string_view name, const SlotCall& call)>;
  // The raw table sends each call to Called, which reads the slot's name from Specs; the object
  // must stay put while the plug-in holds its face, since the lambda captures `this`.
  HostObject(SlotLog& log, Answer answer = {}) : raw(log, [this](const SlotCall& c) { return Called(c); }),
                                                  answer_(std::move(answer)) {}

  void* face() { return &raw; }
  template <auto& Other>
  void Offer(const Guid& iid, HostObject<Other>& object) {
    // Keeps a pointer to the other object's count, so `object` must outlive this one; answering
    // that identifier later raises `object.references`, not this object's.
    faces_.push_back({iid, object.face(), &object.references});
  }

  RawObject<Specs> raw;
  int32_t references = 0;

 private:
  // Answers the four base slots itself and passes every other slot by name to the test's answer;
  // with no answer, those slots return 0.
  Word Called(const SlotCall& call) {
    const std::string_view name = Specs[call.slot].name;
    if (name == "QueryInterface") {
      // The out pointer is cleared first, so a plug-in that reads it after an unknown identifier
      // finds null rather than what it held before.
      void** out = call.Pointer<void*>(1);
      *out = nullptr;
      for (const Face& f : faces_) {
        if (IsEqualGuid(*call.Pointer<const Guid>(0), f.iid)) {
          ++*f.references;
          *out = f.object;
          return 0;
        }
      }
      // A nonzero 16 for any identifier nothing was offered under, so the plug-in sees a refusal.
      return 16;
    }
    // AddRef and Release return the new count; the tests end by expecting every count back at 0,
    // so each reference the plug-in takes, directly or through QueryInterface, must be released.
    if (name == "AddRef") return ++references;
    if (name == "Release") return --references;
    if (name == "GetRefCount") return references;
    return answer_ ? answer_(name, call) : 0;
  }

  struct Face {
    Guid iid;
    void* object;
    int32_t* references;
  };
  std::vector<Face> faces_;
  Answer answer_;
};

// A B, G, R, A picture of the host: 16 x 7 with rows of 76 bytes, so that
// every question about it has its own answer.
struct Picture {
  // `pixels` and `format` are declared before `object`, so both exist before the answer lambda can
  // be called.
  explicit Picture(SlotLog& log, int32_t format = 4)
      : pixels(76 * 7, 0x5A), format(format), object(log, [this](std::string_view name, const SlotCall&) -> Word {
          if (name == "Pixels") return reinterpret_cast<Word>(pixels.data());
          if (name == "Width") return 16;
          if (name == "Height") return 7;
          // 76 bytes per row against 16 x 4 = 64 bytes of pixels, so a plug-in that works out the
          // rows from the width is caught.
          if (name == "RowBytes") return 76;
          if (name == "BitsPerPixel") return 32;
          if (name == "Format") return this->format;
          return 0;  // FormatVariant
        }) {
    // Answers the frame identifier with itself, so a query for it raises this picture's own count.
    object.Offer(kFrameIid, object);
  }
  std::vector<uint8_t> pixels;
  int32_t format;
  HostObject<kFrameSlots> object;
};

class RtfxHostSlots : public ::testing::Test {
 protected:
  // Queries the plug-in through slot 0, QueryInterface; a refused identifier fails the expectation
  // and returns null.
  void* Face(const Guid& iid) {
    void* face = nullptr;
    EXPECT_EQ(static_cast<int32_t>(CallFace(plugin, 0, {reinterpret_cast<Word>(&iid), reinterpret_cast<Word>(&face)})),
              0);
    return face;
  }
  // Slot 2 of the base layout is Release.
  void Release(void* face) { CallFace(face, 2, {}); }
  StubLibraryState& stub() { return *folder.stubLibrary(); }

  PluginFolder folder;
  void* plugin = nullptr;
  SlotLog log;

  // The clip's parameter and its stored value.
  std::vector<uint8_t> value, defaultValue;
  bool hasValue = false;
  std::string paramName;
  // Stands in for the stored value of the parameter: SetValue and SetDefault copy Int(1) bytes
  // from argument 0 into `value` or `defaultValue`, and GetValue hands back a pointer into `value`
  // with its size.
  HostObject<kParamValueSlots> paramValue{log, [this](std::string_view name, const SlotCall& c) -> Word {
    if (name == "GetValue") {
      // GetValue answers false until something has been set with SetValue; SetDefault alone never
      // makes it answer true.
      if (!hasValue) return false;
      *c.Pointer<const void*>(0) = value.data();
      *c.Pointer<uint32_t>(1) = static_cast<uint32_t>(value.size());
      return true;
    }
    const auto* bytes = c.Pointer<const uint8_t>(0);
    (name == "SetValue" ? value : defaultValue).assign(bytes, bytes + c.Int(1));
    if (name == "SetValue") hasValue = true;
    return 0;
  }};
  HostObject<kParamSlots> param{log, [this](std::string_view, const SlotCall& c) -> Word {
    paramName = c.Pointer<const char>(0);
    return 0;
  }};
  int32_t paramType = 0;
  // Records the type asked for, checks the identifier is the opaque one, and hands out the
  // parameter's face through argument 2 with one reference taken for the plug-in.
  HostObject<kParamFactorySlots> factory{log, [this](std::string_view, const SlotCall& c) -> Word {
    paramType = c.Int(0);
    EXPECT_TRUE(IsEqualGuid(*c.Pointer<const Guid>(1), kOpaqueParamType));
    ++param.references;
    *c.Pointer<void*>(2) = param.face();
    return 0;
  }};

  // The clip: 4 s from 10 s at 25 frames per second; the current frame at
  // 12 s; the parameter once added.
  bool paramAdded = false;
  HostObject<kContextSlots> context{log, [this](std::string_view name, const SlotCall& c) -> Word {
    if (name == "FindParam") {
      // FindParam finds the parameter only after AddParam and only under the name SetName gave it;
      // otherwise it answers 0, a null face.
      return paramAdded && std::string_view(c.Pointer<const char>(0)) == paramName ? reinterpret_cast<Word>(param.face())
                                                                                  : 0;
    }
    if (name == "AddParam") {
      EXPECT_EQ(c.Pointer<void>(0), param.face());
      // The context keeps this reference for good; the definition test expects it to be the only
      // one left on the parameter.
      ++param.references;
      paramAdded = true;
      return 0;
    }
    // Every time slot other than StartTime and Duration is taken as CurrentTime: start at 10 s,
    // length 4 s, now at 12 s, so the clip's position is 2 s.
    const HostTime time = name == "StartTime" ? At(10000) : name == "Duration" ? At(4000) : At(12000);
    std::memcpy(c.Pointer<HostTime>(0), &time, sizeof time);
    return 0;
  }};

  void SetUp() override {
    ASSERT_TRUE(folder.plugin->loaded());
    ASSERT_NE(folder.stubLibrary(), nullptr);
    // QueryInterface on the parameter for the value identifier reaches `paramValue`, which is how
    // validation reaches the stored bytes.
    param.Offer(kParamValueIid, paramValue);
    // The export is looked up by its decorated stdcall name; its one argument takes four bytes.
    plugin = FindExport<void*(TW_COMCALL*)(void*)>(folder.plugin->module(), "_createEffect@4")(nullptr);
    ASSERT_NE(plugin, nullptr);
    // Slot 1 of the base layout is AddRef; TearDown's Release balances it.
    CallFace(plugin, 1, {});
  }
  void TearDown() override {
    if (plugin != nullptr) Release(plugin);
  }
  // Defines the clip's parameter and validates it: the stub's defaults.
  void DefineAndValidate() {
    // Slot 5 is handed the context and the factory, which lets the plug-in create the parameter,
    // name it, set its default and add it.
    EXPECT_EQ(CallFace(plugin, kDefineParamsSlot, {reinterpret_cast<Word>(context.face()),
                                                   reinterpret_cast<Word>(factory.face())}),
              0);
    void* validate = Face(kParameterValidateIid);
    ASSERT_NE(validate, nullptr);
    bool stored = false;
    // The validation face's entry gets the context and a flag it sets once the stub's defaults are
    // stored.
    CallFace(validate, kFaceEntrySlot, {reinterpret_cast<Word>(context.face()), reinterpret_cast<Word>(&stored)});
    Release(validate);
    EXPECT_TRUE(stored);
  }
};

TEST_F(RtfxHostSlots, RegistrationTellsTheDescriptorEachThingInItsOwnSlot) {
  std::vector<std::vector<int32_t>> sets;
  std::string label, version;
  std::wstring name;
  Guid guid{};
  int32_t reserved = -1;
  // Options, flags and Configure all append to the same `sets`, so the expectation below pins both
  // the values and the order of the calls.
  HostObject<kDescriptorOptionsSlots> options(log, [&](std::string_view, const SlotCall& c) -> Word {
    sets.push_back({c.Int(0), c.Int(1), c.Int(2)});
    return 0;
  });
  HostObject<kDescriptorFlagsSlots> flags(log, [&](std::string_view, const SlotCall& c) -> Word {
    sets.push_back({c.Int(0)});
    return 0;
  });
  HostObject<kDescriptorSlots> descriptor(log, [&](std::string_view slot, const SlotCall& c) -> Word {
    if (slot == "SetProductLabel") label = c.Pointer<const char>(0);
    if (slot == "SetDisplayName") name = c.Pointer<const wchar_t>(0);
    if (slot == "SetEffectGuid") guid = *c.Pointer<const Guid>(0);
    if (slot == "SetVersion") version = c.Pointer<const char>(0);
    if (slot == "SetReserved") reserved = c.Int(0);
    if (slot == "Configure") sets.push_back({c.Int(0), c.Int(1)});
    return 0;
  });
  descriptor.Offer(kDescriptorOptionsIid, options);
  descriptor.Offer(kDescriptorFlagsIid, flags);
  HostObject<kRegistrySlots> registry(log, [&](std::string_view, const SlotCall& c) -> Word {
    EXPECT_EQ(c.Pointer<void>(0), descriptor.face());
    // 7 has to come back from registerEffects unchanged, which shows the plug-in returns the
    // registry's answer.
    return 7;
  });
  const auto registerEffects =
      FindExport<int32_t(TW_COMCALL*)(void*, void*)>(folder.plugin->module(), "_registerEffects@8");
  ASSERT_NE(registerEffects, nullptr);
  EXPECT_EQ(registerEffects(registry.face(), descriptor.face()), 7);
  EXPECT_EQ(label, "Veltrane Tintwell");
  EXPECT_EQ(name, L"Oil");
  EXPECT_TRUE(IsEqualGuid(guid, GuidText("906521C9-73EF-496d-AFA1-A8578067E59F")));
  EXPECT_EQ(version, "1.0");
  EXPECT_EQ(reserved, 0);
  EXPECT_EQ(sets, (std::vector<std::vector<int32_t>>{{1, 0, 0}, {1}, {2, 4}}));
  // The plug-in reaches the options and flags through QueryInterface on the descriptor; a sum of 0
  // means each of those references was released.
  EXPECT_EQ(descriptor.references + options.references + flags.references, 0);
}

TEST_F(RtfxHostSlots, DefinitionAndValidationStoreTheBlockThroughItsOwnSlots) {
  DefineAndValidate();
  EXPECT_EQ(paramType, 3);
  EXPECT_EQ(paramName, "CustomUI-Parm");
  // The default is kStubParamCount x 12 + 4 bytes, all zero, while validation stores the stub's
  // own defaults as the value.
  EXPECT_EQ(defaultValue, std::vector<uint8_t>(kStubParamCount * 12 + 4, 0));
  EXPECT_EQ(value, StubDefaultsStored());
  // The factory's reference was released; only the one AddParam took remains.
  EXPECT_EQ(param.references, 1);  // the context's
  EXPECT_EQ(paramValue.references, 0);
}

TEST_F(RtfxHostSlots, PrepareHandsTheServiceInputZerosFrame) {
  Picture zero(log), one(log);
  HostObject<kInputSlots> input0(log, [&](std::string_view, const SlotCall&) {
    return reinterpret_cast<Word>(zero.object.face());
  });
  HostObject<kInputSlots> input1(log, [&](std::string_view, const SlotCall&) {
    return reinterpret_cast<Word>(one.object.face());
  });
  HostObject<kInputListSlots> inputs(log, [&](std::string_view name, const SlotCall& c) -> Word {
    // Get answers input 0 and 1 with their objects and any other index with null.
    if (name == "Count") return 2;
    return reinterpret_cast<Word>(c.Int(0) == 0 ? input0.face() : c.Int(0) == 1 ? input1.face() : nullptr);
  });
  std::vector<Word> seen;
  HostObject<kPrepareServiceSlots> caller(log, [&](std::string_view, const SlotCall& c) -> Word {
    seen = c.arguments;
    return 9;
  });
  // The service object answers its own identifier, so the reference the plug-in takes lands on
  // `caller`'s count.
  caller.Offer(kPrepareServiceIid, caller);
  EXPECT_EQ(CallFace(plugin, kPrepareSlot,
                     {reinterpret_cast<Word>(caller.face()), reinterpret_cast<Word>(inputs.face())}),
            9);
  // Prepare gets four arguments: the service, the frame of input 0 (not input 1), then 512 and 64.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], reinterpret_cast<Word>(caller.face()));
  EXPECT_EQ(seen[1], reinterpret_cast<Word>(zero.object.face()));
  EXPECT_EQ(static_cast<int32_t>(seen[2]), 512);
  EXPECT_EQ(static_cast<int32_t>(seen[3]), 64);
  EXPECT_EQ(zero.object.references + one.object.references + caller.references, 0);
}

// Both fields of a 16 x 7 frame with a non-square pixel aspect: the frames'
// sizes, rows and pixels, the clip's times and the time information's
// fields and dominance each come from their own slot.
TEST_F(RtfxHostSlots, AFieldRenderReadsEachAnswerFromItsOwnSlot) {
  DefineAndValidate();
  Picture output(log), incoming(log), outgoing(log);
  HostObject<kInputSlots> input0(log, [&](std::string_view, const SlotCall&) {
    return reinterpret_cast<Word>(incoming.object.face());
  });
  HostObject<kInputSlots> input1(log, [&](std::string_view, const SlotCall&) {
    return reinterpret_cast<Word>(outgoing.object.face());
  });
  HostObject<kInputListSlots> inputs(log, [&](std::string_view name, const SlotCall& c) -> Word {
    if (name == "Count") return 2;
    return reinterpret_cast<Word>(c.Int(0) == 0 ? input0.face() : c.Int(0) == 1 ? input1.face() : nullptr);
  });
  // Both dominances run against the same inputs and parameter; only the time information changes.
  for (const int32_t dominance : {0, 1}) {
    SCOPED_TRACE(dominance);
    std::vector<int32_t> fieldsAsked;
    HostObject<kTimeInfoSlots> time(log, [&](std::string_view name, const SlotCall& c) -> Word {
      if (name == "FieldMode") return 1;
      if (name == "WhichFields") return 2;
      if (name == "Dominance") return dominance;
      // Answered as a float word; the render expects its inverse, 1 / (16 / 15) = 0.9375.
      if (name == "PixelAspect") return FloatWord(16.0f / 15.0f);
      const int32_t field = c.Int(0);  // FieldTime
      fieldsAsked.push_back(field);
      if (field != 0 && field != 1) {
        ADD_FAILURE() << "field " << field;
        return 0;
      }
      // Field 0 is at 12 s and field 1 half a frame later at 12.02 s; any other field fails the
      // test.
      const HostTime at = At(field == 0 ? 12000 : 12020);
      std::memcpy(c.Pointer<HostTime>(1), &at, sizeof at);
      return 0;
    });
    const int32_t before = stub().renderCount;
    EXPECT_EQ(CallFace(plugin, kRenderSlot,
                       {reinterpret_cast<Word>(output.object.face()), reinterpret_cast<Word>(inputs.face()),
                        reinterpret_cast<Word>(context.face()), reinterpret_cast<Word>(time.face()), 0}),
              0);
    // One render of the stub for each field, so two new entries from `before` on.
    ASSERT_EQ(stub().renderCount, before + 2);
    // The dominant field is asked for first: with dominance 1 field 1's time is asked before field
    // 0's.
    EXPECT_EQ(fieldsAsked, dominance == 1 ? (std::vector<int32_t>{1, 0}) : (std::vector<int32_t>{0, 1}));
    for (int32_t field = 0; field < 2; ++field) {
      SCOPED_TRACE(field);
      const StubRender& render = stub().renders[before + field];
      // The first render gets the first field asked: with dominance 1 it gets 12.02 s, a position
      // of 12.02 − 10 = 2.02 s; with dominance 0 the first gets 2.0 s; the progress is the
      // position over the 4 s length.
      const double fieldPosition = (dominance == 1) == (field == 0) ? 2.02 : 2.0;
      EXPECT_EQ(render.time.fieldCode, field + 1);
      EXPECT_EQ(render.time.flags, 0x6Fu);
      EXPECT_NEAR(render.time.position, fieldPosition, 1e-9);
      EXPECT_NEAR(render.time.progress, fieldPosition / 4.0, 1e-9);
      EXPECT_DOUBLE_EQ(render.time.duration, 4.0);
      EXPECT_DOUBLE_EQ(render.time.frameRate, 25.0);
      EXPECT_DOUBLE_EQ(render.time.pixelAspect, 1.0 / (16.0f / 15.0f));
      for (const auto& [descriptor, picture] : {std::pair{render.out, &output}, std::pair{render.from, &outgoing},
                                               std::pair{render.to, &incoming}}) {
        // Field f starts f rows into the picture and skips every other row: field 0 takes rows 0,
        // 2, 4 and 6 (height 4), field 1 rows 1, 3 and 5 (height 3), both with a stride of 2 x 76
        // = 152 bytes.
        EXPECT_EQ(descriptor.pixels, picture->pixels.data() + field * 76);
        EXPECT_EQ(descriptor.width, 16);
        EXPECT_EQ(descriptor.height, field == 0 ? 4 : 3);
        EXPECT_EQ(descriptor.rowStride, 2 * 76);
        EXPECT_EQ(descriptor.bytesPerPixel, 4);
      }
      // Every parameter is read again for each field's render.
      for (int32_t i = 0; i < kStubParamCount; ++i) EXPECT_TRUE(render.paramRead[i]) << i;
    }
    // The time information is released within each pass, before the next dominance makes a new
    // one.
    EXPECT_EQ(time.references, 0);
  }
  EXPECT_EQ(output.object.references + incoming.object.references + outgoing.object.references, 0);
  EXPECT_EQ(paramValue.references, 0);
}

// The dialog's source frames through either face: the renderer's operation
// of that face makes frames of the wanted size and format, the clips render
// the outgoing clip (input 1) at the start and the incoming one (input 0)
// at the last frame, and a frame of another format is converted first.
TEST_F(RtfxHostSlots, TheDialogsSourceFramesComeFromTheRenderersAndClipsSlots) {
  DefineAndValidate();
  const struct {
    const char* face;
    Guid iid;
    const char* operation;
    int32_t flagsAt;  // where the later operation's two flags are; 0: none
  } faces[] = {{"IFXCustomUI2", kCustomUI2Iid, "NewFrameEx", 5}, {"IFXCustomUI", kCustomUIIid, "NewFrame", 0}};
  for (const auto& f : faces) {
    SCOPED_TRACE(f.face);
    // The outgoing clip's frame, made first, comes in another format and
    // is converted.
    Picture outgoing(log, 9), incoming(log), converted(log);
    std::vector<SlotCall> newFrames, renders, conversions;
    HostObject<kConverterSlots> converter(log, [&](std::string_view, const SlotCall& c) -> Word {
      conversions.push_back(c);
      ++converted.object.references;
      *c.Pointer<void*>(2) = converted.object.face();
      return 0;
    });
    HostObject<kRendererSlots> renderer(log, [&](std::string_view name, const SlotCall& c) -> Word {
      // The other face's operation is refused with 16, so a plug-in that calls the wrong one gets
      // no frame.
      if (name != f.operation) return 16;
      newFrames.push_back(c);
      // The first frame made is `outgoing` and the second `incoming`; the expectations below rely
      // on that order.
      Picture& made = newFrames.size() == 1 ? outgoing : incoming;
      ++made.object.references;
      *c.Pointer<void*>(f.flagsAt != 0 ? 6 : 4) = made.object.face();
      return 0;
    });
    renderer.Offer(kConverterIid, converter);
    HostObject<kClipSourceSlots> clips(log, [&](std::string_view, const SlotCall& c) -> Word {
      renders.push_back(c);
      return 0;
    });
    HostObject<kWindowSlots> window(log);
    StubCustomUIState* dialog = folder.stubDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->answer = false;
    // Two scripted dialog steps, each a query for one source frame at 16 x 7.
    dialog->stepCount = 2;
    for (int32_t source = 0; source < 2; ++source) {
      dialog->steps[source] = StubDialogStep{};
      dialog->steps[source].call = StubDialogCall::Request;
      dialog->steps[source].request.code = RequestQuery;
      dialog->steps[source].request.queryFlags = QuerySourceFrame;
      dialog->steps[source].request.source = source;
      dialog->steps[source].request.wantedWidth = 16;
      dialog->steps[source].request.wantedHeight = 7;
    }
    void* face = Face(f.iid);
    ASSERT_NE(face, nullptr);
    // Only the low byte of the entry's answer is checked.
    EXPECT_EQ(CallFace(face, kFaceEntrySlot,
                       {reinterpret_cast<Word>(window.face()), reinterpret_cast<Word>(context.face()),
                        reinterpret_cast<Word>(renderer.face()), reinterpret_cast<Word>(clips.face())}) &
                  0xFF,
              0);
    Release(face);

    ASSERT_EQ(newFrames.size(), 2u);
    for (const SlotCall& c : newFrames) {
      EXPECT_TRUE(IsEqualGuid(*c.Pointer<const Guid>(0), kFrameIid));
      EXPECT_EQ(c.Int(1), 16);
      EXPECT_EQ(c.Int(2), 7);
      EXPECT_EQ(c.Int(3), 4);
      if (f.flagsAt != 0) {
        EXPECT_TRUE(c.Flag(4));
        EXPECT_TRUE(c.Flag(5));
      }
    }
    ASSERT_EQ(renders.size(), 2u);
    const struct {
      int32_t input;
      int64_t ticks;
      Picture* into;
    } expected[] = {{1, 10000, &outgoing}, {0, 10000 + 4000 - 40, &incoming}};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(renders[i].Int(0), expected[i].input);
      EXPECT_EQ(renders[i].Pointer<const HostTime>(1)->ticks, expected[i].ticks);
      EXPECT_EQ(renders[i].Pointer<void>(2), expected[i].into->object.face());
    }
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].Pointer<void>(0), outgoing.object.face());
    // Argument 1 is the format asked for, the same 4 that the frames were made with.
    EXPECT_EQ(conversions[0].Int(1), 4);
    for (int32_t source = 0; source < 2; ++source) {
      const FrameDescriptor& frame = dialog->outcomes[source].request.frame;
      EXPECT_NE(frame.pixels, nullptr);
      EXPECT_EQ(frame.width, 16);
      EXPECT_EQ(frame.height, 7);
      // The dialog sees whole frames with 76-byte rows, not the field layout of a render.
      EXPECT_EQ(frame.rowStride, 76);
      EXPECT_EQ(frame.bytesPerPixel, 4);
    }
    EXPECT_EQ(outgoing.object.references + incoming.object.references + converted.object.references, 0);
    EXPECT_EQ(renderer.references + converter.references + clips.references + window.references, 0);
  }
}

}  // namespace
}  // namespace tw::testing
