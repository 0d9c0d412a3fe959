// The whole road with the real library, found through the registered
// install folder: each class's records fit its effect, its presets reach the
// host, and every effect rendered through the adapter equals the library's
// own render of the same frames, time and values.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "adapters/vegas/render/effect_transform.h"
#include "adapters/vegas/server/vegas_lib_link.h"
#include "tests/adapters/support/adapter_testing.h"
#include "tests/adapters/vegas/render/test_surface.h"
#include "tests/adapters/vegas/vegas_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw::testing {
namespace {

using namespace vegas;

// The help file named to the link at Init; the stub records it, and the next test checks it.
constexpr wchar_t kHelpFile[] = L"Help/TintwellVegas.chm";
constexpr int32_t kWidth = 40, kHeight = 27;

// The real library linked as the server links it: from the install folder
// registered for the product, without owning the library object.
class LibraryFixture : public ::testing::Test {
 protected:
  // Fails early unless the product's install folder is registered, then links the library as the
  // server does and takes its library object.
  void SetUp() override {
    ASSERT_TRUE(installed_.registered());
    ASSERT_TRUE(link_.Init(adapter_.module(), kHelpFile, false));
    ASSERT_NE(LoadedModule(installed_.file()), nullptr);
    library = link_.GetLibrary();
  }
  void TearDown() override {
    // The link does not own the object; the test does.
    if (library != nullptr) library->Release();
    link_.Unload();
  }

  IEffectLibrary* library = nullptr;

 private:
  InstalledLibrary installed_;
  StandInAdapter adapter_;
  vegas::CLibLink link_;
};

TEST(VegasLibLink, TellsTheLibraryItsHostAndLeavesTheObjectLoaded) {
  // The stub is copied into a fresh folder as Tintwell.dll, and that folder is registered as the
  // product's install path for the current user, so Init finds it there.
  InstallPathKey key(kProductKey);
  TempFolder install;
  const std::wstring stubPath = install.Copy(kStubLibraryFile, L"Tintwell.dll");
  ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, install.path()));
  StandInAdapter adapter;
  vegas::CLibLink link;
  ASSERT_TRUE(link.Init(adapter.module(), kHelpFile, false));
  // The stub records what Init told it: the host tag, the help file and two host info words, both
  // expected to be 0.
  StubLibraryState* stub = StubLibraryStateOf(LoadedModule(stubPath));
  ASSERT_NE(stub, nullptr);
  EXPECT_STREQ(stub->hostTag, "VEGAS");
  EXPECT_STREQ(stub->helpFile, kHelpFile);
  EXPECT_EQ(stub->hostInfoWords[0], 0);
  EXPECT_EQ(stub->hostInfoWords[1], 0);
  // The link reports the library's file name alone, not its full path.
  EXPECT_EQ(link.GetLibraryFileName().GetBuffer(), std::string("Tintwell.dll"));

  // The link does not own the object: unlinking leaves it, and so the library, alive.
  IEffectLibrary* library = link.GetLibrary();
  // After Unload the link no longer hands out the object, yet one library object is still alive
  // and the module stays loaded until this test releases the object and frees the module.
  link.Unload();
  EXPECT_EQ(link.GetLibrary(), nullptr);
  EXPECT_EQ(stub->librariesAlive, 1);
  ASSERT_NE(LoadedModule(stubPath), nullptr);
  library->Release();
  FreeLibrary(LoadedModule(stubPath));
}

// A transition object of effect `index` with its class's records.
struct EffectObject {
  // The initializers run in field order: effect, then params and presets filled by DescribeEffect,
  // and last the object built from them; reordering the fields would build the object from
  // unfilled descriptions.
  EffectObject(IEffectLibrary* library, int32_t index)
      : effect(library->CreateEffect(index)),
        presetCount(DescribeEffect(effect, kClassValueCounts[index], params, presets)),
        object(params, kClassValueCounts[index], presets, presetCount, library, index) {}
  ~EffectObject() {
    if (effect != nullptr) effect->Release();
  }
  IVideoEffect* effect;
  EffectParams params;
  ParamRecord presets[kPresetSlots] = {};
  int32_t presetCount;
  TestTransition object;
};

