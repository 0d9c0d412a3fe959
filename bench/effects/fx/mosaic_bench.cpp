/*
 * Times one Mosaic render of full HD per iteration, the host handing the effect fixed parameter
 * entries whose third, the border checkbox, comes from the benchmark argument.
 */
#include <benchmark/benchmark.h>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::CheckBoxEntry;
using tw::testing::SliderEntry;

// One "Mosaic" frame of full HD at mid-transition with the defaults, with
// borders off (the default) and on.
void BM_MosaicRender(benchmark::State& state) {
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  // Argument 0 makes the checkbox false and any nonzero value true, so Arg(1) turns borders on.
  tw::testing::FakeVideoHost host({SliderEntry(0.15f), SliderEntry(0.5f), CheckBoxEntry(state.range(0) != 0),
                                   SliderEntry(0.05f), SliderEntry(0.935f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectMosaic);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    // Clearing the host's record of parameter calls keeps it from growing over iterations.
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_MosaicRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
