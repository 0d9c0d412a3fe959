// One work call of a transition, rendered through the stub effects library
// (which records what it is handed): the surfaces locked and described, the
// frame's time, the hard cut of the preview bypass, failed locks and renders
// that cannot run.
#include <gtest/gtest.h>

#include <memory>

#include "adapters/link/lib_link.h"
#include "adapters/vegas/render/preview_bypass.h"
#include "tests/adapters/support/adapter_testing.h"
#include "tests/adapters/vegas/render/test_surface.h"
#include "tests/adapters/vegas/vegas_testing.h"

namespace tw::testing {
namespace {

using namespace vegas;

// Odd-sized pictures; the first test's clip and its expected 8 by 6 picture size are worked out
// from these.
constexpr int32_t kWidth = 13, kHeight = 9;
constexpr int32_t kStubN = kStubParamCount;

// The stub library loaded from beside the test, its state cleared.
struct StubLink {
  // Loads the stub from the test's own folder and reads its shared state. It zeroes the render
  // count and the failure switch, so each test sees only its own renders. Then it takes the
  // library object from the GetEffectsLibrary export.
  StubLink() {
    module = LoadLibraryW((ProgramFolder() + kStubLibraryFile).c_str());
    state = StubLibraryStateOf(module);
    // With no state the library stays null, and each test's ASSERT_NE on it stops before anything
    // is used.
    if (state == nullptr) return;  // the test stops on the null library
    state->renderCount = 0;
    state->failRender = false;
    library = FindExport<GetEffectsLibraryProc>(module, "GetEffectsLibrary")();
  }
  // The library object is released before FreeLibrary, since its code lives in the module being
  // unloaded.
  ~StubLink() {
    if (library != nullptr) library->Release();
    if (module != nullptr) FreeLibrary(module);
  }
  HMODULE module = nullptr;
  StubLibraryState* state = nullptr;
  IEffectLibrary* library = nullptr;
};

struct SurfaceLayout {
  uint32_t format;
  int32_t rowPadding;
  bool bottomUp;
};
// Premultiplied, unpadded and top-down: a layout the render hands to the library in place, with no
// unpack or pack.
constexpr SurfaceLayout kPlain = {DXPF_PMARGB32, 0, false};

// Opaque pictures, different for each seed.
void FillOpaque(TestSurface& surface, int32_t seed) {
  // Alpha is 255, so premultiplied and straight bytes are equal and pictures of either form
  // compare byte for byte; channel 0 at (1, 0) with seed 1 is 7 + 1 = 8.
  surface.Fill([seed](int32_t x, int32_t y, int c) { return c == 3 ? 255 : (x * 7 + y * 13 + c * 50 + seed) & 0xFF; });
}

// A transition of the stub's effect 3 over three surfaces.
struct RenderFixture {
  // Members are built in declaration order. DescribeEffect fills params and presets before the
  // transition object is built from them, so those fields must stay declared ahead of object. A
  // null library gives a null effect.
  RenderFixture(IEffectLibrary* library, SurfaceLayout outLayout = kPlain, SurfaceLayout in0 = kPlain,
                SurfaceLayout in1 = kPlain, int32_t effectIndex = kEffectDotMatrix)
      : output("output", kWidth, kHeight, outLayout.format, outLayout.rowPadding, outLayout.bottomUp, &log),
        input0("input0", kWidth, kHeight, in0.format, in0.rowPadding, in0.bottomUp, &log),
        input1("input1", kWidth, kHeight, in1.format, in1.rowPadding, in1.bottomUp, &log),
        effect(library != nullptr ? library->CreateEffect(effectIndex) : nullptr),
        presetCount(DescribeEffect(effect, kStubN, params, presets)),
        object(params, kStubN, presets, presetCount, library, effectIndex) {
    FillOpaque(input0, 1);
    FillOpaque(input1, 101);
    // Every output byte starts at 0x33, so bytes the render leaves alone stay recognisable.
    output.Fill([](int32_t, int32_t, int) { return 0x33; });
    ::IUnknown* inputs[2] = {input0.unknown(), input1.unknown()};
    ::IUnknown* outputs[1] = {output.unknown()};
    // The setup hands the transition its two input surfaces and one output; a failure here shows
    // as a failed expectation in each test using the fixture.
    EXPECT_EQ(object.Setup(inputs, 2, outputs, 1, 0), S_OK);
  }
  // Only the effect is released here; the library belongs to StubLink, which each test declares
  // before the fixture so that it outlives it.
  ~RenderFixture() {
    if (effect != nullptr) effect->Release();
  }

