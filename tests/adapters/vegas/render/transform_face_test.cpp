// A transition object's DirectX Transform face as a host drives it: setups
// it refuses and the references it gives back, executions over a clip and
// at a placement, inputs of different sizes presented centred at one size,
// and the base's other answers (picking, generation, flags, quality, bounds
// mapping, in/out information, site). The pictures are checked through the
// preview bypass's hard cut, which shows an input as the work call sees it.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "adapters/vegas/render/effect_transform.h"
#include "adapters/vegas/render/preview_bypass.h"
#include "tests/adapters/vegas/render/test_surface.h"
#include "tests/adapters/vegas/vegas_testing.h"

namespace tw::testing {
namespace {

using namespace vegas;

constexpr int32_t kWidth = 13, kHeight = 9;

template <class Face>
Face* Query(::IUnknown* object, REFIID iid) {
  // On success the caller holds a reference to the face and must release it.
  void* face = nullptr;
  return SUCCEEDED(object->QueryInterface(iid, &face)) ? static_cast<Face*>(face) : nullptr;
}

// A Watercolor transition without a library, and its faces.
struct Transition {
  // Built with no library, as the Watercolor class; the IDXEffect face holds a reference of its
  // own.
  Transition() {
    void* face = nullptr;
    EXPECT_EQ(EffectTransform::Create(kTransitionClasses[kEffectWatercolor], nullptr, nullptr, kIidDXTransform, &face),
              S_OK);
    transform = static_cast<IDXTransform*>(face);
    properties = Query<IDXEffect>(transform, kIidDXEffect);
  }
  ~Transition() {
    // The effect face is released first, so the transform's final Release must return 0, which
    // catches any reference a test leaked.
    properties->Release();
    EXPECT_EQ(transform->Release(), 0u);
  }
  IDXTransform* transform;
  IDXEffect* properties;
};

// Sets the preview bypass for a scope.
struct Bypass {
  // The flag is global; it is cleared on scope exit so other tests are unaffected.
  Bypass() { TransitionPreviewBypass = 1; }
  ~Bypass() { TransitionPreviewBypass = 0; }
};

// Opaque, so premultiplied and straight surfaces of the same picture hold equal bytes.
void FillOpaque(TestSurface& surface, int32_t seed) {
  surface.Fill([seed](int32_t x, int32_t y, int c) { return c == 3 ? 255 : (x * 7 + y * 13 + c * 50 + seed) & 0xFF; });
}

// Only x and y are set; every other field stays zero.
DXVector Point(int32_t x, int32_t y) {
  DXVector point{};
  point.d[0] = x;
  point.d[1] = y;
  return point;
}

TEST(VegasTransformFace, SetupTakesTwoSurfacesAndAnOutputAndRefusesTheRest) {
  TestSurface a("a", kWidth, kHeight, DXPF_PMARGB32), b("b", kWidth, kHeight, DXPF_PMARGB32),
      out("out", kWidth, kHeight, DXPF_PMARGB32), notSurface("not a surface", kWidth, kHeight, DXPF_PMARGB32);
  // This surface answers only IUnknown, so setups that need its surface face fail with
  // E_NOINTERFACE.
  notSurface.answersSurface = false;
  ::IUnknown* const two[] = {a.unknown(), b.unknown()};
  ::IUnknown* const three[] = {a.unknown(), b.unknown(), a.unknown()};
  ::IUnknown* const oneNull[] = {a.unknown(), nullptr};
  ::IUnknown* const oneForeign[] = {a.unknown(), notSurface.unknown()};
  ::IUnknown* const output[] = {out.unknown()};
  ::IUnknown* const outputs[] = {out.unknown(), out.unknown()};
  ::IUnknown* const nullOutput[] = {nullptr};
  ::IUnknown* const foreignOutput[] = {notSurface.unknown()};
  // A null array with a count of 2 is a missing pointer (E_POINTER), while a null array with count
  // 0 is a wrong count (E_INVALIDARG).
  const struct {
    const char* name;
    ::IUnknown* const* inputs;
    ULONG inputCount;
    ::IUnknown* const* outputs;
    ULONG outputCount;
    HRESULT result;
  } kRefused[] = {
      {"one input", two, 1, output, 1, E_INVALIDARG},
      {"three inputs", three, 3, output, 1, E_INVALIDARG},
      {"no output", two, 2, output, 0, E_INVALIDARG},
      {"two outputs", two, 2, outputs, 2, E_INVALIDARG},
      {"outputs without inputs", nullptr, 0, output, 1, E_INVALIDARG},
      {"no input array", nullptr, 2, output, 1, E_POINTER},
      {"no output array", two, 2, nullptr, 1, E_POINTER},
      {"a null input", oneNull, 2, output, 1, E_INVALIDARG},
      {"a null output", two, 2, nullOutput, 1, E_INVALIDARG},
      {"an input that is no surface", oneForeign, 2, output, 1, E_NOINTERFACE},
      {"an output that is no surface", two, 2, foreignOutput, 1, E_NOINTERFACE},
  };
  Bypass bypass;
  Transition t;
  // With no setup there is nothing to execute.
  EXPECT_EQ(t.transform->Execute(nullptr, nullptr, nullptr), E_UNEXPECTED) << "before a setup";
  // Each refusal is tried before and after a good setup, to show that it neither makes a setup nor
  // undoes one.
  for (const bool afterSetup : {false, true}) {
    SCOPED_TRACE(afterSetup ? "after a setup" : "before a setup");
    if (afterSetup) {
      ASSERT_EQ(t.transform->Setup(two, 2, output, 1, 0), S_OK);
    }
    for (const auto& refused : kRefused) {
      SCOPED_TRACE(refused.name);
      EXPECT_EQ(t.transform->Setup(refused.inputs, refused.inputCount, refused.outputs, refused.outputCount, 0),
                refused.result);
      // Nothing of the refused setup is kept; an earlier one still stands.
      EXPECT_EQ(notSurface.references, 0);
      EXPECT_EQ(t.transform->Execute(nullptr, nullptr, nullptr), afterSetup ? S_OK : E_UNEXPECTED);
    }
  }
  // The good setup holds references on its surfaces; an empty setup drops them all and leaves
  // nothing to execute.
  EXPECT_GT(a.references + b.references + out.references, 0);
  EXPECT_EQ(t.transform->Setup(nullptr, 0, nullptr, 0, 0), S_OK);
  EXPECT_EQ(a.references + b.references + out.references, 0);
  EXPECT_EQ(t.transform->Execute(nullptr, nullptr, nullptr), E_UNEXPECTED) << "after clearing";
}

TEST(VegasTransformFace, ExecutesAClipAtAPlacementCutToTheOutput) {
  TestSurface input0("input0", kWidth, kHeight, DXPF_PMARGB32), input1("input1", kWidth, kHeight, DXPF_PMARGB32),
      output("output", 20, 15, DXPF_ARGB32, 4);
  FillOpaque(input0, 1);
  FillOpaque(input1, 101);
  ::IUnknown* const inputs[] = {input0.unknown(), input1.unknown()};
  ::IUnknown* const outputs[] = {output.unknown()};
  const DXBounds clip = Bounds(2, 1, 8, 6);
  // Placement (17, 12) leaves only 20 - 17 = 3 columns and 15 - 12 = 3 rows of the output, so only
  // Bounds(2, 1, 5, 4) of the 6 by 5 clip is read.
  const DXVector inside = Point(5, 4), pastTheEdge = Point(17, 12);
  // read is the part of input 0 that lands with its top-left at (left, top); with no placement a
  // clip lands where it lies.
  const struct {
    const char* name;
    const DXBounds* clip;
    const DXVector* placement;
    DXBounds read;      // of input 0
    int32_t left, top;  // where it lands
  } kExecutions[] = {
      {"all where it lies", nullptr, nullptr, Bounds(0, 0, kWidth, kHeight), 0, 0},
      {"a clip where it lies", &clip, nullptr, clip, 2, 1},
      {"a clip placed", &clip, &inside, clip, 5, 4},
      {"a clip placed past the output's edge", &clip, &pastTheEdge, Bounds(2, 1, 5, 4), 17, 12},
  };
  Bypass bypass;
  for (const auto& execution : kExecutions) {
    SCOPED_TRACE(execution.name);
    Transition t;
    // The same output is used in every case, so it is refilled each time.
    output.Fill([](int32_t, int32_t, int) { return 0x33; });
    ASSERT_EQ(t.transform->Setup(inputs, 2, outputs, 1, 0), S_OK);
    ASSERT_EQ(t.transform->Execute(nullptr, execution.clip, execution.placement), S_OK);
    for (int32_t y = 0; y < 15; ++y) {
      for (int32_t x = 0; x < 20; ++x) {
        // Output (x, y) maps back to input 0 at (x - left + read's left, y - top + read's top);
        // outside read the output keeps 0x33.
        const int32_t sx = x - execution.left + execution.read.u[0].from;
        const int32_t sy = y - execution.top + execution.read.u[1].from;
        const bool written = sx >= execution.read.u[0].from && sx < execution.read.u[0].to &&
                             sy >= execution.read.u[1].from && sy < execution.read.u[1].to;
        const std::vector<uint8_t> expected =
            written ? std::vector<uint8_t>(input0.Pixel(sx, sy), input0.Pixel(sx, sy) + 4)
                    : std::vector<uint8_t>(4, 0x33);
        ASSERT_EQ(std::vector<uint8_t>(output.Pixel(x, y), output.Pixel(x, y) + 4), expected) << x << ", " << y;
      }
    }
  }

  // Nothing left to produce, and records of another form.
  Transition t;
  ASSERT_EQ(t.transform->Setup(inputs, 2, outputs, 1, 0), S_OK);
  // x 13 to 18 lies wholly past the 13-pixel inputs, and placement (20, 0) sits on the output's
  // right edge: in both cases there is nothing to produce, so S_FALSE.
  const DXBounds outside = Bounds(kWidth, 0, kWidth + 5, kHeight);
  const DXVector offTheOutput = Point(20, 0);
  EXPECT_EQ(t.transform->Execute(nullptr, &outside, nullptr), S_FALSE);
  EXPECT_EQ(t.transform->Execute(nullptr, nullptr, &offTheOutput), S_FALSE);
  DXBounds continuous = clip;
  // Only discrete bounds and vectors are accepted; continuous ones are refused.
  continuous.type = DXBT_CONTINUOUS;
  DXVector continuousPoint = inside;
  continuousPoint.type = DXBT_CONTINUOUS;
  EXPECT_EQ(t.transform->Execute(nullptr, &continuous, nullptr), E_INVALIDARG);
  EXPECT_EQ(t.transform->Execute(nullptr, nullptr, &continuousPoint), E_INVALIDARG);
}

TEST(VegasTransformFace, InputsOfDifferentSizesArePresentedCentredAtOneSize) {
  // The larger size in each direction comes from a different input.
  TestSurface wide("wide", 13, 5, DXPF_PMARGB32), tall("tall", 6, 9, DXPF_ARGB32, 8, true),
      output("output", 13, 9, DXPF_PMARGB32);
  FillOpaque(wide, 1);
  FillOpaque(tall, 101);
  ::IUnknown* const inputs[] = {wide.unknown(), tall.unknown()};
  ::IUnknown* const outputs[] = {output.unknown()};
  // The common size is 13 by 9; wide is centred at top (9 - 5) / 2 = 2 and tall at left (13 - 6) /
  // 2 = 3, rounded down.
  const struct {
    float progress;
    TestSurface& shown;
    int32_t left, top, width, height;  // where it lies in the common size
  } kCuts[] = {{0.0f, wide, 0, 2, 13, 5}, {1.0f, tall, 3, 0, 6, 9}};
  Bypass bypass;
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.shown.name);
    Transition t;
    output.Fill([](int32_t, int32_t, int) { return 0x33; });
    ASSERT_EQ(t.transform->Setup(inputs, 2, outputs, 1, 0), S_OK);
    // Progress 0 cuts to input 0 and progress 1 to input 1.
    ASSERT_EQ(t.properties->put_Progress(cut.progress), S_OK);
    ASSERT_EQ(t.transform->Execute(nullptr, nullptr, nullptr), S_OK);
    for (int32_t y = 0; y < 9; ++y) {
      for (int32_t x = 0; x < 13; ++x) {
        const int32_t sx = x - cut.left, sy = y - cut.top;
        std::vector<uint8_t> expected(4, 0);  // transparent black around the input
        if (sx >= 0 && sy >= 0 && sx < cut.width && sy < cut.height) {
          // Stored straight in the tall input; the output holds premultiplied
          // samples, which equal straight ones at full alpha.
          expected.assign(cut.shown.Pixel(sx, sy), cut.shown.Pixel(sx, sy) + 4);
        }
        ASSERT_EQ(std::vector<uint8_t>(output.Pixel(x, y), output.Pixel(x, y) + 4), expected) << x << ", " << y;
      }
    }
    // The host still sees its own surfaces as the inputs.
    ::IUnknown* current = nullptr;
    // Input 1 is reported as the host's tall surface itself, with a reference the test releases.
    EXPECT_EQ(t.transform->GetInOutInfo(FALSE, 1, nullptr, nullptr, nullptr, &current), S_OK);
    EXPECT_EQ(current, tall.unknown());
    if (current != nullptr) current->Release();
    // Every sample pointer, the centred input's included, is released after the execution.
    EXPECT_EQ(wide.pointersAlive + tall.pointersAlive + output.pointersAlive, 0);
  }

