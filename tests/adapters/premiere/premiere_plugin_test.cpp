// The plug-in files as Premiere meets them: the export and the PiPL of every
// build, xEffect's selectors, the render's records, the custom dialog and the
// settings kept in the record's handle, with the stub library and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adapters/link/persisted_params.h"
#include "tests/adapters/premiere/premiere_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw::testing {
namespace {

using namespace premiere;

// The names in the module's export table; `functions` gets the number of
// exported functions, named or not.
std::vector<std::string> ExportedNames(HMODULE module, DWORD* functions) {
  // The module handle is the base of its mapped PE image: the DOS header's e_lfanew leads to the
  // NT headers, whose optional header holds the export directory entry.
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  *functions = 0;
  // A module with no export table has a directory size of 0, giving an empty list with the
  // function count left at 0.
  if (directory.Size == 0) return {};
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  // AddressOfNames is an offset from the module base to an array of offsets, one per named export,
  // each leading to a NUL-terminated name, so every pointer is rebuilt from the base.
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  std::vector<std::string> found;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) found.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  *functions = exports->NumberOfFunctions;
  return found;
}

// The module's PiPL resource as Premiere reads it.
std::vector<uint8_t> PiplOf(HMODULE module) {
  // Looks up the resource of type "PIPL" with integer id 16000; a module without it yields an
  // empty vector, so the comparison with the expected bytes fails instead of the test crashing.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(16000), L"PIPL");
  if (found == nullptr) return {};
  // LoadResource and LockResource give a pointer into the loaded module, and SizeofResource bounds
  // the copy into a vector that owns its own bytes.
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}

