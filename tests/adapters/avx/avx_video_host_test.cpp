// The host object the library's effects talk to, and the frame-history cache
// behind its neighbour frames.
#include <gtest/gtest.h>

#include <cstring>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/effect_table.h"
#include "adapters/avx/frame_history.h"
#include "adapters/avx/video_host.h"
#include "tests/adapters/avx/avx_testing.h"

namespace tw::testing {
namespace {

using namespace avx;

// A video host for the parameters of effect 0 read at time 7.5.
struct VideoHostFixture {
  // Creates the host object for effect 0's class over this fixture's context and two time sources,
  // with no cache unless one is given; `host` is null when creation fails, which each test checks
  // before use.
  explicit VideoHostFixture(FrameHistoryCache* cache = nullptr) {
    EXPECT_EQ(CreateVideoHost(kEffectTable[0].classId, &context, &second, &time, 3, 0, cache, kIidIVideoHost,
                              reinterpret_cast<void**>(&host)),
              kAvxOk);
  }
  ~VideoHostFixture() {
    if (host != nullptr) host->Release();
  }
  // Row k's key in the context's parameter map: effect 0's parameter identifier for that row as
  // registry text, the form HostContext::parameters is keyed by.
  std::string Row(int32_t k) const { return GuidString(EffectDescriptor::FromIndex(0).GetParameterId(k)); }