  // Shared by the three surfaces, which append their lock and release events to it; declared
  // first, so it is built before them and destroyed after them.
  std::vector<std::string> log;
  TestSurface output, input0, input1;
  IVideoEffect* effect;
  EffectParams params;
  ParamRecord presets[kPresetSlots] = {};
  int32_t presetCount;
  TestTransition object;
};

// Sets the preview bypass for a scope.
struct Bypass {
  // The flag is global; the destructor clears it so that later tests render through the library
  // again.
  Bypass() { TransitionPreviewBypass = 1; }
  ~Bypass() { TransitionPreviewBypass = 0; }
};

TEST(VegasRender, DescribesThePicturesAndTheFrameTimeAsTheLibraryExpects) {
  const SurfaceLayout kPadded = {DXPF_PMARGB32, 12, false};
  const SurfaceLayout kBottomUp = {DXPF_PMARGB32, 0, true};
  const SurfaceLayout kStraight = {DXPF_ARGB32, 8, false};
  const struct {
    const char* name;
    SurfaceLayout out, in0, in1;
  } kLayouts[] = {
      {"all in place", kPlain, kPlain, kPlain},
      {"padded, converted and bottom-up", kBottomUp, kPadded, kStraight},
      {"all converted", kStraight, kStraight, kStraight},
  };
  // The clip spans x 2 to 10 and y 1 to 7, half-open, so each described picture is 13 - 5 = 8 by 9
  // - 3 = 6 pixels.
  const DXBounds clip = Bounds(2, 1, kWidth - 3, kHeight - 2);
  const int32_t width = kWidth - 5, height = kHeight - 3;
  for (const auto& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    StubLink stub;
    ASSERT_NE(stub.library, nullptr);
    RenderFixture f(stub.library, layout.out, layout.in0, layout.in1);
    // No placement: the clip is rendered where it lies.
    ASSERT_EQ(f.object.Execute(nullptr, &clip, nullptr), S_OK);
    ASSERT_EQ(stub.state->renderCount, 1);
    const StubRender& render = stub.state->renders[0];
    EXPECT_EQ(render.effectIndex, kEffectDotMatrix);
    const struct {
      const FrameDescriptor& picture;
      TestSurface& surface;
      uint32_t lockFlags;
      const IID& pointer;
    } kPictures[] = {
        {render.from, f.input0, 0, kIidDXARGBReadPtr},
        {render.to, f.input1, 0, kIidDXARGBReadPtr},
        {render.out, f.output, DXLOCKF_READWRITE, kIidDXARGBReadWritePtr},
    };
    for (const auto& picture : kPictures) {
      SCOPED_TRACE(picture.surface.name);
      // Premultiplied samples are wanted: those surfaces are rendered in place.
      const bool inPlace = picture.surface.sampleFormat() == DXPF_PMARGB32;
      EXPECT_EQ(picture.picture.width, width);
      EXPECT_EQ(picture.picture.height, height);
      // In-place pictures keep the surface's own pitch, which is negative for the bottom-up
      // output, and start at the clip's corner; converted ones use a packed buffer of 8 * 4 = 32
      // bytes a row.
      EXPECT_EQ(picture.picture.rowStride, inPlace ? picture.surface.pitch() : width * 4);
      if (inPlace) {
        EXPECT_EQ(picture.picture.pixels, picture.surface.Pixel(2, 1));
      }
      EXPECT_EQ(picture.picture.bytesPerPixel, 4);
      EXPECT_EQ(picture.picture.hostWord1, 0);
      EXPECT_EQ(picture.picture.hostWord2, 0);
      EXPECT_EQ(picture.picture.format, kFormatBgra8);
      // Every picture is described top-down, even the bottom-up output, whose row order is carried
      // by the negative stride.
      EXPECT_EQ(picture.picture.bottomUp, 0);
      // Inputs are locked with flags 0 for a read pointer, the output read-write for a read-write
      // pointer.
      EXPECT_EQ(picture.surface.lastLockFlags, picture.lockFlags);
      EXPECT_TRUE(IsEqualIID(picture.surface.lastLockIid, picture.pointer));
      // Every sample pointer has been released by the time the render returns.
      EXPECT_EQ(picture.surface.pointersAlive, 0);
      // Each converted surface, the output included, is unpacked once before the render.
      EXPECT_EQ(picture.surface.unpacks, inPlace ? 0 : 1);
    }
    // Only a converted output is packed back; inputs never are.
    EXPECT_EQ(f.output.packs, layout.out.format == DXPF_ARGB32 ? 1 : 0);
    EXPECT_EQ(f.input0.packs + f.input1.packs, 0);
    // Locks go output, input 0, input 1, and they are released in the reverse order.
    EXPECT_EQ(f.log, (std::vector<std::string>{"lock output", "lock input0", "lock input1", "release input1",
                                               "release input0", "release output"}));
  }

  // Both timed cases read the same output timing record and expect position 2.0 and frame 50 = 2.0
  // × 25, while the expected duration is 4.0 at progress 0.5 and 1.0 at progress 0. Without a
  // timing answer, position, rate and frame are 0 and duration is 1.0.
  const struct {
    const char* name;
    bool answersTiming;
    float progress;
    double position, duration, rate;
    int32_t frame;
  } kTimes[] = {
      {"2 s at 25 frames a second", true, 0.5f, 2.0, 4.0, 25.0, 50},
      {"at the start", true, 0.0f, 2.0, 1.0, 25.0, 50},
      {"no timing", false, 0.5f, 0.0, 1.0, 0.0, 0},
  };
  for (const auto& time : kTimes) {
    SCOPED_TRACE(time.name);
    StubLink stub;
    ASSERT_NE(stub.library, nullptr);
    RenderFixture f(stub.library);
    f.output.answersTiming = time.answersTiming;
    f.output.timing = FrameTimingRecord{1.0, 25.0, 20000000};
    // The inputs answer too, so the expectations show that only the output's answer is used.
    f.input0.answersTiming = f.input1.answersTiming = true;  // not read
    f.object.SetProgress(time.progress);
    ASSERT_EQ(f.object.Execute(nullptr, nullptr, nullptr), S_OK);
    const TimeRecord& record = stub.state->renders[0].time;
    // Size, flags and field code are expected to be the same whatever the timing.
    EXPECT_EQ(record.size, 56);
    EXPECT_EQ(record.flags, 0x1Fu);
    EXPECT_EQ(record.progress, time.progress);
    EXPECT_EQ(record.position, time.position);
    EXPECT_EQ(record.duration, time.duration);
    EXPECT_EQ(record.frameRate, time.rate);
    EXPECT_EQ(record.frameNumber, time.frame);
    EXPECT_EQ(record.fieldCode, 3);
  }
}

TEST(VegasRender, TheLibraryReadsTheFramesValuesOfItsOwnKinds) {
  StubLink stub;
  ASSERT_NE(stub.library, nullptr);
  RenderFixture f(stub.library);
  ParamRecord record = EmptyRecord(kStubN);
  // A distinct value for each parameter (40, 41, ...), so a value read from the wrong slot shows.
  for (int32_t i = 0; i < kStubN; ++i) record.values[i].choice = 40 + i;
  // The record goes in through the object's parameter interface, the way a frame's values are set.
  f.object.Get<IParamAccess>(kIidParamAccess)->PutRecord(&record);
  ASSERT_EQ(f.object.Execute(nullptr, nullptr, nullptr), S_OK);
  const StubRender& render = stub.state->renders[0];
  for (int32_t i = 0; i < kStubN; ++i) {
    // The stub reads every parameter during the render and sees the record's value.
    EXPECT_TRUE(render.paramRead[i]) << i;
    EXPECT_EQ(render.params[i].value.choice, 40 + i) << i;
  }

  // Another kind, or an index past the effect's parameters, is refused and
  // leaves the entry alone.
  ParamEntry entry{};
  entry.value.choice = -1;
  entry.kind = 77;
  // Parameter 0 is read as a slider below, so asking for it as a choice is the wrong kind; kStubN
  // and -1 lie past either end.
  EXPECT_FALSE(f.object.host.GetParam(0, &entry, kParamChoice));
  EXPECT_FALSE(f.object.host.GetParam(kStubN, &entry, kParamSlider));
  EXPECT_FALSE(f.object.host.GetParam(-1, &entry, kParamSlider));
  EXPECT_EQ(entry.value.choice, -1);
  // The right kind copies the value, 40 from the record, and leaves the entry's kind as the caller
  // set it.
  EXPECT_TRUE(f.object.host.GetParam(0, &entry, kParamSlider));
  EXPECT_EQ(entry.value.choice, 40);
  EXPECT_EQ(entry.kind, 77);

  // The library finds no allocator on the object.
  void* allocator = &entry;
  // The out pointer starts non-null, so the test sees the refusal clear it.
  EXPECT_EQ(f.object.host.QueryInterface(kIidIMemoryAllocator, &allocator), kNoInterface);
  EXPECT_EQ(allocator, nullptr);
  HostInfo info{};
  f.object.host.GetHostInfo(&info);
  EXPECT_STREQ(info.hostTag, "VEGAS");
  EXPECT_STREQ(info.helpFile, L"Help/TintwellVegas.chm");
}

TEST(VegasRender, PreviewBypassCutsToEitherInputByItsOwnRows) {
  // Input 0 in place with padded rows, input 1 converted: each is read with
  // its own stride.
  const SurfaceLayout kPadded = {DXPF_PMARGB32, 20, false};
  // Straight samples in a bottom-up picture; at alpha 255 its bytes equal the premultiplied
  // output's, so rows compare directly.
  const SurfaceLayout kStraight = {DXPF_ARGB32, 0, true};
  const struct {
    float progress;
    bool incoming;
  } kCuts[] = {{0.0f, false}, {0.5f, false}, {0.5001f, true}, {1.0f, true}};
  Bypass bypass;
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.progress);
    StubLink stub;
    ASSERT_NE(stub.library, nullptr);
    RenderFixture f(stub.library, kPlain, kPadded, kStraight);
    f.object.SetProgress(cut.progress);
    ASSERT_EQ(f.object.Execute(nullptr, nullptr, nullptr), S_OK);
    // Rows compares content top first without padding, so pictures padded or ordered differently
    // can still match.
    EXPECT_EQ(f.output.Rows(), (cut.incoming ? f.input1 : f.input0).Rows());
    // The bypass copies the picture without calling the library.
    EXPECT_EQ(stub.state->renderCount, 0);
  }

