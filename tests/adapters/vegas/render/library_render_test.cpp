// The whole road with the real library, found through the registered
// install folder: each class's records fit its effect, its presets reach the
// host, and every effect rendered through the adapter equals the library's
// own render of the same frames, time and values.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr wchar_t kHelpFile[] = L"Help/TintwellVegas.chm";
constexpr int32_t kWidth = 40, kHeight = 27;

// The real library linked as the server links it: from the install folder
// registered for the product, without owning the library object.
class LibraryFixture : public ::testing::Test {
 protected:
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
  InstallPathKey key(kProductKey);
  TempFolder install;
  const std::wstring stubPath = install.Copy(kStubLibraryFile, L"Tintwell.dll");
  ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, install.path()));
  StandInAdapter adapter;
  vegas::CLibLink link;
  ASSERT_TRUE(link.Init(adapter.module(), kHelpFile, false));
  StubLibraryState* stub = StubLibraryStateOf(LoadedModule(stubPath));
  ASSERT_NE(stub, nullptr);
  EXPECT_STREQ(stub->hostTag, "VEGAS");
  EXPECT_STREQ(stub->helpFile, kHelpFile);
  EXPECT_EQ(stub->hostInfoWords[0], 0);
  EXPECT_EQ(stub->hostInfoWords[1], 0);
  EXPECT_EQ(link.GetLibraryFileName().GetBuffer(), std::string("Tintwell.dll"));

  // The link does not own the object: unlinking leaves it, and so the library, alive.
  IEffectLibrary* library = link.GetLibrary();
  link.Unload();
  EXPECT_EQ(link.GetLibrary(), nullptr);
  EXPECT_EQ(stub->librariesAlive, 1);
  ASSERT_NE(LoadedModule(stubPath), nullptr);
  library->Release();
  FreeLibrary(LoadedModule(stubPath));
}

