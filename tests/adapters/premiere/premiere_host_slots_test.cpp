// Premiere's side typed from its written interface, not from the plug-in's
// declarations: the effect record field by field and every callback table and
// suite as raw functions, one per entry. A render, the pixel-format query and
// the dialog's edit with its source frames each ask Premiere the question they
// mean to, in the entry and with the arguments Premiere has for it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/link/lib_link.h"
#include "tests/adapters/premiere/premiere_testing.h"
#include "tests/adapters/support/raw_slots.h"

namespace tw::testing {
namespace {

// The callback tables in the order the record's table of tables holds them,
// and the "Premiere PPix Suite" version 1.
constexpr SlotSpec kMemorySlots[] = {
    {"NewBlock", 1}, {"DisposeBlock", 1}, {"NewHandle", 1}, {"HandleSize", 1}, {"SetHandleSize", 2}};
constexpr SlotSpec kPPixSlots[] = {{"Bounds", 2}, {"NewPPix", 1}, {"Dispose", 1}};
constexpr SlotSpec kUtilitySlots[] = {{"MainWindow", 0}, {"ProjectFrame", 1}};
constexpr SlotSpec kSuiteSlots[] = {{"Acquire", 3}, {"Release", 2}};
constexpr SlotSpec kPPixSuiteSlots[] = {{"PixelFormat", 2}, {"Pixels", 3}, {"RowBytes", 2}};
constexpr SlotSpec kFetchSlots[] = {{"FetchFrame", 4}};

// The effect record as Premiere lays it out.
struct Record {
  char** settings;
  void* source1;  // the outgoing clip
  void* source2;  // the incoming clip
  void* destination;
  int32_t part, total;
  int16_t fieldFlags;
  const int32_t* timeInfo;  // scale, sample size
  const void* const* callbacks;  // memory, PPix, utility, suites
  const void* fetchFrame;
  void* fetchUserData;
  int32_t formatIndex;
  uint32_t format;
};

struct Rect {
  int32_t left, top, right, bottom;
};

// A picture of Premiere's: its handle points at a pointer to it. Its bounds
// start at (2, 3) so that each corner has its own value.
struct Picture {
  Picture(int32_t width, int32_t height, int32_t rowBytes)
      : bounds{2, 3, 2 + width, 3 + height}, rowBytes(rowBytes), pixels(static_cast<size_t>(rowBytes) * height, 0x3C) {}
  void* handle() { return &self; }
  static Picture* Of(Word handle) { return *reinterpret_cast<Picture**>(handle); }

