// The parameter state as a host, a property page and the render see it:
// which operations lock, mark the state dirty and notify; the records in
// streams; keyframe interpolation; and the fallbacks of failed reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "adapters/vegas/transition/param_state.h"
#include "tests/adapters/vegas/vegas_testing.h"

namespace tw::testing {
namespace {

using namespace vegas;

// A class of eight parameters, one of each kind, two colours and one kind no
// effect has.
constexpr int32_t kN = 8;
// The size in bytes of one record of this class: an 8-byte head holding count, flag and padding,
// then 8 bytes per value, so 8 + 8 * 8 = 72. Every stream the tests build or expect is measured
// against it.
constexpr uint32_t kR = 8 + 8 * kN;
constexpr int32_t kKinds[kN] = {kParamPoint, kParamChoice, kParamSlider, kParamColour,
                                kParamColour, kParamCheckBox, kParamGroup, 9};
// Only the first three of the fixture's preset slots are filled and the rest stay zeroed, so
// SelectPreset must reject index 3.
constexpr int32_t kPresets = 3;

// Packs two 32-bit words into a value's 8 bytes, w0 first, so a test can state any bit pattern;
// for example, Words(2, 7) is key A's choice value.
ParamValue Words(uint32_t w0, uint32_t w1) {
  ParamValue value;
  std::memcpy(value.bytes, &w0, 4);
  std::memcpy(value.bytes + 4, &w1, 4);
  return value;
}

// The float's bit pattern, so that float values can go through Words.
uint32_t Bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

ParamValue Floats(float x, float y) { return Words(Bits(x), Bits(y)); }

// Every value distinct for each seed.
ParamRecord Distinct(int32_t seed) {
  // Value i of seed s is Words(0x100 * s + i, 0x10000 * s + i); for seed 2, value 3 is
  // Words(0x203, 0x20003). Records of different seeds therefore differ in every value, and a byte
  // comparison shows which one was kept.
  ParamRecord record = EmptyRecord(kN);
  for (int32_t i = 0; i < kN; ++i) record.values[i] = Words(0x100u * seed + i, 0x10000u * seed + i);
  return record;
}

// The first `size` bytes of the record's memory, as they would lie in a stream. A size other than
// kR builds short or long stream contents.
std::vector<uint8_t> Bytes(const ParamRecord& record, uint32_t size = kR) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Declared last, `object` is built after params, presets, window and listener and is destroyed
// before them, which the object's references to them require.
struct Fixture {
  Fixture() {
    std::copy(kKinds, kKinds + kN, params.kinds);
    params.count = kN;
    for (int32_t p = 0; p < kPresets; ++p) presets[p] = Distinct(p + 1);
    listener.window = &window;
    // Changed probes this lock from another thread to report whether the state held it during the
    // call.
    listener.lock = &object.state.lock();
    access()->SetNotifyWindow(window.handle(), TestNotifyWindow::kCommand);
    streams()->SetListener(&listener);
  }

  // Faces are fetched afresh on each call, and Get gives back the reference that QueryInterface
  // took.
  IParamStreams* streams() { return object.Get<IParamStreams>(kIidParamStreams); }
  IParamAccess* access() { return object.Get<IParamAccess>(kIidParamAccess); }
  IPersistStreamInit* persist() { return object.Get<IPersistStreamInit>(IID_IPersistStreamInit); }
  IHostPresetList* presetList() { return object.Get<IHostPresetList>(kIidHostPresetList); }
  ITransitionInfo* info() { return object.Get<ITransitionInfo>(kIidTransitionInfo); }

  std::vector<uint8_t> Current() {
    // GetRecord overwrites the whole record; EmptyRecord(0) only gives it a defined start.
    ParamRecord record = EmptyRecord(0);
    access()->GetRecord(&record);
    return Bytes(record);
  }
  // The values a render would read now.
  ParamRecord Rendered() {
    // Must run before RenderValue, so that the values come from the current record or from the
    // keys at the current position.
    object.state.PrepareRenderRecord();
    ParamRecord record = EmptyRecord(kN);
    for (int32_t i = 0; i < kN; ++i) record.values[i] = object.state.RenderValue(i);
    return record;
  }

