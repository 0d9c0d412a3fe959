// Every effect the factory creates, driven as a careless or hostile host
// might drive it: values no control can produce, progress outside 0..1,
// frames of one pixel, clips of different sizes and formats, upward rows,
// fields, and an allocator that refuses one request at a time. Whatever
// comes in, a render never writes outside the out frame's pixels, never
// touches the clips, gives back everything it takes, answers true only when
// it did its work and otherwise leaves a whole, opaque picture, and works no
// more for a slider value than the range it reads sliders in allows. A new
// effect joins by being in the factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/image_buffer.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/transition_curve.h"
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
constexpr float kLargest = std::numeric_limits<float>::max();         // 3.4028235e38
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();  // 1.4e-45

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

// Every pixel of the frame has opaque alpha.
bool Opaque(TestFrame& frame) {
  const FrameDescriptor& d = frame.descriptor;
  const int32_t alpha = AlphaChannelOf(d.format);
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) {
      if (d.bytesPerPixel == 16) {
        float a;
        std::memcpy(&a, frame.Pixel(x, y) + 4 * alpha, 4);
        if (a != 1.0f) return false;
      } else if (frame.Pixel(x, y)[alpha] != 255) {
        return false;
      }
    }
  return true;
}

// The out frame's bytes a failed render leaves: the plain cross-fade of the
// clips at the weight `crossFade` gives at the time's progress, blended in
// the outgoing clip's format (the incoming one converted to it), converted
// into the out frame over the three frames' common area, every out pixel
// opaque.
std::vector<uint8_t> PlainCrossFade(const Frames& frames, float crossFade, const TimeRecord& time) {
  Scene scene(frames);
  ImageBuffer from, to, out, incoming, blend, area;
  from.WrapFrame(&scene.from.descriptor);
  to.WrapFrame(&scene.to.descriptor);
  out.WrapFrame(&scene.out.descriptor);
  const int32_t w = std::min({from.width, to.width, out.width}), h = std::min({from.height, to.height, out.height});
  const float weight = TransitionCurve(FrameProgress(time), crossFade, 0).weight;
  const ImageBuffer* second = &to;
  if (to.format != from.format) {
    EXPECT_TRUE(incoming.Allocate(w, h, from.bytesPerPixel, nullptr, from.format, false) &&
                ConvertImage(&to, &incoming));
    second = &incoming;
  }
  EXPECT_TRUE(blend.Allocate(w, h, from.bytesPerPixel, nullptr, from.format, false) &&
              WeightedBlend(&from, second, &blend, 1.0f - weight, weight));
  area.SubRect(out, 0, 0, w, h);
  EXPECT_TRUE(out.format == from.format ? CopyImage(&blend, &area) : ConvertImage(&blend, &area));
  EXPECT_TRUE(SetChannel(&out, 255, AlphaChannelOf(out.format)));
  return scene.out.Snapshot();
}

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

  // The default of the slider named `name`.
  float SliderDefault(const char* name) const {
    for (const ParamDescriptor& d : descriptors_)
      if (d.kind == kParamSlider && std::strcmp(d.name, name) == 0) return d.defaultValue.slider;
    ADD_FAILURE() << "no slider " << name;
    return 0;
  }

  // Effects whose layering, when its images cannot be had, leaves a picture
  // of their own (their tests pin it) rather than the plain cross-fade.
  bool KeepsItsOwnPictureOnFailure() const { return std::strcmp(effect_->GetName(), "Paper Collage") == 0; }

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

// Slider values no control gives: not numbers, infinite, the largest and
// the smallest floats either way, beyond the range sliders are read in, and
// its ends.
constexpr float kHostileFloats[] = {kNaN,     kInf,   -kInf,      kLargest,   -kLargest, kSmallest, -kSmallest,
                                    1e30f,    -1e30f, 1e4f,       3.0f,       -1.0f,     2.0f};
constexpr size_t kHostileVariants = std::size(kHostileFloats);

