// The plug-in module as a host sees it: registration of the plug-in and its
// 24 components, the class factories, the unload answer and aggregation; and
// the identifier tables against the library's effects.
#include <gtest/gtest.h>

#include <set>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/effect_table.h"
#include "tests/adapters/avx/avx_testing.h"

namespace tw::testing {
namespace {

using namespace avx;

// The four memory bytes of an int, the form of an integer attribute's value.
std::vector<uint8_t> Int32Bytes(int32_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  return std::vector<uint8_t>(bytes, bytes + 4);
}

// The memory bytes of a Guid, the form of a Guid-typed attribute's value.
std::vector<uint8_t> GuidBytes(const Guid& guid) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&guid);
  return std::vector<uint8_t>(bytes, bytes + sizeof guid);
}

TEST(AvxPlugin, RegistersThePluginDefinition) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  AvxHost host;
  // Seeded with 1 so the test can see registerPlugin overwrite it with the definition it made.
  void* definition = reinterpret_cast<void*>(1);
  ASSERT_EQ(avx.registerPlugin(&host, &definition), kAvxOk);

  // The host's factory records each definition it makes, and registering the plug-in makes exactly
  // one.
  ASSERT_EQ(host.factory.records.size(), 1u);
  const RecordedDefinition& d = *host.factory.records[0];
  EXPECT_EQ(definition, static_cast<IACFPluginDefinition*>(host.factory.plugins[0].get()));
  EXPECT_TRUE(IsEqualGuid(d.classId, GuidText("6F8508AE-7295-11D6-8952-0030658A6504")));
  EXPECT_TRUE(IsEqualGuid(d.iid, GuidText("00EEF015-7FD0-11D6-8485-00306542A024")));
  EXPECT_FALSE(d.outer);
  EXPECT_EQ(d.initializeCalls, 1);
  ASSERT_EQ(d.guids.size(), 2u);
  EXPECT_EQ(GuidString(d.guids[0]), "7AF2C2A8-170C-4AA3-AC94-79414153539F");
  EXPECT_EQ(GuidString(d.guids[1]), "903A238B-DDDD-45F9-B5AD-B56EADF8FD4B");
  // The third number, 24, matches the count of component indices that registerComponent accepts.
  EXPECT_EQ(d.numbers, (std::vector<int32_t>{1, 0, 24, 0}));
  EXPECT_EQ(d.texts, (std::vector<std::wstring>{L"Veltrane Tintwell.avx", L"Veltrane, Inc."}));
  ASSERT_EQ(d.attributes.size(), 1u);
  EXPECT_EQ(GuidString(d.attributes[0].attribute), "3C099C4A-7FD2-11D6-9AEF-00306542A024");
  EXPECT_EQ(GuidString(d.attributes[0].type), "40C6B9BA-7103-11D6-BB30-0030658A6504");
  EXPECT_EQ(d.attributes[0].size, -1);
  EXPECT_EQ(d.Text(kAttributePluginLabel), L"Veltrane Tintwell Effects");
  // The definition is the host's with the plug-in's reference; the factory
  // was released.
  EXPECT_EQ(host.factory.plugins[0]->references, 1);
  EXPECT_EQ(host.factory.references, 0);
  EXPECT_EQ(host.references, 0);
}

