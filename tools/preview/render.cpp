/*
 * Runs one frame of the effect over two pictures the way an adapter would. The pictures are copied
 * into B, G, R, A byte buffers, wrapped in descriptors and timed by a TimeRecord. The output
 * buffer then becomes an opaque RGBA Picture. For fields, the descriptors address alternate rows
 * of the same buffers, so the two Render calls write disjoint rows of one result.
 */
#include "tools/preview/render.h"

#include <algorithm>
#include <vector>

namespace preview {

namespace {

std::vector<uint8_t> ToBgra(const Picture& p) {
  std::vector<uint8_t> bytes(p.pixels.size() * 4);
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    const Rgba& c = p.pixels[i];
    bytes[4 * i] = c.b, bytes[4 * i + 1] = c.g, bytes[4 * i + 2] = c.r, bytes[4 * i + 3] = c.a;
  }
  return bytes;
}

// A descriptor of every `rowsApart`-th row starting at `firstRow`.
tw::FrameDescriptor Describe(std::vector<uint8_t>& bytes, int width, int height, int firstRow,
                             int rowsApart) {
  tw::FrameDescriptor d{};
  d.pixels = bytes.data() + static_cast<size_t>(firstRow) * width * 4;
  d.width = width;
  // Rows are counted with rounding up. For height 5, field 0 gets 3 rows (0, 2, 4) and field 1
  // gets 2 rows (1, 3).
  d.height = (height - firstRow + rowsApart - 1) / rowsApart;
  d.rowStride = width * 4 * rowsApart;
  d.bytesPerPixel = 4;
  d.format = tw::kFormatBgra8;
  return d;
}

tw::TimeRecord Time(double progress, const Timing& timing, int16_t fieldCode) {
  tw::TimeRecord t{};
  t.size = sizeof(tw::TimeRecord);
  // Codes 1 and 2 are the two fields and carry kTimeMayBeField; code 3 is a whole frame.
  t.flags = tw::kTimeProgressValid | tw::kTimePositionValid | (fieldCode < 3 ? uint32_t{tw::kTimeMayBeField} : 0u);
  t.progress = progress;
  t.position = progress * timing.duration;
  t.duration = timing.duration;
  t.frameRate = timing.frameRate;
  // Rounds to the nearest frame: progress 0.5 of 2 s at 25 fps is 1.0 s, which is frame 25.
  t.frameNumber = static_cast<int32_t>(t.position * t.frameRate + 0.5);
  t.fieldCode = fieldCode;
  return t;
}

}  // namespace

bool RenderFrame(tw::IVideoEffect* effect, tw::IVideoHost* host, const Picture& from,
                 const Picture& to, double progress, bool fields, const Timing& timing,
                 Picture* out) {
  // The buffers for both pictures are described with from's size, so to is expected to have the
  // same size.
  const int w = from.width, h = from.height;
  std::vector<uint8_t> a = ToBgra(from), b = ToBgra(to), result(a.size());
  bool ok = true;
  if (!fields) {
    tw::FrameDescriptor fa = Describe(a, w, h, 0, 1), fb = Describe(b, w, h, 0, 1),
                        fo = Describe(result, w, h, 0, 1);
    const tw::TimeRecord t = Time(progress, timing, 3);
    ok = effect->Render(host, &fa, &fb, &fo, &t);
  } else {
    // Half a frame, expressed as progress: 0.5 / (2 × 25) = 0.01, so at progress 0.5 the second
    // field is timed at 0.51.
    const double halfFrame = 0.5 / (timing.duration * timing.frameRate);
    for (int field = 0; field < 2 && field < h; ++field) {
      tw::FrameDescriptor fa = Describe(a, w, h, field, 2), fb = Describe(b, w, h, field, 2),
                          fo = Describe(result, w, h, field, 2);
      const tw::TimeRecord t =
          Time(std::min(1.0, progress + field * halfFrame), timing, static_cast<int16_t>(field + 1));
      // Render is called before ok is tested, so the second field is still drawn after the first
      // has failed.
      ok = effect->Render(host, &fa, &fb, &fo, &t) && ok;
    }
  }
  *out = Picture(w, h);
  for (size_t i = 0; i < out->pixels.size(); ++i)
    out->pixels[i] = {result[4 * i + 2], result[4 * i + 1], result[4 * i], 255};
  return ok;
}

}  // namespace preview
