#include <benchmark/benchmark.h>

#include "bench/effects/natural_picture.h"
#include "effects/engine/effect_factory.h"
#include "tests/effects/support/default_params.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

enum Picture : int64_t { kNoise, kNatural };

// One frame of full HD at mid-transition with the effect's defaults; the
// arguments are the effect's index and the picture (0 noise, 1 natural).
// scripts/bench-table reads these.
void BM_DefaultRender(benchmark::State& state) {
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  if (state.range(1) == kNatural) {
    tw::bench::FillNatural(from, 0);
    tw::bench::FillNatural(to, 1);
  } else {
    from.FillPattern(1);
    to.FillPattern(2);
  }
  tw::IVideoEffect* effect = tw::NewEffect(static_cast<int32_t>(state.range(0)));
  tw::testing::FakeVideoHost host(tw::testing::DefaultParams(effect));
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  // The first frame of an effect takes its work blocks from the heap (fresh
  // pages, tables built once): a benchmark as long as the minimum time would
  // otherwise time that frame alone. The frames after it are measured.
  effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  state.SetLabel(effect->GetName());
  effect->Release();
}
BENCHMARK(BM_DefaultRender)
    ->ArgsProduct({benchmark::CreateDenseRange(0, tw::kEffectCount - 1, 1), {kNoise, kNatural}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
