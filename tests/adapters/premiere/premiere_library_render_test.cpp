// The whole road: each plug-in finds the real library through the registered
// install folder, and its render, with every buffer taken from Premiere's
// memory, equals the library's own render of the same frames and time.
#include <gtest/gtest.h>

#include <string>

#include "adapters/link/lib_link.h"
#include "adapters/link/persisted_params.h"
#include "tests/adapters/premiere/premiere_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw::testing {
namespace {

using namespace premiere;

TEST(PremiereLibraryRender, EveryBuildRendersAsTheLibraryDoesDirectly) {
  InstalledLibrary installed;
  ASSERT_TRUE(installed.registered());
  HMODULE module = LoadLibraryW(installed.file().c_str());
  ASSERT_NE(module, nullptr);
  IEffectLibrary* library = FindExport<GetEffectsLibraryProc>(module, "GetEffectsLibrary")();
  ASSERT_NE(library, nullptr);

  for (const PremiereBuild& build : kPremiereBuilds) {
    SCOPED_TRACE(std::string(build.name));
    IVideoEffect* reference = library->CreateEffect(build.effect);
    ASSERT_NE(reference, nullptr);
    {
      // The plug-in alone in its folder: only the install path leads to the library.
      PremiereFolder folder(build.file, L"", false);
      ASSERT_TRUE(folder.plugin->loaded());
      const ParamBlock defaults = DefaultParamBlock(*reference);
      for (const int16_t fieldFlags : {int16_t{0}, kFieldSecond}) {
        SCOPED_TRACE(fieldFlags != 0 ? "second field" : "whole frame");
        PremiereHost host;
        host.outgoing.frame.FillBytes(11 + build.effect);
        host.incoming.frame.FillBytes(101 + build.effect);
        host.record.fieldFlags = fieldFlags;
        ASSERT_EQ(folder.plugin->Call(kSelectorRender, host), kResultOk);
        EXPECT_GT(host.blocksServed, 0) << "the library did not take Premiere's memory";
        EXPECT_EQ(host.OutstandingBlocks(), 0);
        EXPECT_EQ(host.strayFrees, 0);
        EXPECT_TRUE(host.destination.frame.GuardsIntact());

        // The same frames and time handed to the library by hand.
        TestFrame expected(48, 31, kFormatBgra8, 12);
        FakeVideoHost direct(std::vector<ParamEntry>(defaults.entries, defaults.entries + defaults.count));
        direct.refusal = FakeVideoHost::Refusal::None;
        TimeRecord time(12.0 / 25.0, 12.0 / 30.0, 30.0 / 25.0, 25.0);
        time.flags |= kTimeMayBeField;
        time.fieldCode = static_cast<int16_t>(fieldFlags != 0 ? 2 : 3);
        ASSERT_TRUE(reference->Render(&direct, &host.outgoing.frame.descriptor, &host.incoming.frame.descriptor,
                                      &expected.descriptor, &time));
        EXPECT_EQ(host.destination.frame.Snapshot(), expected.Snapshot());
      }
    }
    reference->Release();
  }
  library->Release();
  FreeLibrary(module);
}

}  // namespace
}  // namespace tw::testing
