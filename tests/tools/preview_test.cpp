/*
 * Tests the preview tool: rendering an effect into whole frames and into fields, the host's
 * parameter defaults, presets and text settings, a PNG round trip of a contact sheet, refusal of
 * PNG headers that claim too many pixels, and the parsing of frame-size text. A probe effect
 * writes its row, the field code and the progress into each pixel and records every height and
 * field code it is handed, so the tests can see how RenderFrame splits a frame and times each
 * call. The PNG files for the size limit are built byte by byte, with zlib's crc32 for the chunk
 * checksums.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/preview/contact_sheet.h"
#include "tools/preview/frame_size.h"
#include "tools/preview/pictures.h"
#include "tools/preview/png_io.h"
#include "tools/preview/preview_host.h"
#include "tools/preview/render.h"

namespace preview {
namespace {

// An effect that writes, into every out pixel, its row in the descriptor, the
// field code and the progress, and records what it was handed.
class ProbeEffect final : public tw::IVideoEffect {
 public:
  // Offers no further interface, and clears `out` so the caller is never left holding a stale
  // pointer.
  tw::HResult TW_COMCALL QueryInterface(const tw::Guid&, void** out) override {
    *out = nullptr;
    return tw::kNoInterface;
  }
  // No count is kept: the tests own the effect on the stack, so Release never deletes it.
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }
  const char* GetName() override { return "Probe"; }
  int32_t GetFlags() override { return tw::kEffectFlagsCommon; }
  // Parameter 0 is a slider that defaults to 0.25 and parameter 1 is a two-way choice; any other
  // index reports no parameter.
  bool GetParamInfo(int32_t index, tw::ParamDescriptor* out) override {
    if (index == 0) {
      out->kind = tw::kParamSlider;
      out->defaultValue.slider = 0.25f;
      std::snprintf(out->name, sizeof out->name, "Amount");
      return true;
    }
    if (index == 1) {
      out->kind = tw::kParamChoice;
      out->choiceCount = 2;
      std::snprintf(out->choiceLabels[0], 20, "Soft");
      std::snprintf(out->choiceLabels[1], 20, "Hard");
      std::snprintf(out->name, sizeof out->name, "Edge");
      return true;
    }
    return false;
  }
  // The second source descriptor is ignored. Reading parameter 0 back through the host records
  // what the host hands the effect.
  bool Render(tw::IVideoHost* host, const tw::FrameDescriptor* from, const tw::FrameDescriptor*,
              tw::FrameDescriptor* out, const tw::TimeRecord* time) override {
    tw::ParamEntry amount{};
    host->GetParam(0, &amount, tw::kParamSlider);
    seenAmount = amount.value.slider;
    heights.push_back(out->height);
    fieldCodes.push_back(time->fieldCode);
    for (int y = 0; y < out->height; ++y)
      for (int x = 0; x < out->width; ++x) {
        uint8_t* p = out->pixels + y * out->rowStride + x * 4;
        const uint8_t* f = from->pixels + y * from->rowStride + x * 4;
        p[0] = static_cast<uint8_t>(y);                     // blue: row within the picture handed over
        p[1] = static_cast<uint8_t>(time->fieldCode);       // green: field code
        // A progress of 0.5 gives red 100.
        p[2] = static_cast<uint8_t>(time->progress * 200);  // red: progress
        // Alpha is copied from the first source, so only blue, green and red carry the probe
        // values.
        p[3] = f[3];
      }
    return true;
  }
  // Only preset 0 exists. It sets the slider to 0.9 and the choice to 1 ("Hard"); any other preset
  // or parameter index returns false.
  const char* GetPresetName(int32_t index) override { return index == 0 ? "Strong" : nullptr; }
  bool GetPresetValue(int32_t preset, int32_t param, tw::ParamValue* out) override {
    if (preset != 0 || param < 0 || param > 1) return false;
    if (param == 0) out->slider = 0.9f;
    else out->choice = 1;
    return true;
  }

  float seenAmount = -1;
  std::vector<int> heights, fieldCodes;
};

// At progress 0.5 a whole frame is rendered in one call: pixel (3, 4) gets blue 4 (its row), green
// 3 (the whole-frame field code) and red 100.
TEST(PreviewRender, WholeFramesAndFieldsAddressTheRightRows) {
  ProbeEffect effect;
  PreviewHost host(&effect);
  const Picture a = HarbourPicture(6, 5), b = StudioPicture(6, 5);
  Picture frame;
  ASSERT_TRUE(RenderFrame(&effect, &host, a, b, 0.5, false, Timing(), &frame));
  EXPECT_EQ(frame.at(3, 4).b, 4);
  EXPECT_EQ(frame.at(3, 4).g, 3);
  EXPECT_EQ(frame.at(3, 4).r, 100);

  // The vectors still hold the whole-frame call (height 5, code 3). A 5-row frame then splits into
  // a field of rows 0, 2, 4 (3 rows, code 1) and one of rows 1, 3 (2 rows, code 2), so frame row y
  // is field row y / 2.
  ASSERT_TRUE(RenderFrame(&effect, &host, a, b, 0.5, true, Timing(), &frame));
  EXPECT_EQ(effect.heights, (std::vector<int>{5, 3, 2}));
  EXPECT_EQ(effect.fieldCodes, (std::vector<int>{3, 1, 2}));
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(frame.at(0, y).b, y / 2) << "row " << y;
    EXPECT_EQ(frame.at(0, y).g, 1 + y % 2) << "row " << y;
  }
  // The second field lies half a frame (of 50) later.
  EXPECT_EQ(frame.at(0, 0).r, 100);
  // 0.5 + 0.5 / 50 = 0.51, and 0.51 x 200 = 102.
  EXPECT_EQ(frame.at(0, 1).r, 102);
}

// Defaults come from the effect's parameter info; asking for the wrong kind or a missing index
// fails.
TEST(PreviewHost, DefaultsPresetsAndExplicitValues) {
  ProbeEffect effect;
  PreviewHost host(&effect);
  tw::ParamEntry e{};
  ASSERT_TRUE(host.GetParam(0, &e, tw::kParamSlider));
  EXPECT_FLOAT_EQ(e.value.slider, 0.25f);
  EXPECT_FALSE(host.GetParam(0, &e, tw::kParamChoice));
  EXPECT_FALSE(host.GetParam(2, &e, tw::kParamSlider));

  // Preset 0 sets Edge to choice 1, shown as "Hard"; there is no preset 1.
  ASSERT_TRUE(host.UsePreset(0));
  EXPECT_FALSE(host.UsePreset(1));
  EXPECT_EQ(ValueText(host.parameters()[1]), "Hard");

  std::string error;
  // Names match without regard to case, and so do choice labels ("soft"); text that is not a
  // number for a slider, or a name no parameter has, is refused.
  EXPECT_TRUE(host.Set("amount", "0.5", &error));
  EXPECT_TRUE(host.Set("Edge", "soft", &error));
  EXPECT_EQ(ValueText(host.parameters()[0]), "0.5");
  EXPECT_EQ(ValueText(host.parameters()[1]), "Soft");
  EXPECT_FALSE(host.Set("Amount", "lots", &error));
  EXPECT_FALSE(host.Set("Nothing", "1", &error));
  // Starting non-null shows that the host clears the pointer when it refuses the interface.
  void* allocator = &host;
  EXPECT_EQ(host.QueryInterface(tw::kIidIMemoryAllocator, &allocator), tw::kNoInterface);
  EXPECT_EQ(allocator, nullptr);
}

// Three frames on two columns need a 2 x 2 grid, and labels make the sheet larger still; only red
// and blue are compared.
TEST(PreviewFiles, ContactSheetSurvivesAPngRoundTrip) {
  std::vector<LabelledFrame> frames(3, LabelledFrame{StudioPicture(40, 30), "P=0.50"});
  const Picture sheet = ContactSheet("PROBE", frames, 2);
  ASSERT_GT(sheet.width, 2 * 40);
  ASSERT_GT(sheet.height, 2 * 30);
  const std::string path = ::testing::TempDir() + "preview_sheet.png";
  std::string error;
  ASSERT_TRUE(WritePng(path, sheet, &error)) << error;
  Picture back;
  ASSERT_TRUE(ReadPng(path, &back, &error)) << error;
  ASSERT_EQ(back.width, sheet.width);
  ASSERT_EQ(back.height, sheet.height);
  for (size_t i = 0; i < back.pixels.size(); ++i) {
    ASSERT_EQ(back.pixels[i].r, sheet.pixels[i].r);
    ASSERT_EQ(back.pixels[i].b, sheet.pixels[i].b);
  }
  EXPECT_FALSE(ReadPng(path + ".missing", &back, &error));
  std::remove(path.c_str());
}

// Four bytes, most significant first, as PNG lengths and header fields are stored.
std::string BigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A PNG chunk: the data length, then type and data, then the CRC over type and data only.
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return BigEndian(static_cast<uint32_t>(data.size())) + body + BigEndian(static_cast<uint32_t>(crc));
}

// A PNG file of 60 bytes whose header claims `width` x `height` RGBA pixels.
std::string ClaimingHeader(uint32_t width, uint32_t height) {
  // 8 signature bytes, plus IHDR (12 + 13 bytes), plus IDAT (12 + 15 bytes) = 60. The IHDR tail
  // gives bit depth 8, colour type 6 (RGBA) and zero compression, filter and interlace.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) +
                          Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5)) +
                          Chunk("IDAT", std::string(15, '\0'));
  EXPECT_EQ(png.size(), 60u);
  return png;
}

// Each case exceeds 8192 in at least one dimension. The error must name both the claimed size and
// the limit, and the picture must stay empty, so the size is checked before any pixel is
// allocated.
TEST(PreviewFiles, PicturesBeyondTheFrameLimitAreRefusedBeforeTheirPixels) {
  const struct {
    uint32_t width, height;
    const char* size;
  } cases[] = {
      {1000000, 1000000, "1000000 x 1000000"},
      {8193, 1, "8193 x 1"},
      {1, 8193, "1 x 8193"},
  };
  const std::string path = ::testing::TempDir() + "preview_claiming.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string bytes = ClaimingHeader(c.width, c.height);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    Picture picture;
    std::string error;
    EXPECT_FALSE(ReadPng(path, &picture, &error));
    EXPECT_NE(error.find(c.size), std::string::npos) << error;
    EXPECT_NE(error.find("up to 8192 x 8192"), std::string::npos) << error;
    EXPECT_EQ(picture.pixels.size(), 0u);
  }
  std::remove(path.c_str());
}

// Accepted text is two bare decimal numbers joined by a lowercase x, width from 1 and height from
// 2, each up to 8192. Signs, spaces, trailing text, an uppercase X and numbers too large to hold
// are refused, and on refusal both outputs keep their -1.
TEST(PreviewOptions, FrameSizesAreWholeAndWithinTheLimit) {
  const struct {
    const char* text;
    bool accepted;
    int width, height;
  } cases[] = {
      {"480x270", true, 480, 270},
      {"1x2", true, 1, 2},
      {"8192x8192", true, 8192, 8192},
      {"480x270junk", false, 0, 0},
      {"480x270 ", false, 0, 0},
      {"480x", false, 0, 0},
      {"x270", false, 0, 0},
      {"480", false, 0, 0},
      {"480X270", false, 0, 0},
      {"0x270", false, 0, 0},
      {"480x1", false, 0, 0},
      {"8193x270", false, 0, 0},
      {"480x8193", false, 0, 0},
      {"-480x270", false, 0, 0},
      {"+480x270", false, 0, 0},
      {" 480x270", false, 0, 0},
      {"99999999999999999999x2", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int width = -1, height = -1;
    EXPECT_EQ(ParseFrameSize(c.text, &width, &height), c.accepted);
    EXPECT_EQ(width, c.accepted ? c.width : -1);
    EXPECT_EQ(height, c.accepted ? c.height : -1);
  }
}

}  // namespace
}  // namespace preview