// The PiPL that Premiere expects of `build`, made here from its rules.
std::vector<uint8_t> ExpectedPipl(const PremiereBuild& build) {
  // The bytes are built in the order the resource stores them and compared whole, so any
  // difference in order, padding or length fails.
  std::vector<uint8_t> out;
  // Appends value little-endian in the given number of bytes; put(7, 4) appends 07 00 00 00 and
  // put(1, 2) appends 01 00.
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  // Stored last character first.
  const auto code = [&](const char* text) {
    // Reads exactly four characters of text, so every code passed must be four characters long.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(text[i]));
  };
  // A property is laid out as vendor code, key code, four zero bytes, the data length and the
  // data; the data is zero-padded to a multiple of four first, so the length field counts the
  // padding, e.g. a 5-byte counted string is stored as 8 bytes with length 8.
  const auto property = [&](const char* vendor, const char* key, std::vector<uint8_t> data) {
    while (data.size() % 4 != 0) data.push_back(0);
    code(vendor);
    code(key);
    put(0, 4);
    put(static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
  };
  const auto counted = [](const std::string& text) {
    // A counted string: one length byte, then the characters without a terminator; the vector is
    // first filled with the length and the characters are copied over from index 1, so "ab"
    // becomes 02 'a' 'b'.
    std::vector<uint8_t> data(1 + text.size(), static_cast<uint8_t>(text.size()));
    std::copy(text.begin(), text.end(), data.begin() + 1);
    return data;
  };
  // The header is a two-byte 1, a four-byte 0 and a four-byte count of 7, matching the seven
  // property calls below.
  put(1, 2);
  put(0, 4);
  put(7, 4);
  property("8BIM", "kind", {'X', 'F', 'P', 'S'});
  property("8BIM", "name", counted(build.name));
  property("8BIM", "eMNA", counted(build.matchName));
  property("8BIM", "catg", counted("Veltrane Tintwell"));
  property("8BIM", "ePVR", {2, 0, 2, 0});
  property("PrMr", "TEXT", counted(build.text));
  property("PrMr", "pOPT", {1, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  return out;
}

// Every build as built, alone in its folder (no library beside it and none
// registered): it exports xEffect and nothing else, carries its PiPL, and
// renders nothing without the library.
TEST(PremiereBuilds, EachExportsXEffectAndCarriesItsPiPL) {
  for (const PremiereBuild& build : kPremiereBuilds) {
    SCOPED_TRACE(std::string(build.name));
    // Loads the build straight from the program folder rather than a prepared folder, so neither a
    // library nor a registered install path leads it anywhere.
    LoadedPrm plugin(ProgramFolder() + BuiltPrm(build.file));
    ASSERT_TRUE(plugin.loaded());
    DWORD functions = 0;
    // Exactly one name and one function: xEffect is exported by name and nothing is exported by
    // ordinal alone.
    EXPECT_EQ(ExportedNames(plugin.module(), &functions), std::vector<std::string>{"xEffect"});
    EXPECT_EQ(functions, 1u);
    const std::vector<uint8_t> pipl = PiplOf(plugin.module());
    EXPECT_EQ(pipl, ExpectedPipl(build));
    // A fixed total length for one build, so a layout error shared by ExpectedPipl and the
    // plug-in's resource would still show here.
    if (std::wstring(build.file) == L"Charcoal") {
      EXPECT_EQ(pipl.size(), 218u);
    }

    PremiereHost host;
    // The destination's bytes are taken before the calls so a failing render that still wrote into
    // it is caught.
    const std::vector<uint8_t> before = host.destination.frame.Snapshot();
    // Without a library both render and setup fail rather than succeed with nothing done.
    EXPECT_EQ(plugin.Call(kSelectorRender, host), kResultError);
    EXPECT_EQ(plugin.Call(kSelectorSetup, host), kResultError);
    EXPECT_EQ(host.destination.frame.Snapshot(), before);
  }
}

// Each test gets a fresh folder holding the plug-in with the stub library and stub dialog, and a
// fresh host with its default pictures and record.
class PremierePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asserting here stops a test body from running against an unloaded plug-in or missing stub
    // state.
    ASSERT_TRUE(folder.plugin->loaded());
    ASSERT_NE(library(), nullptr);
  }
  StubLibraryState* library() const { return folder.stubLibrary(); }
  StubCustomUIState* dialog() const { return folder.stubDialog(); }
  // Every call hands the plug-in the fixture's own host, so counters and the settings handle carry
  // from one call to the next within a test.
  int32_t Call(int16_t selector) { return folder.plugin->Call(selector, host); }
  // Renders once through the plug-in; the stub's record of that render.
  const StubRender& RenderOnce() {
    library()->renderCount = 0;  // the stub keeps its first few renders only
    EXPECT_EQ(Call(kSelectorRender), kResultOk);
    EXPECT_EQ(library()->renderCount, 1);
    // The returned reference points into the stub's state, so it holds only until the next render
    // overwrites renders[0].
    return library()->renders[0];
  }

  PremiereFolder folder;  // Charcoal with the stubs
  // Declared after the folder, so the host is built after the plug-in is loaded and destroyed
  // before the folder.
  PremiereHost host;
};

// Each row gives a selector and format index with the expected result, the format left in the
// record, and how many renders and dialogs the call caused.
TEST_F(PremierePluginTest, SelectorTable) {
  const struct {
    int16_t selector;
    int32_t formatIndex;
    int32_t result;
    uint32_t format;  // left in the record
    int32_t renders, dialogs;
  } cases[] = {
      {0, 0, 0, kPixelFormatUnknown, 1, 0},
      {1, 0, 0, kPixelFormatUnknown, 0, 1},
      {5, 0, 0, kPixelFormatUnknown, 0, 0},
      {6, 0, 0x4000, kPixelFormatUnknown, 0, 0},
      {7, 0, 0, FourCC('b', 'g', 'r', 'a'), 0, 0},
      {7, 1, 1, kPixelFormatUnknown, 0, 0},
      {2, 0, -100, kPixelFormatUnknown, 0, 0},
      {3, 0, -100, kPixelFormatUnknown, 0, 0},
      {4, 0, -100, kPixelFormatUnknown, 0, 0},
      {8, 0, -100, kPixelFormatUnknown, 0, 0},
      {-1, 0, -100, kPixelFormatUnknown, 0, 0},
  };
  // Each case resets the record's format to unknown, so only a call that writes a format changes
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selector " << c.selector << " index " << c.formatIndex);
    host.record.format = kPixelFormatUnknown;
    host.record.formatIndex = c.formatIndex;
    // Renders and dialogs are compared as differences because the stub's counts carry over from
    // earlier cases.
    const int32_t renders = library()->renderCount, dialogs = dialog()->dialogs;
    EXPECT_EQ(Call(c.selector), c.result);
    EXPECT_EQ(host.record.format, c.format);
    EXPECT_EQ(library()->renderCount - renders, c.renders);
    EXPECT_EQ(dialog()->dialogs - dialogs, c.dialogs);
    // Whatever the selector, no effect object the plug-in created stays alive after the call.
    EXPECT_EQ(library()->effectsAlive, 0);
  }
  // FourCC puts the first character in the highest byte: 'b', 'g', 'r', 'a' are 0x62, 0x67, 0x72,
  // 0x61.
  EXPECT_EQ(FourCC('b', 'g', 'r', 'a'), 0x62677261u);
  // A record handle that leads nowhere.
  EXPECT_EQ(folder.plugin->xEffect(kSelectorPixelFormat, nullptr), kResultError);
  EffectRecord* none = nullptr;
  EXPECT_EQ(folder.plugin->xEffect(kSelectorRender, &none), kResultError);
}

