#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/preview/contact_sheet.h"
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
  tw::HResult TW_COMCALL QueryInterface(const tw::Guid&, void** out) override {
    *out = nullptr;
    return tw::kNoInterface;
  }
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }
  const char* GetName() override { return "Probe"; }
  int32_t GetFlags() override { return tw::kEffectFlagsCommon; }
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
        p[2] = static_cast<uint8_t>(time->progress * 200);  // red: progress
        p[3] = f[3];
      }
    return true;
  }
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

TEST(PreviewRender, WholeFramesAndFieldsAddressTheRightRows) {
  ProbeEffect effect;
  PreviewHost host(&effect);
  const Picture a = HarbourPicture(6, 5), b = StudioPicture(6, 5);
  Picture frame;
  ASSERT_TRUE(RenderFrame(&effect, &host, a, b, 0.5, false, Timing(), &frame));
  EXPECT_EQ(frame.at(3, 4).b, 4);
  EXPECT_EQ(frame.at(3, 4).g, 3);
  EXPECT_EQ(frame.at(3, 4).r, 100);

  ASSERT_TRUE(RenderFrame(&effect, &host, a, b, 0.5, true, Timing(), &frame));
  EXPECT_EQ(effect.heights, (std::vector<int>{5, 3, 2}));
  EXPECT_EQ(effect.fieldCodes, (std::vector<int>{3, 1, 2}));
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(frame.at(0, y).b, y / 2) << "row " << y;
    EXPECT_EQ(frame.at(0, y).g, 1 + y % 2) << "row " << y;
  }
  // The second field lies half a frame (of 50) later.
  EXPECT_EQ(frame.at(0, 0).r, 100);
  EXPECT_EQ(frame.at(0, 1).r, 102);
}

TEST(PreviewHost, DefaultsPresetsAndExplicitValues) {
  ProbeEffect effect;
  PreviewHost host(&effect);
  tw::ParamEntry e{};
  ASSERT_TRUE(host.GetParam(0, &e, tw::kParamSlider));
  EXPECT_FLOAT_EQ(e.value.slider, 0.25f);
  EXPECT_FALSE(host.GetParam(0, &e, tw::kParamChoice));
  EXPECT_FALSE(host.GetParam(2, &e, tw::kParamSlider));

  ASSERT_TRUE(host.UsePreset(0));
  EXPECT_FALSE(host.UsePreset(1));
  EXPECT_EQ(ValueText(host.parameters()[1]), "Hard");

  std::string error;
  EXPECT_TRUE(host.Set("amount", "0.5", &error));
  EXPECT_TRUE(host.Set("Edge", "soft", &error));
  EXPECT_EQ(ValueText(host.parameters()[0]), "0.5");
  EXPECT_EQ(ValueText(host.parameters()[1]), "Soft");
  EXPECT_FALSE(host.Set("Amount", "lots", &error));
  EXPECT_FALSE(host.Set("Nothing", "1", &error));
  void* allocator = &host;
  EXPECT_EQ(host.QueryInterface(tw::kIidIMemoryAllocator, &allocator), tw::kNoInterface);
  EXPECT_EQ(allocator, nullptr);
}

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

}  // namespace
}  // namespace preview
