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

constexpr int32_t kWidth = 48, kHeight = 31;  // odd: the fields differ in height

TEST(RtfxLibraryRender, EveryEffectRendersAsTheLibraryDoesDirectly) {
  InstalledLibrary installed;
  ASSERT_TRUE(installed.registered());
  HMODULE module = LoadLibraryW(installed.file().c_str());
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
      ASSERT_NE(object.object, nullptr);
      HostClip clip(object.object);
      void* validate = nullptr;
      bool stored = false;
      ASSERT_EQ(object->QueryInterface(kIidParameterValidate, &validate), kResultOk);
      static_cast<IFXParameterValidate*>(validate)->Validate(&clip.context, &stored);
      static_cast<IFXParameterValidate*>(validate)->Release();
      ASSERT_TRUE(stored) << "the library was not linked from the install folder";

      HostFrame outgoing(kWidth, kHeight), incoming(kWidth, kHeight);
      outgoing.picture.FillBytes(11 + index);
      incoming.picture.FillBytes(101 + index);
      HostInput in0(&incoming), in1(&outgoing);
      HostInputList inputs;
      inputs.inputs = {&in0, &in1};
      clip.context.current = Ticks25(12000);
      const ParamBlock defaults = DefaultParamBlock(*reference);
      for (const bool fields : {false, true}) {
        SCOPED_TRACE(fields ? "both fields" : "progressive");
        HostTimeInfo time;
        if (fields) {
          time.fieldMode = 1;
          time.whichFields = 2;
          time.fieldTimes[0] = Ticks25(12000);
          time.fieldTimes[1] = Ticks25(12020);
        }
        HostFrame output(kWidth, kHeight);
        ASSERT_EQ(object->Render(&output, &inputs, &clip.context, &time, 0), kResultOk);

        // The same frames and times handed to the library by hand: the whole
        // frame, or each field on its every other row.
        HostFrame expected(kWidth, kHeight);
        FakeVideoHost host(std::vector<ParamEntry>(defaults.entries, defaults.entries + defaults.count));
        host.refusal = FakeVideoHost::Refusal::None;
        for (int32_t pass = 0; pass < (fields ? 2 : 1); ++pass) {
          const int32_t rows = fields ? (kHeight + 1 - pass) / 2 : kHeight;
          const auto field = [&](HostFrame& frame) {
            return FrameDescriptor(frame.Pixels() + (fields ? pass * frame.RowBytes() : 0), kWidth, rows,
                                   frame.RowBytes() * (fields ? 2 : 1), 4, 0, 0, false);
          };
          const double position = fields ? 2.0 + 0.02 * pass : 2.0;
          TimeRecord record(position, position / 4.0, 4.0, 25.0);
          record.flags = fields ? 0x2F : 0x0F;
          record.frameNumber = fields ? 0 : 50;
          record.fieldCode = static_cast<int16_t>(fields ? pass + 1 : 3);
          const FrameDescriptor from = field(outgoing), to = field(incoming);
          FrameDescriptor out = field(expected);
          ASSERT_TRUE(reference->Render(&host, &from, &to, &out, &record));
        }
        EXPECT_EQ(output.picture.Snapshot(), expected.picture.Snapshot());
      }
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
