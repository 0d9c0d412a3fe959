// The transition objects as COM objects: created on their own and
// aggregated, answering their faces in the class's order, with object
// safety, storage persistence and their property page.
#include <gtest/gtest.h>

#include <cstring>

#include "adapters/link/lib_link.h"
#include "adapters/vegas/render/effect_transform.h"
#include "adapters/vegas/server/com_server.h"
#include "tests/adapters/support/adapter_testing.h"
#include "tests/adapters/vegas/vegas_testing.h"

namespace tw::testing {
namespace {

using namespace vegas;

// The stub library loaded from beside the test: its effects describe five
// parameters, fewer than any class's N.
struct Stub {
  Stub() : module(LoadLibraryW((ProgramFolder() + kStubLibraryFile).c_str())) {
    if (module != nullptr) library = FindExport<GetEffectsLibraryProc>(module, "GetEffectsLibrary")();
  }
  // Releases the library object before unloading the module, since the object was handed out by
  // that module's export and its Release runs module code.
  ~Stub() {
    if (library != nullptr) library->Release();
    if (module != nullptr) FreeLibrary(module);
  }
  HMODULE module;
  IEffectLibrary* library = nullptr;  // the test stops when null
};

// Returns the face cast to Face* when QueryInterface succeeds and null otherwise; a returned face
// holds a reference the caller must Release.
template <class Face>
Face* Query(::IUnknown* object, REFIID iid) {
  void* face = nullptr;
  return SUCCEEDED(object->QueryInterface(iid, &face)) ? static_cast<Face*>(face) : nullptr;
}

// Each class in kTransitionClasses is created on its own, checked to answer all ten faces and
// refuse two others, and destroyed, so one failing class does not hide the rest.
TEST(VegasEffectTransform, EveryClassCreatesAndAnswersItsFaces) {
  Stub stub;
  ASSERT_NE(stub.library, nullptr);
  const IID kAnswered[] = {kIidTransitionInfo, kIidParamStreams, kIidHostPresetList, IID_IPersistStreamInit,
                           kIidParamAccess, IID_IMarshal, IID_IObjectSafety, IID_IPersistStorage,
                           IID_ISpecifyPropertyPages, IID_IPersistPropertyBag};
  for (const TransitionClass& cls : kTransitionClasses) {
    // Tags every failure inside this pass with the class's effect index.
    SCOPED_TRACE(cls.effectIndex);
    ::IUnknown* object = nullptr;
    ASSERT_EQ(EffectTransform::Create(cls, stub.library, nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    // One live object holds one module lock, which must fall back to 0 once the object's last
    // reference goes at the end of the pass.
    EXPECT_EQ(ModuleLockCount(), 1);
    for (const IID& iid : kAnswered) {
      ::IUnknown* face = Query<::IUnknown>(object, iid);
      EXPECT_NE(face, nullptr);
      if (face != nullptr) face->Release();
    }
    for (const Guid& refused : {kIidIVideoHost, kIidIMemoryAllocator}) {
      // The out pointer starts out non-null, so the next check proves a refused QueryInterface
      // clears it rather than leaving it untouched.
      void* face = object;
      EXPECT_EQ(object->QueryInterface(AsIid(refused), &face), E_NOINTERFACE);
      EXPECT_EQ(face, nullptr);
    }

    // Records of the class's size, though the stub describes fewer parameters.
    auto* persist = Query<IPersistStreamInit>(object, IID_IPersistStreamInit);
    ULARGE_INTEGER size{};
    persist->GetSizeMax(&size);
    // The stub describes five parameters, but the size must follow the class's own value count.
    EXPECT_EQ(size.QuadPart, RecordBytes(kClassValueCounts[cls.effectIndex]));
    CLSID id{};
    persist->GetClassID(&id);
    EXPECT_TRUE(IsEqualCLSID(id, cls.clsid));
    persist->Release();

    auto* pages = Query<ISpecifyPropertyPages>(object, IID_ISpecifyPropertyPages);
    CAUUID named{};
    // GetPages hands back a task-allocated array, hence the CoTaskMemFree below; it must name
    // exactly one page, the class's own.
    ASSERT_EQ(pages->GetPages(&named), S_OK);
    ASSERT_EQ(named.cElems, 1u);
    EXPECT_TRUE(IsEqualCLSID(named.pElems[0], cls.pageClsid));
    CoTaskMemFree(named.pElems);
    pages->Release();

    // Release returns the remaining count, so 0 proves every face taken above was released.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(ModuleLockCount(), 0);
  }
}

TEST(VegasEffectTransform, AnAggregatedObjectCountsOnItsOuterObject) {
  Stub stub;
  ASSERT_NE(stub.library, nullptr);
  Outer outer;
  ::IUnknown* inner = nullptr;
  const TransitionClass& cls = kTransitionClasses[kEffectOil];
  // With an outer object, any IID other than IID_IUnknown must fail with CLASS_E_NOAGGREGATION and
  // leave the out pointer null.
  EXPECT_EQ(EffectTransform::Create(cls, stub.library, &outer, kIidParamAccess, reinterpret_cast<void**>(&inner)), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(inner, nullptr);
  ASSERT_EQ(EffectTransform::Create(cls, stub.library, &outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  // outer.count rises from 1 to 2 when a face is taken through the inner unknown and drops back to
  // 1 when it is released, so the faces count their references on the outer object.
  EXPECT_EQ(outer.count, 1);
  auto* access = Query<IParamAccess>(inner, kIidParamAccess);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(outer.count, 2);
  // The faces' own IUnknown is the outer one.
  void* asked = nullptr;
  // The outer object refuses kIidParamStreams, which the inner object answers on its own, so this
  // refusal shows the face's QueryInterface went to the outer object.
  EXPECT_EQ(access->QueryInterface(kIidParamStreams, &asked), E_NOINTERFACE);
  access->Release();
  EXPECT_EQ(outer.count, 1);
  // The inner unknown keeps its own count apart from the outer one, and this Release takes it to
  // 0.
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(ModuleLockCount(), 0);
}

TEST(VegasEffectTransform, ObjectSafetyKnowsFourInterfaces) {
  Stub stub;
  ASSERT_NE(stub.library, nullptr);
  ::IUnknown* object = nullptr;
  ASSERT_EQ(EffectTransform::Create(kTransitionClasses[0], stub.library, nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  auto* safety = Query<IObjectSafety>(object, IID_IObjectSafety);
  for (const IID& iid : {IID_IDispatch, IID_IPersistPropertyBag, IID_IPersistStorage, IID_IPersistStream}) {
    // Both outputs start at 7, so the checks show the call writes them.
    DWORD supported = 7, enabled = 7;
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(iid, &supported, &enabled), S_OK);
    // Only bit 1 is supported and nothing starts enabled.
    EXPECT_EQ(supported, 1u);
    EXPECT_EQ(enabled, 0u);
    const struct {
      DWORD mask, enabled, answered;
    } kSettings[] = {{1, 1, 1}, {3, 2, 0}, {1, 0, 0}, {3, 3, 1}};
    for (const auto& setting : kSettings) {
      EXPECT_EQ(safety->SetInterfaceSafetyOptions(iid, setting.mask, setting.enabled), S_OK);
      safety->GetInterfaceSafetyOptions(iid, &supported, &enabled);
      EXPECT_EQ(enabled, setting.answered) << setting.mask << "/" << setting.enabled;
    }
  }
  DWORD supported = 7, enabled = 7;
  // An interface outside the four gets E_NOINTERFACE with both outputs zeroed.
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IUnknown, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IUnknown, 1, 1), E_NOINTERFACE);
  // A null supported pointer is refused with E_POINTER.
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
  safety->Release();
  object->Release();
}

TEST(VegasEffectTransform, StorageHoldsTheRecordInContents) {
  Stub stub;
  ASSERT_NE(stub.library, nullptr);
  const TransitionClass& cls = kTransitionClasses[kEffectMosaic];
  const uint32_t bytes = RecordBytes(kClassValueCounts[kEffectMosaic]);
  ILockBytes* memory = nullptr;
  // The storage lives in memory: TRUE lets the lock bytes free their HGLOBAL on their last
  // release.
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &memory), S_OK);
  IStorage* storage = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(memory, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage),
            S_OK);

  ::IUnknown* object = nullptr;
  ASSERT_EQ(EffectTransform::Create(cls, stub.library, nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  ParamRecord record = EmptyRecord(kClassValueCounts[kEffectMosaic]);
  // One value is changed so that the reloaded record can be told apart from an empty one.
  record.values[1].choice = 3;
  auto* access = Query<IParamAccess>(object, kIidParamAccess);
  access->PutRecord(&record);
  access->Release();
  auto* persist = Query<IPersistStorage>(object, IID_IPersistStorage);
  // Saving into the same storage (TRUE) must leave the object clean, so IsDirty answers S_FALSE.
  ASSERT_EQ(persist->Save(storage, TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  persist->Release();
  object->Release();

  IStream* contents = nullptr;
  ASSERT_EQ(storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents), S_OK);
  STATSTG stat{};
  contents->Stat(&stat, STATFLAG_NONAME);
  // The whole record goes into the "Contents" stream, sized by the class's value count and not by
  // the stub's parameters.
  EXPECT_EQ(stat.cbSize.QuadPart, bytes);
  contents->Release();

  ASSERT_EQ(EffectTransform::Create(cls, stub.library, nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  persist = Query<IPersistStorage>(object, IID_IPersistStorage);
  ASSERT_EQ(persist->Load(storage), S_OK);
  access = Query<IParamAccess>(object, kIidParamAccess);
  ParamRecord loaded = EmptyRecord(0);
  access->GetRecord(&loaded);
  // Only the record's persisted length is compared, the bytes a class with this value count
  // stores.
  EXPECT_EQ(std::memcmp(&loaded, &record, bytes), 0);
  access->Release();
  persist->Release();
  object->Release();
  storage->Release();
  memory->Release();
}

}  // namespace
}  // namespace tw::testing
