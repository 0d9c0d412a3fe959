// The render entry: which renders the library sees, with which descriptors
// and time records, for each field mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/adapters/rtfx/rtfx_testing.h"

namespace tw::testing {
namespace {

using namespace rtfx;

// Each test gets a fresh temporary plug-in folder with the stub library, one transition object and
// a clip whose parameters that object defined. Renders reach the stub library, and the tests read
// what it recorded.
class RtfxRenderTest : public ::testing::Test {
 protected:
  // Renders a frame of `height` rows at the context's current time.
  Result Render(int32_t height) { return Render(height, &clip.context); }
  // Fresh 16-pixel-wide frames are made on every call, so the pointers the stub records can only
  // be compared with the frames of the latest call. Input 0 is the incoming frame and input 1 the
  // outgoing one: the tests expect the library's `to` from input 0 and its `from` from input 1.
  Result Render(int32_t height, IContext* context) {
    output = std::make_unique<HostFrame>(16, height);
    incoming = std::make_unique<HostFrame>(16, height);
    outgoing = std::make_unique<HostFrame>(16, height);
    HostInput in0(incoming.get()), in1(outgoing.get());
    HostInputList inputs;
    inputs.inputs = {&in0, &in1};
    return object->Render(output.get(), &inputs, context, &time, 0);
  }
  // Valid only after SetUp has checked that the stub library is loaded.
  const StubLibraryState& stub() const { return *folder.stubLibrary(); }
  void SetUp() override {
    ASSERT_NE(object.object, nullptr);
    ASSERT_NE(folder.stubLibrary(), nullptr);
  }

