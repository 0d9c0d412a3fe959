/*
 * Answers Premiere's effect selectors for one transition build. RunSelector checks the record
 * handle, builds a CNPVideoHost, loads the stored parameters and dispatches. Render runs the
 * library effect only after DescribeFrames has produced valid views of both sources and the
 * destination. Setup runs the custom dialog and saves the parameters back only when the dialog
 * reports a change. The pixel-format query offers a single format.
 */
#include "adapters/premiere/premiere_effect.h"

#include <windows.h>

#include <cstdlib>

#include "adapters/link/custom_ui.h"
#include "adapters/premiere/frame_timing.h"
#include "adapters/premiere/ppix_access.h"

namespace tw::premiere {

namespace {

// Four bytes per pixel; used both for the row-length check and as the descriptors' pixel stride.
constexpr int32_t kPixelBytes = 4;
// Premiere asks these too; the plug-in has nothing to do for them.
constexpr int16_t kSelectorFive = 5;
constexpr int16_t kSelectorSix = 6;
constexpr int32_t kSelectorSixAnswer = 0x4000;

// The effect is created for each call and released on both paths. When the frames cannot be
// described, effect->Render is skipped and the destination is left as Premiere gave it.
int32_t Render(CNPVideoHost& host, const PluginSetup& setup) {
  IVideoEffect* effect = setup.link.CreateEffect(setup.effectIndex);
  if (effect == nullptr) return kResultError;
  const EffectRecord& record = *host.record();
  FrameDescriptor from, to, out;
  const bool ready = DescribeFrames(record, &from, &to, &out);
  if (ready) {
    const TimeRecord time = RenderTimeRecord(record);
    effect->Render(&host, &from, &to, &out, &time);
  }
  effect->Release();
  return ready ? kResultOk : kResultError;
}

// Uses the host's main-window callback only when every link of the callback chain exists and it
// returns a window; otherwise it falls back to the foreground window.
HWND OwnerWindow(const EffectRecord& record) {
  const Callbacks* callbacks = record.callbacks;
  if (callbacks != nullptr && callbacks->utility != nullptr && callbacks->utility->mainWindow != nullptr) {
    if (HWND window = callbacks->utility->mainWindow()) return window;
  }
  return GetForegroundWindow();
}

// Returns kResultOk whenever the effect could be created, even if there is no dialog or the user
// cancels.
int32_t Setup(CNPVideoHost& host, const PluginSetup& setup) {
  IVideoEffect* effect = setup.link.CreateEffect(setup.effectIndex);
  if (effect == nullptr) return kResultError;
  const CustomUIInfo info(setup.effectIndex);
  host.ForgetSourceFrames();
  const HWND owner = OwnerWindow(*host.record());
  if (ICustomUI* dialog = setup.customUI.GetCustomUI()) {
    if (dialog->RunDialog(owner, effect, &host, &info, setup.link.GetLibrary(), CustomUILayout())) {
      // Parameters are written back only when RunDialog returns true.
      host.SavePremiereParams();
    }
  }
  effect->Release();
  return kResultOk;
}

// Premiere asks formats by index. Index 0 gets BGRA and any other index gets kResultNoMoreFormats,
// so exactly one format is offered.
int32_t AnswerPixelFormat(EffectRecord& record) {
  if (record.formatIndex != 0) return kResultNoMoreFormats;
  record.format = kPixelFormatBgra;
  return kResultOk;
}

}  // namespace

bool DescribeFrames(const EffectRecord& record, FrameDescriptor* from, FrameDescriptor* to, FrameDescriptor* out) {
  Rect bounds;
  int32_t width = 0, height = 0;
  if (!PictureBounds(record, record.destination, &bounds) || !SizeOf(bounds, &width, &height)) return false;
  PPixSuiteLease suite(record);
  // Asked as Premiere expects; the only format the plug-in offers is 8-bit
  // B, G, R, A, so the answer changes nothing.
  suite.PixelFormat(record.destination);
  const PPixHandle pictures[3] = {record.source1, record.source2, record.destination};
  FrameDescriptor* frames[3] = {from, to, out};
  for (int32_t i = 0; i < 3; ++i) {
    // The two sources are opened for reading and the destination for writing.
    char* pixels = suite.Pixels(pictures[i], i < 2 ? kAccessRead : kAccessWrite);
    int32_t rowBytes = 0;
    if (pixels == nullptr || !suite.RowBytes(pictures[i], &rowBytes) ||
        std::llabs(rowBytes) < static_cast<int64_t>(width) * kPixelBytes) {
      return false;
    }
    Rect held;
    int32_t heldWidth = 0, heldHeight = 0;
    // Only the sources are size-checked, because the destination sets the size. A larger source
    // passes and is described at the destination's size.
    if (i < 2 && (!PictureBounds(record, pictures[i], &held) || !SizeOf(held, &heldWidth, &heldHeight) ||
                  heldWidth < width || heldHeight < height)) {
      return false;
    }
    *frames[i] = FrameDescriptor(reinterpret_cast<uint8_t*>(pixels), width, height, rowBytes, kPixelBytes, 0, 0,
                                 false);
  }
  return true;
}

int32_t RunSelector(int16_t selector, EffectHandle record, const PluginSetup& setup) {
  // Both the handle and the record it points to must be non-null before the host is built.
  if (record == nullptr || *record == nullptr) return kResultError;
  CNPVideoHost host(record, setup);
  // Parameters are loaded before every selector, including those that do not use them.
  host.LoadPremiereParams();
  switch (selector) {
    case kSelectorRender:
      return Render(host, setup);
    case kSelectorSetup:
      return Setup(host, setup);
    case kSelectorFive:
      return kResultOk;
    case kSelectorSix:
      return kSelectorSixAnswer;
    case kSelectorPixelFormat:
      return AnswerPixelFormat(**record);
    default:
      return kResultError;
  }
}

}  // namespace tw::premiere
