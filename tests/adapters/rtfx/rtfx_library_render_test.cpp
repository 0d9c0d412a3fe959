// The whole road: a plug-in finds the real library through the registered
// install folder, and its render of every effect the library makes equals
// the library's own render of the same frames and time.
#include <gtest/gtest.h>

#include "adapters/link/lib_link.h"
#include "tests/adapters/rtfx/rtfx_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw::testing {
namespace {

using namespace rtfx;

constexpr int32_t kWidth = 48, kHeight = 32;

TEST(RtfxLibraryRender, EveryEffectRendersAsTheLibraryDoesDirectly) {
  InstallPathKey key(kProductKey);
  TempFolder install;
  install.Copy(L"Tintwell.dll", L"Tintwell.dll");
  install.Copy(L"resources.dll", L"resources.dll");
  ASSERT_TRUE(key.Set(HKEY_CURRENT_USER, install.path()));
  HMODULE module = LoadLibraryW((install.path() + L"Tintwell.dll").c_str());
  ASSERT_NE(module, nullptr);
  IEffectLibrary* library = FindExport<GetEffectsLibraryProc>(module, "GetEffectsLibrary")();
  ASSERT_NE(library, nullptr);

  int32_t rendered = 0;
  for (int32_t index = 0; index < kEffectCount; ++index) {
    IVideoEffect* reference = library->CreateEffect(index);
    if (reference == nullptr) continue;  // not in this library yet
    SCOPED_TRACE(reference->GetName());
    {
      // The plug-in alone in its folder: only the install path leads to the library.
      PluginFolder folder(index, L"", false);
      ASSERT_TRUE(folder.plugin->loaded());
      TransitionRef object(folder.NewTransition());
      HostClip clip(object.object);
      void* validate = nullptr;
      bool stored = false;
      ASSERT_EQ(object->QueryInterface(kIidParameterValidate, &validate), kResultOk);
      static_cast<IFXParameterValidate*>(validate)->Validate(&clip.context, &stored);
      static_cast<IFXParameterValidate*>(validate)->Release();
      ASSERT_TRUE(stored) << "the library was not linked from the install folder";

      HostFrame outgoing(kWidth, kHeight), incoming(kWidth, kHeight), output(kWidth, kHeight);
      outgoing.picture.FillBytes(11 + index);
      incoming.picture.FillBytes(101 + index);
      HostInput in0(&incoming), in1(&outgoing);
      HostInputList inputs;
      inputs.inputs = {&in0, &in1};
      HostTimeInfo time;
      clip.context.current = Ticks25(12000);
      ASSERT_EQ(object->Render(&output, &inputs, &clip.context, &time, 0), kResultOk);

      HostFrame expected(kWidth, kHeight);
      const ParamBlock defaults = DefaultParamBlock(*reference);
      FakeVideoHost host(std::vector<ParamEntry>(defaults.entries, defaults.entries + defaults.count));
      host.refusal = FakeVideoHost::Refusal::None;
      TimeRecord record(2.0, 0.5, 4.0, 25.0);
      record.flags = 0x0F;
      const FrameDescriptor from(outgoing.Pixels(), kWidth, kHeight, outgoing.RowBytes(), 4, 0, 0, false);
      const FrameDescriptor to(incoming.Pixels(), kWidth, kHeight, incoming.RowBytes(), 4, 0, 0, false);
      FrameDescriptor out(expected.Pixels(), kWidth, kHeight, expected.RowBytes(), 4, 0, 0, false);
      ASSERT_TRUE(reference->Render(&host, &from, &to, &out, &record));
      EXPECT_EQ(output.picture.Snapshot(), expected.picture.Snapshot());
    }
    reference->Release();
    ++rendered;
  }
  EXPECT_GT(rendered, 0);
  library->Release();
  FreeLibrary(module);
}

}  // namespace
}  // namespace tw::testing