  Picture* self = this;
  Rect bounds;
  int32_t rowBytes;
  std::vector<uint8_t> pixels;
};

constexpr char kSuiteName[] = "Premiere PPix Suite";
constexpr uint32_t kBgra = 0x62677261;  // 'bgra'

class PremiereHostSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.plugin->loaded());
    ASSERT_NE(folder.stubLibrary(), nullptr);
  }
  int32_t Call(int16_t selector) {
    const auto xEffect = FindExport<int32_t (*)(int16_t, Record**)>(folder.plugin->module(), "xEffect");
    EXPECT_NE(xEffect, nullptr);
    return xEffect != nullptr ? xEffect(selector, &recordPointer) : 0;
  }
  StubLibraryState& stub() { return *folder.stubLibrary(); }

  PremiereFolder folder;  // Charcoal with the stubs
  SlotLog log;

  // Blocks and handles of Premiere's memory.
  std::vector<std::unique_ptr<std::vector<char>>> blocks;
  struct HostHandle {
    char* pointer;
    std::vector<char> bytes;
  };
  std::vector<std::unique_ptr<HostHandle>> handles;
  int32_t blocksFreed = 0;
  RawTable<kMemorySlots> memory{log, [this](const SlotCall& c) -> Word {
    const std::string_view name = kMemorySlots[c.slot].name;
    if (name == "NewBlock") {
      blocks.push_back(std::make_unique<std::vector<char>>(static_cast<uint32_t>(c.arguments[0])));
      return reinterpret_cast<Word>(blocks.back()->data());
    }
    if (name == "DisposeBlock") {
      for (auto& block : blocks) {
        if (block && block->data() == c.Pointer<char>(0)) {
          block.reset();
          ++blocksFreed;
        }
      }
      return 0;
    }
    if (name == "NewHandle") {
      handles.push_back(std::make_unique<HostHandle>());
      handles.back()->bytes.assign(static_cast<uint32_t>(c.arguments[0]), '\xEE');
      handles.back()->pointer = handles.back()->bytes.data();
      return reinterpret_cast<Word>(&handles.back()->pointer);
    }
    HostHandle* held = reinterpret_cast<HostHandle*>(c.Pointer<char*>(0));  // the pointer is its first field
    if (name == "HandleSize") return static_cast<Word>(held->bytes.size());
    held->bytes.resize(static_cast<uint32_t>(c.arguments[1]));  // SetHandleSize
    held->pointer = held->bytes.data();
    return 0;
  }};

  std::vector<std::unique_ptr<Picture>> made;
  std::vector<Picture*> disposed;
  RawTable<kPPixSlots> ppix{log, [this](const SlotCall& c) -> Word {
    const std::string_view name = kPPixSlots[c.slot].name;
    if (name == "Bounds") {
      *c.Pointer<Rect>(1) = Picture::Of(c.arguments[0])->bounds;
    } else if (name == "NewPPix") {
      const Rect& r = *c.Pointer<const Rect>(0);
      made.push_back(std::make_unique<Picture>(r.right - r.left, r.bottom - r.top, (r.right - r.left) * 4 + 8));
      made.back()->bounds = r;
      return reinterpret_cast<Word>(made.back()->handle());
    } else {
      disposed.push_back(Picture::Of(c.arguments[0]));
    }
    return 0;
  }};

  RawTable<kUtilitySlots> utility{log, [](const SlotCall& c) -> Word {
    if (kUtilitySlots[c.slot].name == std::string_view("MainWindow")) return 0;
    const int32_t project[3] = {720, 480, 2};  // width, height, field step
    std::memcpy(c.Pointer<int32_t>(0), project, sizeof project);
    return 0;
  }};

  RawTable<kPPixSuiteSlots> ppixSuite{log, [](const SlotCall& c) -> Word {
    const std::string_view name = kPPixSuiteSlots[c.slot].name;
    Picture* picture = Picture::Of(c.arguments[0]);
    if (name == "PixelFormat") {
      *c.Pointer<uint32_t>(1) = kBgra;
    } else if (name == "Pixels") {
      *c.Pointer<char*>(2) = reinterpret_cast<char*>(picture->pixels.data());
    } else {
      *c.Pointer<int32_t>(1) = picture->rowBytes;
    }
    return 0;
  }};
  int32_t suitesHeld = 0;
  RawTable<kSuiteSlots> suites{log, [this](const SlotCall& c) -> Word {
    EXPECT_EQ(std::string_view(c.Pointer<const char>(0)), kSuiteName);
    EXPECT_EQ(c.Int(1), 1);
    if (kSuiteSlots[c.slot].name == std::string_view("Acquire")) {
      ++suitesHeld;
      *c.Pointer<const void*>(2) = ppixSuite.functions();
    } else {
      --suitesHeld;
    }
    return 0;
  }};

  std::vector<SlotCall> fetches;
  RawTable<kFetchSlots> fetch{log, [this](const SlotCall& c) -> Word {
    fetches.push_back(c);
    return 0;
  }};

  // 16 x 7 pictures with rows of 76 bytes; the destination's of 80.
  Picture outgoing{16, 7, 76}, incoming{16, 7, 76}, destination{16, 7, 80};
  // 300 units a second, 12 a frame: 25 frames per second.
  const int32_t timeInfo[2] = {300, 12};
  const void* const callbacks[4] = {memory.functions(), ppix.functions(), utility.functions(), suites.functions()};
  Record record{nullptr,  outgoing.handle(), incoming.handle(), destination.handle(),
                600,      1200,              0x100,             timeInfo,
                callbacks, fetch.function(0), &fetches,         0,
                0};
  Record* recordPointer = &record;
};

