// Every effect the factory creates, driven as a careless or hostile host
// might drive it: values no control can produce, progress outside 0..1,
// frames of one pixel, clips of different sizes and formats, upward rows,
// fields, and an allocator that refuses one request at a time. Whatever
// comes in, a render never writes outside the out frame's pixels, never
// touches the clips, gives back everything it takes, and answers true only
// when it did its work. A new effect joins by being in the factory.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/default_params.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::Effect;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::TestFrame;
using testing::TimeAt;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<int32_t> CreatedEffects() {
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < kEffectCount; ++i)
    if (Effect effect{NewEffect(i)}) indices.push_back(i);
  return indices;
}

std::string EffectName(const ::testing::TestParamInfo<int32_t>& info) {
  std::string name;
  for (const char* c = Effect(NewEffect(info.param))->GetName(); *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// One host frame: size, format and the row layout the host chose.
struct Shape {
  int32_t width, height, format;
  int32_t gap = 8;       // bytes between rows beyond the pixels
  bool upward = false;   // negative stride
  bool bottomUp = false; // the descriptor's flag
};

struct Frames {
  Shape from, to, out;
};

Frames Same(Shape shape) { return {shape, shape, shape}; }

// The clips and the out frame of one render, with what the clips held.
struct Scene {
  explicit Scene(const Frames& f)
      : from(f.from.width, f.from.height, f.from.format, f.from.gap, f.from.upward),
        to(f.to.width, f.to.height, f.to.format, f.to.gap, f.to.upward),
        out(f.out.width, f.out.height, f.out.format, f.out.gap, f.out.upward) {
    from.descriptor.bottomUp = f.from.bottomUp;
    to.descriptor.bottomUp = f.to.bottomUp;
    out.descriptor.bottomUp = f.out.bottomUp;
    from.FillPattern(11);
    to.FillPattern(12);
    out.FillPattern(13);
    fromBefore = from.Snapshot();
    toBefore = to.Snapshot();
  }
  TestFrame from, to, out;
  std::vector<uint8_t> fromBefore, toBefore;
};

class Conformance : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    effect_.reset(NewEffect(GetParam()));
    ASSERT_NE(effect_, nullptr);
    for (int32_t i = 0;; ++i) {
      ParamDescriptor d = {};
      if (!effect_->GetParamInfo(i, &d)) break;
      descriptors_.push_back(d);
    }
  }

  std::vector<ParamEntry> Defaults() const { return testing::DefaultParams(effect_.get()); }

  // Renders one scene and checks what must hold whatever the outcome; the
  // out frame's bytes are left in `scene`.
  bool Render(Scene* scene, std::vector<ParamEntry> params, const TimeRecord& time,
              FakeMemoryAllocator* allocator = nullptr) {
    FakeVideoHost host(std::move(params));
    host.allocator = allocator;
    const bool rendered = effect_->Render(&host, &scene->from.descriptor, &scene->to.descriptor,
                                          &scene->out.descriptor, &time);
    EXPECT_TRUE(scene->out.GuardsIntact()) << "wrote outside the out frame's pixels";
    EXPECT_EQ(scene->from.Snapshot(), scene->fromBefore) << "changed the outgoing clip";
    EXPECT_EQ(scene->to.Snapshot(), scene->toBefore) << "changed the incoming clip";
    EXPECT_EQ(host.references, 0) << "kept the host";
    if (allocator) testing::ExpectAllGivenBack(*allocator);
    return rendered;
  }

  // Renders the frames with the values at mid-transition. An effect may
  // refuse a choice its table does not offer, leaving the out frame as the
  // host filled it; everything else must render.
  void ExpectRenderedOrChoiceRefused(const Frames& frames, const std::vector<ParamEntry>& params,
                                     const std::string& what) {
    Scene scene(frames);
    const std::vector<uint8_t> before = scene.out.Snapshot();
    if (Render(&scene, params, TimeAt(0.5))) return;
    bool offered = true;
    for (size_t p = 0; p < params.size(); ++p)
      if (descriptors_[p].kind == kParamChoice &&
          static_cast<uint32_t>(params[p].value.choice) >= static_cast<uint32_t>(descriptors_[p].choiceCount))
        offered = false;
    EXPECT_FALSE(offered) << what << ": not rendered";
    EXPECT_EQ(scene.out.Snapshot(), before) << what << ": refused, yet wrote the out frame";
  }

  // The out frame's bytes after a render of the frames with the defaults.
  std::vector<uint8_t> Reference(const Frames& frames, const TimeRecord& time) {
    Scene scene(frames);
    EXPECT_TRUE(Render(&scene, Defaults(), time));
    return scene.out.Snapshot();
  }

  Effect effect_;
  std::vector<ParamDescriptor> descriptors_;
};

