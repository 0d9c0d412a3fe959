// The host object and the plug-in's arithmetic on their own: Premiere's
// memory as the library's allocator, the parameter faces, the dialog's source
// frames and the times and sizes, with the test's Premiere and no library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "adapters/premiere/frame_timing.h"
#include "adapters/premiere/np_video_host.h"
#include "tests/adapters/link/link_testing.h"
#include "tests/adapters/premiere/premiere_test_host.h"
#include "tests/effects/support/fake_host.h"

namespace tw::testing {
namespace {

using namespace premiere;

// Members start in the order they are declared, and each one is built from those before it, so
// this order must be kept.
class NPVideoHostTest : public ::testing::Test {
 protected:
  TestLink link{L"Tintwell Test Unlinked"};  // never linked
  CUILibLink customUI{link};
  PluginSetup setup{link, customUI, kEffectCharcoal};
  PremiereHost host;
  CNPVideoHost object{host.handle(), setup};
};

// Whichever face is asked, IUnknown and IVideoHost both give the video face. Asking for an unknown
// interface clears out and returns kNoInterface, and a null out pointer is refused. AddRef and
// Release both return 1, so the count never moves.
TEST_F(NPVideoHostTest, BothFacesAnswerForTheOneObject) {
  IVideoHost* video = &object;
  IMemoryAllocator* allocator = &object;
  for (IUnknown* face : {static_cast<IUnknown*>(video), static_cast<IUnknown*>(allocator)}) {
    // out starts non-null so that the failed query below can be seen to clear it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(face->QueryInterface(kIidIUnknown, &out), kOk);
    EXPECT_EQ(out, video);
    EXPECT_EQ(face->QueryInterface(kIidIVideoHost, &out), kOk);
    EXPECT_EQ(out, video);
    EXPECT_EQ(face->QueryInterface(kIidIMemoryAllocator, &out), kOk);
    EXPECT_EQ(out, allocator);
    EXPECT_EQ(face->QueryInterface(kIidIVideoEffect, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(face->QueryInterface(kIidIVideoHost, nullptr), kNoInterface);
    EXPECT_EQ(face->AddRef(), 1u);
    EXPECT_EQ(face->Release(), 1u);
  }
}

// Rows are rounded up to whole 4-byte words and a block is rowBytes times height: 5x3 at 3 bytes
// is 15, rounded to 16, giving 48 bytes. The cases refuse 5 and 16 bytes a pixel, zero or negative
// sizes, and byte counts too large for 32 bits: 32768*16384*4 is 2^31.
TEST_F(NPVideoHostTest, ImagesComeFromPremieresBlocksWithRowsOfWholeWords) {
  const struct {
    int32_t width, height, bytesPerPixel;
    bool served;
    int32_t rowBytes;
    uint32_t blockBytes;
  } cases[] = {
      {3, 1, 1, true, 4, 4},     {4, 2, 1, true, 4, 8},     {5, 3, 3, true, 16, 48},
      {7, 2, 2, true, 16, 32},   {6, 5, 4, true, 24, 120},  {5, 1, 5, false, 0, 0},
      {1, 1, 16, false, 0, 0},   {0, 1, 1, false, 0, 0},    {1, 0, 4, false, 0, 0},
      {1, 1, 0, false, 0, 0},    {-2, 3, 1, false, 0, 0},   {65536, 65536, 4, false, 0, 0},
      {32768, 16384, 4, false, 0, 0},  // 2 GiB: one byte more than a 32-bit count holds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bytesPerPixel);
    const int32_t served = host.blocksServed;
    // The sentinel shows that a refused call sets pixels back to null.
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
    int32_t rowBytes = -1;
    EXPECT_EQ(object.AllocImage(&pixels, c.width, c.height, c.bytesPerPixel, &rowBytes), c.served);
    EXPECT_EQ(host.blocksServed - served, c.served ? 1 : 0);
    if (!c.served) {
      EXPECT_EQ(pixels, nullptr);
      continue;
    }
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(rowBytes, c.rowBytes);
    std::memset(pixels, 0x5A, c.blockBytes);  // the whole block is there
    object.FreeImage(pixels);
  }
  uint8_t* pixels = nullptr;
  // A null rowBytes or a null pixels out-pointer is refused without taking a block.
  EXPECT_FALSE(object.AllocImage(&pixels, 3, 1, 1, nullptr));
  int32_t rowBytes = 0;
  EXPECT_FALSE(object.AllocImage(nullptr, 3, 1, 1, &rowBytes));
  // Every block served was freed, and no free was given a pointer the host did not serve.
  EXPECT_EQ(host.OutstandingBlocks(), 0);
  EXPECT_EQ(host.strayFrees, 0);
}

TEST_F(NPVideoHostTest, RawBlocksComeFromPremiereWhileItHasMemoryFunctions) {
  void* block = reinterpret_cast<void*>(1);
  ASSERT_TRUE(object.Alloc(&block, 100));
  ASSERT_NE(block, nullptr);
  object.Free(block);
  // Freeing null is ignored: blocksFreed stays at 1.
  object.Free(nullptr);
  EXPECT_EQ(host.blocksServed, 1);
  EXPECT_EQ(host.blocksFreed, 1);
  EXPECT_FALSE(object.Alloc(nullptr, 100));

  // When Premiere refuses a block, Alloc fails and nulls its out-pointer.
  host.blocksRefused = true;
  block = reinterpret_cast<void*>(1);
  EXPECT_FALSE(object.Alloc(&block, 100));
  EXPECT_EQ(block, nullptr);
  host.blocksRefused = false;

  // Without the functions nothing is served and nothing is freed.
  for (auto spoil : {+[](PremiereHost& h) { h.memory.newBlock = nullptr; },
                     +[](PremiereHost& h) { h.callbacks.memory = nullptr; },
                     +[](PremiereHost& h) { h.record.callbacks = nullptr; }}) {
    PremiereHost other;
    CNPVideoHost bare(other.handle(), setup);
    // The spoil comes after construction, so the object must notice a missing function when it is
    // called, not only when it is built.
    spoil(other);
    block = reinterpret_cast<void*>(1);
    EXPECT_FALSE(bare.Alloc(&block, 16));
    EXPECT_EQ(block, nullptr);
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
    int32_t rowBytes = 0;
    EXPECT_FALSE(bare.AllocImage(&pixels, 2, 2, 4, &rowBytes));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(other.blocksServed, 0);
  }
  PremiereHost other;
  CNPVideoHost bare(other.handle(), setup);
  char stray = 0;
  other.memory.disposeBlock = nullptr;
  // With no dispose function, or with no callback tables at all, Free must simply return; the
  // stack byte is never handed to Premiere.
  bare.Free(&stray);
  other.record.callbacks = nullptr;
  bare.Free(&stray);
}

// The parameters as the stored block holds them (no library here to bring
// them in line with an effect).
TEST_F(NPVideoHostTest, ParametersAreAnsweredInTheirStoredKind) {
  // A slider at entry 0 and a choice at entry 1 are persisted into the host's settings handle and
  // then loaded.
  ParamBlock stored{};
  stored.entries[0] = SliderEntry(0.5f);
  stored.entries[1] = ChoiceEntry(2);
  stored.count = 2;
  const std::vector<uint8_t> bytes = PersistedParams::Write(stored);
  host.record.settings = host.NewHandle(bytes);
  object.LoadPremiereParams();
  ParamEntry entry{};
  EXPECT_TRUE(object.GetParam(1, &entry, kParamChoice));
  EXPECT_EQ(entry.value.choice, 2);
  // The wrong kind, an index at or beyond the count of 2, a negative index and a null out-pointer
  // all fail.
  EXPECT_FALSE(object.GetParam(1, &entry, kParamSlider));
  EXPECT_FALSE(object.GetParam(2, &entry, kParamSlider));
  EXPECT_FALSE(object.GetParam(-1, &entry, kParamSlider));
  EXPECT_FALSE(object.GetParam(0, nullptr, kParamSlider));

  // Entry 0 now holds a choice although a slider was stored there; the restore below undoes this.
  EXPECT_TRUE(object.SetParam(0, &stored.entries[1], kParamChoice));  // stored as given
  EXPECT_TRUE(object.GetParam(0, &entry, kParamChoice));
  // SetParam returns true for an index beyond the count and for a null entry, yet changes nothing:
  // the count stays 2 and entry 5 stays kind 0.
  EXPECT_TRUE(object.SetParam(5, &stored.entries[0], kParamSlider));  // beyond the count: ignored
  EXPECT_TRUE(object.SetParam(0, nullptr, kParamSlider));
  EXPECT_EQ(object.block().count, 2);
  EXPECT_EQ(object.block().entries[5].kind, 0);

  HostRequest restore{};
  restore.code = RequestRestoreParams;  // the backup made at load
  EXPECT_EQ(object.Request(&restore), 0);
  EXPECT_TRUE(object.GetParam(0, &entry, kParamSlider));
  EXPECT_FLOAT_EQ(entry.value.slider, 0.5f);
  // Null requests and null info pointers are tolerated.
  EXPECT_EQ(object.Request(nullptr), 0);
  HostInfo info{};
  object.GetHostInfo(&info);
  EXPECT_STREQ(info.hostTag, "PREMIERE");
  object.GetHostInfo(nullptr);
}

TEST_F(NPVideoHostTest, SavingNeedsTheHostsHandleFunctions) {
  object.LoadPremiereParams();  // empty: there is no library
  ASSERT_TRUE(object.SavePremiereParams());
  // With no library the block is empty, so only the 4-byte count, which is zero, is written.
  EXPECT_EQ(host.SettingsBytes(), std::vector<uint8_t>(4, 0));
  for (auto spoil : {+[](PremiereHost& h) { h.memory.newHandle = nullptr; },
                     +[](PremiereHost& h) { h.memory.handleSize = nullptr; },
                     +[](PremiereHost& h) { h.callbacks.memory = nullptr; }}) {
    PremiereHost other;
    CNPVideoHost bare(other.handle(), setup);
    spoil(other);
    // A missing NewHandle, HandleSize or memory table makes the save fail and leaves settings
    // null.
    EXPECT_FALSE(bare.SavePremiereParams());
    EXPECT_EQ(other.record.settings, nullptr);
  }
  // A handle that cannot be resized keeps its bytes.
  PremiereHost other;
  CNPVideoHost bare(other.handle(), setup);
  other.memory.setHandleSize = nullptr;
  other.record.settings = other.NewHandle({});
  // The handle exists but cannot be resized, so the save fails and the handle stays empty.
  EXPECT_FALSE(bare.SavePremiereParams());
  EXPECT_TRUE(other.SettingsBytes().empty());
}

class SourceFrameTest : public NPVideoHostTest {
 protected:
  // Builds a source-frame query; with no size given it asks for 320 by 320.
  HostRequest Ask(int32_t source, double time, int32_t width = 320, int32_t height = 320) {
    HostRequest request{};
    request.code = RequestQuery;
    request.queryFlags = QuerySourceFrame;
    request.source = source;
    request.time = time;
    request.wantedWidth = width;
    request.wantedHeight = height;
    object.Request(&request);
    return request;
  }
};

TEST_F(SourceFrameTest, BothClipsAreFetchedOncePerTimeAtTheProjectsAspect) {
  // Asking for one clip fetches both. The height 213 is 320 fitted to the project's aspect, as
  // FitToProject's 720x480 case gives: 320*480/720 = 213.3.
  const HostRequest first = Ask(1, 0.5);
  ASSERT_EQ(host.fetches.size(), 2u);
  for (int32_t source = 0; source < 2; ++source) {
    EXPECT_EQ(host.fetches[source].source, source);
    EXPECT_EQ(host.fetches[source].frame, 15);
    EXPECT_EQ(host.fetches[source].width, 320);
    EXPECT_EQ(host.fetches[source].height, 213);
  }
  // The incoming clip's frame, a copy of the picture with its rows.
  const FrameDescriptor& frame = first.frame;
  ASSERT_NE(frame.pixels, nullptr);
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 213);
  // The stride is the host picture's row bytes, 320*4+8, kept as they are.
  EXPECT_EQ(frame.rowStride, 320 * 4 + 8);
  EXPECT_EQ(frame.bytesPerPixel, 4);
  TestFrame expected(320, 213, kFormatBgra8);
  // The seed must match what the test host writes for this clip at frame 15, so each row of the
  // copy is compared with it.
  expected.FillBytes(1000 + 15);
  for (int32_t y = 0; y < 213; ++y) {
    ASSERT_EQ(std::memcmp(frame.pixels + y * frame.rowStride, expected.Row(y), 320 * 4), 0) << y;
  }
  for (const auto& made : host.made) EXPECT_TRUE(made->disposed);
  EXPECT_EQ(host.suiteAcquires, 2);
  EXPECT_EQ(host.suiteReleases, 2);

  // The same time again: the cached frames, whatever size is asked.
  EXPECT_EQ(Ask(0, 0.5, 64, 64).frame.width, 320);
  EXPECT_EQ(Ask(7, 0.5).frame.pixels, frame.pixels);  // any source but 0 is the incoming clip
  EXPECT_EQ(host.fetches.size(), 2u);
  // A new time fetches both clips again (4 fetches in all); after ForgetSourceFrames even a time
  // already seen is fetched again (6).
  Ask(0, 0.25);
  EXPECT_EQ(host.fetches.size(), 4u);
  object.ForgetSourceFrames();
  Ask(0, 0.25);
  EXPECT_EQ(host.fetches.size(), 6u);
}

// In each case no frame is given, every picture that was made is disposed of, and the suite is
// released as often as it was acquired. fetches counts the fetch calls that are still made: none
// without a fetch function or NewPPix.
TEST_F(SourceFrameTest, AFrameThatCannotBeHadIsEmpty) {
  const struct {
    const char* what;
    void (*spoil)(PremiereHost&);
    size_t fetches;
  } cases[] = {
      {"fetch fails", [](PremiereHost& h) { h.fetchFails = true; }, 2},
      {"no fetch", [](PremiereHost& h) { h.record.fetchFrame = nullptr; }, 0},
      {"no new PPix", [](PremiereHost& h) { h.ppix.newPPix = nullptr; }, 0},
      {"no suite", [](PremiereHost& h) { h.suiteOffered = false; }, 2},
      {"rows shorter than the picture", [](PremiereHost&) {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PremiereHost other;
    CNPVideoHost bare(other.handle(), setup);
    c.spoil(other);
    HostRequest request{};
    request.code = RequestQuery;
    request.queryFlags = QuerySourceFrame;
    request.time = 0.5;
    request.wantedWidth = request.wantedHeight = 100;
    // This case's spoil does nothing; its short row bytes are put in here instead. A row reported
    // 8 bytes short of width*4 could not hold the copy's row, so the frame must be refused.
    if (std::string(c.what) == "rows shorter than the picture") {
      // Pictures the host makes report rows of 8 bytes too few.
      other.ppixSuite.rowBytes = [](PPixHandle picture, int32_t* out) -> int32_t {
        *out = HostPicture::Of(picture)->frame.descriptor.width * 4 - 8;
        return 0;
      };
    }
    bare.Request(&request);
    EXPECT_EQ(request.frame.pixels, nullptr);
    EXPECT_EQ(other.fetches.size(), c.fetches);
    for (const auto& made : other.made) EXPECT_TRUE(made->disposed);
    EXPECT_EQ(other.suiteAcquires, other.suiteReleases);
  }
}

// With two query bits set only the lowest, the source frame, is served, and the time record stays
// empty; asked alone, the time record comes back with size 56. An unknown code leaves answer at 0.
TEST_F(NPVideoHostTest, QueriesServeTheirLowestBitOnly) {
  HostRequest request{};
  request.code = RequestQuery;
  request.queryFlags = QuerySourceFrame | QueryTimeRecord;
  request.time = 0.5;
  request.wantedWidth = request.wantedHeight = 64;
  object.Request(&request);
  EXPECT_NE(request.frame.pixels, nullptr);
  EXPECT_EQ(request.timeRecord.size, 0);
  request.queryFlags = QueryTimeRecord;
  object.Request(&request);
  EXPECT_EQ(request.timeRecord.size, 56);
  request.code = 99;
  request.queryFlags = QueryAnswer;
  object.Request(&request);
  EXPECT_EQ(request.answer, 0);
}

// pal: 12 of 30 is 0.4; position 12/25 = 0.48 s, duration 30/25 = 1.2 s, frame 0.48*25 = 12.
// noSample keeps 0.48 s but the rate becomes 30, so the frame is 0.48*30 = 14.4, giving 14. With
// no info the position is the progress and the rate is 30; noScale gives rate 0 and frame 0. ntsc:
// 15/30000 = 0.0005 s.
TEST(PremiereTiming, TheRenderTimeComesFromPartTotalAndTheTimeBase) {
  const TimeInfo pal{25, 1}, ntsc{30000, 1001}, noSample{25, 0}, noScale{0, 1};
  const struct {
    int32_t part, total;
    const TimeInfo* info;
    double progress, position, duration, rate;
    int32_t frameNumber;
  } cases[] = {
      {12, 30, &pal, 0.4, 0.48, 1.2, 25.0, 12},
      {15, 30, &ntsc, 0.5, 0.0005, 0.001, 30000.0 / 1001, 0},
      {12, 30, nullptr, 0.4, 0.4, 1.0, 30.0, 12},
      {12, 30, &noSample, 0.4, 0.48, 1.2, 30.0, 14},
      {12, 30, &noScale, 0.4, 0.4, 1.0, 0.0, 0},
      {0, 0, &pal, 0.0, 0.0, 0.0, 25.0, 0},  // an empty transition
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.part << "/" << c.total);
    EffectRecord record{};
    record.part = c.part;
    record.total = c.total;
    record.timeInfo = c.info;
    const TimeRecord time = RenderTimeRecord(record);
    EXPECT_DOUBLE_EQ(time.progress, c.progress);
    EXPECT_DOUBLE_EQ(time.position, c.position);
    EXPECT_DOUBLE_EQ(time.duration, c.duration);
    EXPECT_DOUBLE_EQ(time.frameRate, c.rate);
    EXPECT_EQ(time.frameNumber, c.frameNumber);
    EXPECT_EQ(time.flags, 0x3Fu);
    EXPECT_EQ(time.fieldCode, 3);
  }
}

// The dialog's time keeps the render's position, duration and rate but sets progress and frame
// number to 0, and its flags lack the 0x20 bit the render sets.
TEST(PremiereTiming, TheDialogTimeKeepsProgressAndFrameNumberAtZero) {
  const TimeInfo pal{25, 1}, noSample{25, 0}, noScale{0, 1};
  const struct {
    const TimeInfo* info;
    double position, duration, rate;
  } cases[] = {
      {&pal, 0.48, 1.2, 25.0}, {nullptr, 0.0, 1.0, 30.0}, {&noSample, 0.48, 1.2, 30.0}, {&noScale, 0.0, 1.0, 0.0}};
  for (const auto& c : cases) {
    EffectRecord record{};
    record.part = 12;
    record.total = 30;
    record.timeInfo = c.info;
    const TimeRecord time = DialogTimeRecord(record);
    EXPECT_DOUBLE_EQ(time.progress, 0.0);
    EXPECT_DOUBLE_EQ(time.position, c.position);
    EXPECT_DOUBLE_EQ(time.duration, c.duration);
    EXPECT_DOUBLE_EQ(time.frameRate, c.rate);
    EXPECT_EQ(time.frameNumber, 0);
    EXPECT_EQ(time.fieldCode, 3);
    EXPECT_EQ(time.flags, 0x1Fu);
  }
}

// The width is kept and the height follows the project's aspect, rounded to nearest: 100*480/720 =
// 66.7, giving 67. With no project, or a project of zero width, the wanted size is kept.
TEST(PremiereTiming, DialogFramesFitTheProjectAndStepOntoWholeFields) {
  const ProjectFrame pal{720, 576, 2}, ntsc{720, 480, 2}, flat{0, 480, 2};
  const struct {
    int32_t wantedWidth, wantedHeight;
    const ProjectFrame* project;
    int32_t width, height;
  } fits[] = {
      {320, 320, &ntsc, 320, 213}, {320, 320, &pal, 320, 256}, {100, 400, &ntsc, 100, 67},
      {720, 480, &ntsc, 720, 480}, {320, 320, nullptr, 320, 320}, {320, 200, &flat, 320, 200},
  };
  for (const auto& f : fits) {
    const FrameSize size = FitToProject(f.wantedWidth, f.wantedHeight, f.project);
    EXPECT_EQ(size.width, f.width) << f.wantedWidth << "x" << f.wantedHeight;
    EXPECT_EQ(size.height, f.height) << f.wantedWidth << "x" << f.wantedHeight;
  }
  // Without field flags the index is time*total rounded down (0.999*30 = 29.97 gives 29). It is
  // clamped to 0..total, so -1.0 gives 0 and 7.0 gives 30, and NaN gives 0.
  const struct {
    int32_t total;
    double time;
    int16_t fieldFlags;
    int32_t fieldStep, frame;
  } indexes[] = {
      {30, 0.5, 0, 2, 15},     {30, 0.999, 0, 2, 29},  {30, 1.0, 0, 2, 30},
      {30, 0.5, 0x100, 2, 6},  // 15 halved is 7, not a whole step: back to 6
      {40, 0.5, 0x200, 2, 10}, {40, 0.5, 0x200, 4, 8},  {44, 0.5, 0x200, 4, 9},
      {48, 0.5, 0x200, 4, 12},
      {30, 0.5, 0x100, 0, 7},  // no step to move by
      {30, -1.0, 0, 2, 0},     {30, 7.0, 0, 2, 30},    {30, std::nan(""), 0, 2, 0},
  };
  for (const auto& i : indexes) {
    EXPECT_EQ(SourceFrameIndex(i.total, i.time, i.fieldFlags, i.fieldStep), i.frame)
        << i.total << " " << i.time << " " << i.fieldFlags << " " << i.fieldStep;
  }
}

}  // namespace
}  // namespace tw::testing