TEST(AvxPlugin, EntryPointsRefuseWhatTheyCannotUse) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  AvxHost host;
  void* out = nullptr;
  const Guid classId = kEffectTable[0].classId;
  // Each entry point refuses a null host or a null out pointer.
  EXPECT_EQ(avx.registerPlugin(nullptr, &out), kAvxNullPointer);
  EXPECT_EQ(avx.registerPlugin(&host, nullptr), kAvxNullPointer);
  EXPECT_EQ(avx.registerComponent(nullptr, 0, &out), kAvxNullPointer);
  EXPECT_EQ(avx.registerComponent(&host, 0, nullptr), kAvxNullPointer);
  EXPECT_EQ(avx.getClassFactory(nullptr, &classId, &kIidIACFClassFactory, &out), kAvxNullPointer);
  EXPECT_EQ(avx.getClassFactory(&host, &classId, &kIidIACFClassFactory, nullptr), kAvxNullPointer);
  EXPECT_EQ(avx.canUnloadNow(nullptr), kAvxNullPointer);

  // Past the 24 components: refused, not wrapped round to another component.
  for (uint32_t index : {24u, 25u, 36u, 0xFFFFFFFFu}) {
    // out is seeded non-null so the test can see each refusal clear it.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(avx.registerComponent(&host, index, &out), kAvxInvalidArgument) << index;
    EXPECT_EQ(out, nullptr);
  }
  // No refused call left a definition behind in the host's factory.
  EXPECT_TRUE(host.factory.records.empty());

  // A host without a definition factory: its own answer comes back.
  host.offersFactory = false;
  // Both registrations pass the host's NoInterface answer through and leave out null.
  EXPECT_EQ(avx.registerPlugin(&host, &out), kAvxNoInterface);
  EXPECT_EQ(avx.registerComponent(&host, 3, &out), kAvxNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST(AvxPlugin, RegistersEveryComponentWithItsIdentifiers) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  // Effect names in table order; components 0..11 are these effects.
  const wchar_t* const names[kEffectCount] = {
      L"Inkbright Plus", L"Charcoal",       L"Colored Pencil", L"Dot Matrix",
      L"Lumenvale Plus", L"Impressionist",  L"Mosaic",         L"Oil",
      L"Paper Collage",  L"Pencil Rubbing", L"Posterize",      L"Watercolor"};
  const std::vector<uint8_t> one = Int32Bytes(1);
  // Indices 0..11 register the effects and 12..23 the parameter-update components of the same
  // effects, so the table row is the index modulo 12. For example, 17 is row 5, Impressionist.
  for (uint32_t index = 0; index < 24; ++index) {
    SCOPED_TRACE(index);
    AvxHost host;
    void* out = nullptr;
    ASSERT_EQ(avx.registerComponent(&host, index, &out), kAvxOk);
    ASSERT_EQ(host.factory.Definitions().size(), 1u);
    const RecordedDefinition& d = *host.factory.Definitions()[0];
    EXPECT_EQ(out, static_cast<IACFEffectDefinition*>(host.factory.components[0].get()));
    // The host holds the only reference to the definition; the factory's reference has already
    // been released.
    EXPECT_EQ(host.factory.components[0]->references, 1);
    EXPECT_EQ(host.factory.references, 0);
    EXPECT_EQ(d.initializeCalls, 1);
    EXPECT_EQ(d.numbers, (std::vector<int32_t>{1, 0}));
    const EffectTableEntry& entry = kEffectTable[index % 12];
    ASSERT_EQ(d.guids.size(), 3u);
    if (index < 12) {
      EXPECT_EQ(GuidString(d.classId), "FA6CE63D-35C3-469C-8D80-F9CF8FCE7A01");
      EXPECT_EQ(GuidString(d.iid), "EA08C929-6B1C-4195-A0F8-872444E150A4");
      EXPECT_EQ(GuidString(d.guids[0]), GuidString(entry.componentId));
      EXPECT_EQ(GuidString(d.guids[1]), "30F97600-68FC-11D5-8CC5-8AB41B9EF840");
      EXPECT_EQ(GuidString(d.guids[2]), GuidString(entry.classId));
      EXPECT_EQ(d.texts, std::vector<std::wstring>{names[index]});
      // The label, the parameter-update component, the stub's flags (two
      // inputs) and the four that every effect carries, in this order.
      const std::vector<std::string> order = {
          "A9DADEFC-D63D-46D9-BD5D-527B495FED97", "0C39EDDF-E166-00AB-ABEA-F2DAC41C3018",
          "7B802742-B7EF-0098-98D0-D8FF86B2F8EB", "B394EA69-E2A7-11D6-8D39-00306542A024",
          "B39F36A2-E2A7-11D6-957C-00306542A024", "B3F06A93-E2A7-11D6-837E-00306542A024",
          "B3EB641A-E2A7-11D6-82BD-00306542A024"};
      // Every attribute after the first two is a 4-byte integer set to 1.
      ASSERT_EQ(d.attributes.size(), order.size());
      for (size_t i = 0; i < order.size(); ++i) {
        const RecordedAttribute& a = d.attributes[i];
        EXPECT_EQ(GuidString(a.attribute), order[i]) << i;
        if (i == 0) {
          EXPECT_EQ(GuidString(a.type), "40C6B9BA-7103-11D6-BB30-0030658A6504");
          EXPECT_EQ(a.size, -1);
          EXPECT_EQ(d.Text(a.attribute), L"Veltrane Tintwell Effects");
        } else if (i == 1) {
          EXPECT_EQ(GuidString(a.type), "905DBB84-7104-11D6-AED3-0030658A6504");
          // Size 16 is a Guid: the effect's parameter-update component id, which ties each effect
          // to its component in the 12..23 range.
          EXPECT_EQ(a.size, 16);
          EXPECT_EQ(a.value, GuidBytes(entry.parameterUpdateComponentId));
        } else {
          EXPECT_EQ(GuidString(a.type), "27A179D8-7103-11D6-94F7-0030658A6504");
          EXPECT_EQ(a.size, 4);
          EXPECT_EQ(a.value, one);
        }
      }
    } else {
      EXPECT_EQ(GuidString(d.classId), "6C422BFA-70E5-11D6-8CDD-0030658A6504");
      EXPECT_EQ(GuidString(d.iid), "1718A226-7FD0-11D6-BD1D-00306542A024");
      EXPECT_EQ(GuidString(d.guids[0]), GuidString(entry.parameterUpdateComponentId));
      EXPECT_EQ(GuidString(d.guids[1]), "A32E8C65-971F-48B4-828F-0A1C2EFDFE62");
      EXPECT_EQ(GuidString(d.guids[2]), GuidString(entry.parameterUpdateClassId));
      EXPECT_EQ(d.texts, std::vector<std::wstring>{L"ParameterUpdate"});
      EXPECT_TRUE(d.attributes.empty());
    }
    // Spot checks on the modulo mapping and on the last row against literal identifiers.
    if (index == 17) {
      EXPECT_EQ(GuidString(d.guids[0]),
                GuidString(kEffectTable[kEffectImpressionist].parameterUpdateComponentId));
    }
    if (index == 11) {
      EXPECT_EQ(GuidString(d.guids[0]), "FA2100E0-E451-44E7-96EA-338E7D51F01A");
      EXPECT_EQ(GuidString(d.guids[2]), "79B58DB4-24BD-48DA-93AF-7982805018CF");
    }
  }
}

