// The order in which every colour primitive checks its arguments, and that a
// failed check writes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "primitives/color/color_conversion.h"
#include "primitives/color/color_matrix.h"
#include "primitives/color/quantize.h"

namespace prim {
namespace {

// Arguments of one call; each case spoils some of them.
struct Args {
  // The defaults describe a valid call: 2 x 2 pixels, 64-byte steps, zero noise, Floyd-Steinberg
  // dithering and 4 levels. Each case changes only the fields it spoils.
  bool nullSrc = false, nullDst = false, nullMatrix = false;
  ImageSize size = {2, 2};
  int32_t srcStep = 64, dstStep = 64;
  int32_t noise = 0;
  uint32_t type = DitherFloydSteinberg;
  int32_t levels = 4;
};

struct Buffers {
  // A 2 x 2 region at a 64-byte step fits inside 256 bytes at every depth used here. The 16-byte
  // alignment keeps the float and 16-bit views of these bytes aligned.
  alignas(16) uint8_t src[256] = {};
  alignas(16) uint8_t dst[256] = {};
  // A valid matrix, so only the null-matrix cases fail because of it.
  float matrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};

using Call = std::function<Status(Buffers&, const Args&)>;

template <class T>
T* Pick(bool null, uint8_t* bytes) {
  // Returns null when the case asks for it, otherwise the same bytes viewed as T.
  return null ? nullptr : reinterpret_cast<T*>(bytes);
}

// Two images and a size; no steps or own arguments are checked.
template <class S, class D, class Entry>
Call Conversion(Entry& entry) {
  // Passes the possibly null pointers, with the steps and size unchanged, to an entry whose only
  // arguments are two images and a size.
  return [&entry](Buffers& b, const Args& a) {
    return entry(Pick<S>(a.nullSrc, b.src), a.srcStep, Pick<D>(a.nullDst, b.dst), a.dstStep,
                 a.size);
  };
}

// checksSteps chooses which expected column of a case applies: the matrix column when true, the
// conversion column otherwise.
struct Entry {
  std::string name;
  Call call;
  bool checksSteps;
};

std::vector<Entry> Entries() {
  return {
      {"RgbToHsv_8u_AC4", Conversion<const uint8_t, uint8_t>(RgbToHsv_8u_AC4), false},
      {"HsvToRgb_8u_AC4", Conversion<const uint8_t, uint8_t>(HsvToRgb_8u_AC4), false},
      {"RgbToHsv_16u_AC4", Conversion<const uint16_t, uint16_t>(RgbToHsv_16u_AC4), false},
      {"HsvToRgb_16u_AC4", Conversion<const uint16_t, uint16_t>(HsvToRgb_16u_AC4), false},
      {"RgbToGray_8u_C3C1", Conversion<const uint8_t, uint8_t>(RgbToGray_8u_C3C1), false},
      {"RgbToGray_8u_AC4C1", Conversion<const uint8_t, uint8_t>(RgbToGray_8u_AC4C1), false},
      {"RgbToYCbCr422_8u_C3C2", Conversion<const uint8_t, uint8_t>(RgbToYCbCr422_8u_C3C2), false},
      {"YCbCr422ToRgb_8u_C2C3", Conversion<const uint8_t, uint8_t>(YCbCr422ToRgb_8u_C2C3), false},
      {"ColorToGray_8u_AC4C1",
       [](Buffers& b, const Args& a) {
         return ColorToGray_8u_AC4C1(Pick<const uint8_t>(a.nullSrc, b.src), a.srcStep,
                                     Pick<uint8_t>(a.nullDst, b.dst), a.dstStep, a.size,
                                     a.nullMatrix ? nullptr : b.matrix);
       },
       false},
      {"ColorMatrix_8u_AC4",
       [](Buffers& b, const Args& a) {
         return ColorMatrix_8u_AC4(Pick<const uint8_t>(a.nullSrc, b.src), a.srcStep,
                                   Pick<uint8_t>(a.nullDst, b.dst), a.dstStep, a.size,
                                   a.nullMatrix ? nullptr : b.matrix);
       },
       true},
      {"ColorMatrix_32f_AC4",
       [](Buffers& b, const Args& a) {
         return ColorMatrix_32f_AC4(Pick<const float>(a.nullSrc, b.src), a.srcStep,
                                    Pick<float>(a.nullDst, b.dst), a.dstStep, a.size,
                                    a.nullMatrix ? nullptr : b.matrix);
       },
       true},
      // One image: its pointer and step stand for both.
      {"ColorMatrix_32f_AC4_InPlace",
       [](Buffers& b, const Args& a) {
         // One pointer and one step stand for both images. The pointer is null if either image is
         // spoiled, and a non-positive source step is passed in preference to the destination
         // step. For example, srcStep 0 passes 0, and dstStep -64 with srcStep 64 passes -64.
         return ColorMatrix_32f_AC4_InPlace(Pick<float>(a.nullSrc || a.nullDst, b.dst),
                                            a.srcStep <= 0 ? a.srcStep : a.dstStep, a.size,
                                            a.nullMatrix ? nullptr : b.matrix);
       },
       true},
  };
}

TEST(ColorArgumentChecks, FirstFailureInOrderAndNothingWritten) {
  struct Case {
    const char* what;
    Args args;
    Status conversion;    // conversions and gray (no step checks)
    Status matrix;        // colour matrices
  };
  Args base;
  // Each case copies the valid base arguments and applies its one change.
  auto with = [&](auto change) {
    Args a = base;
    change(a);
    return a;
  };
  // The cases follow the checking order: pointers before size, and size before steps. Conversions
  // and gray accept any step, and gray accepts null weights, while the matrices reject a bad step
  // and a null matrix before the size.
  const Case cases[] = {
      {"null source", with([](Args& a) { a.nullSrc = true; }), StatusNullPointer, StatusNullPointer},
      {"null destination", with([](Args& a) { a.nullDst = true; }), StatusNullPointer,
       StatusNullPointer},
      {"null source before zero size",
       with([](Args& a) { a.nullSrc = true, a.size = {0, 0}; }), StatusNullPointer,
       StatusNullPointer},
      {"null matrix or weights before bad size and step",
       with([](Args& a) { a.nullMatrix = true, a.size = {0, 1}, a.srcStep = 0; }), StatusSizeError,
       StatusNullPointer},
      {"null weights are the fixed weights", with([](Args& a) { a.nullMatrix = true; }), StatusOk,
       StatusNullPointer},
      {"zero width", with([](Args& a) { a.size = {0, 2}; }), StatusSizeError, StatusSizeError},
      {"negative height", with([](Args& a) { a.size = {2, -1}; }), StatusSizeError, StatusSizeError},
      {"zero size before bad step", with([](Args& a) { a.size = {2, 0}, a.dstStep = -4; }),
       StatusSizeError, StatusSizeError},
      {"zero source step", with([](Args& a) { a.srcStep = 0; }), StatusOk, StatusStepError},
      {"negative destination step", with([](Args& a) { a.dstStep = -64; }), StatusOk,
       StatusStepError},
  };
  for (const Entry& entry : Entries()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(entry.name + ": " + c.what);
      const Status expected = entry.checksSteps ? c.matrix : c.conversion;
      // A negative step with a valid size runs the conversions, which never
      // check steps: keep those calls inside the buffers.
      if (!entry.checksSteps && expected == StatusOk && (c.args.srcStep <= 0 || c.args.dstStep <= 0))
        continue;
      Buffers b;
      // The destination is filled with 0xA5, so any write by a failing call shows.
      for (auto& v : b.dst) v = 0xA5;
      const Status status = entry.call(b, c.args);
      EXPECT_EQ(status, expected);
      // Only failing calls are required to leave the destination as it was filled.
      if (status != StatusOk) {
        for (uint8_t v : b.dst) ASSERT_EQ(v, 0xA5) << "written despite a failed check";
      }
    }
  }
}

// Level quantisation: pointers, width, height, noise, levels, then the type.
TEST(ColorArgumentChecks, QuantizersCheckNoiseBeforeLevelsAndIgnoreUnknownTypes) {
  struct Case {
    const char* what;
    Args args;
    Status expected8, expected16;
  };
  // Unlike the colour cases above, each quantizer case starts from the default arguments.
  auto with = [](auto change) {
    Args a;
    change(a);
    return a;
  };
  // Noise from 0 to 100 is accepted, and -1 and 101 are not. One level is rejected at both depths.
  // 257 and 65536 levels are rejected at 8 bits but accepted at 16. 65537 is rejected at both
  // depths.
  const Case cases[] = {
      {"null source before bad everything",
       with([](Args& a) { a.nullSrc = true, a.size = {0, 0}, a.noise = -1, a.levels = 0; }),
       StatusNullPointer, StatusNullPointer},
      {"null destination", with([](Args& a) { a.nullDst = true; }), StatusNullPointer,
       StatusNullPointer},
      {"zero width before bad noise", with([](Args& a) { a.size = {0, 3}, a.noise = 101; }),
       StatusSizeError, StatusSizeError},
      {"zero height", with([](Args& a) { a.size = {3, 0}; }), StatusSizeError, StatusSizeError},
      {"noise below 0 before bad levels", with([](Args& a) { a.noise = -1, a.levels = 1; }),
       StatusNoiseRange, StatusNoiseRange},
      {"noise above 100", with([](Args& a) { a.noise = 101; }), StatusNoiseRange, StatusNoiseRange},
      {"noise 100 is allowed", with([](Args& a) { a.noise = 100; }), StatusOk, StatusOk},
      {"one level", with([](Args& a) { a.levels = 1; }), StatusDitherLevels, StatusDitherLevels},
      {"levels before an unknown type", with([](Args& a) { a.levels = 1, a.type = 9; }),
       StatusDitherLevels, StatusDitherLevels},
      {"257 levels", with([](Args& a) { a.levels = 257; }), StatusDitherLevels, StatusOk},
      {"65536 levels", with([](Args& a) { a.levels = 65536; }), StatusDitherLevels, StatusOk},
      {"65537 levels", with([](Args& a) { a.levels = 65537; }), StatusDitherLevels,
       StatusDitherLevels},
      {"steps are not checked", with([](Args& a) { a.srcStep = 0, a.dstStep = 0; }), StatusOk,
       StatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int depth : {8, 16}) {
      Buffers b;
      for (auto& v : b.dst) v = 0xA5;
      const Args& a = c.args;
      // The same arguments feed both depths, and the 16-bit form views the same buffers as 16-bit
      // elements.
      const Status status =
          depth == 8 ? QuantizeLevels_8u_AC4(Pick<const uint8_t>(a.nullSrc, b.src), a.srcStep,
                                             Pick<uint8_t>(a.nullDst, b.dst), a.dstStep, a.size,
                                             a.noise, a.type, a.levels)
                     : QuantizeLevels_16u_AC4(Pick<const uint16_t>(a.nullSrc, b.src), a.srcStep,
                                              Pick<uint16_t>(a.nullDst, b.dst), a.dstStep, a.size,
                                              a.noise, a.type, a.levels);
      EXPECT_EQ(status, depth == 8 ? c.expected8 : c.expected16) << depth << "-bit";
      if (status != StatusOk) {
        // A failing check, at either depth, must leave every destination byte as filled.
        for (uint8_t v : b.dst) ASSERT_EQ(v, 0xA5);
      }
    }
  }
}

TEST(ColorArgumentChecks, UnknownDitherTypesSucceedWithoutWriting) {
  // Each of these type values, including ones with only the top bit or all bits set, makes both
  // quantizers return success without touching the destination.
  for (uint32_t type : {5u, 6u, 0x80000000u, 0xFFFFFFFFu}) {
    Buffers b;
    // The source content is valid, and the 0xA5 destination reveals any write.
    for (auto& v : b.src) v = 77;
    for (auto& v : b.dst) v = 0xA5;
    // Two levels and zero noise are valid at both depths, so only the type decides the outcome.
    EXPECT_EQ(QuantizeLevels_8u_AC4(b.src, 64, b.dst, 64, {2, 2}, 0, type, 2), StatusOk);
    EXPECT_EQ(QuantizeLevels_16u_AC4(reinterpret_cast<uint16_t*>(b.src), 64,
                                     reinterpret_cast<uint16_t*>(b.dst), 64, {2, 2}, 0, type, 2),
              StatusOk);
    for (uint8_t v : b.dst) ASSERT_EQ(v, 0xA5) << type;
  }
}

}  // namespace
}  // namespace prim
