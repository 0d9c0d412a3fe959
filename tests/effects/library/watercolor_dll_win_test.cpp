/*
 * Checks that the watercolor effect obtained through the loaded DLL renders byte for byte what the
 * engine's own NewEffect renders. It checks at three points of the transition, with the same
 * frames and the same host slider values.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "effects/engine/effect_factory.h"
#include "tests/effects/library/loaded_library_win.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::FakeVideoHost;
using testing::LoadedLibrary;
using testing::SliderEntry;
using testing::TestFrame;

// Renders one frame through `effect` into a fresh out frame.
std::vector<uint8_t> RenderOnce(IVideoEffect* effect, double progress) {
  // The two source frames get different patterns so that the transition produces visibly different
  // output at each progress value.
  TestFrame from(48, 36, kFormatBgra8), to(48, 36, kFormatBgra8), out(48, 36, kFormatBgra8);
  from.FillPattern(11);
  to.FillPattern(12);
  // The fake host reports these seven slider values in order, so both effects see identical
  // parameters.
  FakeVideoHost host({SliderEntry(0.53f), SliderEntry(0.69f), SliderEntry(0.435f), SliderEntry(0.64f),
                      SliderEntry(0.595f), SliderEntry(0.335f), SliderEntry(0.935f)});
  const TimeRecord time = testing::TimeAt(progress);
  EXPECT_TRUE(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  // Intact guard bytes show that the render wrote nothing outside the out frame's pixels.
  EXPECT_TRUE(out.GuardsIntact());
  return out.Snapshot();
}

TEST(LibraryWatercolor, TheLibraryRendersAsTheEngineDoes) {
  LoadedLibrary library;
  ASSERT_NE(library.module(), nullptr);
  IEffectLibrary* object = library.GetEffectsLibrary();
  ASSERT_NE(object, nullptr);
  IVideoEffect* fromLibrary = object->CreateEffect(kEffectWatercolor);
  ASSERT_NE(fromLibrary, nullptr);
  EXPECT_STREQ(fromLibrary->GetName(), "Watercolor");
  IVideoEffect* fromEngine = NewEffect(kEffectWatercolor);
  for (const double progress : {0.05, 0.5, 0.9}) {
    EXPECT_EQ(RenderOnce(fromLibrary, progress), RenderOnce(fromEngine, progress)) << progress;
  }
  // The engine's effect is not owned by the loaded module, so only the library's references are
  // checked against CanUnloadDLLNow.
  fromEngine->Release();
  EXPECT_EQ(fromLibrary->Release(), 0u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(library.CanUnloadDLLNow());
}

}  // namespace
}  // namespace tw