TEST(AvxPlugin, AnEffectThatWantsNeighbourFramesSaysSo) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  ASSERT_NE(avx.stub(), nullptr);
  // The stub effect is flagged for neighbour frames and lacks the two-inputs flag.
  avx.stub()->effectFlags = EffectFlagNeedsNeighbourFrames;  // one input
  AvxHost host;
  void* out = nullptr;
  ASSERT_EQ(avx.registerComponent(&host, 2, &out), kAvxOk);
  const RecordedDefinition& d = *host.factory.Definitions()[0];
  // There are still seven attributes: the one at place 2 is the neighbour-frames flag, and no
  // two-inputs attribute is present.
  ASSERT_EQ(d.attributes.size(), 7u);
  EXPECT_EQ(GuidString(d.attributes[2].attribute), "B3BC1BFB-E2A7-11D6-826D-00306542A024");
  EXPECT_EQ(d.Find(kAttributeTwoInputs), nullptr);

  // With the flag set, the effect's time-neighbourhood interface reports 1; the aggregation test
  // sees 0 from the unflagged stub.
  IAVXEffect* effect = avx.NewEffect(host, 2);
  ASSERT_NE(effect, nullptr);
  void* face = nullptr;
  ASSERT_EQ(effect->QueryInterface(kIidIAVXTimeNeighborhood, &face), kAvxOk);
  EXPECT_EQ(static_cast<IAVXTimeNeighborhood*>(face)->WantsNeighbours(nullptr), 1);
  static_cast<IAVXTimeNeighborhood*>(face)->Release();
  effect->Release();
}

