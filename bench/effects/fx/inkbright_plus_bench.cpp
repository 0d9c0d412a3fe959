#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/effect_factory.h"
#include "effects/engine/memory_allocator.h"
#include "effects/fx/inkbright_plus.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::SliderEntry;

// One "Inkbright Plus" frame of full HD at mid-transition with the default
// parameters; the argument is "Sharpen" in thousandths (the default 0, or
// 0.5, which adds the padded 5 x 5 sharpen).
void BM_InkbrightPlusRender(benchmark::State& state) {
  const float sharpen = static_cast<float>(state.range(0)) / 1000;
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  const tw::ParamEntry group = {};
  tw::testing::FakeVideoHost host({group, SliderEntry(0.485f), SliderEntry(0.285f), SliderEntry(0.28f),
                                   SliderEntry(0.485f), group, group, SliderEntry(1.0f), SliderEntry(0.38f),
                                   SliderEntry(sharpen), SliderEntry(1.0f), SliderEntry(0.49f),
                                   SliderEntry(0.545f), SliderEntry(0.305f), SliderEntry(0.665f), group,
                                   SliderEntry(0.735f), SliderEntry(0.735f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectInkbrightPlus);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_InkbrightPlusRender)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

// A tone table over a 1080p picture in place, as the paint layer (four
// bytes a pixel) and the line mask (one byte) use it; the argument is the
// format.
void BM_InkbrightApplyTable(benchmark::State& state) {
  tw::ImageBuffer image;
  tw::bench::MakeFrameImage(&image, static_cast<int32_t>(state.range(0)));
  uint8_t table[256];
  tw::inkbright::BuildTwiceToneTable(0.8f, 0.3f, 2.0f, table);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::inkbright::ApplyTable(&image, &image, table));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * tw::bench::kFrameWidth * tw::bench::kFrameHeight);
}
BENCHMARK(BM_InkbrightApplyTable)->Arg(tw::kFormatBgra8)->Arg(tw::kFormatGray8)->Unit(benchmark::kMillisecond);

// The wide local-contrast boost of a 1080p picture in place, as the render
// runs it, with the defaults' amount and size at mid-transition (a window of
// 116, blurred with 100 taps); the picture is restored, untimed, before
// each pass.
void BM_InkbrightShading(benchmark::State& state) {
  tw::ImageBuffer picture, image;
  tw::bench::MakeFrameImage(&picture, tw::kFormatBgra8);
  tw::bench::MakeFrameImage(&image, tw::kFormatBgra8);
  const size_t bytes = static_cast<size_t>(image.rowBytes) * image.height;
  tw::MemoryAllocator allocator(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image.data, picture.data, bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tw::inkbright::InkShading(&image, &image, 1.0f, 0.51f, &allocator));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * tw::bench::kFrameWidth * tw::bench::kFrameHeight);
}
BENCHMARK(BM_InkbrightShading)->Unit(benchmark::kMillisecond);

}  // namespace