// A transition object of effect `index` with its class's records.
struct EffectObject {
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

// A picture of straight 32-bit B, G, R, A samples, rows top first, packed.
struct Image {
  int32_t width, height;
  std::vector<uint8_t> bytes;
  uint8_t* Pixel(int32_t x, int32_t y) { return &bytes[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* Pixel(int32_t x, int32_t y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Different for each seed; with `seeThrough` the alpha varies over the
// picture from transparent to opaque.
Image Picture(int32_t seed, int32_t width = kWidth, int32_t height = kHeight, bool seeThrough = false) {
  Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = image.Pixel(x, y);
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((x * 11 + y * 5 + c * 70 + seed * 3) & 0xFF);
      pixel[3] = seeThrough ? static_cast<uint8_t>((x * 9 + y * 17 + seed) & 0xFF) : 255;
    }
  }
  return image;
}

// The picture with premultiplied samples, as the library is handed it.
Image Premultiplied(Image image) {
  for (size_t i = 0; i < image.bytes.size(); i += 4) {
    for (int c = 0; c < 3; ++c) image.bytes[i + c] = Premultiply(image.bytes[i + c], image.bytes[i + 3]);
  }
  return image;
}

// `image` centred in a picture of `width` by `height`, transparent black around.
Image Centred(const Image& image, int32_t width, int32_t height) {
  Image centred{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
  const int32_t left = (width - image.width) / 2, top = (height - image.height) / 2;
  for (int32_t y = 0; y < image.height; ++y) {
    std::memcpy(centred.Pixel(left, top + y), image.Pixel(0, y), static_cast<size_t>(image.width) * 4);
  }
  return centred;
}

// What a surface of `format` holds after the adapter wrote the library's
// picture into it: premultiplied where it is not opaque, and converted back
// for a surface of straight samples.
std::vector<uint8_t> AsStored(std::vector<uint8_t> bytes, uint32_t format) {
  for (size_t i = 0; i < bytes.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      const uint8_t premultiplied = Premultiply(bytes[i + c], bytes[i + 3]);
      bytes[i + c] = format == DXPF_PMARGB32 ? premultiplied : Unpremultiply(premultiplied, bytes[i + 3]);
    }
  }
  return bytes;
}

// One host surface of a render: its samples' form, its row padding, whether
// its rows lie bottom-up in memory, and the picture it shows.
struct HostSurface {
  uint32_t format;
  int32_t rowPadding;
  bool bottomUp;
  const Image* picture;  // null for the output, which is kWidth by kHeight
};

constexpr float kProgress = 0.25f;

// The frame rendered through `transform`, whose progress the caller set to
// kProgress, 1 s into the transition at 25 frames a second, on the surfaces
// handed in as a host does: the output's rows top first, as stored.
std::vector<uint8_t> RenderThroughAdapter(IDXTransform& transform, const HostSurface& out, const HostSurface& in0,
                                          const HostSurface& in1) {
  TestSurface output("output", kWidth, kHeight, out.format, out.rowPadding, out.bottomUp),
      input0("input0", in0.picture->width, in0.picture->height, in0.format, in0.rowPadding, in0.bottomUp),
      input1("input1", in1.picture->width, in1.picture->height, in1.format, in1.rowPadding, in1.bottomUp);
  input0.Fill([&](int32_t x, int32_t y, int c) { return in0.picture->Pixel(x, y)[c]; });
  input1.Fill([&](int32_t x, int32_t y, int c) { return in1.picture->Pixel(x, y)[c]; });
  output.answersTiming = true;
  output.timing = FrameTimingRecord{1.0, 25.0, 10000000};
  ::IUnknown* inputs[2] = {input0.unknown(), input1.unknown()};
  ::IUnknown* outputs[1] = {output.unknown()};
  EXPECT_EQ(transform.Setup(inputs, 2, outputs, 1, 0), S_OK);
  EXPECT_EQ(transform.Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(transform.Setup(nullptr, 0, nullptr, 0, 0), S_OK);
  EXPECT_EQ(output.references + input0.references + input1.references, 0);
  return output.Rows();
}

// The usual frame: opaque pictures on top-down surfaces of `format` with
// rows of different paddings.
std::vector<uint8_t> RenderThroughAdapter(IDXTransform& transform, uint32_t format) {
  const Image from = Picture(1), to = Picture(2);
  return RenderThroughAdapter(transform, {format, 0, false, nullptr}, {format, 8, false, &from},
                              {format, 4, false, &to});
}

// The same frame rendered by the library directly with `values`, from
// pictures of kWidth by kHeight (premultiplied samples, as the adapter hands
// them over); the out picture as the library left it.
std::vector<uint8_t> RenderDirectly(IVideoEffect& effect, const EffectParams& params, const ParamRecord& values,
                                    Image from, Image to) {
  std::vector<ParamEntry> entries;
  for (int32_t i = 0; i < params.count; ++i) entries.push_back(ParamEntry{values.values[i], params.kinds[i]});
  FakeVideoHost host(entries);
  std::vector<uint8_t> out(from.bytes.size(), 0);
  const FrameDescriptor fromPicture(from.bytes.data(), kWidth, kHeight, kWidth * 4, 4, 0, 0, false);
  const FrameDescriptor toPicture(to.bytes.data(), kWidth, kHeight, kWidth * 4, 4, 0, 0, false);
  FrameDescriptor outPicture(out.data(), kWidth, kHeight, kWidth * 4, 4, 0, 0, false);
  const TimeRecord time(1.0, kProgress, 1.0 / kProgress, 25.0);
  EXPECT_TRUE(effect.Render(&host, &fromPicture, &toPicture, &outPicture, &time));
  return out;
}

std::vector<uint8_t> RenderDirectly(IVideoEffect& effect, const EffectParams& params, const ParamRecord& values) {
  return RenderDirectly(effect, params, values, Picture(1), Picture(2));
}

ParamRecord CurrentOf(TestTransition& object) {
  ParamRecord record = EmptyRecord(0);
  object.Get<IParamAccess>(kIidParamAccess)->GetRecord(&record);
  return record;
}

TEST_F(LibraryFixture, EveryEffectRendersThroughTheAdapterAsTheLibraryDoesDirectly) {
  for (int32_t index = 0; index < kEffectCount; ++index) {
    EffectObject e(library, index);
    ASSERT_NE(e.effect, nullptr);
    SCOPED_TRACE(e.effect->GetName());
    const int32_t n = kClassValueCounts[index];
    EXPECT_EQ(e.params.count, n) << "the class's N is the number of the effect's parameters";
    ULARGE_INTEGER size{};
    e.object.Get<IPersistStreamInit>(IID_IPersistStreamInit)->GetSizeMax(&size);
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
  const std::wstring server = folder.Copy(kServerFile, kServerFile);
  ASSERT_EQ(RegSvr32(server, false), 0u);
  for (const TransitionClass& cls : kTransitionClasses) {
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
  while (preset < e.presetCount && std::strcmp(e.effect->GetPresetName(preset), "Gray On Transparent") != 0) {
    ++preset;
  }
  ASSERT_LT(preset, e.presetCount);
  ASSERT_EQ(e.object.Get<IHostPresetList>(kIidHostPresetList)->SelectPreset(preset), S_OK);
  const std::vector<uint8_t> expected = RenderDirectly(*e.effect, e.params, CurrentOf(e.object));
  int32_t seeThrough = 0;
  for (size_t i = 3; i < expected.size(); i += 4) seeThrough += expected[i] != 255 ? 1 : 0;
  EXPECT_GT(seeThrough, 0) << "the preset leaves no transparent background";
  e.object.SetProgress(kProgress);
  for (const uint32_t format : {DXPF_PMARGB32, DXPF_ARGB32}) {
    SCOPED_TRACE(format == DXPF_PMARGB32 ? "in place" : "converted");
    EXPECT_EQ(RenderThroughAdapter(e.object, format), AsStored(expected, format));
  }
}

// Partly transparent pictures reach the library premultiplied from surfaces
// of either form.
TEST_F(LibraryFixture, SeeThroughPicturesRenderAsTheLibraryDoesDirectly) {
  EffectObject e(library, kEffectMosaic);
  ASSERT_EQ(e.object.Get<IPersistStreamInit>(IID_IPersistStreamInit)->InitNew(), S_OK);
  const Image from = Picture(1, kWidth, kHeight, true), to = Picture(2, kWidth, kHeight, true);
  const std::vector<uint8_t> expected =
      RenderDirectly(*e.effect, e.params, CurrentOf(e.object), Premultiplied(from), Premultiplied(to));
  e.object.SetProgress(kProgress);
  for (const uint32_t format : {DXPF_ARGB32, DXPF_PMARGB32}) {
    SCOPED_TRACE(format == DXPF_PMARGB32 ? "in place" : "converted");
    EXPECT_EQ(RenderThroughAdapter(e.object, {format, 0, false, nullptr}, {format, 8, false, &from},
                                   {format, 4, false, &to}),
              AsStored(expected, format));
  }
}

// The library reads every picture from its lowest-addressed row; surfaces
// whose rows lie bottom-up in memory, in any mix with top-down ones, must
// still render the frame the right way up: in place, converted, and with a
// smaller incoming clip presented centred by the adapter's own surface.
TEST_F(LibraryFixture, EveryRowOrderOfTheSurfacesRendersAsTheLibraryDoesDirectly) {
  const struct {
    bool out, from, to;  // bottom-up
  } kRowOrders[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
      {true, true, false},   {true, false, true},  {false, true, true},  {true, true, true},
  };
  const Image from = Picture(1), to = Picture(2), smallTo = Picture(2, kWidth - 11, kHeight - 8);
  const struct {
    const char* name;
    const Image& to;
  } kIncoming[] = {{"inputs of one size", to}, {"a smaller incoming clip", smallTo}};
  for (int32_t index = 0; index < kEffectCount; ++index) {
    EffectObject e(library, index);
    SCOPED_TRACE(e.effect->GetName());
    ASSERT_EQ(e.object.Get<IPersistStreamInit>(IID_IPersistStreamInit)->InitNew(), S_OK);
    const ParamRecord values = CurrentOf(e.object);
    e.object.SetProgress(kProgress);
    for (const auto& incoming : kIncoming) {
      SCOPED_TRACE(incoming.name);
      const std::vector<uint8_t> expected =
          RenderDirectly(*e.effect, e.params, values, from, Centred(incoming.to, kWidth, kHeight));
      for (const uint32_t format : {DXPF_PMARGB32, DXPF_ARGB32}) {
        SCOPED_TRACE(format == DXPF_PMARGB32 ? "in place" : "converted");
        for (const auto& order : kRowOrders) {
          SCOPED_TRACE(::testing::Message() << "bottom-up: output " << order.out << ", from " << order.from
                                            << ", to " << order.to);
          EXPECT_EQ(RenderThroughAdapter(e.object, {format, 0, order.out, nullptr}, {format, 8, order.from, &from},
                                         {format, 4, order.to, &incoming.to}),
                    AsStored(expected, format));
        }
      }
    }
  }
}

// Stored values the library refuses to render with (a damaged or older
// project's): the frame shows the hard cut and the host's render goes on.
TEST_F(LibraryFixture, AFrameTheLibraryRefusesShowsTheHardCutAndSucceeds) {
  EffectObject e(library, kEffectPosterize);
  int32_t levels = 0;
  while (levels < e.params.count && e.params.kinds[levels] != kParamChoice) ++levels;
  ASSERT_LT(levels, e.params.count);
  const Image from = Picture(1), to = Picture(2);
  for (const int32_t choice : {-1, 1000000, INT32_MIN}) {
    SCOPED_TRACE(choice);
    ASSERT_EQ(e.object.Get<IPersistStreamInit>(IID_IPersistStreamInit)->InitNew(), S_OK);
    ParamRecord values = CurrentOf(e.object);
    values.values[levels].choice = choice;
    ASSERT_EQ(e.object.Get<IParamAccess>(kIidParamAccess)->PutRecord(&values), S_OK);
    for (const float progress : {0.25f, 0.75f}) {
      SCOPED_TRACE(progress);
      e.object.SetProgress(progress);
      TestSurface output("output", kWidth, kHeight, DXPF_PMARGB32), input0("input0", kWidth, kHeight, DXPF_PMARGB32),
          input1("input1", kWidth, kHeight, DXPF_PMARGB32);
      input0.Fill([&](int32_t x, int32_t y, int c) { return from.Pixel(x, y)[c]; });
      input1.Fill([&](int32_t x, int32_t y, int c) { return to.Pixel(x, y)[c]; });
      ::IUnknown* inputs[2] = {input0.unknown(), input1.unknown()};
      ::IUnknown* outputs[1] = {output.unknown()};
      ASSERT_EQ(e.object.Setup(inputs, 2, outputs, 1, 0), S_OK);
      EXPECT_EQ(e.object.Execute(nullptr, nullptr, nullptr), S_OK);
      EXPECT_EQ(output.Rows(), (progress > 0.5f ? to : from).bytes);
      EXPECT_EQ(e.object.Setup(nullptr, 0, nullptr, 0, 0), S_OK);
    }
  }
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
    EXPECT_EQ(std::wstring(name), std::wstring(expected.begin(), expected.end()));
  }

  // Cut to the room given, terminator included; nothing written beyond it.
  wchar_t name[8];
  std::wmemset(name, L'#', 8);
  ASSERT_EQ(presets->GetPresetName(0, name, 5), S_OK);
  const std::string first = e.effect->GetPresetName(0);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(std::wstring(name), std::wstring(first.begin(), first.begin() + 4));
  EXPECT_EQ(name[5], L'#');

  std::wmemset(name, L'#', 8);
  for (const int32_t index : {-1, count, 1000}) {
    EXPECT_EQ(presets->GetPresetName(index, name, 8), E_INVALIDARG) << index;
  }
  EXPECT_EQ(presets->GetPresetName(0, name, 0), E_INVALIDARG);
  EXPECT_EQ(presets->GetPresetName(0, nullptr, 8), E_INVALIDARG);
  EXPECT_EQ(name[0], L'#');
}

}  // namespace
}  // namespace tw::testing