TEST(AvxPlugin, WithoutALibraryEverythingThatNeedsItRefuses) {
  // An empty file name loads the module with no library behind it.
  LoadedAvx avx(L"");
  ASSERT_TRUE(avx.loaded());
  AvxHost host;
  void* out = reinterpret_cast<void*>(1);
  // Without the library, both registrations answer Unexpected and leave out null.
  EXPECT_EQ(avx.registerPlugin(&host, &out), kAvxUnexpected);
  EXPECT_EQ(out, nullptr);
  for (uint32_t index : {0u, 11u}) {
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(avx.registerComponent(&host, index, &out), kAvxUnexpected);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_TRUE(host.factory.records.empty());
  // The factory itself is made, but no component.
  void* factory = nullptr;
  // getClassFactory still succeeds; the missing library only shows once CreateInstance runs.
  ASSERT_EQ(avx.getClassFactory(&host, &kEffectTable[0].classId, &kIidIACFClassFactory, &factory), kAvxOk);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(static_cast<IACFClassFactory*>(factory)->CreateInstance(&host, nullptr, kIidIAVXEffect, &out),
            kAvxUnexpected);
  EXPECT_EQ(out, nullptr);
  static_cast<IACFClassFactory*>(factory)->Release();
  // With the factory released and no component made, the module may unload and the host holds no
  // reference.
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxOk);
  EXPECT_EQ(host.references, 0);
}

TEST(AvxPlugin, ClassFactoriesAndTheUnloadAnswer) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  AvxHost host;
  // Nothing is alive yet, so the module may unload.
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxOk);

  void* out = reinterpret_cast<void*>(1);
  const Guid unsupported = GuidText("01234567-89AB-CDEF-0123-456789ABCDEF");
  // Asking for any interface other than the class-factory one is refused, leaves out null and does
  // not lock the module.
  EXPECT_EQ(avx.getClassFactory(&host, &kEffectTable[3].classId, &unsupported, &out), kAvxNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxOk);

  void* factory = nullptr;
  ASSERT_EQ(avx.getClassFactory(&host, &kEffectTable[3].classId, &kIidIACFClassFactory, &factory), kAvxOk);
  ASSERT_NE(factory, nullptr);
  // A live factory keeps the module from unloading.
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxFailure);
  auto* classFactory = static_cast<IACFClassFactory*>(factory);

  // Its own unknown answers too, and counts on the same object.
  void* unknown = nullptr;
  ASSERT_EQ(classFactory->QueryInterface(kIidIACFUnknown, &unknown), kAvxOk);
  // QueryInterface added one to the factory's own count, so this Release leaves 1; the unknown and
  // the factory are the same object.
  EXPECT_EQ(static_cast<IACFUnknown*>(unknown)->Release(), 1u);

  // Components: one per call; each keeps the module locked while it lives.
  void* component = nullptr;
  // A null host or a null out pointer is refused here as an invalid argument, not as a null
  // pointer.
  EXPECT_EQ(classFactory->CreateInstance(nullptr, nullptr, kIidIAVXEffect, &component), kAvxInvalidArgument);
  EXPECT_EQ(classFactory->CreateInstance(&host, nullptr, kIidIAVXEffect, nullptr), kAvxInvalidArgument);
  ASSERT_EQ(classFactory->CreateInstance(&host, nullptr, kIidIAVXEffect, &component), kAvxOk);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(host.references, 1);  // the component keeps the host
  out = reinterpret_cast<void*>(1);
  // An unknown interface makes nothing and takes no further host reference.
  EXPECT_EQ(classFactory->CreateInstance(&host, nullptr, unsupported, &out), kAvxNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(host.references, 1);

  // The factory's count reaches 0, but the live component keeps the module locked until it is
  // released too.
  EXPECT_EQ(classFactory->Release(), 0u);
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxFailure);
  EXPECT_EQ(static_cast<IAVXEffect*>(component)->Release(), 0u);
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxOk);
  EXPECT_EQ(host.references, 0);

  // A factory for a class this plug-in does not make makes nothing, and says
  // so instead of reporting success with nothing.
  ASSERT_EQ(avx.getClassFactory(&host, &unsupported, &kIidIACFClassFactory, &factory), kAvxOk);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(static_cast<IACFClassFactory*>(factory)->CreateInstance(&host, nullptr, kIidIAVXEffect, &out),
            kAvxNoInterface);
  EXPECT_EQ(out, nullptr);
  static_cast<IACFClassFactory*>(factory)->Release();
  // Once released, a factory for an unknown class leaves the module free to unload.
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxOk);
}

