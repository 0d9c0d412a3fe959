// The effect component's render as the host drives it: the time record and
// descriptors it hands the library, the inputs it picks, its failures, the
// slots of its two faces, and the whole road to the real library.
#include <gtest/gtest.h>

#include <cmath>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/effect_table.h"
#include "adapters/avx/mc_host.h"
#include "tests/adapters/avx/avx_testing.h"
#include "tests/adapters/support/raw_slots.h"
#include "tests/effects/support/default_params.h"
#include "tests/effects/support/fake_host.h"

namespace tw::testing {
namespace {

using namespace avx;

// Size of every stub render's pictures. The timing cases set the context's frame height against
// these kHeight rows (equal, double, one more, one fewer) to reach the field codes and flags in
// their table.
constexpr int32_t kWidth = 24, kHeight = 13;

// A component of the stub library's effect `index` with the test's reference.
struct StubComponent {
  // Loads the stub library from kStubLibraryFile. If it fails to load, effect stays null and each
  // test stops at its ASSERT_NE on it.
  explicit StubComponent(int32_t index = kEffectOil) : avx(kStubLibraryFile) {
    if (avx.loaded()) effect = avx.NewEffect(host, index);
  }
  // Runs before the members are destroyed, so the effect is released while avx still holds the
  // module its code lives in.
  ~StubComponent() {
    if (effect != nullptr) effect->Release();
  }
  // Valid only while the stub library is loaded. The state it returns is where the stub logs each
  // render and reads failRender and effectFlags.
  StubLibraryState& stub() { return *avx.stub(); }

