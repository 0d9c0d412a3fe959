// One "Lumenvale Plus" frame of full HD at mid-transition with the defaults,
// in 8-bit and in float frames. The processor builds are chosen as the
// library chooses them when it is attached.
#include <benchmark/benchmark.h>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::SliderEntry;

void BM_LumenvaleRender(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  tw::testing::TestFrame from(1920, 1080, format), to(1920, 1080, format), out(1920, 1080, format);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::testing::FakeVideoHost host({SliderEntry(0.575f), SliderEntry(0.44f), SliderEntry(0.54f), SliderEntry(0.36f),
                                   SliderEntry(0.735f), SliderEntry(0.735f), SliderEntry(0.735f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectLumenvalePlus);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_LumenvaleRender)->Arg(tw::kFormatBgra8)->Arg(tw::kFormatBgraFloat)->Unit(benchmark::kMillisecond);

}  // namespace