// The host's outer object when it aggregates a component.
class OuterObject final : public AvxHostObject<IACFUnknown> {};

// Components made with an outer object send AddRef, Release and QueryInterface on their other
// interfaces to the outer object. Only the inner unknown keeps its own count.
TEST(AvxPlugin, AnAggregatedComponentCountsOnItsOuterObject) {
  LoadedAvx avx(kStubLibraryFile);
  ASSERT_TRUE(avx.loaded());
  AvxHost host;
  OuterObject outer;
  void* factory = nullptr;
  ASSERT_EQ(avx.getClassFactory(&host, &kEffectTable[5].classId, &kIidIACFClassFactory, &factory), kAvxOk);
  void* inner = nullptr;
  ASSERT_EQ(static_cast<IACFClassFactory*>(factory)->CreateInstance(&host, &outer, kIidIACFUnknown, &inner),
            kAvxOk);
  static_cast<IACFClassFactory*>(factory)->Release();
  ASSERT_NE(inner, nullptr);
  auto* innerUnknown = static_cast<IACFUnknown*>(inner);
  // Creating the aggregate takes no reference on the outer object; the inner object's single
  // reference belongs to the outer one.
  EXPECT_EQ(outer.references, 0);

  // Interfaces reached through the inner object count on the outer one, and
  // their QueryInterface is the outer object's.
  void* face = nullptr;
  ASSERT_EQ(innerUnknown->QueryInterface(kIidIAVXEffect, &face), kAvxOk);
  EXPECT_EQ(outer.references, 1);
  auto* effect = static_cast<IAVXEffect*>(face);
  effect->AddRef();
  EXPECT_EQ(outer.references, 2);
  void* viaFace = reinterpret_cast<void*>(1);
  // OuterObject answers no interface but its unknown, so this QueryInterface fails even though the
  // inner object has the interface.
  EXPECT_EQ(effect->QueryInterface(kIidIAVXTimeNeighborhood, &viaFace),
            kAvxNoInterface);  // the outer's answer
  EXPECT_EQ(viaFace, nullptr);
  ASSERT_EQ(innerUnknown->QueryInterface(kIidIAVXTimeNeighborhood, &face), kAvxOk);
  EXPECT_EQ(outer.references, 3);
  EXPECT_EQ(static_cast<IAVXTimeNeighborhood*>(face)->WantsNeighbours(nullptr), 0);
  static_cast<IAVXTimeNeighborhood*>(face)->Release();
  effect->Release();
  effect->Release();
  // The three references taken through the outer object have all been given back.
  EXPECT_EQ(outer.references, 0);
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxFailure);  // the inner object lives on

  // The inner object's own count: the outer object's one reference.
  EXPECT_EQ(innerUnknown->AddRef(), 2u);
  EXPECT_EQ(innerUnknown->Release(), 1u);
  EXPECT_EQ(innerUnknown->Release(), 0u);
  EXPECT_EQ(avx.canUnloadNow(&host), kAvxOk);
  EXPECT_EQ(host.references, 0);
}