  TestNotifyWindow window;
  TestListener listener;
  EffectParams params;
  ParamRecord presets[kPresetSlots] = {};
  TestTransition object{params, kN, presets, kPresets};
};

// A stream holding one record of the class.
IStream* GoodStream(int32_t seed = 7) {
  // Distinct(seed), written and rewound so that a load reads it from byte 0.
  const ParamRecord record = Distinct(seed);
  return StreamOf(&record, kR);
}

// How an operation leaves the dirty flag: Set and Clear whatever it was before, Keep as it was
// found.
enum class Dirty { Set, Clear, Keep };

// One row of the table below: whether the operation succeeds and whether it takes the state's
// lock; its effect on dirty; whether it posts the notify command; whether it calls the listener
// exactly once; and, if it does, whether the lock is still held during that call.
struct Operation {
  const char* name;
  std::function<HRESULT(Fixture&)> run;
  bool succeeds;
  bool locks;
  Dirty dirty;
  bool posts;
  bool callsListener;
  bool listenerInsideLock;
};

// Rows differ in small ways. "Load of an empty stream" fails yet still marks dirty, and it neither
// posts nor calls the listener. "LoadFrom an empty stream" also fails and marks dirty, but it
// still posts.
const Operation kOperations[] = {
    {"SelectPreset", [](Fixture& f) { return f.presetList()->SelectPreset(1); },
     true, true, Dirty::Keep, true, true, false},
    {"InitNew", [](Fixture& f) { return f.persist()->InitNew(); },
     true, true, Dirty::Set, true, true, false},
    {"Load", [](Fixture& f) { return f.persist()->Load(GoodStream()); },
     true, true, Dirty::Set, true, true, true},
    {"Load of an empty stream", [](Fixture& f) { return f.persist()->Load(NewStream()); },
     false, true, Dirty::Set, false, false, false},
    {"Save clearing dirty", [](Fixture& f) { return f.persist()->Save(NewStream(), TRUE); },
     true, true, Dirty::Clear, true, false, false},
    {"Save keeping dirty", [](Fixture& f) { return f.persist()->Save(NewStream(), FALSE); },
     true, true, Dirty::Set, true, false, false},
    {"LoadFrom", [](Fixture& f) { return f.streams()->LoadFrom(GoodStream()); },
     true, true, Dirty::Set, true, false, false},
    {"LoadFrom an empty stream", [](Fixture& f) { return f.streams()->LoadFrom(NewStream()); },
     false, true, Dirty::Set, true, false, false},
    {"SaveTo", [](Fixture& f) { return f.streams()->SaveTo(NewStream()); },
     true, true, Dirty::Keep, false, false, false},
    {"SetKeyframes", [](Fixture& f) { return f.streams()->SetKeyframes(GoodStream(1), GoodStream(2)); },
     true, true, Dirty::Keep, false, false, false},
    {"SetInterpolate", [](Fixture& f) { return f.streams()->SetInterpolate(1); },
     true, true, Dirty::Keep, false, false, false},
    {"SetPosition", [](Fixture& f) { return f.streams()->SetPosition(0.5); },
     true, true, Dirty::Keep, false, false, false},
    {"InterpolateStreams",
     [](Fixture& f) { return f.streams()->InterpolateStreams(NewStream(), GoodStream(1), GoodStream(2), 0.5); },
     true, false, Dirty::Keep, false, false, false},
    {"PutRecord", [](Fixture& f) { const ParamRecord r = Distinct(9); return f.access()->PutRecord(&r); },
     true, true, Dirty::Set, false, true, false},
    {"GetRecord", [](Fixture& f) { ParamRecord r; return f.access()->GetRecord(&r); },
     true, true, Dirty::Keep, false, false, false},
    {"GetInfo", [](Fixture& f) { uint8_t info[32]; return f.info()->GetInfo(info, 32); },
     true, false, Dirty::Keep, false, false, false},
    {"GetSizeMax", [](Fixture& f) { ULARGE_INTEGER size; return f.persist()->GetSizeMax(&size); },
     true, false, Dirty::Keep, false, false, false},
};

// Each operation runs twice, from a clean and from a dirty state, each time on a fresh fixture. It
// then runs once more on a worker thread while this thread holds the state's lock.
TEST(VegasParamState, EachOperationLocksMarksDirtyAndNotifiesAsItShould) {
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    for (const bool startDirty : {false, true}) {
      SCOPED_TRACE(startDirty ? "dirty before" : "clean before");
      Fixture f;
      if (startDirty) {
        const ParamRecord record = Distinct(5);
        // PutRecord makes the state dirty, but it also posts and calls the listener. Draining the
        // window and zeroing the count keeps those out of the operation's own tally.
        f.access()->PutRecord(&record);
        f.window.Take();
        f.listener.calls = 0;
      }
      ASSERT_EQ(f.persist()->IsDirty(), startDirty ? S_OK : S_FALSE);
      EXPECT_EQ(SUCCEEDED(operation.run(f)), operation.succeeds);
      // Set means dirty after, Clear means clean, and Keep means dirty only if it started so. For
      // example, SetPosition from a dirty start still expects S_OK from IsDirty.
      const bool dirty = operation.dirty == Dirty::Set || (operation.dirty == Dirty::Keep && startDirty);
      EXPECT_EQ(f.persist()->IsDirty(), dirty ? S_OK : S_FALSE);
      const std::vector<WPARAM> posted = f.window.Take();
      EXPECT_EQ(posted, operation.posts ? std::vector<WPARAM>{TestNotifyWindow::kCommand} : std::vector<WPARAM>{});
      EXPECT_EQ(f.listener.calls, operation.callsListener ? 1 : 0);
      if (operation.callsListener) {
        EXPECT_EQ(f.listener.lockHeld, operation.listenerInsideLock);
        // postedBefore notes whether the command was already queued when the listener ran. So it
        // equals `posts` only when posting comes before the listener call.
        EXPECT_EQ(f.listener.postedBefore, operation.posts) << "posted before the listener's call";
      }
    }

    // Run on another thread while this one holds the lock: a locking
    // operation waits for it.
    Fixture f;
    // The listener is called from the worker here, not from the window's thread, so it only counts
    // calls.
    f.listener.observe = false;
    std::atomic<bool> done{false};
    EnterCriticalSection(&f.object.state.lock());
    std::thread worker([&] {
      operation.run(f);
      done = true;
    });
    // A locking operation must still be blocked after this thread's 100 ms sleep. A non-locking
    // one is given up to 1000 × 10 ms to finish while the lock stays held.
    if (operation.locks) {
      Sleep(100);
      EXPECT_FALSE(done) << "ran while the lock was held elsewhere";
    } else {
      for (int i = 0; i < 1000 && !done; ++i) Sleep(10);
      EXPECT_TRUE(done) << "waited for the lock";
    }
    // Releasing the lock lets a blocked operation finish, so the join cannot hang. The drain then
    // discards whatever the operation posted.
    LeaveCriticalSection(&f.object.state.lock());
    worker.join();
    f.window.Take();
  }
}

TEST(VegasParamState, SavesExactlyTheRecordAndLoadsItBack) {
  Fixture f;
  ULARGE_INTEGER size{};
  ASSERT_EQ(f.persist()->GetSizeMax(&size), S_OK);
  // The maximum size is exactly one record, 72 bytes, with nothing added.
  EXPECT_EQ(size.QuadPart, kR);
  EXPECT_EQ(f.persist()->GetSizeMax(nullptr), E_INVALIDARG);

  // A new object's record is preset 0: count N, flag 0, zero padding.
  ASSERT_EQ(f.persist()->InitNew(), S_OK);
  IStream* stream = NewStream();
  ASSERT_EQ(f.persist()->Save(stream, TRUE), S_OK);
  // Save writes the record bytes alone, so a new object's stream equals preset 0 byte for byte.
  EXPECT_EQ(StreamBytes(stream), Bytes(f.presets[0]));

  // What a page put in comes back from a new object, flag and padding too.
  ParamRecord edited = Distinct(11);
  // A non-zero flag and one padding byte make the comparison show that the load keeps the head as
  // written.
  edited.flag = 1;
  edited.padding[1] = 0x5A;
  ASSERT_EQ(f.access()->PutRecord(&edited), S_OK);
  IStream* saved = NewStream();
  ASSERT_EQ(f.persist()->Save(saved, TRUE), S_OK);
  // Save leaves the position after the record; without the rewind, Load would read nothing and
  // fall back.
  Rewind(saved);
  Fixture other;
  ASSERT_EQ(other.persist()->Load(saved), S_OK);
  EXPECT_EQ(other.Current(), Bytes(edited));

  CLSID id{};
  EXPECT_EQ(f.persist()->GetClassID(&id), S_OK);
  EXPECT_TRUE(IsEqualCLSID(id, kTestClassId));
  EXPECT_EQ(f.persist()->GetClassID(nullptr), E_POINTER);
}

TEST(VegasParamState, LoadsThatAreNotExactlyOneRecordFallBackToPresetZero) {
  ParamRecord longer = Distinct(3);
  // Shorter than kR gives kShortRecord. A count other than N gives kForeignRecord, both when the
  // stream is longer (count N + 1, 80 bytes) and when it is exactly kR bytes (count N - 1).
  longer.count = kN + 1;
  ParamRecord foreign = Distinct(3);
  foreign.count = kN - 1;
  const ParamRecord good = Distinct(3);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT result;
  } kStreams[] = {
      {"empty", {}, kShortRecord},
      {"one byte short", Bytes(good, kR - 1), kShortRecord},
      {"a longer record", Bytes(longer, kR + 8), kForeignRecord},
      {"a count of N - 1", Bytes(foreign), kForeignRecord},
  };
  const struct {
    const char* name;
    std::function<HRESULT(Fixture&, IStream*)> load;
  } kLoads[] = {
      {"Load", [](Fixture& f, IStream* s) { return f.persist()->Load(s); }},
      {"LoadFrom", [](Fixture& f, IStream* s) { return f.streams()->LoadFrom(s); }},
      {"SetKeyframes, first key", [](Fixture& f, IStream* s) { return f.streams()->SetKeyframes(s, GoodStream()); }},
      {"SetKeyframes, second key", [](Fixture& f, IStream* s) { return f.streams()->SetKeyframes(GoodStream(), s); }},
  };
  // Every load path meets every bad stream, 4 × 4 cases, each on a fresh fixture.
  for (const auto& load : kLoads) {
    SCOPED_TRACE(load.name);
    for (const auto& stream : kStreams) {
      SCOPED_TRACE(stream.name);
      Fixture f;
      // Start from an edited record with interpolation on at position 1. If the failed load left
      // either the current record or the keys alone, the checks would show it.
      const ParamRecord before = Distinct(8);
      f.access()->PutRecord(&before);
      f.streams()->SetInterpolate(1);
      f.streams()->SetPosition(1.0);
      EXPECT_EQ(load.load(f, StreamOf(stream.bytes.data(), stream.bytes.size())), stream.result);
      // Whatever the failure, the current record becomes preset 0.
      EXPECT_EQ(f.Current(), Bytes(f.presets[0]));
      // Both keys are preset 0 after a failed SetKeyframes; the other loads
      // leave the keys, zeroed at construction.
      const ParamRecord rendered = f.Rendered();
      // True for both SetKeyframes rows, whose names begin with it.
      const bool keysReset = std::string(load.name).find("SetKeyframes") == 0;
      for (int32_t i = 0; i < kN; ++i) {
        // Kinds numbered above the check box, here the group and kind 9, are not checked.
        if (kKinds[i] > kParamCheckBox) continue;
        // The bytes each kind carries through the interpolation.
        const size_t carried = kKinds[i] == kParamPoint    ? 8
                               : kKinds[i] == kParamColour  ? 3
                               : kKinds[i] == kParamCheckBox ? 1
                                                             : 4;
        // Preset 0's value when the keys were reset, otherwise all zero. It is compared over the
        // carried bytes only, so bytes the interpolation drops do not count.
        const ParamValue expected = keysReset ? f.presets[0].values[i] : ParamValue{};
        EXPECT_EQ(std::memcmp(rendered.values[i].bytes, expected.bytes, carried), 0) << "value " << i;
      }
    }
  }
}