  HostContext context;
  HostTime second{-1.0};
  // Parameters are read at this source's time: the conversion test expects each read parameter to
  // be asked for 7.5 and nothing else.
  HostTime time{7.5};
  IVideoHost* host = nullptr;
};

TEST(AvxVideoHost, ConvertsHostValuesToTheLibrarysUnits) {
  struct Case {
    const char* name;
    int32_t kind;
    HostParameter parameter;
    bool read;
    ParamValue expected;
  };
  // An expected ParamValue is zeroed and then given v's bytes at its start, so the whole-value
  // memcmp below also holds the unused bytes to zero, as the zeroed `entry` does.
  const auto value = [](auto v) {
    ParamValue p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(&p, &v, sizeof v);
    return p;
  };
  // Sliders read as (value - minimum) / (maximum - minimum): 25 in 0..100 and -2 in -4..4 both
  // give 0.25. Colours pack red, green and blue from the low byte up, each times 255 rounded half
  // up: 0.5 gives 127.5, so 0x80, and 0.998 gives 0xFE. Out of range, 2.0 gives 510 and -0.1 gives
  // -25, of which only the low bytes 0xFE and 0xE7 stay. A check box is on only at exactly 1.
  const Case cases[] = {
      {"slider", kParamSlider, SliderParameter(25.0, 0.0, 100.0), true, value(0.25f)},
      {"slider in a shifted range", kParamSlider, SliderParameter(-2.0, -4.0, 4.0), true, value(0.25f)},
      {"slider without a range gives its minimum", kParamSlider, SliderParameter(9.0, 3.0, 3.0), true,
       value(3.0f)},
      {"slider with a range too small", kParamSlider, SliderParameter(0.5, 0.0, 0.000001), true, value(0.0f)},
      {"colour", kParamColour, ColourParameter(1.0, 0.5, 0.0), true, value(int32_t{0x000080FF})},
      {"colour rounds", kParamColour, ColourParameter(0.2, 0.6, 0.998), true, value(int32_t{0x00FE9933})},
      {"colour out of range keeps the low byte", kParamColour, ColourParameter(2.0, -0.1, 0.0), true,
       value(int32_t{0x0000E7FE})},
      {"point", kParamPoint, PointParameter(-0.5, 0.25), true, value(ParamPoint{0.0f, 0.75f})},
      {"choice", kParamChoice, IntParameter(kTypeChoice, 4), true, value(int32_t{4})},
      {"check box on", kParamCheckBox, IntParameter(kTypeCheckBox, 1), true, value(uint8_t{1})},
      {"check box other than 1", kParamCheckBox, IntParameter(kTypeCheckBox, 2), true, value(uint8_t{0})},
      {"a kind the host cannot hold", 7, IntParameter(kTypeChoice, 4), false, value(0)},
      {"a value of another type", kParamSlider, IntParameter(kTypeChoice, 4), false, value(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoHostFixture f;
    ASSERT_NE(f.host, nullptr);
    // A copy, since the context's map needs a non-const pointer and the host records reads and
    // references on it.
    HostParameter parameter = c.parameter;
    f.context.parameters[f.Row(2)] = &parameter;
    ParamEntry entry;
    std::memset(&entry, 0, sizeof entry);
    // The entry's kind is set to the asked kind even when the read is refused.
    EXPECT_EQ(f.host->GetParam(2, &entry, c.kind), c.read);
    EXPECT_EQ(entry.kind, c.kind);
    if (c.read) {
      EXPECT_EQ(std::memcmp(&entry.value, &c.expected, sizeof entry.value), 0);
      EXPECT_EQ(parameter.timesAsked, std::vector<double>{7.5});
    }
    // No reference the host took on the parameter outlives the call, whether read or refused.
    EXPECT_EQ(parameter.references, 0);
  }
}

TEST(AvxVideoHost, AnswersWhatItCanAndRefusesTheRest) {
  VideoHostFixture f;
  ASSERT_NE(f.host, nullptr);
  // The three host objects are held while the host object lives.
  EXPECT_EQ(f.context.references, 1);
  EXPECT_EQ(f.second.references, 1);
  EXPECT_EQ(f.time.references, 1);

  ParamEntry entry{};
  // A group needs nothing of the host; a parameter the host lacks is refused.
  EXPECT_TRUE(f.host->GetParam(0, &entry, kParamGroup));
  EXPECT_EQ(entry.kind, kParamGroup);
  EXPECT_FALSE(f.host->GetParam(1, &entry, kParamSlider));
  EXPECT_FALSE(f.host->GetParam(99, &entry, kParamSlider));  // beyond the effect's rows
  EXPECT_FALSE(f.host->GetParam(1, nullptr, kParamSlider));
  // Only two of the three refusals reached FindParameter: first with row 1's identifier, then with
  // the null GUID.
  ASSERT_EQ(f.context.parametersAsked.size(), 2u);
  EXPECT_EQ(GuidString(f.context.parametersAsked[0]), f.Row(1));
  EXPECT_EQ(GuidString(f.context.parametersAsked[1]), GuidString(kNullGuid));
  // A failing time source ends the read.
  HostParameter slider = SliderParameter(1.0, 0.0, 2.0);
  f.context.parameters[f.Row(1)] = &slider;
  // With the parameter now present, only the time source's failure makes the read fail; once it
  // answers again, 1.0 in the range 0..2 reads as 0.5.
  f.time.answer = kAvxFailure;
  EXPECT_FALSE(f.host->GetParam(1, &entry, kParamSlider));
  f.time.answer = kAvxOk;
  EXPECT_TRUE(f.host->GetParam(1, &entry, kParamSlider));
  EXPECT_EQ(entry.value.slider, 0.5f);

  // Writing a parameter is refused even for a row that was just read.
  EXPECT_FALSE(f.host->SetParam(1, &entry, kParamSlider));
  EXPECT_EQ(f.host->Request(nullptr), 0);
  HostInfo info{};
  f.host->GetHostInfo(&info);
  EXPECT_STREQ(info.hostTag, "AVID");
  EXPECT_STREQ(info.helpFile, L"Help\\TintwellAvid.chm");
  EXPECT_EQ(info.fromHostObject, 1);
  EXPECT_EQ(info.reserved, 0);
  // No cache: no neighbour frames.
  TimeRecord when = TimeRecord(0.0, 0.0, 1.0, 25.0);
  FrameDescriptor out{};
  EXPECT_EQ(f.host->GetNeighbourFrame(&when, &out), nullptr);
  // Without a cache, giving back is refused even for a descriptor whose pixels match the pointer
  // given.
  uint8_t byte = 0;
  out.pixels = &byte;
  EXPECT_FALSE(f.host->ReleaseNeighbourFrame(&byte, &out));

  void* face = reinterpret_cast<void*>(1);
  EXPECT_EQ(f.host->QueryInterface(kIidIVideoEffect, &face), kNoInterface);
  EXPECT_EQ(f.host->QueryInterface(kIidIVideoHost, nullptr), static_cast<HResult>(0x80004003u));
  // Asking for IUnknown gives back the host itself with a new reference, so it takes two releases;
  // the last one drops the host's references on the context and both time sources.
  ASSERT_EQ(f.host->QueryInterface(kIidIUnknown, &face), kOk);
  EXPECT_EQ(face, f.host);
  EXPECT_EQ(f.host->Release(), 1u);
  EXPECT_EQ(f.host->Release(), 0u);
  // Cleared so that the fixture's destructor does not release it a third time.
  f.host = nullptr;
  EXPECT_EQ(f.context.references, 0);
  EXPECT_EQ(f.second.references, 0);
  EXPECT_EQ(f.time.references, 0);

  // Preset non-null: asking for an interface the host object lacks fails, clears the out-pointer
  // and leaves no reference on the context.
  void* out2 = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateVideoHost(kEffectTable[0].classId, &f.context, nullptr, &f.time, 3, 0, nullptr,
                            kIidIVideoEffect, &out2),
            kNoInterface);
  EXPECT_EQ(out2, nullptr);
  EXPECT_EQ(f.context.references, 0);
  EXPECT_EQ(CreateVideoHost(kEffectTable[0].classId, &f.context, nullptr, &f.time, 3, 0, nullptr,
                            kIidIVideoHost, nullptr),
            kAvxNullPointer);
}

// A frame of `rows` rows at `position` seconds, with pixels from `seed`.
struct TimedFrame {
  // Five by three BGRA pixels whose bytes follow `seed`; its progress is a quarter of its
  // position.
  TimedFrame(double position, uint32_t seed, bool upward = false) : frame(5, 3, kFormatBgra8, 4, upward) {
    frame.FillBytes(seed);
    time = TimeRecord(position, position / 4.0, 4.0, 25.0);
  }
  TestFrame frame;
  TimeRecord time;
};

// Seeded from the position in thousandths, so the Find test can rebuild an entry's pixels; the
// frame is destroyed on return, so any pixels the cache gives later are its own copy.
void AddAt(FrameHistoryCache& cache, double position) {
  TimedFrame f(position, static_cast<uint32_t>(position * 1000));
  cache.Add(&f.frame.descriptor, &f.time, Library());
}

TEST(AvxFrameHistory, KeepsRecentFramesNewestFirst) {
  LinkedLibrary linked;
  ASSERT_NE(Library(), nullptr);
  struct Case {
    const char* name;
    std::vector<double> added;  // oldest first
    std::vector<double> kept;   // newest first
  };
  // Sixty-five frames 20 ms apart keep the newest 64 and lose 0.0; thirty frames 100 ms apart keep
  // 2.9 down to 0.9, exactly 2 s older, and drop 0.8.
  std::vector<double> every20ms, last64, every100ms;
  for (int32_t i = 0; i < 65; ++i) every20ms.push_back(i * 0.02);
  for (int32_t i = 64; i >= 1; --i) last64.push_back(i * 0.02);
  for (int32_t i = 0; i < 30; ++i) every100ms.push_back(i * 0.1);
  // An entry 2 s older than the newest stays.
  const std::vector<double> within2s = {2.9, 2.8, 2.7, 2.6, 2.5, 2.4, 2.3, 2.2, 2.1, 2.0, 1.9,
                                        1.8, 1.7, 1.6, 1.5, 1.4, 1.3, 1.2, 1.1, 1.0, 0.9};
  // Newest first means most recently added: a frame earlier than the newest goes in front and
  // keeps the rest, while one earlier than every entry clears them.
  const Case cases[] = {
      {"every 20 ms: 64 entries at most", every20ms, last64},
      {"every 100 ms: nothing more than 2 s older", every100ms, within2s},
      {"an earlier frame keeps the older ones", {0.5, 0.9, 1.2, 1.5, 1.0}, {1.0, 1.5, 1.2, 0.9, 0.5}},
      {"a frame before them all drops them", {0.5, 0.9, 1.2, 1.5, 0.4}, {0.4}},
      {"the same time twice keeps one", {0.5, 0.5}, {0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameHistoryCache cache;
    cache.Init(2000);
    for (double position : c.added) AddAt(cache, position);
    const std::vector<double> kept = cache.Positions();
    ASSERT_EQ(kept.size(), c.kept.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_NEAR(kept[i], c.kept[i], 1e-9) << i;
  }

  // What is not stored.
  FrameHistoryCache cache;
  cache.Init(2000);
  TimedFrame f(1.0, 3);
  // None of these is stored: no frame, no time, no library, a zero row stride or no pixels.
  cache.Add(nullptr, &f.time, Library());
  cache.Add(&f.frame.descriptor, nullptr, Library());
  cache.Add(&f.frame.descriptor, &f.time, nullptr);
  FrameDescriptor flat = f.frame.descriptor;
  flat.rowStride = 0;
  cache.Add(&flat, &f.time, Library());
  FrameDescriptor none = f.frame.descriptor;
  none.pixels = nullptr;
  cache.Add(&none, &f.time, Library());
  EXPECT_TRUE(cache.Positions().empty());
}

TEST(AvxFrameHistory, FindsTheNearestEarlierFrame) {
  LinkedLibrary linked;
  ASSERT_NE(Library(), nullptr);
  struct Case {
    const char* name;
    std::vector<double> added;  // oldest first
    uint32_t flags;             // of the time asked for
    double position;            // asked for, in seconds (progress a quarter of it)
    int32_t frameNumber;
    bool found;
    double expected;
  };
  // By position (0x02) the newest entry is only a fallback: 0.5 among 0.0, 0.2 and 0.4 finds 0.2,
  // the latest earlier one besides the newest. Progress (0x01) picks the same way; frame 5 matches
  // the 0.2 s entry and 11 finds 0.4. With no flag, or nothing earlier, the newest is given, and a
  // lone entry is given at any time.
  const Case cases[] = {
      {"by position; the newest is only the fallback", {0.0, 0.2, 0.4}, 0x02, 0.5, 0, true, 0.2},
      {"by position, at an entry", {0.0, 0.2, 0.4}, 0x02, 0.00005, 0, true, 0.0},
      {"by position, nothing earlier", {0.3, 0.4}, 0x02, 0.1, 0, true, 0.4},
      {"by progress", {0.0, 0.2, 0.4}, 0x01, 0.5, 0, true, 0.2},
      {"by frame number", {0.0, 0.2, 0.4, 0.8}, 0x10, 0.0, 11, true, 0.4},
      {"by frame number, at an entry", {0.0, 0.2, 0.4, 0.8}, 0x10, 0.0, 5, true, 0.2},
      {"by nothing", {0.0, 0.2, 0.4}, 0x00, 0.1, 0, true, 0.4},
      {"one entry, whatever the time", {3.0}, 0x02, 0.1, 0, true, 3.0},
      {"empty", {}, 0x02, 0.5, 0, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameHistoryCache cache;
    cache.Init(2000);
    for (double position : c.added) AddAt(cache, position);
    TimeRecord when = TimeRecord(c.position, c.position / 4.0, 4.0, 25.0);
    when.flags = c.flags;
    when.frameNumber = c.frameNumber;
    FrameDescriptor out{};
    ASSERT_EQ(cache.Find(&when, &out, Library()), c.found);
    if (!c.found) continue;
    // A copy of the entry's pixels, the caller's to give back.
    TimedFrame original(c.expected, static_cast<uint32_t>(c.expected * 1000));
    ASSERT_NE(out.pixels, nullptr);
    EXPECT_NE(out.pixels, original.frame.descriptor.pixels);
    for (int32_t y = 0; y < 3; ++y) {
      // Each row holds 20 bytes, five 4-byte pixels, reached through the copy's own stride.
      EXPECT_EQ(std::memcmp(out.pixels + y * out.rowStride, original.frame.Row(y), 20), 0) << y;
    }
    cache.Release(&out);
    EXPECT_EQ(out.pixels, nullptr);
  }
  // A cache never initialized, asked with null arguments, finds nothing.
  EXPECT_FALSE(FrameHistoryCache().Find(nullptr, nullptr, Library()));
}

TEST(AvxFrameHistory, CopiesKeepTheRowOrder) {
  LinkedLibrary linked;
  ASSERT_NE(Library(), nullptr);
  TimedFrame upward(1.0, 9, true);
  // The copy keeps the source's row stride, so an upward frame stays upward and row y still lines
  // up with the source's Row(y).
  FrameDescriptor copy = CopyFrame(upward.frame.descriptor, Library());
  ASSERT_NE(copy.pixels, nullptr);
  EXPECT_EQ(copy.rowStride, upward.frame.descriptor.rowStride);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(std::memcmp(copy.pixels + y * copy.rowStride, upward.frame.Row(y), 20), 0) << y;
  }
  FreeFrameCopy(copy);
  EXPECT_EQ(copy.pixels, nullptr);
  // A frame with no rows, or no library, gives no copy.
  FrameDescriptor empty = upward.frame.descriptor;
  empty.height = 0;
  EXPECT_EQ(CopyFrame(empty, Library()).pixels, nullptr);
  EXPECT_EQ(CopyFrame(upward.frame.descriptor, nullptr).pixels, nullptr);
}

TEST(AvxFrameHistory, TheVideoHostLendsNeighbourFramesFromTheCache) {
  LinkedLibrary linked;
  ASSERT_NE(Library(), nullptr);
  FrameHistoryCache cache;
  cache.Init(2000);
  for (double position : {0.0, 0.2, 0.4}) AddAt(cache, position);
  VideoHostFixture f(&cache);
  ASSERT_NE(f.host, nullptr);
  TimeRecord when = TimeRecord(0.5, 0.125, 4.0, 25.0);
  when.flags = 0x02;
  FrameDescriptor out{};
  uint8_t* pixels = f.host->GetNeighbourFrame(&when, &out);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels, out.pixels);
  // Giving the frame back needs the lent pointer and a descriptor: null, a foreign pointer or no
  // descriptor are refused; the matching call clears out.pixels, and a second return is then
  // refused.
  EXPECT_FALSE(f.host->ReleaseNeighbourFrame(nullptr, &out));
  EXPECT_FALSE(f.host->ReleaseNeighbourFrame(reinterpret_cast<uint8_t*>(intptr_t{-1}), &out));
  EXPECT_FALSE(f.host->ReleaseNeighbourFrame(pixels, nullptr));
  EXPECT_TRUE(f.host->ReleaseNeighbourFrame(pixels, &out));
  EXPECT_EQ(out.pixels, nullptr);
  EXPECT_FALSE(f.host->ReleaseNeighbourFrame(pixels, &out)) << "given back already";
}

}  // namespace
}  // namespace tw::testing