TEST_F(PremierePluginTest, RenderHandsTheLibraryItsPicturesTimeAndParameters) {
  // The second-field flag is expected to reach the library as fieldCode 2, checked below.
  host.record.fieldFlags = kFieldSecond;
  const StubRender& render = RenderOnce();
  EXPECT_EQ(render.effectIndex, kEffectCharcoal);
  // Each picture at the destination's size with its own row bytes.
  const struct {
    const FrameDescriptor& given;
    HostPicture& picture;
    int32_t access;
  } frames[] = {{render.from, host.outgoing, kAccessRead},
                {render.to, host.incoming, kAccessRead},
                {render.out, host.destination, kAccessWrite}};
  for (const auto& f : frames) {
    EXPECT_EQ(f.given.pixels, f.picture.frame.descriptor.pixels);
    EXPECT_EQ(f.given.width, 48);
    EXPECT_EQ(f.given.height, 31);
    EXPECT_EQ(f.given.rowStride, f.picture.frame.descriptor.rowStride);
    EXPECT_EQ(f.given.bytesPerPixel, 4);
    EXPECT_EQ(f.given.format, kFormatBgra8);
    EXPECT_EQ(f.given.bottomUp, 0);
    // Exactly one pixel request per picture: read for the two sources, write for the destination.
    EXPECT_EQ(f.picture.accesses, std::vector<int32_t>{f.access});
  }
  // The destination has 12 bytes of row padding, so its stride is 48 * 4 + 12 = 204; the plug-in
  // passes the host's row bytes on rather than computing them from the width.
  EXPECT_EQ(render.out.rowStride, 48 * 4 + 12);
  // Frame 12 of 30 at 25 frames per second, the second field.
  EXPECT_EQ(render.time.size, 56);
  EXPECT_EQ(render.time.flags, 0x3Fu);
  // Progress is part over total, 12 / 30 = 0.4; position is the part over the frame rate, 12 / 25
  // = 0.48 seconds; duration is 30 / 25 = 1.2 seconds.
  EXPECT_DOUBLE_EQ(render.time.progress, 0.4);
  EXPECT_DOUBLE_EQ(render.time.position, 0.48);
  EXPECT_DOUBLE_EQ(render.time.duration, 1.2);
  EXPECT_DOUBLE_EQ(render.time.frameRate, 25.0);
  EXPECT_EQ(render.time.frameNumber, 12);
  EXPECT_EQ(render.time.fieldCode, 2);
  // No stored settings: the effect's defaults, every kind as described.
  for (int32_t i = 0; i < kStubParamCount; ++i) {
    EXPECT_TRUE(render.paramRead[i]) << i;
    EXPECT_EQ(render.params[i].kind, kStubParams[i].kind);
    EXPECT_EQ(std::memcmp(&render.params[i].value, &kStubParams[i].defaultValue, sizeof(ParamValue)), 0) << i;
  }
  // One render acquires the pixel suite once, releases it once and asks for the pixel format once.
  EXPECT_EQ(host.suiteAcquires, 1);
  EXPECT_EQ(host.suiteReleases, 1);
  EXPECT_EQ(host.formatQueries, 1);
  EXPECT_EQ(library()->effectsAlive, 0);
  EXPECT_EQ(host.record.settings, nullptr);  // a render stores nothing
}

TEST_F(PremierePluginTest, FieldFlagsNameTheFieldAndTheFieldBitIsAlwaysSet) {
  const struct {
    int16_t flags;
    int16_t fieldCode;
  } cases[] = {{0, 3}, {kFieldFirst, 1}, {kFieldSecond, 2}, {kFieldFirst | kFieldSecond, 1}};
  for (const auto& c : cases) {
    host.record.fieldFlags = c.flags;
    const TimeRecord& time = RenderOnce().time;
    EXPECT_EQ(time.fieldCode, c.fieldCode) << c.flags;
    // The may-be-field bit is set in every case, even when no field flag is given.
    EXPECT_EQ(time.flags & kTimeMayBeField, kTimeMayBeField);
  }
}