TEST(VegasParamState, SetKeyframesTakesSFalseAsSuccessAndAFailedSecondReadAsFailure) {
  const ParamRecord a = Distinct(1), b = Distinct(2);
  {
    Fixture f;
    // The second key delivers all kR bytes but answers S_FALSE. SetKeyframes passes S_FALSE back
    // and still takes both keys.
    ScriptedStream second(Bytes(b), S_FALSE, kR);
    EXPECT_EQ(f.streams()->SetKeyframes(StreamOf(&a, kR), &second), S_FALSE);
    f.streams()->SetInterpolate(1);
    f.streams()->SetPosition(1.0);
    // At position 1 with interpolation on, value 2's slider is key B's.
    EXPECT_EQ(f.Rendered().values[2].slider, b.values[2].slider);  // key B at position 1
  }
  {
    Fixture f;
    const ParamRecord edited = Distinct(9);
    f.access()->PutRecord(&edited);
    // A second key that fails and delivers no bytes. The call returns E_FAIL after a single read,
    // and even the edited record falls back to preset 0.
    ScriptedStream second(Bytes(b), E_FAIL, 0);
    EXPECT_EQ(f.streams()->SetKeyframes(StreamOf(&a, kR), &second), E_FAIL);
    EXPECT_EQ(second.reads, 1);
    EXPECT_EQ(f.Current(), Bytes(f.presets[0]));
  }
  {
    // A short read that claims success is still short.
    Fixture f;
    // 64 of the 72 bytes are delivered with S_OK, and Load still reports kShortRecord because it
    // counts the bytes read.
    ScriptedStream partial(Bytes(b), S_OK, kR - 8);
    EXPECT_EQ(f.persist()->Load(&partial), kShortRecord);
    EXPECT_EQ(f.Current(), Bytes(f.presets[0]));
  }
}

