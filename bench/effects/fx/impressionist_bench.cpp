#include <benchmark/benchmark.h>

#include <vector>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/default_params.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

// One "Impressionist" frame of full HD at mid-transition with the defaults
// but for "Smoothing" and "Brush Size" (the arguments, in thousandths):
// Smoothing 0 leaves out the median, showing the strokes and the colour
// adjustment alone.
void BM_ImpressionistRender(benchmark::State& state) {
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectImpressionist);
  std::vector<tw::ParamEntry> params = tw::testing::DefaultParams(effect);
  params[7] = tw::testing::SliderEntry(static_cast<float>(state.range(0)) / 1000);
  params[4] = tw::testing::SliderEntry(static_cast<float>(state.range(1)) / 1000);
  tw::testing::FakeVideoHost host(params);
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_ImpressionistRender)
    ->Args({0, 200})
    ->Args({500, 200})
    ->Args({0, 20})
    ->Args({0, 60})
    ->Args({0, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
