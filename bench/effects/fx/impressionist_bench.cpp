#include <benchmark/benchmark.h>

#include <vector>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

// One "Impressionist" frame of full HD at mid-transition with the defaults.
void BM_ImpressionistRender(benchmark::State& state) {
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectImpressionist);
  std::vector<tw::ParamEntry> defaults;
  for (int32_t i = 0;; ++i) {
    tw::ParamDescriptor d = {};
    if (!effect->GetParamInfo(i, &d)) break;
    defaults.push_back(tw::ParamEntry{d.defaultValue, d.kind});
  }
  tw::testing::FakeVideoHost host(defaults);
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_ImpressionistRender)->Unit(benchmark::kMillisecond);

}  // namespace