TEST(VegasParamState, InterpolatesEachKindAsItShould) {
  // The test expects each kind to interpolate differently. A point interpolates both floats; a
  // choice keeps key A's first word and zeroes the second; a slider interpolates its first float
  // and zeroes the second word; a colour interpolates its low three bytes, so 0x00102030 to
  // 0x00FF0080 at 0.5 gives 0x00871058; a check box keeps A's low byte; a group and kind 9 come
  // out zero.
  ParamRecord a = EmptyRecord(kN), b = EmptyRecord(kN);
  a.values[0] = Floats(0.0f, 1.0f), b.values[0] = Floats(1.0f, 3.0f);
  a.values[1] = Words(2, 7), b.values[1] = Words(5, 0);
  a.values[2] = Words(Bits(0.25f), 0x12345678), b.values[2] = Floats(0.75f, 0.0f);
  a.values[3] = Words(0xAA000000, 5), b.values[3] = Words(0x00FFFFFF, 0);
  a.values[4] = Words(0x00102030, 0), b.values[4] = Words(0x00FF0080, 0);
  a.values[5] = Words(0x0101, 3), b.values[5] = Words(0, 0);
  a.values[6] = Words(9, 9), b.values[6] = Words(1, 1);
  a.values[7] = Words(4, 4), b.values[7] = Words(1, 1);
  // By the clamped weight u = 0, 0.5, 1.
  const ParamValue kExpected[3][kN] = {
      {Floats(0.0f, 1.0f), Words(2, 0), Floats(0.25f, 0.0f), Words(0, 0), Words(0x00102030, 0), Words(1, 0),
       Words(0, 0), Words(0, 0)},
      {Floats(0.5f, 2.0f), Words(2, 0), Floats(0.5f, 0.0f), Words(0x007F7F7F, 0), Words(0x00871058, 0),
       Words(1, 0), Words(0, 0), Words(0, 0)},
      {Floats(1.0f, 3.0f), Words(2, 0), Floats(0.75f, 0.0f), Words(0x00FFFFFF, 0), Words(0x00FF0080, 0),
       Words(1, 0), Words(0, 0), Words(0, 0)},
  };
  const struct {
    double t;
    int weight;
  } kTimes[] = {{-1.0, 0}, {0.0, 0}, {0.5, 1}, {1.0, 2}, {1.5, 2}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& time : kTimes) {
    SCOPED_TRACE(time.t);
    Fixture f;
    IStream* out = NewStream();
    ASSERT_EQ(f.streams()->InterpolateStreams(out, StreamOf(&a, kR), StreamOf(&b, kR), time.t), S_OK);
    ParamRecord expected = EmptyRecord(kN);
    std::copy(kExpected[time.weight], kExpected[time.weight] + kN, expected.values);
    EXPECT_EQ(StreamBytes(out), Bytes(expected));
  }

  // The colour bytes are computed in extended precision: a third of the way
  // from 0 to 3 is just below 1 and truncates to 0, where double would round
  // it up to 1.
  ParamRecord to = EmptyRecord(kN);
  to.values[3] = Words(0x00030303, 0);
  Fixture f;
  IStream* out = NewStream();
  const ParamRecord from = EmptyRecord(kN);
  ASSERT_EQ(f.streams()->InterpolateStreams(out, StreamOf(&from, kR), StreamOf(&to, kR), 1.0 / 3.0), S_OK);
  // Offset 8 + 8 * 3 is the first byte of value 3, the first colour.
  EXPECT_EQ(StreamBytes(out)[8 + 8 * 3], 0);

  // A failed read of either key is returned before anything is written.
  IStream* untouched = NewStream();
  // Key B's stream is empty, so its read is short.
  EXPECT_EQ(f.streams()->InterpolateStreams(untouched, StreamOf(&a, kR), NewStream(), 0.5), kShortRecord);
  EXPECT_TRUE(StreamBytes(untouched).empty());
}

