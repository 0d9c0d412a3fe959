// The frame every render goes through, around a pipeline that only copies
// the plain picture: cross-fade, work images, write-back, final mix and
// alpha on a 1920x1080 frame. 8-bit frames are worked on in place; float
// frames go through four 8-bit copies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/render_frame.h"

namespace {

using namespace tw;

// A host that offers no allocator and stores no parameters.
class BareHost : public IVideoHost {
 public:
  HResult TW_COMCALL QueryInterface(const Guid&, void** out) override {
    *out = nullptr;
    return kNoInterface;
  }
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }
  bool GetParam(int32_t, ParamEntry*, int32_t) override { return false; }
  bool SetParam(int32_t, const ParamEntry*, int32_t) override { return false; }
  uint8_t* GetNeighbourFrame(const TimeRecord*, FrameDescriptor*) override { return nullptr; }
  bool ReleaseNeighbourFrame(uint8_t*, FrameDescriptor*) override { return false; }
  int32_t TW_COMCALL Request(HostRequest*) override { return 0; }
  void GetHostInfo(HostInfo*) override {}
};

struct Frame {
  Frame(int32_t format, uint8_t fill) {
    descriptor.width = 1920;
    descriptor.height = 1080;
    descriptor.bytesPerPixel = FormatPixelBytes(format);
    descriptor.rowStride = 1920 * descriptor.bytesPerPixel;
    descriptor.format = format;
    pixels.assign(static_cast<size_t>(descriptor.rowStride) * 1080, fill);
    descriptor.pixels = pixels.data();
  }
  std::vector<uint8_t> pixels;
  FrameDescriptor descriptor = {};
};

void BM_RenderFrame(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  Frame from(format, 40), to(format, 60), out(format, 0);
  BareHost host;
  TimeRecord time = {};
  time.progress = 0.45;
  for (auto _ : state) {
    RenderFrame frame(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
    bool done = frame.CrossFade(0.9f, 0.3f, WorkFormat::Bytes) &&
                CopyImage(&frame.WorkPlain(), &frame.WorkOut()) && frame.Deliver(0.3f);
    benchmark::DoNotOptimize(done);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{1920} * 1080 * from.descriptor.bytesPerPixel);
}
BENCHMARK(BM_RenderFrame)->Arg(kFormatBgra8)->Arg(kFormatBgraFloat)->Unit(benchmark::kMillisecond);

}  // namespace