  // Declared first so it is destroyed last, after host and after the effect has been released.
  LoadedAvx avx;
  AvxHost host;
  IAVXEffect* effect = nullptr;
};

// One render's host settings, with the time record and field code the component is expected to
// hand the library for them.
struct TimingCase {
  const char* name;
  uint32_t length;
  double rate;
  double position;
  uint32_t frameHeight;  // beside the output's kHeight rows
  int32_t field, layout;
  double pixelAspect;
  // Expected.
  double progress, seconds, duration;
  int32_t frameNumber;
  uint32_t flags;
  int16_t fieldCode;
};

TEST(AvxRender, TimeRecordsAndPicturesAsTheHostGivesThem) {
  // Progress is position over length minus a half (12 / 49.5), seconds are position over rate (12
  // / 25 = 0.48), and duration is length over rate (50 / 25 = 2.0). A length of 0 gives progress
  // and duration 0. A rate of 0.05 falls back to 25 for seconds and duration, with frame number 0,
  // while a negative rate is used as given. The field code is FieldCode(field, layout): field 2
  // with layout 2 gives 2.
  const TimingCase cases[] = {
      {"mid-transition", 50, 25.0, 12.0, kHeight, 0, 0, 1.0, 12.0 / 49.5, 0.48, 2.0, 12, 0x4F, 3},
      {"no length", 0, 25.0, 12.0, kHeight, 0, 0, 1.0, 0.0, 0.48, 0.0, 12, 0x4F, 3},
      {"length one", 1, 25.0, 0.0, kHeight, 3, 1, 1.0, 0.0, 0.0, 0.04, 0, 0x4F, 3},
      {"no rate", 50, 0.05, 10.0, kHeight, 0, 0, 1.0, 10.0 / 49.5, 0.4, 2.0, 0, 0x4F, 3},
      {"negative rate", 50, -25.0, 10.0, kHeight, 0, 0, 1.0, 10.0 / 49.5, -0.4, -2.0, 10, 0x4F, 3},
      {"NTSC", 30, 29.97, 7.0, kHeight, 0, 0, 0.9, 7.0 / 29.5, 7.0 / 29.97, 30.0 / 29.97, 7, 0x4F, 3},
      {"second field", 50, 50.0, 3.0, 2 * kHeight, 2, 2, 1.0, 3.0 / 49.5, 0.06, 1.0, 3, 0x6F, 2},
      {"first field, layout 4", 50, 50.0, 3.0, kHeight + 1, 1, 4, 1.0, 3.0 / 49.5, 0.06, 1.0, 3, 0x6F, 1},
      {"more rows than the frame", 50, 25.0, 3.0, kHeight - 1, 0, 0, 1.0, 3.0 / 49.5, 0.12, 2.0, 3, 0x4F, 3},
  };
  // One component serves every case; renderCount is reset before each render, so renders[0] always
  // holds the current case's record.
  StubComponent component;
  ASSERT_NE(component.effect, nullptr);
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    component.stub().renderCount = 0;
    HostRender render(kWidth, kHeight, 2);
    render.context.length = c.length;
    render.context.frameRate = c.rate;
    render.context.frameHeight = c.frameHeight;
    render.position.value = c.position;
    render.output.field = c.field;
    render.output.layout = c.layout;
    render.output.pixelAspect = c.pixelAspect;
    // RenderFrame must succeed and call the library's render exactly once.
    ASSERT_EQ(render.Render(component.effect), kAvxOk);
    ASSERT_EQ(component.stub().renderCount, 1);
    const TimeRecord& t = component.stub().renders[0].time;
    EXPECT_EQ(t.size, 56);
    EXPECT_EQ(t.flags, c.flags);
    EXPECT_DOUBLE_EQ(t.progress, c.progress);
    EXPECT_DOUBLE_EQ(t.position, c.seconds);
    EXPECT_DOUBLE_EQ(t.duration, c.duration);
    // Compared exactly: the rate goes into the record unchanged, even for 0.05 where seconds and
    // duration fall back.
    EXPECT_EQ(t.frameRate, c.rate);
    EXPECT_EQ(t.pixelAspect, c.pixelAspect);
    EXPECT_EQ(t.frameNumber, c.frameNumber);
    EXPECT_EQ(t.fieldCode, c.fieldCode);
    // Every input was asked at the frame time, in the output's field and layout.
    for (const auto& input : render.inputs) {
      ASSERT_EQ(input->requests.size(), 1u);
      EXPECT_EQ(input->requests[0].frameTime, render.frameTime.value);
      EXPECT_EQ(input->requests[0].field, c.field);
      EXPECT_EQ(input->requests[0].layout, c.layout);
    }
  }
}

TEST(AvxRender, PicksTheClipsByTheNumberOfInputs) {
  for (const int32_t inputs : {2, 3}) {
    SCOPED_TRACE(inputs);
    StubComponent component;
    ASSERT_NE(component.effect, nullptr);
    HostRender render(kWidth, kHeight, inputs);
    ASSERT_EQ(render.Render(component.effect), kAvxOk);
    ASSERT_EQ(component.stub().renderCount, 1);
    const StubRender& r = component.stub().renders[0];
    // Two inputs: from 0 to 1. With a background (three): from 1
    // ("Incoming") to 2 ("Outgoing").
    const int32_t from = inputs - 2;
    // Pointer equality shows the library gets the host's own pixel buffers, not copies.
    EXPECT_EQ(r.from.pixels, render.pictures[from]->frame.descriptor.pixels);
    EXPECT_EQ(r.to.pixels, render.pictures[from + 1]->frame.descriptor.pixels);
    EXPECT_EQ(r.out.pixels, render.output.frame.descriptor.pixels);
    // The descriptor of a host picture.
    for (const FrameDescriptor& d : {r.from, r.to, r.out}) {
      EXPECT_EQ(d.width, kWidth);
      EXPECT_EQ(d.height, kHeight);
      EXPECT_EQ(d.rowStride, render.output.frame.descriptor.rowStride);
      // A negative stride together with bottomUp describes rows stored bottom first, the same for
      // inputs and output.
      EXPECT_LT(d.rowStride, 0);
      EXPECT_EQ(d.bytesPerPixel, 4);
      EXPECT_EQ(d.hostWord1, 0x1111);
      EXPECT_EQ(d.hostWord2, 0x2222);
      EXPECT_EQ(d.format, kFormatBgra8);
      EXPECT_EQ(d.bottomUp, 1);
    }
    // The output's stride was asked for once, for plane 0; HostPicture::GetRowStride logs every
    // plane asked.
    EXPECT_EQ(render.output.stridePlanes, std::vector<int32_t>{0});
    // The background was not asked for: the stub does not composite.
    if (inputs == 3) {
      EXPECT_TRUE(render.inputs[0]->requests.empty());
    }
    // Every host object the render took was given back.
    EXPECT_EQ(render.context.references, 0);
    EXPECT_EQ(render.output.references, 0);
    EXPECT_EQ(render.position.references, 0);
    EXPECT_EQ(render.frameTime.references, 0);
    for (const auto& input : render.inputs) EXPECT_EQ(input->references, 0);
    for (const auto& picture : render.pictures) EXPECT_EQ(picture->references, 0);
  }
}

TEST(AvxRender, OneInputEffectsTakeTheClipAfterTheBackground) {
  for (const int32_t inputs : {1, 2}) {
    SCOPED_TRACE(inputs);
    StubComponent component;
    // The flag is set on the stub before a fresh effect replaces the first, so the new component
    // is created with it.
    component.stub().effectFlags = EffectFlagNeedsNeighbourFrames;
    component.effect->Release();
    component.effect = component.avx.NewEffect(component.host, kEffectOil);
    ASSERT_NE(component.effect, nullptr);
    HostRender render(kWidth, kHeight, inputs);
    ASSERT_EQ(render.Render(component.effect), kAvxOk);
    ASSERT_EQ(component.stub().renderCount, 1);
    const StubRender& r = component.stub().renders[0];
    // One input gives pictures[0] and two give pictures[1]: the last input is the clip, and the
    // second clip slot stays null.
    EXPECT_EQ(r.from.pixels, render.pictures[inputs - 1]->frame.descriptor.pixels);
    EXPECT_EQ(r.to.pixels, nullptr);
  }
}

TEST(AvxRender, TheEffectReadsItsParametersFromTheHost) {
  StubComponent component(kEffectCharcoal);
  ASSERT_NE(component.effect, nullptr);
  // Gives the parameter ids by index; the host context keys its parameters by their GuidString.
  const EffectDescriptor charcoal = EffectDescriptor::FromIndex(kEffectCharcoal);
  HostRender render(kWidth, kHeight, 2);
  // The stub's parameters: a slider, a choice, a group, a colour, a check box.
  HostParameter slider = SliderParameter(25.0, 0.0, 100.0);
  HostParameter choice = IntParameter(kTypeChoice, 2);
  HostParameter colour = ColourParameter(1.0, 0.5, 0.0);
  HostParameter check = IntParameter(kTypeCheckBox, 1);
  // Index 2 is the group, and it gets no host parameter.
  render.context.parameters[GuidString(charcoal.GetParameterId(0))] = &slider;
  render.context.parameters[GuidString(charcoal.GetParameterId(1))] = &choice;
  render.context.parameters[GuidString(charcoal.GetParameterId(3))] = &colour;
  render.context.parameters[GuidString(charcoal.GetParameterId(4))] = &check;
  ASSERT_EQ(render.Render(component.effect), kAvxOk);
  ASSERT_EQ(component.stub().renderCount, 1);
  const StubRender& r = component.stub().renders[0];
  for (int32_t i = 0; i < kStubParamCount; ++i) {
    EXPECT_TRUE(r.paramRead[i]) << i;
    EXPECT_EQ(r.params[i].kind, kStubParams[i].kind) << i;
  }
  // The slider's 25 within 0..100 reaches the library as 0.25.
  EXPECT_EQ(r.params[0].value.slider, 0.25f);
  EXPECT_EQ(r.params[1].value.choice, 2);
  // Colour channels become bytes with red lowest: 1.0 is 0xFF, 0.5 is 0x80 and 0.0 is 0.
  EXPECT_EQ(r.params[3].value.colour, 0x000080FF);
  EXPECT_EQ(r.params[4].value.checked, 1);
  // At the current position, in the host's frames.
  EXPECT_EQ(slider.timesAsked, std::vector<double>{12.0});
  // A group is not asked of the host.
  ASSERT_EQ(render.context.parametersAsked.size(), 4u);
  // With the group skipped, the third lookup is for parameter 3's id.
  EXPECT_EQ(GuidString(render.context.parametersAsked[2]), GuidString(charcoal.GetParameterId(3)));
  // Every parameter reference the render took was released.
  for (HostParameter* p : {&slider, &choice, &colour, &check}) EXPECT_EQ(p->references, 0);
}

TEST(AvxRender, FailuresAreReportedToTheHost) {
  struct Case {
    const char* name;
    const char* failingSlot;
    bool renderFails;
    HResult expected;
  };
  // The stub's own failure comes back as kAvxFailure, while a failing host call's result,
  // kAvxOutOfMemory here, is returned unchanged.
  const Case cases[] = {
      {"the effect's render", "", true, kAvxFailure},
      {"the length", "GetLength", false, kAvxOutOfMemory},
      {"the frame rate", "GetFrameRate", false, kAvxOutOfMemory},
      {"an input", "GetInput", false, kAvxOutOfMemory},
  };
  StubComponent component;
  ASSERT_NE(component.effect, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    component.stub().failRender = c.renderFails;
    HostRender render(kWidth, kHeight, 2);
    // Names the context slot that answers with failure.
    render.context.failing = c.failingSlot;
    render.context.failure = kAvxOutOfMemory;
    EXPECT_EQ(render.Render(component.effect), c.expected);
    // References stay balanced on every failure path too.
    EXPECT_EQ(render.context.references, 0);
    EXPECT_EQ(render.output.references, 0);
    for (const auto& input : render.inputs) EXPECT_EQ(input->references, 0);
    for (const auto& picture : render.pictures) EXPECT_EQ(picture->references, 0);
  }
  // Missing host objects are refused before use.
  component.stub().failRender = false;
  component.stub().renderCount = 0;
  HostRender render(kWidth, kHeight, 2);
  // A null context is refused.
  EXPECT_EQ(component.effect->RenderFrame(nullptr, nullptr, nullptr, &render.frameTime, nullptr,
                                          &render.position, &render.outputSource),
            kAvxNullPointer);
  // A null output source is refused even when there is a context.
  EXPECT_EQ(component.effect->RenderFrame(&render.context, nullptr, nullptr, &render.frameTime, nullptr,
                                          &render.position, nullptr),
            kAvxNullPointer);
  // Neither call reached the library.
  EXPECT_EQ(component.stub().renderCount, 0);
}

TEST(AvxRender, WithoutALibraryAComponentRefusesToStartAndEachFrameFails) {
  AvxHost host;
  // Made with a null outer and counted by hand through the non-delegating methods, so the test
  // controls its lifetime.
  CMCHost* component = new CMCHost(nullptr);
  component->NonDelegatingAddRef();
  // Initialize throws its HResult when no library is linked.
  EXPECT_THROW(component->Initialize(&host, kEffectTable[kEffectOil].classId), HResult);
  {
    LinkedLibrary linked;
    // Succeeds only while LinkedLibrary is in scope.
    ASSERT_EQ(component->Initialize(&host, kEffectTable[kEffectOil].classId), kAvxOk);
  }
  // The library went while the component lived.
  HostRender render(kWidth, kHeight, 2);
  // Each frame now fails with kAvxUnexpected before the output picture is asked for.
  EXPECT_EQ(render.Render(component), kAvxUnexpected);
  EXPECT_EQ(render.outputSource.requests, 0);
  component->NonDelegatingRelease();
  // The component gave back every host reference it took.
  EXPECT_EQ(host.references, 0);
}


TEST(AvxRender, EverySlotTakesItsOwnArguments) {
  StubComponent component;
  ASSERT_NE(component.effect, nullptr);
  void* neighbours = nullptr;
  // QueryInterface adds a reference to the component, which the Release at the end gives back.
  ASSERT_EQ(component.effect->QueryInterface(kIidIAVXTimeNeighborhood, &neighbours), kAvxOk);
  auto* time = static_cast<IAVXTimeNeighborhood*>(neighbours);
  IAVXEffect* e = component.effect;
  struct Slot {
    void* face;
    int32_t slot, arguments;
    HResult answer;  // with null arguments
  };
  // For each face: the slot's index in the table, its argument count as the host calls it, and its
  // result when every argument is null or zero.
  const Slot slots[] = {
      {e, 3, 7, kAvxNotImplemented},
      {e, 4, 1, kAvxOk},
      {e, 5, 2, kAvxOk},
      {e, 6, 3, kAvxOk},
      {e, 7, 5, kAvxOk},
      {e, 8, 7, kAvxNullPointer},
      {e, 9, 5, kAvxOk},
      {e, 10, 3, kAvxOk},
      {e, 11, 2, kAvxOk},
      {time, 3, 1, 0},
      {time, 4, 5, kAvxNotImplemented},
      {time, 5, 5, kAvxNotImplemented},
  };
  // Through the declarations.
  EXPECT_EQ(e->Slot3(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kAvxNotImplemented);
  EXPECT_EQ(e->Slot4(nullptr), kAvxOk);
  EXPECT_EQ(e->Slot5(nullptr, nullptr), kAvxOk);
  EXPECT_EQ(e->Slot6(nullptr, nullptr, nullptr), kAvxOk);
  EXPECT_EQ(e->Slot7(nullptr, nullptr, nullptr, nullptr, nullptr), kAvxOk);
  EXPECT_EQ(e->RenderFrame(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kAvxNullPointer);
  EXPECT_EQ(e->Slot9(nullptr, nullptr, nullptr, nullptr, nullptr), kAvxOk);
  EXPECT_EQ(e->Slot10(nullptr, nullptr, nullptr), kAvxOk);
  EXPECT_EQ(e->Slot11(nullptr, nullptr), kAvxOk);
  EXPECT_EQ(time->WantsNeighbours(nullptr), 0);
  EXPECT_EQ(time->NeighbourSlot4(nullptr, nullptr, nullptr, nullptr, nullptr), kAvxNotImplemented);
  EXPECT_EQ(time->NeighbourSlot5(nullptr, nullptr, nullptr, nullptr, nullptr), kAvxNotImplemented);
#if defined(__i386__)
  // By place in the table, with the host's argument counts: each slot takes
  // exactly its arguments off the stack.
  for (const Slot& s : slots) {
    SCOPED_TRACE(::testing::Message()
                 << (s.face == e ? "IAVXEffect" : "IAVXTimeNeighborhood") << " slot " << s.slot);
    // Calls the slot by its table position with that many zero words and records how many stack
    // bytes the callee removed.
    const CountedCall call = CallCounted(s.face, s.slot, std::vector<Word>(s.arguments, 0));
    // Four bytes per argument plus four for the interface pointer: RenderFrame's 7 arguments take
    // 32 bytes.
    EXPECT_EQ(call.bytesTaken, 4 * (s.arguments + 1));
    EXPECT_EQ(call.result, s.answer);
  }
#else
  (void)slots;
#endif
  // Releases the reference that QueryInterface added.
  time->Release();
}

TEST(AvxRender, FieldCodes) {
  // Rows: layout value k; columns: field value f = 0..4.
  const int16_t expected[9][5] = {
      {3, 0, 0, 3, 0}, {3, 0, 0, 3, 0}, {0, 1, 2, 0, 0}, {0, 1, 2, 0, 0}, {0, 1, 0, 0, 0},
      {0, 0, 2, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 2, 0, 0}, {0, 0, 0, 0, 0},
  };
  // Layouts 0 to 8 cover the table: FieldCode(2, 2) is 2 and FieldCode(1, 4) is 1.
  for (int32_t k = 0; k < 9; ++k)
    for (int32_t f = 0; f < 5; ++f) EXPECT_EQ(FieldCode(f, k), expected[k][f]) << "f " << f << " k " << k;
  // Layouts outside the table give 0.
  EXPECT_EQ(FieldCode(1, -1), 0);
  EXPECT_EQ(FieldCode(1, 100), 0);
}

TEST(AvxRender, ForceOpaqueOnlyWhereTheFirstTwoPixelsAreTransparent) {
  // ForceOpaque throws an HResult when no library is linked.
  EXPECT_THROW(
      {
        TestFrame frame(4, 2, kFormatBgra8);
        ForceOpaque(frame.descriptor);
      },
      HResult)
      << "without a library";
  LinkedLibrary linked;
  ASSERT_NE(Library(), nullptr);
  struct Case {
    const char* name;
    int32_t width;
    uint8_t alpha0, alpha1;
    bool withPixels;
    bool opaque;  // every pixel opaque afterwards
  };
  // Only a row of at least two pixels whose first two alphas are both below 255 is rewritten. An
  // opaque first or second pixel, a one-pixel row, or null pixels leave the frame as it was.
  const Case cases[] = {
      {"both transparent", 4, 0, 0, true, true}, {"both below 255", 4, 254, 12, true, true},
      {"first opaque", 4, 255, 0, true, false},  {"second opaque", 4, 0, 255, true, false},
      {"one pixel a row", 1, 0, 0, true, false}, {"no pixels", 4, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame frame(c.width, 3, kFormatBgra8, 8, true);
    frame.FillPattern(5);
    frame.Pixel(0, 0)[3] = c.alpha0;
    if (c.width > 1) frame.Pixel(1, 0)[3] = c.alpha1;
    // An alpha of 7 in the last row means AllOpaque passes only if ForceOpaque reached past row 0,
    // and it makes a forced frame differ from its snapshot.
    frame.Pixel(0, 2)[3] = 7;
    const std::vector<uint8_t> before = frame.Snapshot();
    FrameDescriptor d = frame.descriptor;
    // Only the copy loses its pixels; the frame itself is still compared afterwards.
    if (!c.withPixels) d.pixels = nullptr;
    ForceOpaque(d);
    if (c.opaque) {
      EXPECT_TRUE(AllOpaque(frame));
      // Checks that the writes stayed inside the frame's buffer.
      EXPECT_TRUE(frame.GuardsIntact());
    } else {
      EXPECT_EQ(frame.Snapshot(), before);
    }
  }
}

// The frames of a render handed to the library by hand: the host's
// descriptors and the time record the component makes.
FrameDescriptor Described(HostPicture& picture) {
  const FrameDescriptor& d = picture.frame.descriptor;
  // Copies the host picture's buffer, size and stride, with 4 bytes a pixel and the picture's two
  // host words, so the reference render works on the same memory as the component.
  return FrameDescriptor(d.pixels, d.width, d.height, d.rowStride, 4, picture.word1, picture.word2, true);
}

// Host parameters holding the effect's defaults, as the host keeps them.
struct DefaultHostParameters {
  // Walks parameter indices until GetParamInfo refuses one. Kinds outside the four handled are
  // skipped by continue, which pushes no id, so store and ids stay aligned by index.
  DefaultHostParameters(IVideoEffect& effect, int32_t index, HostContext& context) {
    const EffectDescriptor rows = EffectDescriptor::FromIndex(index);
    for (int32_t k = 0;; ++k) {
      ParamDescriptor d{};
      if (!effect.GetParamInfo(k, &d)) break;
      const ParamValue& v = d.defaultValue;
      switch (d.kind) {
        case kParamSlider:
          // A 0..1 range lets the default pass through the component's scaling unchanged, just as
          // 25 in 0..100 became 0.25.
          store.push_back(SliderParameter(v.slider, 0.0, 1.0));
          break;
        case kParamChoice:
          store.push_back(IntParameter(kTypeChoice, v.choice));
          break;
        case kParamColour:
          // Unpacks the packed colour with red in the low byte, the reverse of the 0x000080FF
          // packing above.
          store.push_back(ColourParameter((v.colour & 0xFF) / 255.0, (v.colour >> 8 & 0xFF) / 255.0,
                                          (v.colour >> 16 & 0xFF) / 255.0));
          break;
        case kParamCheckBox:
          store.push_back(IntParameter(kTypeCheckBox, v.checked != 0 ? 1 : 0));
          break;
        default:
          continue;
      }
      ids.push_back(GuidString(rows.GetParameterId(k)));
    }
    // Pointers into store are taken only after it has stopped growing, because push_back may move
    // its elements; the object must also outlive the render.
    for (size_t i = 0; i < store.size(); ++i) context.parameters[ids[i]] = &store[i];
  }
  std::vector<HostParameter> store;
  std::vector<std::string> ids;
};

TEST(AvxLibraryRender, EveryEffectRendersAsTheLibraryDoesDirectly) {
  RealLibrary real;
  ASSERT_NE(real.object, nullptr);
  ASSERT_TRUE(real.installed.registered());
  // The plug-in alone in its folder: only the install path leads to the library.
  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  AvxHost host;

  for (int32_t index = 0; index < kEffectCount; ++index) {
    IVideoEffect* reference = real.object->CreateEffect(index);
    ASSERT_NE(reference, nullptr);
    SCOPED_TRACE(reference->GetName());
    // A null here means the plug-in did not reach the library.
    IAVXEffect* component = avx.NewEffect(host, index);
    ASSERT_NE(component, nullptr) << "the library was not linked from the install folder";
    // "Dot Matrix" is also rendered with a background, which it is laid over.
    for (const int32_t inputs :
         index == kEffectDotMatrix ? std::vector<int32_t>{2, 3} : std::vector<int32_t>{2}) {
      SCOPED_TRACE(inputs);
      HostRender render(48, 31, inputs);
      DefaultHostParameters params(*reference, index, render.context);
      // The output starts blank and must have changed after the render.
      const std::vector<uint8_t> blank = render.output.frame.Snapshot();
      ASSERT_EQ(render.Render(component), kAvxOk);
      EXPECT_NE(render.output.frame.Snapshot(), blank);
      // The inputs were made opaque in place; render them again by hand.
      const int32_t first = inputs - 2;
      for (const auto& picture : render.pictures) EXPECT_TRUE(AllOpaque(picture->frame));
      HostPicture expected(48, 31);
      // The reference render's host, holding the effect's defaults and refusing nothing.
      FakeVideoHost fake(DefaultParams(reference));
      fake.refusal = FakeVideoHost::Refusal::None;
      // The same record as in the mid-transition case: 12 frames at 25 per second are 0.48 s,
      // progress is 12 / 49.5, and duration is 2 s.
      TimeRecord time(12.0 * 0.04, 12.0 / 49.5, 2.0, 25.0);
      time.flags = 0x4F;
      time.pixelAspect = 1.0;
      const FrameDescriptor from = Described(*render.pictures[first]);
      const FrameDescriptor to = Described(*render.pictures[first + 1]);
      FrameDescriptor out = Described(expected);
      ASSERT_TRUE(reference->Render(&fake, &from, &to, &out, &time));
      // With a background, the effect's output is laid over pictures[0] in place.
      if (inputs == 3) {
        IFrameProcessor* processor = real.object->NewFrameProcessor();
        const FrameDescriptor background = Described(*render.pictures[0]);
        ASSERT_TRUE(processor->Composite(&out, &out, &background, 0));
        processor->Release();
      }
      // Must match byte for byte.
      EXPECT_EQ(render.output.frame.Snapshot(), expected.frame.Snapshot());
    }
    component->Release();
    reference->Release();
  }
  // With every effect released, the plug-in reports it can unload and holds no host reference.
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxOk);
  EXPECT_EQ(host.references, 0);
}

}  // namespace
}  // namespace tw::testing