// Frame 50 of a 100-frame transition at 25 frames per second, the second
// field: the destination's bounds, each picture's pixels and row bytes, the
// record's part and total and its time base each come from their own place.
TEST_F(PremiereHostSlots, ARenderReadsEachAnswerFromItsOwnPlace) {
  ASSERT_EQ(Call(0), 0);
  ASSERT_EQ(stub().renderCount, 1);
  const StubRender& render = stub().renders[0];
  const struct {
    const FrameDescriptor& given;
    Picture& picture;
  } frames[] = {{render.from, outgoing}, {render.to, incoming}, {render.out, destination}};
  for (const auto& f : frames) {
    EXPECT_EQ(f.given.pixels, f.picture.pixels.data());
    EXPECT_EQ(f.given.width, 16);
    EXPECT_EQ(f.given.height, 7);
    EXPECT_EQ(f.given.rowStride, f.picture.rowBytes);
    EXPECT_EQ(f.given.bytesPerPixel, 4);
  }
  EXPECT_DOUBLE_EQ(render.time.progress, 0.5);
  EXPECT_DOUBLE_EQ(render.time.position, 2.0);
  EXPECT_DOUBLE_EQ(render.time.duration, 4.0);
  EXPECT_DOUBLE_EQ(render.time.frameRate, 25.0);
  EXPECT_EQ(render.time.frameNumber, 50);
  EXPECT_EQ(render.time.fieldCode, 2);
  EXPECT_EQ(render.time.flags, 0x3Fu);
  for (int32_t i = 0; i < kStubParamCount; ++i) EXPECT_TRUE(render.paramRead[i]) << i;
  // The sources are read, the destination written.
  const std::vector<SlotCall> pixels = CallsTo(log, &ppixSuite, 1);
  ASSERT_EQ(pixels.size(), 3u);
  const struct {
    void* picture;
    int32_t access;
  } expected[] = {{outgoing.handle(), 0}, {incoming.handle(), 0}, {destination.handle(), 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pixels[i].Pointer<void>(0), expected[i].picture);
    EXPECT_EQ(pixels[i].Int(1), expected[i].access);
  }
  EXPECT_EQ(CallsTo(log, &ppixSuite, 0).size(), 1u);
  EXPECT_EQ(suitesHeld, 0);
  EXPECT_EQ(record.settings, nullptr);
}

TEST_F(PremiereHostSlots, ThePixelFormatQueryAnswersInTheRecordsOwnFields) {
  for (const int32_t index : {0, 1}) {
    record.formatIndex = index;
    record.format = 0;
    EXPECT_EQ(Call(7), index);
    EXPECT_EQ(record.format, index == 0 ? kBgra : 0u);
  }
}

// An accepted edit whose dialog asks for both source frames at the middle of
// the transition: new pictures of the project's aspect, filled by the fetch
// with the frame of each clip, read and disposed of; the block is then kept
// in a handle of Premiere's.
TEST_F(PremiereHostSlots, AnEditFetchesItsSourcesAndKeepsTheBlockThroughTheirOwnEntries) {
  StubCustomUIState* dialog = folder.stubDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->answer = true;
  dialog->stepCount = 2;
  for (int32_t source = 0; source < 2; ++source) {
    StubDialogStep& step = dialog->steps[source];
    step = StubDialogStep{};
    step.call = StubDialogCall::Request;
    step.request.code = RequestQuery;
    step.request.queryFlags = QuerySourceFrame;
    step.request.source = source;
    step.request.wantedWidth = 320;
    step.request.wantedHeight = 320;
    step.request.time = 0.5;
  }
  record.fieldFlags = 0;
  ASSERT_EQ(Call(1), 0);
  ASSERT_EQ(made.size(), 2u);
  for (const auto& picture : made) {
    EXPECT_EQ(picture->bounds.right - picture->bounds.left, 320);
    EXPECT_EQ(picture->bounds.bottom - picture->bounds.top, 213);
  }
  ASSERT_EQ(fetches.size(), 2u);
  for (int32_t source = 0; source < 2; ++source) {
    EXPECT_EQ(fetches[source].Int(0), source);
    EXPECT_EQ(fetches[source].Int(1), 600);  // half of the 1200 frames
    EXPECT_EQ(fetches[source].Pointer<void>(2), made[source]->handle());
    EXPECT_EQ(fetches[source].Pointer<void>(3), &fetches);
    const FrameDescriptor& frame = dialog->outcomes[source].request.frame;
    EXPECT_NE(frame.pixels, nullptr);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 213);
    EXPECT_EQ(frame.rowStride, 320 * 4 + 8);
  }
  EXPECT_EQ(disposed, (std::vector<Picture*>{made[0].get(), made[1].get()}));
  ASSERT_NE(record.settings, nullptr);
  ASSERT_EQ(handles.size(), 1u);
  const std::vector<char>& kept = handles[0]->bytes;
  const std::vector<uint8_t> expected = [] {
    std::vector<uint8_t> bytes(4 + kStubParamCount * 12);
    bytes[0] = kStubParamCount;
    for (int32_t i = 0; i < kStubParamCount; ++i) {
      const ParamEntry entry{kStubParams[i].defaultValue, kStubParams[i].kind};
      std::memcpy(bytes.data() + 4 + 12 * i, &entry, 12);
    }
    return bytes;
  }();
  EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.end()), expected);
  EXPECT_EQ(suitesHeld, 0);
}

}  // namespace
}  // namespace tw::testing