TEST(AvxTables, IdentifiersAreDistinctAndGroupsCoverTheirEffects) {
  // Gathers every identifier from both tables; the set's size equals count only if all of them are
  // distinct.
  std::set<std::string> seen;
  int32_t count = 0;
  for (const EffectTableEntry& e : kEffectTable) {
    for (const Guid& g : {e.componentId, e.classId, e.reserved[0], e.reserved[1], e.reserved[2],
                          e.parameterUpdateComponentId, e.parameterUpdateClassId}) {
      seen.insert(GuidString(g));
      ++count;
    }
    EXPECT_EQ(std::wstring(e.productLabel), L"Veltrane Tintwell Effects");
    EXPECT_EQ(e.major, 1);
    EXPECT_EQ(e.minor, 0);
  }
  for (int32_t row = 0; row < kParameterRowCount; ++row) {
    seen.insert(GuidString(kParameterTable[row].parameter));
    ++count;
  }
  seen.insert(GuidString(kNullGuid));
  // The +1 is kNullGuid, which must be new to the set, so no row uses the null identifier.
  EXPECT_EQ(seen.size(), static_cast<size_t>(count) + 1);
  // The parameter table ends with a sentinel row at kParameterRowCount, holding effect -1 and the
  // null identifier.
  EXPECT_EQ(kParameterTable[kParameterRowCount].effect, -1);
  EXPECT_EQ(GuidString(kParameterTable[kParameterRowCount].parameter), GuidString(kNullGuid));
  EXPECT_EQ(GuidString(kParameterTable[0].parameter), "2C44757A-E30A-4443-AEFF-0975B3118308");

  // Rows per effect in table order; each group starts where the previous one ended.
  const int32_t rows[kEffectCount] = {18, 8, 8, 9, 7, 13, 5, 7, 10, 7, 7, 7};
  int32_t first = 0;
  for (int32_t i = 0; i < kEffectCount; ++i) {
    const EffectDescriptor d = EffectDescriptor::FromIndex(i);
    EXPECT_TRUE(d.IsValid()) << i;
    EXPECT_EQ(d.firstRow, first) << i;
    EXPECT_EQ(d.rowCount, rows[i]) << i;
    EXPECT_EQ(GuidString(d.GetParameterId(0)), GuidString(kParameterTable[first].parameter));
    // An index one past the group yields the null identifier, not the next effect's first row.
    EXPECT_EQ(GuidString(d.GetParameterId(rows[i])), GuidString(kNullGuid)) << "beyond the group";
    EXPECT_EQ(GuidString(d.GetClassId()), GuidString(kEffectTable[i].classId));
    // Both the class id and the parameter-update class id lead back to the effect's index.
    EXPECT_EQ(EffectDescriptor::FromClassId(kEffectTable[i].classId).index, i);
    EXPECT_EQ(FindParameterUpdateComponent(kEffectTable[i].parameterUpdateClassId).index, i);
    first += rows[i];
  }
  const EffectDescriptor dots = EffectDescriptor::FromIndex(kEffectDotMatrix);
  // Dot Matrix is index 3, so it starts after 18 + 8 + 8 = 34 rows.
  EXPECT_EQ(dots.firstRow, 34);
  EXPECT_EQ(dots.rowCount, 9);
  // The invalid cases are index 12 past the last effect, -1, a component id where a class id is
  // expected, and an effect class id given to the parameter-update lookup. Each yields first row
  // -1, no rows, null identifiers and no presets.
  for (const EffectDescriptor& invalid : {EffectDescriptor::FromIndex(12), EffectDescriptor::FromIndex(-1),
                                          EffectDescriptor::FromClassId(kEffectTable[0].componentId),
                                          FindParameterUpdateComponent(kEffectTable[0].classId)}) {
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.firstRow, -1);
    EXPECT_EQ(invalid.rowCount, 0);
    EXPECT_EQ(GuidString(invalid.GetParameterId(0)), GuidString(kNullGuid));
    EXPECT_EQ(GuidString(invalid.GetClassId()), GuidString(kNullGuid));
    EXPECT_EQ(invalid.CountPresets(), 0);
  }
}

TEST(AvxTables, EachEffectHasARowForEveryParameter) {
  RealLibrary library;
  ASSERT_NE(library.object, nullptr);
  for (int32_t i = 0; i < kEffectCount; ++i) {
    IVideoEffect* effect = library.object->CreateEffect(i);
    ASSERT_NE(effect, nullptr) << i;
    int32_t params = 0;
    // d is reset before each query, so a refused index keeps nothing from the previous parameter.
    for (ParamDescriptor d{}; effect->GetParamInfo(params, &d); d = ParamDescriptor{}) ++params;
    // "Dot Matrix" keeps a ninth row that no parameter uses.
    EXPECT_EQ(EffectDescriptor::FromIndex(i).rowCount, params + (i == kEffectDotMatrix ? 1 : 0))
        << effect->GetName();
    effect->Release();
  }
}

}  // namespace
}  // namespace tw::testing