TEST_F(PremierePluginTest, LargerSourcesAreReadAtTheDestinationsSize) {
  // A picture wider and taller than the 48 by 31 destination, with 20 bytes of row padding.
  HostPicture wide(64, 40, 20);
  host.record.source2 = wide.handle();
  const FrameDescriptor& to = RenderOnce().to;
  EXPECT_EQ(to.pixels, wide.frame.descriptor.pixels);
  EXPECT_EQ(to.width, 48);
  EXPECT_EQ(to.height, 31);
  // Width and height are cut to the destination's, but the stride stays the source's own, 64 * 4 +
  // 20 = 276, so each row still starts where the host put it.
  EXPECT_EQ(to.rowStride, 64 * 4 + 20);
}

// Pictures whose pixels cannot be had, or that are smaller than the
// destination, never reach the library: the call fails and the destination
// stays as it was.
TEST(PremiereRenderRefusal, NoLibraryRenderWithoutEveryPictureWhole) {
  // Pictures one pixel too narrow, one row too low, and with no rows; a fresh set per case keeps
  // their handles valid for the call.
  struct Spares {
    HostPicture narrow{47, 31}, low{48, 30}, empty{48, 0};
  };
  const struct {
    const char* what;
    // Each case breaks exactly one thing in an otherwise working host.
    std::function<void(PremiereHost&, Spares&)> spoil;
  } cases[] = {
      {"no callbacks", [](PremiereHost& h, Spares&) { h.record.callbacks = nullptr; }},
      {"no PPix functions", [](PremiereHost& h, Spares&) { h.callbacks.ppix = nullptr; }},
      {"no bounds function", [](PremiereHost& h, Spares&) { h.ppix.bounds = nullptr; }},
      {"no suite functions", [](PremiereHost& h, Spares&) { h.callbacks.suites = nullptr; }},
      {"suite refused", [](PremiereHost& h, Spares&) { h.suiteOffered = false; }},
      {"no pixel function", [](PremiereHost& h, Spares&) { h.ppixSuite.pixels = nullptr; }},
      {"no row-bytes function", [](PremiereHost& h, Spares&) { h.ppixSuite.rowBytes = nullptr; }},
      {"outgoing pixels refused", [](PremiereHost& h, Spares&) { h.outgoing.pixelsRefused = true; }},
      {"incoming pixels refused", [](PremiereHost& h, Spares&) { h.incoming.pixelsRefused = true; }},
      {"destination pixels refused", [](PremiereHost& h, Spares&) { h.destination.pixelsRefused = true; }},
      {"no incoming picture", [](PremiereHost& h, Spares&) { h.record.source2 = nullptr; }},
      {"outgoing narrower", [](PremiereHost& h, Spares& s) { h.record.source1 = s.narrow.handle(); }},
      {"incoming lower", [](PremiereHost& h, Spares& s) { h.record.source2 = s.low.handle(); }},
      {"outgoing rows short", [](PremiereHost& h, Spares&) { h.outgoing.reportedRowBytes = 48 * 4 - 4; }},
      {"destination rows short", [](PremiereHost& h, Spares&) { h.destination.reportedRowBytes = 47 * 4; }},
      {"empty destination", [](PremiereHost& h, Spares& s) { h.record.destination = s.empty.handle(); }},
  };
  // One folder serves every case, so the stub's render count must still be 0 after all of them.
  PremiereFolder folder;
  ASSERT_TRUE(folder.plugin->loaded());
  ASSERT_NE(folder.stubLibrary(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PremiereHost host;
    Spares spares;
    c.spoil(host, spares);
    const std::vector<uint8_t> before = host.destination.frame.Snapshot();
    EXPECT_EQ(folder.plugin->Call(kSelectorRender, host), kResultError);
    EXPECT_EQ(folder.stubLibrary()->renderCount, 0);
    EXPECT_EQ(folder.stubLibrary()->effectsAlive, 0);
    // Equal acquire and release counts: when a step after the suite is acquired fails, the suite
    // is still released.
    EXPECT_EQ(host.suiteAcquires, host.suiteReleases);
    // The destination's bytes are unchanged, so no partial output is written before the failure.
    EXPECT_EQ(host.destination.frame.Snapshot(), before);
  }
}

HostRequest Query(uint32_t flags, int32_t source = 0, double time = 0.0, int32_t width = 0, int32_t height = 0) {
  // Value-initialised, so every field not set below is zero.
  HostRequest request{};
  request.code = RequestQuery;
  request.queryFlags = flags;
  request.source = source;
  request.time = time;
  request.wantedWidth = width;
  request.wantedHeight = height;
  return request;
}

HostRequest Code(int32_t code) {
  HostRequest request{};
  request.code = code;
  return request;
}

// One scripted dialog call; the defaults give index and kind 0 and an empty entry and request, for
// calls that need none of them.
StubDialogStep Step(StubDialogCall call, int32_t index = 0, int32_t kind = 0, ParamEntry entry = {},
                    HostRequest request = {}) {
  return StubDialogStep{call, index, kind, entry, request};
}

// Loads the steps into the stub's array in order and sets whether the dialog reports that it was
// accepted.
void Script(StubCustomUIState& dialog, bool answer, std::initializer_list<StubDialogStep> steps) {
  dialog.answer = answer;
  dialog.stepCount = 0;
  for (const StubDialogStep& step : steps) dialog.steps[dialog.stepCount++] = step;
}

// The dialog reads and edits the parameters through the host object, backs
// them up and restores them, asks for preview frames and timing; accepted
// edits land in a new settings handle, and the next render reads them.
TEST_F(PremierePluginTest, TheDialogsAcceptedEditsAreStoredAndRendered) {
  using C = StubDialogCall;
  // An arbitrary window value, checked only to arrive unchanged as the dialog's owner.
  host.mainWindow = reinterpret_cast<HWND>(0x1234);
  // Outcome indices below follow this order: 0 host info, 1 and 2 reads of parameter 0, 3 to 6
  // edits and two coded requests, 7 a read, 8 a colour edit on parameter 3, 9 to 12 queries.
  Script(*dialog(), true,
         {Step(C::GetHostInfo), Step(C::GetParam, 0, kParamSlider), Step(C::GetParam, 0, kParamChoice),
          Step(C::SetParam, 0, kParamSlider, SliderEntry(0.75f)), Step(C::Request, 0, 0, {}, Code(100)),
          Step(C::SetParam, 0, kParamSlider, SliderEntry(0.1f)), Step(C::Request, 0, 0, {}, Code(101)),
          Step(C::GetParam, 0, kParamSlider), Step(C::SetParam, 3, kParamColour, ColourEntry(0x00112233)),
          Step(C::Request, 0, 0, {}, Query(1)), Step(C::Request, 0, 0, {}, Query(4)),
          Step(C::Request, 0, 0, {}, Query(2, 1, 0.5, 320, 320)), Step(C::Request, 0, 0, {}, Query(2, 0, 0.5, 320, 320))});
  ASSERT_EQ(Call(kSelectorSetup), kResultOk);
  const StubCustomUIState& seen = *dialog();
  ASSERT_EQ(seen.dialogs, 1);
  EXPECT_EQ(seen.owner, host.mainWindow);
  EXPECT_STREQ(seen.effectName, "Stub Effect 1");
  EXPECT_NE(seen.library, nullptr);
  ASSERT_TRUE(seen.infoGiven);
  EXPECT_EQ(seen.info.code, 115);
  EXPECT_EQ(seen.info.enabled, 1);
  EXPECT_EQ(seen.info.effectIndex, kEffectCharcoal);
  EXPECT_EQ(seen.layout.baseSize, 64);
  EXPECT_EQ(seen.layout.panelWidth, 164);

  const StubDialogOutcome* out = seen.outcomes;
  EXPECT_STREQ(out[0].hostInfo.hostTag, "PREMIERE");
  EXPECT_STREQ(out[0].hostInfo.helpFile, L"Help/TintwellPremiere.chm");
  EXPECT_EQ(out[0].hostInfo.fromHostObject, 1);
  EXPECT_EQ(out[0].hostInfo.reserved, 0);
  EXPECT_TRUE(out[1].ok);
  // The first read gives the stored default 0.25, before any edit.
  EXPECT_FLOAT_EQ(out[1].entry.value.slider, 0.25f);
  EXPECT_FALSE(out[2].ok);  // another kind than the stored one
  EXPECT_TRUE(out[3].ok);
  EXPECT_TRUE(out[7].ok);
  // The slider was set to 0.75, the code 100 request made, then set to 0.1 and the code 101
  // request made; reading 0.75 here shows the second request brought back what the first saved.
  EXPECT_FLOAT_EQ(out[7].entry.value.slider, 0.75f);  // restored from the backup
  EXPECT_EQ(out[9].request.answer, 1);
  // The timing query reports position, duration and rate of the record but progress 0 and frame 0.
  const TimeRecord& timing = out[10].request.timeRecord;
  EXPECT_DOUBLE_EQ(timing.progress, 0.0);
  EXPECT_DOUBLE_EQ(timing.position, 0.48);
  EXPECT_DOUBLE_EQ(timing.duration, 1.2);
  EXPECT_DOUBLE_EQ(timing.frameRate, 25.0);
  EXPECT_EQ(timing.frameNumber, 0);
  // Both previews come back 320 wide and 213 high, not the 320 square asked for.
  for (int step : {11, 12}) {
    const FrameDescriptor& frame = out[step].request.frame;
    EXPECT_NE(frame.pixels, nullptr) << step;
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 213);
  }
  // Each clip gets its own buffer, so the two previews cannot overwrite each other.
  EXPECT_NE(out[11].request.frame.pixels, out[12].request.frame.pixels);
  ASSERT_EQ(host.fetches.size(), 2u);  // both clips at once, once for the time
  // Every picture the plug-in made through NewPPix was disposed before setup returned.
  for (const auto& made : host.made) EXPECT_TRUE(made->disposed);
  EXPECT_EQ(host.suiteAcquires, host.suiteReleases);
  EXPECT_EQ(library()->effectsAlive, 0);

  // Stored as count, then the entries.
  ParamBlock expected{};
  // The expected block starts from the defaults and takes the two edits that stood when the dialog
  // closed: slider 0.75, since 0.1 was undone, and the colour.
  for (int32_t i = 0; i < kStubParamCount; ++i) expected.entries[i] = {kStubParams[i].defaultValue, kStubParams[i].kind};
  expected.count = kStubParamCount;
  expected.entries[0] = SliderEntry(0.75f);
  expected.entries[3] = ColourEntry(0x00112233);
  // Exactly one new handle, made through the host's callback because the record had none.
  EXPECT_EQ(host.handlesMade, 1);
  EXPECT_EQ(host.SettingsBytes(), PersistedParams::Write(expected));
  // Five 12-byte entries after a 4-byte count make 64 bytes, the size the resize test below treats
  // as already fitting.
  EXPECT_EQ(host.SettingsBytes().size(), 5u * 12 + 4);

  // The next render reads the new handle, and each entry must match the stored one byte for byte.
  const StubRender& render = RenderOnce();
  for (int32_t i = 0; i < kStubParamCount; ++i) {
    EXPECT_TRUE(render.paramRead[i]);
    EXPECT_EQ(std::memcmp(&render.params[i], &expected.entries[i], sizeof(ParamEntry)), 0) << i;
  }
}