  // An empty region copies nothing.
  StubLink stub;
  ASSERT_NE(stub.library, nullptr);
  RenderFixture f(stub.library);
  const std::vector<uint8_t> before = f.output.Rows();
  // Zero rows high across the full width. The bypass is still set here, so this calls the cut
  // directly with an empty region, and the output bytes must stay as they were.
  const DXWorkInfo empty = {Bounds(0, 0, kWidth, 0), Bounds(0, 0, kWidth, 0)};
  BOOL go = TRUE;
  EXPECT_EQ(RenderTransition(empty, &go, TransitionRender{f.object, f.object.state, &f.object.host, stub.library,
                                                         kEffectDotMatrix}),
            S_OK);
  EXPECT_EQ(f.output.Rows(), before);
}

TEST(VegasRender, AFailedLockReleasesTheLocksAlreadyTaken) {
  // A failure code for the refused lock; the test only checks that it comes back unchanged.
  constexpr HRESULT kRefused = static_cast<HRESULT>(0x887A0005);
  // Expected logs for a refusal at each of the three locks. The refused surface logs nothing,
  // since LockSurface returns before noting a lock, and the earlier locks are released newest
  // first.
  const struct {
    const char* surface;
    std::vector<std::string> log;
  } kFailures[] = {
      {"output", {}},
      {"input0", {"lock output", "release output"}},
      {"input1", {"lock output", "lock input0", "release input0", "release output"}},
  };
  for (const auto& failure : kFailures) {
    SCOPED_TRACE(failure.surface);
    StubLink stub;
    ASSERT_NE(stub.library, nullptr);
    RenderFixture f(stub.library);
    for (TestSurface* surface : {&f.output, &f.input0, &f.input1}) {
      if (surface->name == failure.surface) surface->lockResult = kRefused;
    }
    // The refused lock's own result is the execution's result.
    EXPECT_EQ(f.object.Execute(nullptr, nullptr, nullptr), kRefused);
    EXPECT_EQ(f.log, failure.log);
    EXPECT_EQ(f.output.pointersAlive + f.input0.pointersAlive + f.input1.pointersAlive, 0);
    EXPECT_EQ(stub.state->renderCount, 0);
  }

  // A surface that claims its samples in place and gives no address for them.
  {
    StubLink stub;
    ASSERT_NE(stub.library, nullptr);
    RenderFixture f(stub.library);
    // The input still reports premultiplied samples, so the render expects an address from the
    // native view; without one it fails and releases what it locked.
    f.input1.addressable = false;
    EXPECT_EQ(f.object.Execute(nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(f.output.pointersAlive + f.input0.pointersAlive + f.input1.pointersAlive, 0);
    EXPECT_EQ(stub.state->renderCount, 0);
  }

  // The "do" bounds must cover the output's.
  StubLink stub;
  ASSERT_NE(stub.library, nullptr);
  RenderFixture f(stub.library);
  // The first bounds stop one column short of the output's 13; they are refused before any surface
  // is locked.
  const DXWorkInfo narrow = {Bounds(0, 0, kWidth - 1, kHeight), Bounds(0, 0, kWidth, kHeight)};
  BOOL go = TRUE;
  EXPECT_EQ(RenderTransition(narrow, &go, TransitionRender{f.object, f.object.state, &f.object.host,
                                                          stub.library, kEffectDotMatrix}),
            E_INVALIDARG);
  EXPECT_TRUE(f.log.empty());
}

TEST(VegasRender, ARenderThatCannotRunShowsThePlainInputAndFails) {
  // A null library (the fixture then has no effect), an effect index one past the last, and a
  // library render made to fail.
  const struct {
    const char* name;
    bool library;
    int32_t effect;
    bool failRender;
  } kCases[] = {
      {"no library", false, kEffectDotMatrix, false},
      {"no effect", true, kEffectCount, false},
      {"a failed render", true, kEffectDotMatrix, true},
  };
  // A converted output with padded rows, so the fallback picture has to be packed back.
  const SurfaceLayout kStraight = {DXPF_ARGB32, 4, false};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const float progress : {0.25f, 0.75f}) {
      SCOPED_TRACE(progress);
      StubLink stub;
      ASSERT_NE(stub.library, nullptr);
      // The failure switch is set on the freshly cleared stub before the fixture creates the
      // effect.
      stub.state->failRender = c.failRender;
      RenderFixture f(c.library ? stub.library : nullptr, kStraight, kPlain, kPlain, c.effect);
      f.object.SetProgress(progress);
      EXPECT_EQ(f.object.Execute(nullptr, nullptr, nullptr), E_FAIL);
      // The fallback is the same cut as the bypass: input 1 above one half, input 0 otherwise.
      EXPECT_EQ(f.output.Rows(), (progress > 0.5f ? f.input1 : f.input0).Rows());
      // Exactly one pack: the fallback picture written into the converted output.
      EXPECT_EQ(f.output.packs, 1);
    }
  }
}

}  // namespace
}  // namespace tw::testing
