#include "adapters/vegas/render/render_transition.h"

#include "adapters/vegas/render/picture_copy.h"
#include "adapters/vegas/render/preview_bypass.h"
#include "adapters/vegas/render/surface_lock.h"

namespace tw::vegas {

namespace {

FrameDescriptor Describe(const SurfaceLock& lock, int32_t width, int32_t height) {
  // Whole pixels between rows, truncated toward zero as the sign requires.
  return FrameDescriptor(lock.pixels(), width, height, lock.rowBytes() / 4 * 4, 4, 0, 0, false);
}

// The effect's render of the frame; false when there is none.
bool RenderEffect(const TransitionRender& transition, const FrameDescriptor& from, const FrameDescriptor& to,
                  FrameDescriptor& out, const TimeRecord& time) {
  if (transition.library == nullptr) return false;
  IVideoEffect* effect = transition.library->CreateEffect(transition.effectIndex);
  if (effect == nullptr) return false;
  const bool rendered = effect->Render(transition.host, &from, &to, &out, &time);
  effect->Release();
  return rendered;
}

}  // namespace

HRESULT RenderTransition(const DXWorkInfo& work, BOOL*, const TransitionRender& transition) {
  const int32_t width = work.outputBounds.Width(), height = work.outputBounds.Height();
  if (width < 0 || height < 0 || work.doBounds.Width() < width || work.doBounds.Height() < height) {
    return E_INVALIDARG;
  }
  transition.state.PrepareRenderRecord();
  const double progress = transition.base.Progress();

  HRESULT result;
  SurfaceWriteLock output(&result, transition.base.OutputSurface(), &work.outputBounds, true);
  if (FAILED(result)) return result;
  SurfaceReadLock input0(&result, transition.base.InputSurface(0), &work.doBounds, true);
  if (FAILED(result)) return result;
  SurfaceReadLock input1(&result, transition.base.InputSurface(1), &work.doBounds, true);
  if (FAILED(result)) return result;

  const FrameDescriptor from = Describe(input0, width, height);
  const FrameDescriptor to = Describe(input1, width, height);
  FrameDescriptor out = Describe(output, width, height);
  // The hard cut: the incoming clip only past the middle (a NaN stays out).
  const FrameDescriptor& cut = progress > 0.5 ? to : from;
  if (TransitionPreviewBypass.load(std::memory_order_relaxed) != 0) {
    CopyPicture(cut, out);
    return S_OK;
  }

  const FrameTimingRecord& timing = output.timing();
  const double position = static_cast<double>(timing.time) / 10000000.0;
  // A surface without timing (position 0) gives 1 s, as the start does.
  const double duration = progress > 0.0 && position > 0.0 ? position / progress : 1.0;
  const TimeRecord time(position, progress, duration, timing.frameRate);
  if (!RenderEffect(transition, from, to, out, time)) {
    CopyPicture(cut, out);
    return E_FAIL;
  }
  // The library writes straight alpha ("Dot Matrix" with "Transparent");
  // the output was locked for premultiplied samples.
  PremultiplyPicture(out);
  return S_OK;
}

}  // namespace tw::vegas