// Pictures of 32-bit B, G, R, A rows, top first, packed.
std::vector<uint8_t> Picture(int32_t seed) {
  // Alpha is always 255; each colour channel is (x·11 + y·5 + c·70 + seed·3) & 0xFF, so with seed
  // 1, pixel (0,0) holds 3, 73, 143.
  std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 4; ++c) {
        bytes[(static_cast<size_t>(y) * kWidth + x) * 4 + c] =
            static_cast<uint8_t>(c == 3 ? 255 : (x * 11 + y * 5 + c * 70 + seed * 3) & 0xFF);
      }
    }
  }
  return bytes;
}

constexpr float kProgress = 0.25f;

// The frame rendered through `transform`, whose progress the caller set to
// kProgress, 1 s into the transition at 25 frames a second, on surfaces of
// `format` handed in as a host does.
std::vector<uint8_t> RenderThroughAdapter(IDXTransform& transform, uint32_t format) {
  TestSurface output("output", kWidth, kHeight, format), input0("input0", kWidth, kHeight, format, 8),
      input1("input1", kWidth, kHeight, format, 4);
  const std::vector<uint8_t> from = Picture(1), to = Picture(2);
  input0.Fill([&](int32_t x, int32_t y, int c) { return from[(static_cast<size_t>(y) * kWidth + x) * 4 + c]; });
  input1.Fill([&](int32_t x, int32_t y, int c) { return to[(static_cast<size_t>(y) * kWidth + x) * 4 + c]; });
  output.answersTiming = true;
  // Only the output answers timing: 25 frames a second at 10,000,000 × 100 ns, which is 1 s.
  output.timing = FrameTimingRecord{1.0, 25.0, 10000000};
  ::IUnknown* inputs[2] = {input0.unknown(), input1.unknown()};
  ::IUnknown* outputs[1] = {output.unknown()};
  // Setup hands over the surfaces, Execute renders, and an empty Setup lets them go; the next
  // check proves every surface reference was returned.
  EXPECT_EQ(transform.Setup(inputs, 2, outputs, 1, 0), S_OK);
  EXPECT_EQ(transform.Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(transform.Setup(nullptr, 0, nullptr, 0, 0), S_OK);
  EXPECT_EQ(output.references + input0.references + input1.references, 0);
  return output.Rows();
}

// The same frame rendered by the library directly with `values`.
std::vector<uint8_t> RenderDirectly(IVideoEffect& effect, const EffectParams& params, const ParamRecord& values) {
  std::vector<ParamEntry> entries;
  // Each entry pairs a record value with its parameter's kind, for the first params.count values
  // only.
  for (int32_t i = 0; i < params.count; ++i) entries.push_back(ParamEntry{values.values[i], params.kinds[i]});
  FakeVideoHost host(entries);
  std::vector<uint8_t> from = Picture(1), to = Picture(2), out(from.size(), 0);
  const FrameDescriptor fromPicture(from.data(), kWidth, kHeight, kWidth * 4, 4, 0, 0, false);
  const FrameDescriptor toPicture(to.data(), kWidth, kHeight, kWidth * 4, 4, 0, 0, false);
  FrameDescriptor outPicture(out.data(), kWidth, kHeight, kWidth * 4, 4, 0, 0, false);
  // 1.0 / kProgress gives 4.0, so at 1 s the frame lies a quarter of the way through, matching the
  // progress set on the adapter.
  const TimeRecord time(1.0, kProgress, 1.0 / kProgress, 25.0);
  EXPECT_TRUE(effect.Render(&host, &fromPicture, &toPicture, &outPicture, &time));
  return out;
}

// Reads the object's current values through IParamAccess into a record that starts empty.
ParamRecord CurrentOf(TestTransition& object) {
  ParamRecord record = EmptyRecord(0);
  object.Get<IParamAccess>(kIidParamAccess)->GetRecord(&record);
  return record;
}

// For every effect: the record size and preset count are checked, InitNew loads the defaults, and
// the library's direct render with those values must match the adapter's render in both pixel
// formats.
TEST_F(LibraryFixture, EveryEffectRendersThroughTheAdapterAsTheLibraryDoesDirectly) {
  for (int32_t index = 0; index < kEffectCount; ++index) {
    EffectObject e(library, index);
    ASSERT_NE(e.effect, nullptr);
    SCOPED_TRACE(e.effect->GetName());
    const int32_t n = kClassValueCounts[index];
    EXPECT_EQ(e.params.count, n) << "the class's N is the number of the effect's parameters";
    ULARGE_INTEGER size{};
    e.object.Get<IPersistStreamInit>(IID_IPersistStreamInit)->GetSizeMax(&size);
    // 8 bytes plus 8 for each value; with n = 5 that is 48.
    EXPECT_EQ(size.QuadPart, 8u + 8u * n);
    EXPECT_GT(e.presetCount, 0);

    ASSERT_EQ(e.object.Get<IPersistStreamInit>(IID_IPersistStreamInit)->InitNew(), S_OK);
    const ParamRecord values = CurrentOf(e.object);
    const std::vector<uint8_t> expected = RenderDirectly(*e.effect, e.params, values);
    e.object.SetProgress(kProgress);
    for (const uint32_t format : {DXPF_PMARGB32, DXPF_ARGB32}) {
      SCOPED_TRACE(format == DXPF_PMARGB32 ? "in place" : "converted");
      EXPECT_EQ(RenderThroughAdapter(e.object, format), expected);
    }
  }
}

TEST_F(LibraryFixture, ACreatedTransitionObjectRendersAsTheLibraryDoes) {
  const int32_t index = kEffectWatercolor;
  void* face = nullptr;
  ASSERT_EQ(EffectTransform::Create(kTransitionClasses[index], library, nullptr, IID_IPersistStorage, &face), S_OK);
  // Create answered IPersistStorage, so the pointer is cast first to that face and then down to
  // EffectTransform.
  auto* object = static_cast<EffectTransform*>(static_cast<IPersistStorage*>(face));
  ASSERT_EQ(object->state().InitNew(), S_OK);
  ParamRecord values = EmptyRecord(0);
  object->state().GetRecord(&values);
  IVideoEffect* effect = library->CreateEffect(index);
  object->SetProgress(kProgress);
  EXPECT_EQ(RenderThroughAdapter(*object, DXPF_PMARGB32), RenderDirectly(*effect, object->params(), values));
  effect->Release();
  object->Release();
}

template <class Face>
Face* Query(::IUnknown* object, REFIID iid) {
  void* face = nullptr;
  return SUCCEEDED(object->QueryInterface(iid, &face)) ? static_cast<Face*>(face) : nullptr;
}

// Every class created through COM from the registered server, which finds
// the real library through the product's install path: a host hands the
// surfaces through IDXTransform, sets the progress through IDXEffect, and
// the frame equals the library's own render.
TEST_F(LibraryFixture, EveryClassCreatedThroughComRendersAsTheLibraryDoes) {
  ComScope com;
  TempFolder folder;
  // The server is copied into a temporary folder and registered from there; the last line of the
  // test unregisters it.
  const std::wstring server = folder.Copy(kServerFile, kServerFile);
  ASSERT_EQ(RegSvr32(server, false), 0u);
  for (const TransitionClass& cls : kTransitionClasses) {
    // The coclass name is narrowed one character at a time for the trace message.
    SCOPED_TRACE(::testing::Message() << std::string(cls.coclass, cls.coclass + wcslen(cls.coclass)));
    IDXTransform* transform = nullptr;
    ASSERT_EQ(CoCreateInstance(cls.clsid, nullptr, CLSCTX_INPROC_SERVER, kIidDXTransform,
                               reinterpret_cast<void**>(&transform)),
              S_OK);
    auto* persist = Query<IPersistStreamInit>(transform, IID_IPersistStreamInit);
    auto* access = Query<IParamAccess>(transform, kIidParamAccess);
    auto* properties = Query<IDXEffect>(transform, kIidDXEffect);
    ASSERT_TRUE(persist != nullptr && access != nullptr && properties != nullptr);
    ASSERT_EQ(persist->InitNew(), S_OK);
    ParamRecord values = EmptyRecord(0);
    ASSERT_EQ(access->GetRecord(&values), S_OK);
    EXPECT_EQ(properties->put_Progress(kProgress), S_OK);

    IVideoEffect* effect = library->CreateEffect(cls.effectIndex);
    ASSERT_NE(effect, nullptr);
    EffectParams params;
    ParamRecord presets[kPresetSlots] = {};
    // Only params are needed for the direct render; the presets are filled but not used here.
    DescribeEffect(effect, kClassValueCounts[cls.effectIndex], params, presets);
    const std::vector<uint8_t> expected = RenderDirectly(*effect, params, values);
    for (const uint32_t format : {DXPF_PMARGB32, DXPF_ARGB32}) {
      SCOPED_TRACE(format == DXPF_PMARGB32 ? "in place" : "converted");
      EXPECT_EQ(RenderThroughAdapter(*transform, format), expected);
    }
    effect->Release();
    properties->Release();
    access->Release();
    persist->Release();
    EXPECT_EQ(transform->Release(), 0u);
  }
  EXPECT_EQ(RegSvr32(server, true), 0u);
}

TEST_F(LibraryFixture, TransparentDotMatrixComesBackPremultiplied) {
  EffectObject e(library, kEffectDotMatrix);
  int32_t preset = 0;
  // Stops at the first preset with this name; if none matches, preset equals presetCount and the
  // next assertion fails.
  while (preset < e.presetCount && std::strcmp(e.effect->GetPresetName(preset), "Gray On Transparent") != 0) {
    ++preset;
  }
  ASSERT_LT(preset, e.presetCount);
  ASSERT_EQ(e.object.Get<IHostPresetList>(kIidHostPresetList)->SelectPreset(preset), S_OK);
  std::vector<uint8_t> expected = RenderDirectly(*e.effect, e.params, CurrentOf(e.object));
  int32_t seeThrough = 0;
  // The direct render is not premultiplied, while the adapter's PMARGB32 output is, so each pixel
  // that is not fully opaque has its colour channels premultiplied by its alpha; opaque pixels
  // stay as they are.
  for (size_t i = 0; i < expected.size(); i += 4) {
    if (expected[i + 3] == 255) continue;
    ++seeThrough;
    for (int c = 0; c < 3; ++c) expected[i + c] = Premultiply(expected[i + c], expected[i + 3]);
  }
  EXPECT_GT(seeThrough, 0) << "the preset leaves no transparent background";
  e.object.SetProgress(kProgress);
  EXPECT_EQ(RenderThroughAdapter(e.object, DXPF_PMARGB32), expected);
}

TEST_F(LibraryFixture, PresetNamesAreCheckedConvertedAndTerminated) {
  EffectObject e(library, kEffectInkbrightPlus);
  IHostPresetList* presets = e.object.Get<IHostPresetList>(kIidHostPresetList);
  int32_t count = 0;
  ASSERT_EQ(presets->GetPresetCount(&count), S_OK);
  EXPECT_EQ(count, e.presetCount);
  for (int32_t p = 0; p < count; ++p) {
    wchar_t name[64];
    ASSERT_EQ(presets->GetPresetName(p, name, 64), S_OK);
    const std::string expected = e.effect->GetPresetName(p);
    // Each narrow preset name must come back widened one character at a time.
    EXPECT_EQ(std::wstring(name), std::wstring(expected.begin(), expected.end()));
  }

  // Cut to the room given, terminator included; nothing written beyond it.
  wchar_t name[8];
  std::wmemset(name, L'#', 8);
  // With room for 5, the name is cut to 4 characters plus the terminator, and name[5] keeps its
  // '#'.
  ASSERT_EQ(presets->GetPresetName(0, name, 5), S_OK);
  const std::string first = e.effect->GetPresetName(0);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(std::wstring(name), std::wstring(first.begin(), first.begin() + 4));
  EXPECT_EQ(name[5], L'#');

  // The buffer is refilled so the last check shows the refused calls wrote nothing.
  std::wmemset(name, L'#', 8);
  // Indices below 0 and from count upward are refused.
  for (const int32_t index : {-1, count, 1000}) {
    EXPECT_EQ(presets->GetPresetName(index, name, 8), E_INVALIDARG) << index;
  }
  EXPECT_EQ(presets->GetPresetName(0, name, 0), E_INVALIDARG);
  EXPECT_EQ(presets->GetPresetName(0, nullptr, 8), E_INVALIDARG);
  EXPECT_EQ(name[0], L'#');
}

}  // namespace
}  // namespace tw::testing