TEST_F(PremierePluginTest, ADeclinedDialogStoresNothing) {
  // The edit is made but the dialog answers no, so nothing may be stored.
  Script(*dialog(), false, {Step(StubDialogCall::SetParam, 0, kParamSlider, SliderEntry(0.75f))});
  ASSERT_EQ(Call(kSelectorSetup), kResultOk);
  EXPECT_EQ(dialog()->dialogs, 1);
  EXPECT_EQ(host.record.settings, nullptr);
  EXPECT_EQ(host.handlesMade, 0);
}

// A stored block: the count, then the entries.
std::vector<uint8_t> Stored(int32_t count, const std::vector<ParamEntry>& entries) {
  // The count is written as given and need not match the entries that follow, which lets the cases
  // below build inconsistent blocks.
  std::vector<uint8_t> bytes(4 + entries.size() * sizeof(ParamEntry));
  std::memcpy(bytes.data(), &count, 4);
  if (!entries.empty()) std::memcpy(bytes.data() + 4, entries.data(), entries.size() * sizeof(ParamEntry));
  return bytes;
}

// Whatever the handle holds, the render reads every parameter in its kind:
// stored values where they fit the effect's parameters, defaults for the rest.
TEST_F(PremierePluginTest, SettingsHandlesAreReadDefensively) {
  // A group entry holding parameter 2's default value; group values are not compared below, only
  // their kind.
  const ParamEntry group = {kStubParams[2].defaultValue, kParamGroup};
  const std::vector<ParamEntry> edited = {SliderEntry(0.9f), ChoiceEntry(0), group, ColourEntry(0x00ABCDEF),
                                          CheckBoxEntry(false)};
  std::vector<ParamEntry> wrongKind = edited;
  // Entry 1 becomes a slider where the effect's parameter is a choice.
  wrongKind[1] = SliderEntry(0.5f);
  std::vector<ParamEntry> longer = edited;
  longer.push_back(SliderEntry(0.3f));
  longer.push_back(SliderEntry(0.4f));
  // A count of 5 followed by only two bytes, too short for any entry.
  const std::vector<uint8_t> shortBlock = {5, 0, 0, 0, 1, 2};
  // Which of the edited values each handle keeps.
  const struct {
    const char* what;
    bool handle;
    std::vector<uint8_t> bytes;
    std::vector<bool> kept;
  } cases[] = {
      {"no handle", false, {}, {false, false, false, false, false}},
      {"empty handle", true, {}, {false, false, false, false, false}},
      {"six bytes", true, shortBlock, {false, false, false, false, false}},
      {"count 0", true, Stored(0, edited), {false, false, false, false, false}},
      {"negative count", true, Stored(-3, edited), {false, false, false, false, false}},
      {"the block", true, Stored(5, edited), {true, true, true, true, true}},
      {"count 40, two entries", true, Stored(40, {edited[0], edited[1]}), {true, true, false, false, false}},
      {"an older block of three", true, Stored(3, {edited[0], edited[1], edited[2]}), {true, true, true, false, false}},
      {"a longer block", true, Stored(7, longer), {true, true, true, true, true}},
      {"a wrong kind", true, Stored(5, wrongKind), {true, false, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made with the host's own NewHandle, not the plug-in's callback, so handlesMade does not
    // count it.
    host.record.settings = c.handle ? host.NewHandle(c.bytes) : nullptr;
    const StubRender& render = RenderOnce();
    for (int32_t i = 0; i < kStubParamCount; ++i) {
      const ParamEntry expected = c.kept[i] ? edited[i] : ParamEntry{kStubParams[i].defaultValue, kStubParams[i].kind};
      EXPECT_TRUE(render.paramRead[i]) << i;
      EXPECT_EQ(render.params[i].kind, expected.kind) << i;
      // For a group only the kind is checked, since its value is not compared.
      if (expected.kind != kParamGroup) {
        EXPECT_EQ(std::memcmp(&render.params[i].value, &expected.value, sizeof(ParamValue)), 0) << i;
      }
    }
  }
}

// An accepted dialog writes the whole block into the record's handle, which
// is first sized to the block when it is empty or of another size.
TEST_F(PremierePluginTest, AcceptedEditsResizeTheHandleToTheBlock) {
  Script(*dialog(), true, {Step(StubDialogCall::SetParam, 0, kParamSlider, SliderEntry(0.6f))});
  ParamBlock expected{};
  for (int32_t i = 0; i < kStubParamCount; ++i) expected.entries[i] = {kStubParams[i].defaultValue, kStubParams[i].kind};
  expected.count = kStubParamCount;
  expected.entries[0] = SliderEntry(0.6f);
  // Sizes 0, 6, 64 and 100: only 64 equals the written block's size.
  for (const size_t size : {size_t{0}, size_t{6}, size_t{64}, size_t{100}}) {
    SCOPED_TRACE(size);
    // Hostile bytes: their count is read as 0, so the defaults come first.
    host.record.settings = host.NewHandle(std::vector<uint8_t>(size, 0));
    const int32_t resizes = host.handleResizes;
    ASSERT_EQ(Call(kSelectorSetup), kResultOk);
    EXPECT_EQ(host.SettingsBytes(), PersistedParams::Write(expected));
    // The 64-byte handle already fits and is written in place; every other size, smaller or
    // larger, is resized exactly once.
    EXPECT_EQ(host.handleResizes - resizes, size == 64 ? 0 : 1);
    // The record's existing handle is reused; no new handle is made when one is present.
    EXPECT_EQ(host.handlesMade, 0);
  }
}

}  // namespace
}  // namespace tw::testing