TEST(VegasParamState, RendersTheCurrentRecordOrTheKeysAtThePosition) {
  Fixture f;
  const ParamRecord current = Distinct(4);
  f.access()->PutRecord(&current);
  ParamRecord a = EmptyRecord(kN), b = EmptyRecord(kN);
  a.values[2] = Floats(0.0f, 0.0f), b.values[2] = Floats(1.0f, 0.0f);
  ASSERT_EQ(f.streams()->SetKeyframes(StreamOf(&a, kR), StreamOf(&b, kR)), S_OK);
  f.streams()->SetPosition(0.25);
  // The keys are set but interpolation is off, so the render reads the current record.
  EXPECT_EQ(std::memcmp(f.Rendered().values, current.values, sizeof(current.values[0]) * kN), 0);
  f.streams()->SetInterpolate(1);
  // The slider is 0 in key A and 1 in key B, so position 0.25 gives 0.25.
  EXPECT_EQ(f.Rendered().values[2].slider, 0.25f);
  f.streams()->SetInterpolate(0);
  EXPECT_EQ(std::memcmp(f.Rendered().values, current.values, sizeof(current.values[0]) * kN), 0);
}

TEST(VegasParamState, PresetsInfoAndNullPointers) {
  Fixture f;
  int32_t count = 0;
  EXPECT_EQ(f.presetList()->GetPresetCount(&count), S_OK);
  EXPECT_EQ(count, kPresets);
  const std::vector<uint8_t> before = f.Current();
  // -1 and 3 lie on either side of the valid indices 0 to 2. Both are rejected, and the record is
  // left unchanged.
  for (const int32_t index : {-1, kPresets}) {
    EXPECT_EQ(f.presetList()->SelectPreset(index), E_INVALIDARG) << index;
    EXPECT_EQ(f.Current(), before);
  }
  // Rejected selections post nothing.
  EXPECT_TRUE(f.window.Take().empty());
  EXPECT_EQ(f.presetList()->SelectPreset(2), S_OK);
  EXPECT_EQ(f.Current(), Bytes(f.presets[2]));

  // The whole info record, or the prefix asked for.
  uint8_t info[40];
  // The 0xCC sentinel shows that bytes past the requested length are not written.
  std::memset(info, 0xCC, sizeof(info));
  ASSERT_EQ(f.info()->GetInfo(info, 32), S_OK);
  EXPECT_EQ(std::memcmp(info, &kTransitionInfoRecord, 32), 0);
  EXPECT_EQ(info[32], 0xCC);
  const int32_t words[2] = {5, 0};
  const double scale = 1.0;
  const int32_t tail[4] = {2, 2, 0x481, 0};
  // The same 32 bytes, field by field: two int32 words, a double and four int32 words.
  EXPECT_EQ(std::memcmp(info, words, 8), 0);
  EXPECT_EQ(std::memcmp(info + 8, &scale, 8), 0);
  EXPECT_EQ(std::memcmp(info + 16, tail, 16), 0);
  std::memset(info, 0xCC, sizeof(info));
  ASSERT_EQ(f.info()->GetInfo(info, 6), S_OK);
  EXPECT_EQ(std::memcmp(info, &kTransitionInfoRecord, 6), 0);
  EXPECT_EQ(info[6], 0xCC);
  EXPECT_EQ(f.info()->GetInfo(nullptr, 32), E_POINTER);

  // A null record pointer gives E_FAIL, while the other null outputs give E_POINTER.
  EXPECT_EQ(f.access()->GetRecord(nullptr), E_FAIL);
  EXPECT_EQ(f.access()->PutRecord(nullptr), E_FAIL);
  EXPECT_EQ(f.presetList()->GetPresetCount(nullptr), E_POINTER);

  // The listener is held while set and let go when replaced.
  EXPECT_EQ(f.listener.references, 1);
  // The fixture's SetListener took the one reference, and replacing the listener with null
  // releases it.
  f.streams()->SetListener(nullptr);
  EXPECT_EQ(f.listener.references, 0);
}