// The i-th hostile value of a parameter's kind (each kind cycles through its own).
ParamEntry HostileEntry(int32_t kind, size_t i) {
  static const float floats[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -1.0f, 2.0f};
  static const int32_t choices[] = {-1, 1000, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max()};
  static const int32_t colours[] = {-1, std::numeric_limits<int32_t>::min(), 0x7FFFFFFF};
  static const int32_t checks[] = {-1, 2, std::numeric_limits<int32_t>::min()};
  ParamEntry e = {};
  e.kind = kind;
  switch (kind) {
    case kParamSlider:
      e.value.slider = floats[i % std::size(floats)];
      break;
    case kParamPoint:
      e.value.point.x = floats[i % std::size(floats)];
      e.value.point.y = floats[(i + 3) % std::size(floats)];
      break;
    case kParamChoice:
      e.value.choice = choices[i % std::size(choices)];
      break;
    case kParamColour:
      e.value.colour = colours[i % std::size(colours)];
      break;
    case kParamCheckBox:
      e.value.checked = checks[i % std::size(checks)];
      break;
    default:
      std::memset(&e.value, 0xFF, sizeof e.value);
      break;
  }
  return e;
}

constexpr size_t kHostileVariants = 7;

TEST_P(Conformance, RendersAnyParameterValues) {
  for (const int32_t format : {kFormatBgra8, kFormatBgraFloat}) {
    const Frames frames = Same({6, 5, format});
    // Every parameter hostile at once, then each alone among defaults.
    for (size_t v = 0; v < kHostileVariants; ++v) {
      std::vector<ParamEntry> all = Defaults();
      for (size_t p = 0; p < all.size(); ++p) all[p] = HostileEntry(descriptors_[p].kind, v);
      ExpectRenderedOrChoiceRefused(frames, all, "all hostile, variant " + std::to_string(v));
      for (size_t p = 0; p < all.size(); ++p) {
        std::vector<ParamEntry> one = Defaults();
        one[p] = all[p];
        ExpectRenderedOrChoiceRefused(frames, one,
                                      std::string(descriptors_[p].name) + " hostile, variant " + std::to_string(v));
      }
    }
  }
}

TEST_P(Conformance, ProgressOutsideTheTransitionCountsAsItsNearestEnd) {
  const Frames frames = Same({7, 6, kFormatBgra8});
  const std::vector<uint8_t> start = Reference(frames, TimeAt(0.0));
  const std::vector<uint8_t> end = Reference(frames, TimeAt(1.0));
  const struct {
    double progress;
    bool atEnd;
  } cases[] = {
      {-0.01, false},
      {1.003, true},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), true},
      {-std::numeric_limits<double>::infinity(), false},
      {-1e300, false},
      {1e300, true},
  };
  for (const auto& c : cases) {
    Scene scene(frames);
    ASSERT_TRUE(Render(&scene, Defaults(), TimeAt(c.progress))) << c.progress;
    EXPECT_EQ(scene.out.Snapshot(), c.atEnd ? end : start) << "progress " << c.progress;
  }
}