  // Declaration order matters: the object is made from the folder's plug-in and the clip from the
  // object. They are destroyed in reverse, so the object is released before the folder and its
  // copies go.
  PluginFolder folder;
  TransitionRef object{folder.NewTransition()};
  HostClip clip{object.object};
  HostTimeInfo time;
  std::unique_ptr<HostFrame> output, incoming, outgoing;
};

// 2.0 s into a 4.0 s transition at 25 frames per second.
TEST_F(RtfxRenderTest, AProgressiveFrameRendersOnceWithItsPlaceInTheTransition) {
  // The value one float step above 1 still expects the square flags. Only 16/15 adds a flag and
  // carries the inverse aspect in the record.
  for (const float aspect : {1.0f, 1.0f + 1e-7f, 16.0f / 15.0f}) {
    SCOPED_TRACE(aspect);
    const int32_t before = stub().renderCount;
    // The clip starts at 10000 ticks, so 12000 is 2.0 s in. At 1000 ticks per second and 40 ticks
    // per frame that is frame 50 at 25 fps, and 2.0 of 4.0 s gives progress 0.5.
    clip.context.current = Ticks25(12000);
    time.pixelAspect = aspect;
    ASSERT_EQ(Render(6), kResultOk);
    ASSERT_EQ(stub().renderCount, before + 1);
    // `before` picks this iteration's render, since the stub's records pile up across the loop.
    const StubRender& render = stub().renders[before];
    EXPECT_EQ(render.effectIndex, kTestEffect);
    EXPECT_EQ(render.from.pixels, outgoing->Pixels());
    EXPECT_EQ(render.to.pixels, incoming->Pixels());
    EXPECT_EQ(render.out.pixels, output->Pixels());
    EXPECT_EQ(render.out.height, 6);
    EXPECT_EQ(render.out.rowStride, output->RowBytes());
    EXPECT_EQ(render.out.bytesPerPixel, 4);
    EXPECT_EQ(render.time.size, 56);
    EXPECT_DOUBLE_EQ(render.time.progress, 0.5);
    EXPECT_DOUBLE_EQ(render.time.position, 2.0);
    EXPECT_DOUBLE_EQ(render.time.duration, 4.0);
    EXPECT_DOUBLE_EQ(render.time.frameRate, 25.0);
    EXPECT_EQ(render.time.frameNumber, 50);
    EXPECT_EQ(render.time.fieldCode, 3);
    if (aspect == 16.0f / 15.0f) {
      EXPECT_EQ(render.time.flags, 0x4Fu);
      EXPECT_DOUBLE_EQ(render.time.pixelAspect, 1.0 / aspect);
    } else {
      EXPECT_EQ(render.time.flags, 0x0Fu);
    }
  }
}

// A host without frames per tick or with an empty transition still gets a
// usable record: 30 fps, progress 0.
TEST_F(RtfxRenderTest, TimingWithoutRateOrDurationStaysFinite) {
  // A zero third time value leaves the rate unknown, so 30 fps is assumed and 2.0 s gives frame
  // 60. The zero-tick duration keeps progress at 0 instead of dividing by the empty span.
  clip.context.current = RtfxTime{12000, 1000, 0};
  clip.context.duration = RtfxTime{0, 1000, 40};
  ASSERT_EQ(Render(6), kResultOk);
  const TimeRecord& record = stub().renders[0].time;
  EXPECT_DOUBLE_EQ(record.frameRate, 30.0);
  EXPECT_EQ(record.progress, 0.0);
  EXPECT_DOUBLE_EQ(record.position, 2.0);
  EXPECT_EQ(record.frameNumber, 60);
}

// Both fields: the first at row 0, the second at row 1, each every other
// row; the field times follow the dominance.
TEST_F(RtfxRenderTest, BothFieldsRenderTwoFieldsInTheHostsOrder) {
  // With an odd height the first field takes rows 0, 2, ..., 574, which is 288 rows of 575, and
  // the second field gets 287. Dominance 1 swaps which field time each pass gets.
  const struct {
    int32_t height, dominance, firstRows, secondRows;
    double firstPosition, secondPosition;
  } cases[] = {
      {576, 0, 288, 288, 2.0, 2.02},
      {575, 0, 288, 287, 2.0, 2.02},
      {576, 1, 288, 288, 2.02, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const int32_t before = stub().renderCount;
    // The context's current time stays at the clip start, so the record's frame number is 0, while
    // each pass's position comes from its field time.
    time.fieldMode = 1;
    time.whichFields = 2;
    time.dominance = c.dominance;
    // 12000 and 12020 ticks are 2.0 s and 2.02 s past the clip's 10000-tick start.
    time.fieldTimes[0] = Ticks25(12000);
    time.fieldTimes[1] = Ticks25(12020);
    ASSERT_EQ(Render(c.height), kResultOk);
    ASSERT_EQ(stub().renderCount, before + 2);
    for (int field = 0; field < 2; ++field) {
      const StubRender& render = stub().renders[before + field];
      const int32_t rows = field == 0 ? c.firstRows : c.secondRows;
      EXPECT_EQ(render.time.fieldCode, field + 1);
      EXPECT_EQ(render.time.flags, 0x2Fu);
      EXPECT_EQ(render.time.frameNumber, 0);  // the passes keep the record's frame number
      EXPECT_NEAR(render.time.position, field == 0 ? c.firstPosition : c.secondPosition, 1e-9);
      EXPECT_NEAR(render.time.progress, render.time.position / 4.0, 1e-12);
      // Every descriptor of a pass, the output and both inputs alike, starts `field` rows into its
      // frame and doubles the row stride to step over the other field's rows.
      for (const auto& [descriptor, frame] : {std::pair{render.out, output.get()}, std::pair{render.from, outgoing.get()},
                                             std::pair{render.to, incoming.get()}}) {
        EXPECT_EQ(descriptor.height, rows);
        EXPECT_EQ(descriptor.rowStride, 2 * frame->RowBytes());
        EXPECT_EQ(descriptor.pixels, frame->Pixels() + field * frame->RowBytes());
      }
    }
  }
}

TEST_F(RtfxRenderTest, OneFieldRendersOnceAtTheFirstFieldTime) {
  // For 5 rows, which 0 takes rows 0, 2 and 4 and which 1 takes rows 1 and 3, starting one row in.
  // The field code is which + 1, and the time is fieldTimes[0], 13000 ticks: 3.0 s, frame 75.
  for (const int32_t which : {0, 1}) {
    const int32_t before = stub().renderCount;
    time.fieldMode = 1;
    time.whichFields = which;
    time.fieldTimes[0] = Ticks25(13000);
    ASSERT_EQ(Render(5), kResultOk);
    ASSERT_EQ(stub().renderCount, before + 1);
    const StubRender& render = stub().renders[before];
    EXPECT_EQ(render.time.fieldCode, which + 1);
    EXPECT_DOUBLE_EQ(render.time.position, 3.0);
    EXPECT_EQ(render.time.frameNumber, 75);
    EXPECT_EQ(render.out.height, which == 0 ? 3 : 2);
    EXPECT_EQ(render.out.pixels, output->Pixels() + which * output->RowBytes());
  }
}

// The host may render without a context: every field mode renders at the
// record's default place (a single field keeps the frame's code, as the
// timing has nothing to say), both fields each with its own rows and code.
TEST_F(RtfxRenderTest, WithoutAContextEveryFieldModeRendersAtTheStart) {
  struct Pass {
    int16_t fieldCode;
    int32_t rows, firstRow;
  };
  const struct {
    int32_t fieldMode, whichFields;
    std::vector<Pass> passes;
  } cases[] = {
      {0, 0, {{3, 5, 0}}},
      {1, 0, {{3, 3, 0}}},
      {1, 1, {{3, 2, 1}}},
      {1, 2, {{1, 3, 0}, {2, 2, 1}}},
  };
  // At 5 rows, mode 0 renders the whole frame, one field renders 3 rows from row 0 or 2 rows from
  // row 1, and both fields render 3 rows and then 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fieldMode << "/" << c.whichFields);
    const int32_t before = stub().renderCount;
    time.fieldMode = c.fieldMode;
    time.whichFields = c.whichFields;
    // Dominance 1 and distinct field times are set so that any use of them would show. Without a
    // context, every pass sits at position 0 of a one-second span at 30 fps.
    time.dominance = 1;
    time.fieldTimes[0] = Ticks25(12000);
    time.fieldTimes[1] = Ticks25(12020);
    ASSERT_EQ(Render(5, nullptr), kResultOk);
    ASSERT_EQ(stub().renderCount, before + static_cast<int32_t>(c.passes.size()));
    for (size_t i = 0; i < c.passes.size(); ++i) {
      const StubRender& render = stub().renders[before + i];
      EXPECT_EQ(render.time.fieldCode, c.passes[i].fieldCode);
      EXPECT_EQ(render.time.flags, 0x0Fu);
      EXPECT_EQ(render.time.position, 0.0);
      EXPECT_EQ(render.time.progress, 0.0);
      EXPECT_EQ(render.time.duration, 1.0);
      EXPECT_EQ(render.time.frameRate, 30.0);
      EXPECT_EQ(render.out.height, c.passes[i].rows);
      EXPECT_EQ(render.out.pixels, output->Pixels() + c.passes[i].firstRow * output->RowBytes());
    }
  }
}

TEST_F(RtfxRenderTest, UnknownFieldModesAndMissingFramesRenderNothing) {
  // Field mode 2 is not one the adapter renders: the call still returns OK, but the stub sees no
  // render.
  time.fieldMode = 2;
  EXPECT_EQ(Render(4), kResultOk);
  EXPECT_EQ(stub().renderCount, 0);

  HostFrame frame(4, 4);
  HostInput withFrame(&frame), withoutFrame(nullptr);
  HostInputList one, missing;
  one.inputs = {&withFrame};
  missing.inputs = {&withFrame, &withoutFrame};
  // A list with a single input, and a list whose second input has no frame, both fail before
  // rendering, even with a null output, and leave no reference on the frame.
  EXPECT_EQ(object->Render(&frame, &one, &clip.context, &time, 0), kResultMissingInput);
  EXPECT_EQ(object->Render(&frame, &missing, &clip.context, &time, 0), kResultMissingInput);
  EXPECT_EQ(object->Render(nullptr, &missing, &clip.context, &time, 0), kResultMissingInput);
  EXPECT_EQ(frame.references, 0);
  EXPECT_EQ(stub().renderCount, 0);
}

// What the effect reads: the stored values, and the defaults where the
// stored block has none or of another kind.
TEST_F(RtfxRenderTest, TheEffectReadsTheStoredBlockConformedToItsParameters) {
  // Only four entries are stored. Entry 0's slider value reaches the effect. Entry 3 holds a check
  // box where the effect has a colour, so the colour default is used. Entry 4 lies beyond the
  // count, so its default is used as well.
  ParamBlock stored{};
  stored.count = 4;
  stored.entries[0] = SliderEntry(0.75f);
  stored.entries[3] = CheckBoxEntry(false);  // a colour's place
  clip.context.Block()->value = PersistedParams::Write(stored);
  ASSERT_EQ(Render(4), kResultOk);
  const StubRender& render = stub().renders[0];
  for (int32_t i = 0; i < kStubParamCount; ++i) EXPECT_TRUE(render.paramRead[i]) << i;
  EXPECT_EQ(render.params[0].value.slider, 0.75f);
  EXPECT_EQ(render.params[3].kind, kParamColour);
  EXPECT_EQ(render.params[3].value.colour, kStubParams[3].defaultValue.colour);
  EXPECT_EQ(render.params[4].value.checked, kStubParams[4].defaultValue.checked);
}

TEST_F(RtfxRenderTest, PrepareAsksTheHostServiceForInputZerosFrame) {
  // Prepare records its arguments and returns 9, so the test can see that the adapter's Prepare
  // passes the service's result back unchanged.
  class Service final : public HostObject<IPrepareService> {
   public:
    Result TW_RTFX_CALL Prepare(IBase* caller, IFrame* frame, int32_t a, int32_t b) override {
      seen = {caller, frame, a, b};
      return 9;
    }
    struct {
      IBase* caller;
      IFrame* frame;
      int32_t a, b;
    } seen{};

   private:
    // QueryInterface for any interface other than the prepare service fails.
    void* Answer(const Guid& iid) override {
      return IsEqualGuid(iid, kIidPrepareService) ? static_cast<IPrepareService*>(this) : nullptr;
    }
  } service;
  HostFrame zero(4, 4), one(4, 4);
  HostInput in0(&zero), in1(&one), none(nullptr);
  HostInputList inputs, missing;
  inputs.inputs = {&in0, &in1};
  missing.inputs = {&in0, &none};
  EXPECT_EQ(object->Prepare(&service, &inputs), 9);
  EXPECT_EQ(service.seen.caller, &service);
  EXPECT_EQ(service.seen.frame, &zero);
  EXPECT_EQ(service.seen.a, 512);
  EXPECT_EQ(service.seen.b, 64);
  // When input 1 has no frame, Prepare fails with missing input. The final check shows that every
  // reference taken during both calls was given back.
  EXPECT_EQ(object->Prepare(&service, &missing), kResultMissingInput);
  EXPECT_EQ(zero.references + one.references + service.references, 0);
}

}  // namespace
}  // namespace tw::testing
