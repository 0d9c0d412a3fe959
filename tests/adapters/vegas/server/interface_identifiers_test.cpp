// The interfaces every transition class answers a host, asked by their
// written identifiers rather than the server's own constants: a changed digit
// leaves a host without the face it asks for.
#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/vegas/vegas_testing.h"

namespace tw::testing {
namespace {

// The transition classes, by effect index.
constexpr const wchar_t* kTransitions[] = {
    L"{957D3721-E39D-412F-931D-858164269935}", L"{E8083282-6B84-49B4-9901-9E70E833D280}",
    L"{418F057F-6313-43FF-B444-641FDC7FEBEF}", L"{5838EF1E-D2FA-43D2-9018-B99BDE45E5E1}",
    L"{9F23C12E-1375-4E31-99A7-0E5C3E57AB68}", L"{2C00AB0E-4D6B-4037-A126-A98E7235BD28}",
    L"{A1FD1842-3DCA-4644-83B4-8412C381891D}", L"{FD111158-7988-40E3-ADBC-75C204BF762F}",
    L"{00D324A9-9C27-490E-BADB-0CE9125325A2}", L"{8482D4A8-5461-498D-8B9D-1577A3F81216}",
    L"{C726C4B2-B0B0-4A59-A016-EE9CE8A7EA78}", L"{2D07898F-CAC5-491F-A875-206B7A791A2A}",
};

// The host's interfaces and the system's the transitions serve, then the
// DirectX Transform platform's: IDXTransform, IDXBaseObject, IDXSurfacePick.
constexpr const wchar_t* kAnswered[] = {
    L"{709BA0D3-F965-11D1-9AA9-00A0C99B12C5}",  // ITransitionInfo
    L"{8D506FC4-9541-11D2-9601-00C04F8EDC2D}",  // IParamStreams
    L"{36A22460-0CC9-11D0-8574-00A0C9053912}",  // IHostPresetList
    L"{7FD52380-4E07-101B-AE2D-08002B2EC713}",  // IPersistStreamInit
    L"{0CC91747-EF4A-11D3-8558-00802968502D}",  // IParamAccess
    L"{22B9B49A-8B55-4E52-9A1A-937EF47B243C}",  // IPlugin
    L"{00020400-0000-0000-C000-000000000046}",  // IDispatch
    L"{00000003-0000-0000-C000-000000000046}",  // IMarshal
    L"{E31FB81B-1335-11D1-8189-0000F87557DB}",  // IDXEffect
    L"{CB5BDC81-93C1-11CF-8F20-00805F2CD064}",  // IObjectSafety
    L"{0000010A-0000-0000-C000-000000000046}",  // IPersistStorage
    L"{B196B28B-BAB4-101A-B69C-00AA00341D07}",  // ISpecifyPropertyPages
    L"{37D84F60-42CB-11CE-8135-00AA004BB851}",  // IPersistPropertyBag
    L"{30A5FB78-E11F-11D1-9064-00C04FD9189D}",  // IDXTransform
    L"{17B59B2B-9CC8-11D1-9053-00C04FD9189D}",  // IDXBaseObject
    L"{30A5FB79-E11F-11D1-9064-00C04FD9189D}",  // IDXSurfacePick
};

TEST(VegasInterfaceIdentifiers, EveryTransitionAnswersEachWrittenIdentifier) {
  ComScope com;
  StubbedServer server;
  ASSERT_NE(server.module, nullptr);
  for (const wchar_t* clsid : kTransitions) {
    SCOPED_TRACE(::testing::Message() << std::string(clsid, clsid + 38));
    auto* object = static_cast<::IUnknown*>(server.NewObject(clsid, IID_IUnknown));
    ASSERT_NE(object, nullptr);
    for (const wchar_t* iid : kAnswered) {
      void* face = nullptr;
      EXPECT_EQ(object->QueryInterface(ClassId(iid), &face), S_OK) << std::string(iid, iid + 38);
      if (face != nullptr) static_cast<::IUnknown*>(face)->Release();
    }
    EXPECT_EQ(object->Release(), 0u);
  }
}

}  // namespace
}  // namespace tw::testing