TEST_P(Conformance, RendersTinyMismatchedAndUpwardFrames) {
  const struct {
    Frames frames;
    uint32_t flags;
    int16_t fieldCode;
  } cases[] = {
      {Same({1, 1, kFormatBgra8}), kTimeProgressValid, 3},
      {Same({1, 1, kFormatArgb8}), kTimeProgressValid, 3},
      {Same({1, 1, kFormatBgraFloat}), kTimeProgressValid, 3},
      {Same({1, 1, kFormatArgbFloat}), kTimeProgressValid, 3},
      {Same({2, 3, kFormatBgra8}), kTimeProgressValid, 3},
      {Same({2, 3, kFormatArgbFloat}), kTimeProgressValid, 3},
      {Same({4, 4, kFormatArgb8}), kTimeProgressValid, 3},
      {Same({4, 4, kFormatBgraFloat}), kTimeProgressValid, 3},
      {Same({5, 1, kFormatBgra8}), kTimeProgressValid, 3},
      {Same({5, 1, kFormatArgbFloat}), kTimeProgressValid, 3},
      // Clips and out frame of different sizes, then of different formats.
      {{{5, 4, kFormatBgra8}, {3, 6, kFormatBgra8}, {4, 5, kFormatBgra8}}, kTimeProgressValid, 3},
      {{{3, 3, kFormatBgra8}, {4, 4, kFormatBgra8}, {9, 7, kFormatBgra8}}, kTimeProgressValid, 3},
      {{{6, 5, kFormatBgraFloat}, {6, 5, kFormatBgra8}, {6, 5, kFormatArgb8}}, kTimeProgressValid, 3},
      {{{6, 5, kFormatArgb8}, {5, 6, kFormatArgbFloat}, {6, 6, kFormatBgraFloat}}, kTimeProgressValid, 3},
      // Rows without a gap, rows at falling addresses, bottom-up pictures.
      {Same({6, 5, kFormatBgra8, 0}), kTimeProgressValid, 3},
      {Same({6, 5, kFormatBgra8, 8, true}), kTimeProgressValid, 3},
      {Same({6, 5, kFormatBgraFloat, 4, true, true}), kTimeProgressValid, 3},
      {{{6, 5, kFormatBgra8, 0, false, true}, {6, 5, kFormatBgra8}, {6, 5, kFormatBgra8, 4, true}},
       kTimeProgressValid, 3},
      // Fields, and a field code on a record that does not allow fields.
      {Same({8, 3, kFormatBgra8}), kTimeProgressValid | kTimeMayBeField, 1},
      {Same({8, 3, kFormatBgraFloat}), kTimeProgressValid | kTimeMayBeField, 2},
      {Same({1, 1, kFormatBgra8}), kTimeProgressValid | kTimeMayBeField, 0},
      {Same({8, 3, kFormatBgra8}), kTimeProgressValid, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (const double progress : {0.0, 0.5, 1.0}) {
      Scene scene(cases[i].frames);
      FakeMemoryAllocator allocator;
      EXPECT_TRUE(Render(&scene, Defaults(), TimeAt(progress, cases[i].flags, cases[i].fieldCode),
                         &allocator))
          << "case " << i << " at " << progress;
    }
  }
}

TEST_P(Conformance, RefusesFloatRowsThatAreNotWholeFloats) {
  // A float frame whose rows lie 3 bytes beyond the pixels cannot be read as
  // floats; 8-bit frames with such rows are fine.
  const Shape odd = {4, 3, kFormatBgraFloat, 3};
  const Shape even = {4, 3, kFormatBgraFloat};
  for (const Frames& frames : {Frames{odd, even, even}, Frames{even, odd, even}, Frames{even, even, odd}}) {
    Scene scene(frames);
    const std::vector<uint8_t> before = scene.out.Snapshot();
    EXPECT_FALSE(Render(&scene, Defaults(), TimeAt(0.5)));
    EXPECT_EQ(scene.out.Snapshot(), before) << "wrote into a refused render";
  }
  // Nor one whose pixels start between two floats (a refused render reads
  // nothing, so the rows running two bytes into the guard do no harm).
  for (int moved = 0; moved < 3; ++moved) {
    Scene scene(Same(even));
    TestFrame* frames[] = {&scene.from, &scene.to, &scene.out};
    frames[moved]->descriptor.pixels += 2;
    const std::vector<uint8_t> before = scene.out.Snapshot();
    EXPECT_FALSE(Render(&scene, Defaults(), TimeAt(0.5))) << "frame " << moved;
    EXPECT_EQ(scene.out.Snapshot(), before) << "wrote into a refused render";
  }
  Scene bytes(Same({4, 3, kFormatArgb8, 3}));
  EXPECT_TRUE(Render(&bytes, Defaults(), TimeAt(0.5)));
}

// The host allocator refuses its first request, then (in a new render) its
// second, and so on until a render makes no more requests than were let
// through. Each render either does its whole work, the same as with an
// allocator that serves everything, or answers false.
TEST_P(Conformance, AllocatorRefusingAnyOneRequestFailsCleanly) {
  const struct {
    Frames frames;
    int32_t rowPadding;
  } cases[] = {
      {Same({6, 5, kFormatBgra8}), 0},
      {Same({6, 5, kFormatArgb8}), 0},
      {{{6, 5, kFormatArgbFloat}, {5, 6, kFormatBgra8}, {6, 6, kFormatBgraFloat}}, 0},
      {Same({6, 5, kFormatBgra8}), 4},
      // Host images with rows of a whole number of pixels but not of floats.
      {Same({6, 5, kFormatBgraFloat}), 2},
      {Same({6, 5, kFormatBgra8}), 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TimeRecord time = TimeAt(0.4);
    const std::vector<uint8_t> expected = Reference(cases[i].frames, time);
    for (int32_t refused = 0; refused < 1000; ++refused) {
      Scene scene(cases[i].frames);
      FakeMemoryAllocator allocator;
      allocator.refusedRequest = refused;
      allocator.rowPadding = cases[i].rowPadding;
      if (Render(&scene, Defaults(), time, &allocator)) {
        EXPECT_EQ(scene.out.Snapshot(), expected) << "case " << i << ": true after refusal " << refused;
      }
      if (allocator.requests <= refused) break;
    }
  }
}

TEST_P(Conformance, TwoRendersOfOneFrameAreIdentical) {
  for (const int32_t format : {kFormatBgra8, kFormatArgb8, kFormatBgraFloat, kFormatArgbFloat}) {
    const Frames frames = Same({9, 7, format});
    EXPECT_EQ(Reference(frames, TimeAt(0.3)), Reference(frames, TimeAt(0.3))) << "format " << format;
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, Conformance, ::testing::ValuesIn(CreatedEffects()), EffectName);

}  // namespace
}  // namespace tw