// The preset list face as a host written in C calls it: through its table,
// the state's own operations following the host's three.
struct PresetListTable {
  // The three IUnknown slots, not called here.
  void* unknown[3];
  HRESULT(TW_COMCALL* GetPresetCount)(void*, int32_t*);
  HRESULT(TW_COMCALL* GetPresetName)(void*, int32_t, wchar_t*, int32_t);
  HRESULT(TW_COMCALL* SelectPreset)(void*, int32_t);
  HRESULT(TW_COMCALL* CopyPresetToCurrent)(void*, int32_t);
  HRESULT(TW_COMCALL* ReadRecord)(void*, IStream*, void*);
  HRESULT(TW_COMCALL* WriteRecord)(void*, IStream*, const void*);
  HRESULT(TW_COMCALL* CopyRecord)(void*, void*, const void*);
  HRESULT(TW_COMCALL* InterpolateParams)(void*, void*, const void*, const void*, double);
};

TEST(VegasParamState, PresetListFaceCarriesTheStateOperationsSlotForSlot) {
  Fixture f;
  void* face = f.presetList();
  // The face's first pointer-sized field is its table, so the slots are called directly with the
  // face as first argument.
  const PresetListTable& table = **static_cast<PresetListTable**>(face);
  int32_t count = 0;
  EXPECT_EQ(table.GetPresetCount(face, &count), S_OK);
  EXPECT_EQ(count, kPresets);
  EXPECT_EQ(table.SelectPreset(face, 1), S_OK);
  EXPECT_EQ(f.Current(), Bytes(f.presets[1]));
  EXPECT_EQ(table.CopyPresetToCurrent(face, 2), S_OK);
  EXPECT_EQ(f.Current(), Bytes(f.presets[2]));

  // Records move R bytes, never more.
  ParamRecord copy;
  // The 0xEE fill past kR shows whether CopyRecord writes beyond the record.
  std::memset(&copy, 0xEE, sizeof(copy));
  const ParamRecord source = Distinct(6);
  EXPECT_EQ(table.CopyRecord(face, &copy, &source), S_OK);
  EXPECT_EQ(Bytes(copy), Bytes(source));
  // Byte kR is the first byte past the record.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&copy)[kR], 0xEE);
  IStream* stream = NewStream();
  EXPECT_EQ(table.WriteRecord(face, stream, &source), S_OK);
  EXPECT_EQ(StreamBytes(stream).size(), kR);
  Rewind(stream);
  ParamRecord read = EmptyRecord(0);
  // ReadRecord overwrites the whole EmptyRecord(0), head included.
  EXPECT_EQ(table.ReadRecord(face, stream, &read), S_OK);
  EXPECT_EQ(Bytes(read), Bytes(source));

  // `out` starts as Distinct(2), so any change to its head would show.
  ParamRecord a = EmptyRecord(kN), b = EmptyRecord(kN), out = Distinct(2);
  b.values[2] = Floats(1.0f, 0.0f);
  EXPECT_EQ(table.InterpolateParams(face, &out, &a, &b, 0.5), S_OK);
  EXPECT_EQ(out.values[2].slider, 0.5f);
  EXPECT_EQ(out.count, Distinct(2).count);  // values only
}

}  // namespace
}  // namespace tw::testing
