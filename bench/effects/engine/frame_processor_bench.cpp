// The frame processor's slots on 1920x1080 frames, with the processor builds
// the library selects when it is attached: the adapters' copies, rescale and
// composite, the 4:2:2 unpacking and the studio-range float conversion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/engine/frame_processor.h"

namespace {

using namespace tw;

// A tightly packed frame: the row stride is width times bytes per pixel, and the descriptor's
// pixels point into the owned vector.
struct Frame {
  Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t format) {
    descriptor.width = width;
    descriptor.height = height;
    descriptor.bytesPerPixel = bytesPerPixel;
    descriptor.rowStride = width * bytesPerPixel;
    descriptor.format = format;
    pixels.resize(static_cast<size_t>(descriptor.rowStride) * height);
    // Neighbouring bytes differ. For example, byte 2048 is 2048*7 + 1 = 14337, which is stored as
    // 14337 mod 256 = 1.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    // Float frames (16 bytes a pixel, four floats) are overwritten with (i mod 251)/251, so every
    // value lies in [0, 1).
    if (bytesPerPixel == 16) {
      float* floats = reinterpret_cast<float*>(pixels.data());
      for (size_t i = 0; i < pixels.size() / 4; ++i) floats[i] = static_cast<float>(i % 251) / 251.0f;
    }
    // The pointer is set after the resize, so it names the vector's final storage.
    descriptor.pixels = pixels.data();
  }
  std::vector<uint8_t> pixels;
  FrameDescriptor descriptor = {};
};

// Items counted per iteration are the 2,073,600 output pixels, also for Resize, whose source is
// only 720x576.
constexpr int64_t kPixels = int64_t{1920} * 1080;

template <class Slot>
void Run(benchmark::State& state, Slot slot) {
  // One processor is built per run and reused across iterations, so its construction is not timed.
  FrameProcessor processor;
  for (auto _ : state) {
    // DoNotOptimize keeps the slot's result, and ClobberMemory makes its writes to the frames
    // count as observed.
    benchmark::DoNotOptimize(slot(processor));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_FrameProcessorCopy(benchmark::State& state) {
  Frame src(1920, 1080, 4, kFormatBgra8), dst(1920, 1080, 4, kFormatBgra8);
  Run(state, [&](FrameProcessor& p) { return p.Copy(&src.descriptor, &dst.descriptor); });
}
BENCHMARK(BM_FrameProcessorCopy)->Unit(benchmark::kMillisecond);

void BM_FrameProcessorResize(benchmark::State& state) {
  // Each benchmark argument (0, 1 or 2) is passed straight to Resize as its code for the 720x576
  // to 1920x1080 scale.
  const int32_t code = static_cast<int32_t>(state.range(0));
  Frame src(720, 576, 4, kFormatBgra8), dst(1920, 1080, 4, kFormatBgra8);
  Run(state, [&](FrameProcessor& p) { return p.Resize(&src.descriptor, &dst.descriptor, code); });
}
BENCHMARK(BM_FrameProcessorResize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FrameProcessorComposite(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  Frame out(1920, 1080, 4, format), background(1920, 1080, 4, format);
  Run(state, [&](FrameProcessor& p) {
    // out is both the destination and the first source, so the composite over the background is
    // done in place.
    return p.Composite(&out.descriptor, &out.descriptor, &background.descriptor, 0);
  });
}
BENCHMARK(BM_FrameProcessorComposite)->Arg(kFormatBgra8)->Arg(kFormatArgb8)->Unit(benchmark::kMillisecond);

void BM_FrameProcessorUnpack422(benchmark::State& state) {
  // The packed 4:2:2 source has 2 bytes a pixel (row stride 3840) and is unpacked into a 4-byte
  // frame.
  Frame src(1920, 1080, 2, kFormatBgra8), dst(1920, 1080, 4, kFormatBgra8);
  Run(state, [&](FrameProcessor& p) { return p.UnpackYCbCr422(&src.descriptor, &dst.descriptor, 255, 0); });
}
BENCHMARK(BM_FrameProcessorUnpack422)->Unit(benchmark::kMillisecond);

void BM_FrameProcessorRgbToYCbCr(benchmark::State& state) {
  // Both frames use 16 bytes a pixel, so the source gets the float fill.
  Frame src(1920, 1080, 16, kFormatArgbFloat), dst(1920, 1080, 16, kFormatArgbFloat);
  Run(state, [&](FrameProcessor& p) { return p.RGBToYCbCr(&src.descriptor, &dst.descriptor); });
}
BENCHMARK(BM_FrameProcessorRgbToYCbCr)->Unit(benchmark::kMillisecond);

}  // namespace