  // A centred input's own lock failure is the execution's.
  constexpr HRESULT kRefused = static_cast<HRESULT>(0x887A0005);
  // Only the tall input refuses; its failure code comes back from Execute and nothing stays
  // locked.
  tall.lockResult = kRefused;
  {
    Transition t;
    ASSERT_EQ(t.transform->Setup(inputs, 2, outputs, 1, 0), S_OK);
    EXPECT_EQ(t.transform->Execute(nullptr, nullptr, nullptr), kRefused);
    EXPECT_EQ(wide.pointersAlive + tall.pointersAlive + output.pointersAlive, 0);
  }
  // Each Transition has been destroyed, so no reference to the surfaces remains.
  EXPECT_EQ(wide.references + tall.references + output.references, 0);
}

TEST(VegasTransformFace, AnswersTheBasesOtherQuestions) {
  Transition t;
  // Declared after t and so destroyed before it; the empty setup at the end releases t's
  // references to them first.
  TestSurface a("a", kWidth, kHeight, DXPF_PMARGB32), b("b", kWidth, kHeight, DXPF_PMARGB32),
      out("out", kWidth, kHeight, DXPF_PMARGB32);
  ::IUnknown* const inputs[] = {a.unknown(), b.unknown()};
  ::IUnknown* const outputs[] = {out.unknown()};

  // Picking is not offered.
  auto* pick = Query<IDXSurfacePick>(t.transform, kIidDXSurfacePick);
  ASSERT_NE(pick, nullptr);
  const DXVector point = Point(1, 1);
  DXVector picked{};
  ULONG index = 7;
  // index is preset so that the refusal is seen to leave no pick.
  EXPECT_EQ(pick->PointPick(&point, &index, &picked), E_NOTIMPL);
  pick->Release();

  // The generation moves with every change, and on request.
  ULONG generation = 0, next = 0;
  ASSERT_EQ(t.transform->GetGenerationId(&generation), S_OK);
  // Each change must raise the generation by exactly one: the explicit increment, the setup and
  // the property changes alike.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> kChanges = {
      {"increment", [&] { return t.transform->IncrementGenerationId(FALSE); }},
      {"setup", [&] { return t.transform->Setup(inputs, 2, outputs, 1, 0); }},
      {"progress", [&] { return t.properties->put_Progress(0.5f); }},
      {"quality", [&] { return t.transform->SetQuality(0.75f); }},
      {"flags", [&] { return t.transform->SetMiscFlags(DXTMF_DITHER_OUTPUT); }},
  };
  for (const auto& [name, change] : kChanges) {
    SCOPED_TRACE(name);
    ASSERT_EQ(change(), S_OK);
    ASSERT_EQ(t.transform->GetGenerationId(&next), S_OK);
    EXPECT_EQ(next, generation + 1);
    generation = next;
  }
  ULONG bytes = 0;
  EXPECT_EQ(t.transform->GetObjectSize(&bytes), S_OK);
  EXPECT_EQ(bytes, sizeof(EffectTransform));

  // Flags: bounds, placement and dithering are supported, blending is not.
  DWORD flags = 0;
  ASSERT_EQ(t.transform->GetMiscFlags(&flags), S_OK);
  // DITHER_OUTPUT is present because of the flags change above; the other three are the
  // supported-feature bits.
  EXPECT_EQ(flags, DXTMF_DITHER_OUTPUT | DXTMF_DITHER_SUPPORTED | DXTMF_BOUNDS_SUPPORTED | DXTMF_PLACEMENT_SUPPORTED);
  EXPECT_EQ(t.transform->SetMiscFlags(DXTMF_BLEND_WITH_OUTPUT), E_INVALIDARG);
  // An unknown option bit is refused as well.
  EXPECT_EQ(t.transform->SetMiscFlags(1u << 2), E_INVALIDARG);
  EXPECT_EQ(t.transform->SetMiscFlags(0), S_OK);
  ASSERT_EQ(t.transform->GetMiscFlags(&flags), S_OK);
  // Setting 0 clears every option bit, dithering included.
  EXPECT_EQ(flags & DXTMF_OPTION_MASK, 0u);

  // Quality within [0, 1].
  float quality = 0.0f;
  EXPECT_EQ(t.transform->SetQuality(1.5f), E_INVALIDARG);
  EXPECT_EQ(t.transform->SetQuality(-0.1f), E_INVALIDARG);
  ASSERT_EQ(t.transform->GetQuality(&quality), S_OK);
  // The refused values leave the 0.75 set in the changes above.
  EXPECT_EQ(quality, 0.75f);

  // Bounds map one to one; the union of inputs reaches the output.
  const DXBounds both[] = {Bounds(2, 3, 5, 7), Bounds(1, 4, 6, 5)};
  DXBounds mapped{};
  // The union of the input bounds: x from min(2, 1) = 1 to max(5, 6) = 6, and y from min(3, 4) = 3
  // to max(7, 5) = 7.
  ASSERT_EQ(t.transform->MapBoundsIn2Out(both, 2, 0, &mapped), S_OK);
  EXPECT_EQ(mapped.u[0].from, 1);
  EXPECT_EQ(mapped.u[0].to, 6);
  EXPECT_EQ(mapped.u[1].from, 3);
  EXPECT_EQ(mapped.u[1].to, 7);
  // Output to input maps one to one: Bounds(1, 4, 6, 5) comes back unchanged.
  ASSERT_EQ(t.transform->MapBoundsOut2In(0, &both[1], 1, &mapped), S_OK);
  EXPECT_EQ(mapped.u[0].from, 1);
  EXPECT_EQ(mapped.u[1].to, 5);
  // Output index 1, input counts of 3 and 0, and a null array are refused.
  EXPECT_EQ(t.transform->MapBoundsIn2Out(both, 2, 1, &mapped), E_INVALIDARG);
  EXPECT_EQ(t.transform->MapBoundsIn2Out(both, 3, 0, &mapped), E_INVALIDARG);
  EXPECT_EQ(t.transform->MapBoundsIn2Out(both, 0, 0, &mapped), E_INVALIDARG);
  EXPECT_EQ(t.transform->MapBoundsIn2Out(nullptr, 1, 0, &mapped), E_POINTER);
  // Input index 2 and output index 1 are out of range; a null result pointer is E_POINTER.
  EXPECT_EQ(t.transform->MapBoundsOut2In(0, &both[0], 2, &mapped), E_INVALIDARG);
  EXPECT_EQ(t.transform->MapBoundsOut2In(1, &both[0], 0, &mapped), E_INVALIDARG);
  EXPECT_EQ(t.transform->MapBoundsOut2In(0, &both[0], 0, nullptr), E_POINTER);

  // In/out information: two required inputs and one output, all surfaces.
  for (const auto& [isOutput, count] : {std::pair<BOOL, ULONG>{FALSE, 2}, {TRUE, 1}}) {
    SCOPED_TRACE(isOutput ? "output" : "inputs");
    for (ULONG i = 0; i < count; ++i) {
      DWORD inOut = 99;
      GUID ids[2] = {};
      ULONG idCount = 2;
      ::IUnknown* current = nullptr;
      ASSERT_EQ(t.transform->GetInOutInfo(isOutput, i, &inOut, ids, &idCount, &current), S_OK);
      EXPECT_EQ(inOut, 0u);
      EXPECT_EQ(idCount, 1u);
      EXPECT_TRUE(IsEqualIID(ids[0], kIidDXSurface));
      EXPECT_EQ(current, isOutput ? out.unknown() : inputs[i]);
      if (current != nullptr) current->Release();
    }
    ::IUnknown* current = a.unknown();
    EXPECT_EQ(t.transform->GetInOutInfo(isOutput, count, nullptr, nullptr, nullptr, &current), S_FALSE);
    EXPECT_EQ(current, nullptr);
  }
  GUID id{};
  // An id array given with no count pointer is refused.
  EXPECT_EQ(t.transform->GetInOutInfo(FALSE, 0, nullptr, &id, nullptr, nullptr), E_POINTER);

  // The site is kept counted and given back.
  auto* withSite = Query<IObjectWithSite>(t.transform, IID_IObjectWithSite);
  ASSERT_NE(withSite, nullptr);
  void* site = &id;
  // Before any SetSite the site is empty: E_FAIL, with the out pointer cleared.
  EXPECT_EQ(withSite->GetSite(IID_IUnknown, &site), E_FAIL);
  EXPECT_EQ(site, nullptr);
  EXPECT_EQ(withSite->GetSite(IID_IUnknown, nullptr), E_POINTER);
  ASSERT_EQ(withSite->SetSite(a.unknown()), S_OK);
  // SetSite took a reference. GetSite's extra one is released below, and SetSite(nullptr) drops
  // the held one, leaving one fewer than held.
  const int32_t held = a.references;
  ASSERT_EQ(withSite->GetSite(IID_IUnknown, &site), S_OK);
  EXPECT_EQ(site, a.unknown());
  static_cast<::IUnknown*>(site)->Release();
  EXPECT_EQ(withSite->SetSite(nullptr), S_OK);
  EXPECT_EQ(a.references, held - 1);
  withSite->Release();

  // Null out pointers are refused.
  EXPECT_EQ(t.transform->GetGenerationId(nullptr), E_POINTER);
  EXPECT_EQ(t.transform->GetObjectSize(nullptr), E_POINTER);
  EXPECT_EQ(t.transform->GetMiscFlags(nullptr), E_POINTER);
  EXPECT_EQ(t.transform->GetQuality(nullptr), E_POINTER);
  // Releases the three surfaces before they go out of scope ahead of t.
  EXPECT_EQ(t.transform->Setup(nullptr, 0, nullptr, 0, 0), S_OK);
}

}  // namespace
}  // namespace tw::testing
