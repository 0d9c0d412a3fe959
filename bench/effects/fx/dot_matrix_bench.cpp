#include <benchmark/benchmark.h>

#include "effects/engine/effect_factory.h"
#include "effects/fx/dot_matrix.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using namespace tw::testing;

// One "Dot Matrix" frame of full HD with the defaults (circles); the
// argument is the progress in thousandths: the middle (few large cells), and
// near the start (small cells, many shapes). The cell count is reported.
void BM_DotMatrixRender(benchmark::State& state) {
  const double progress = static_cast<double>(state.range(0)) / 1000;
  TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8), out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  FakeVideoHost host({ChoiceEntry(1), SliderEntry(0.52f), SliderEntry(0.205f), SliderEntry(0.665f),
                      ColourEntry(0xFFFFFF), CheckBoxEntry(false), SliderEntry(0.6f), SliderEntry(0.74f)});
  const tw::TimeRecord time = TimeAt(progress);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectDotMatrix);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
  const tw::DotGrid grid =
      tw::DotMatrixGrid(1920, 1080, 0, tw::DotMatrixAmount(static_cast<float>(progress)), 0.52f);
  state.counters["cells"] = static_cast<double>(grid.columns * grid.rows);
}
BENCHMARK(BM_DotMatrixRender)->Arg(500)->Arg(20)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