// The i-th hostile value of a parameter's kind (each kind cycles through its own).
ParamEntry HostileEntry(int32_t kind, size_t i) {
  const auto& floats = kHostileFloats;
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
// allocator that serves everything, or answers false and leaves the plain
// cross-fade (or, for an effect with a picture of its own for a failed
// step, that picture, opaque and the same whichever request failed there).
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
    const std::vector<uint8_t> plain = PlainCrossFade(cases[i].frames, SliderDefault("Cross Fade"), time);
    std::vector<uint8_t> own;
    for (int32_t refused = 0; refused < 1000; ++refused) {
      Scene scene(cases[i].frames);
      FakeMemoryAllocator allocator;
      allocator.refusedRequest = refused;
      allocator.rowPadding = cases[i].rowPadding;
      const std::string what = "case " + std::to_string(i) + ", refusal " + std::to_string(refused);
      if (Render(&scene, Defaults(), time, &allocator)) {
        EXPECT_EQ(scene.out.Snapshot(), expected) << what << ": true, yet not the whole work";
      } else if (scene.out.Snapshot() != plain) {
        EXPECT_TRUE(KeepsItsOwnPictureOnFailure()) << what << ": false, and not the plain cross-fade";
        EXPECT_TRUE(Opaque(scene.out)) << what;
        if (own.empty()) own = scene.out.Snapshot();
        EXPECT_EQ(scene.out.Snapshot(), own) << what << ": another picture of its own";
      }
      if (allocator.requests <= refused) break;
    }
  }
}

// A slider value beyond the range sliders are read in (-1..2) renders as the
// nearest end of that range: the same picture from the same requests to the
// host's allocator (which sees the sizes the sliders drive in the images and
// blocks they make), so no stored or automated value makes an effect's work
// grow past what the range allows. The picture is large enough that the
// range's own sizes stay inside it, where the bounds of each size by the
// picture do not hide the difference.
TEST_P(Conformance, SlidersBeyondTheirRangeWorkAsTheRangesEnds) {
  const Frames frames = Same({40, 32, kFormatBgra8});
  const TimeRecord time = TimeAt(0.5);
  struct Outcome {
    bool rendered;
    std::vector<uint8_t> pixels;
    std::vector<int64_t> images;  // bytes of each image asked for, in order
    std::vector<uint32_t> blocks;
  };
  const auto render = [&](const std::vector<ParamEntry>& params) {
    Scene scene(frames);
    FakeMemoryAllocator allocator;
    Outcome o;
    o.rendered = Render(&scene, params, time, &allocator);
    o.pixels = scene.out.Snapshot();
    for (const auto& r : allocator.imageRequests)
      o.images.push_back(static_cast<int64_t>(r.width) * r.height * r.bytesPerPixel);
    o.blocks = allocator.blockRequests;
    return o;
  };
  for (size_t p = 0; p < descriptors_.size(); ++p) {
    if (descriptors_[p].kind != kParamSlider) continue;
    std::vector<ParamEntry> params = Defaults();
    const auto renderWith = [&](float value) {
      params[p] = testing::SliderEntry(value);
      return render(params);
    };
    const Outcome lowest = renderWith(kSliderLowest), highest = renderWith(kSliderHighest);
    const struct {
      float value;
      const Outcome& as;
    } cases[] = {{3.0f, highest},     {1e4f, highest},      {1e30f, highest},       {kLargest, highest},
                 {kInf, highest},     {-1.0000001f, lowest}, {-1e4f, lowest},       {-kLargest, lowest},
                 {-kInf, lowest}};
    for (const auto& c : cases) {
      const Outcome o = renderWith(c.value);
      const std::string what = std::string(descriptors_[p].name) + " " + std::to_string(c.value);
      EXPECT_TRUE(o.rendered) << what;
      EXPECT_EQ(o.images, c.as.images) << what << ": other images than the range's end";
      EXPECT_EQ(o.blocks, c.as.blocks) << what << ": other blocks than the range's end";
      EXPECT_EQ(o.pixels, c.as.pixels) << what << ": another picture than the range's end";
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
