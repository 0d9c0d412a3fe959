// The host object's own arithmetic: times, fields, the Studio 12 search and
// recognition, without a plug-in module around it.
#include <gtest/gtest.h>

#include "adapters/rtfx/rtfx_host.h"
#include "adapters/rtfx/studio12_host.h"
#include "tests/adapters/link/link_testing.h"
#include "tests/adapters/rtfx/rtfx_test_host.h"

namespace tw::testing {
namespace {

using namespace rtfx;

TEST(RtfxTimeTest, ArithmeticTakesTheSecondOperandIntoTheFirstsBase) {
  const RtfxTime pal = {10000, 1000, 40};
  const RtfxTime ntsc = {3003, 30000, 1001};  // 0.1001 s
  EXPECT_DOUBLE_EQ(pal.Seconds(), 10.0);
  EXPECT_EQ(pal.Frames(), 250);
  EXPECT_EQ((pal + pal).ticks, 20000);
  const RtfxTime sum = pal + ntsc;
  EXPECT_EQ(sum.ticks, 10100);
  EXPECT_EQ(sum.ticksPerSecond, 1000);
  EXPECT_EQ(sum.ticksPerFrame, 40);
  EXPECT_EQ((pal - ntsc).ticks, 9900);
  const RtfxTime rebased = pal.RebasedTo(ntsc);
  EXPECT_EQ(rebased.ticks, 300000);
  EXPECT_EQ(rebased.ticksPerFrame, 1001);
  // A base without rates neither divides by zero nor invents frames.
  const RtfxTime empty = {5, 0, 0};
  EXPECT_EQ(empty.Seconds(), 0.0);
  EXPECT_EQ(empty.Frames(), 0);
  EXPECT_EQ((pal + empty).ticks, 10005);
}

TEST(SplitFieldTest, FieldsTakeEveryOtherRow) {
  uint8_t pixels[64] = {};
  const struct {
    int32_t field, height, rows, offset, stride;
  } cases[] = {
      {0, 576, 288, 0, 16}, {1, 576, 288, 8, 16}, {0, 575, 288, 0, 16},
      {1, 575, 287, 8, 16}, {2, 576, 576, 0, 8},  {-1, 576, 576, 0, 8},
  };
  for (const auto& c : cases) {
    FrameDescriptor frame(pixels, 2, c.height, 8, 4, 0, 0, false);
    SplitField(frame, c.field);
    EXPECT_EQ(frame.height, c.rows) << c.field << " " << c.height;
    EXPECT_EQ(frame.pixels, pixels + c.offset);
    EXPECT_EQ(frame.rowStride, c.stride);
  }
  FrameDescriptor empty(nullptr, 2, 4, 8, 4, 0, 0, false);
  SplitField(empty, 1);
  EXPECT_EQ(empty.pixels, nullptr);
}

// Studio 12 hands over black frames of the outgoing clip at first; the
// search for a lit one goes no further than the transition is long, however
// far into the timeline it lies.
class Studio12SearchTest : public LinkTest {
 protected:
  Studio12SearchTest() {
    clip.start = Ticks25(3600 * 1000);  // an hour in
    clip.duration = Ticks25(2000);      // 50 frames
    renderer.sourceWidth = 4;
    renderer.sourceHeight = 3;
  }
  const FrameDescriptor& Fetch() {
    host.FetchSourceFrames(4, 3);
    return host.sourceFrame(0);
  }

  RtfxBuild build{kEffectOil, kRtfxStudioIdentity};
  PluginSetup setup{link, build, true};
  HostContext clip;
  HostRenderer renderer;
  HostClipSource clips;
  CRTFHost host{setup, &clip, DialogFrames{&renderer, false, &clips}};
};

TEST_F(Studio12SearchTest, TheFirstLitFrameIsTaken) {
  clips.firstLitTick = clip.start.ticks + 3 * 40;
  const FrameDescriptor& frame = Fetch();
  ASSERT_NE(frame.pixels, nullptr);
  EXPECT_EQ(frame.pixels[0], 140);
  ASSERT_NE(host.sourceFrame(1).pixels, nullptr);
  EXPECT_EQ(host.sourceFrame(1).pixels[0], 40);  // the incoming clip
  ASSERT_EQ(clips.calls.size(), 5u);  // four tries and the incoming clip
  EXPECT_EQ(clips.calls[3].at.ticks, clip.start.ticks + 120);
  for (const auto& made : renderer.made) EXPECT_EQ(made->references, 0);
}

TEST_F(Studio12SearchTest, AllBlackGivesNoFrameAfterTheTransitionsLength) {
  clips.firstLitTick = INT64_MAX;
  EXPECT_EQ(Fetch().pixels, nullptr);
  EXPECT_EQ(clips.calls.size(), 50u + 1u);
  EXPECT_NE(host.sourceFrame(1).pixels, nullptr);
}

// Recognising Studio 12: its registered main path with "Programs\Studio.exe".
TEST(Studio12HostTest, OnlyTheRegisteredProgramIsStudio12) {
  InstallPathKey owner;  // a test-owned key, removed afterwards
  const std::wstring key = L"Software\\Veltrane\\" + owner.product();
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                            nullptr),
            ERROR_SUCCESS);
  const auto setText = [&](const std::wstring& text, DWORD bytes) {
    RegSetValueExW(handle, L"Main path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  };
  const std::wstring main = L"C:\\Pinnacle\\Studio 12\\";
  const std::wstring program = main + L"Programs\\Studio.exe";
  // Stored with and without its terminator, and with stray text after one.
  const std::wstring withTail = main + std::wstring(1, L'\0') + L"junk";
  for (const auto& [text, bytes] : {std::pair{main, DWORD((main.size() + 1) * 2)},
                                    std::pair{main, DWORD(main.size() * 2)},
                                    std::pair{withTail, DWORD(withTail.size() * 2)}}) {
    setText(text, bytes);
    EXPECT_TRUE(IsStudio12HostAt(HKEY_CURRENT_USER, key.c_str(), program.c_str()));
    EXPECT_TRUE(IsStudio12HostAt(HKEY_CURRENT_USER, key.c_str(), L"c:\\PINNACLE\\studio 12\\programs\\studio.EXE"));
    EXPECT_FALSE(IsStudio12HostAt(HKEY_CURRENT_USER, key.c_str(), (main + L"Programs\\Studio2.exe").c_str()));
    EXPECT_FALSE(IsStudio12HostAt(HKEY_CURRENT_USER, key.c_str(), main.c_str()));
  }
  const DWORD number = 12;
  RegSetValueExW(handle, L"Main path", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  EXPECT_FALSE(IsStudio12HostAt(HKEY_CURRENT_USER, key.c_str(), program.c_str()));
  RegDeleteValueW(handle, L"Main path");
  EXPECT_FALSE(IsStudio12HostAt(HKEY_CURRENT_USER, key.c_str(), program.c_str()));
  RegCloseKey(handle);
}

}  // namespace
}  // namespace tw::testing
