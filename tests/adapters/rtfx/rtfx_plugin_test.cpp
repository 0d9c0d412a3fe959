// The plug-in's face toward the host: registration, its interfaces, the
// certification, the stored parameter block and the custom dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "adapters/link/guid_text.h"
#include "adapters/link/lib_link.h"
#include "tests/adapters/rtfx/rtfx_testing.h"

namespace tw::testing {
namespace {

using namespace rtfx;

// Every build registers its own effect; both flavours of an effect alike.
TEST(RtfxRegistration, EveryBuildRegistersItsEffect) {
  // The library's own names of the effects that have landed.
  HMODULE library = LoadLibraryW((ProgramFolder() + L"Tintwell.dll").c_str());
  ASSERT_NE(library, nullptr);
  IEffectLibrary* effects = FindExport<GetEffectsLibraryProc>(library, "GetEffectsLibrary")();
  ASSERT_NE(effects, nullptr);
  // Collects each effect's identifier text across both host flavours. Both flavours insert the
  // same text for an effect, so the final size check equals kEffectCount only when no two effects
  // share an identifier.
  std::set<std::string> guids;
  // Each host tag has its own built plug-in file per effect, and each is loaded and checked on its
  // own.
  for (const wchar_t* host : {L"LIQUID", L"STUDIO"}) {
    for (int32_t index = 0; index < kEffectCount; ++index) {
      const RtfxEffect& effect = kRtfxEffects[index];
      SCOPED_TRACE(effect.fileName);
      LoadedPlugin plugin(ProgramFolder() + BuiltPlugin(host, effect.fileName));
      ASSERT_TRUE(plugin.loaded());
      HostDescriptor descriptor;
      HostRegistry registry;
      // An arbitrary answer from the registry: registerEffects must pass the registry's result
      // back, so getting 7 shows it does not return a value of its own.
      registry.answer = 7;
      EXPECT_EQ(plugin.registerEffects(&registry, &descriptor), 7);
      ASSERT_EQ(registry.registered.size(), 1u);
      EXPECT_EQ(registry.registered[0], &descriptor);
      EXPECT_EQ(descriptor.label, "Veltrane Tintwell");
      EXPECT_EQ(descriptor.name, effect.displayName);
      EXPECT_TRUE(IsEqualGuid(descriptor.guid, ParseGuid(effect.guidText)));
      EXPECT_EQ(descriptor.version, "1.0");
      EXPECT_EQ(descriptor.reserved, 0);
      // The descriptor's record of the calls made on it must be exactly these three, in this
      // order, with these numbers.
      EXPECT_EQ(descriptor.calls, (std::vector<std::vector<int32_t>>{{1, 0, 0}, {1}, {2, 4}}));
      // References taken on the descriptor, its options and its flags must balance out to zero
      // once registration is done.
      EXPECT_EQ(descriptor.references + descriptor.options.references + descriptor.flags.references, 0);
      // The two flavours share the identifier; no two effects do.
      EXPECT_NE(ParseGuid(effect.guidText).data1, 0u);
      // The raw text goes in, letter case and all, so the set compares identifiers exactly as
      // written.
      guids.insert(effect.guidText);
      // CreateEffect returns null for an effect this library does not make, and then the name
      // comparison is skipped for that index.
      if (IVideoEffect* made = effects->CreateEffect(index)) {
        const std::string name = made->GetName();
        // Widens the library's name byte by byte, so the match only holds for names written in
        // plain ASCII.
        EXPECT_EQ(descriptor.name, std::wstring(name.begin(), name.end()));
        made->Release();
      }
    }
  }
  EXPECT_EQ(guids.size(), static_cast<size_t>(kEffectCount));
  // Released before FreeLibrary, because the object's code lives in the module being unloaded.
  effects->Release();
  FreeLibrary(library);
}

// The identifiers hosts keep in their projects, as written: a changed one
// loses a user's transitions. Each row: the display name, the effect index,
// the file name and the identifier in its letter case.
constexpr char kWrittenEffects[] = R"(
| "Inkbright Plus" (0) | `VeltraneInkbrightPlus` | E09F876E-8E48-4bbc-9B38-43DBF24F14DF |
| "Charcoal" (1) | `VeltraneCharcoal` | A33BC3EA-0D4C-4ded-A80F-FDA5477BC733 |
| "Colored Pencil" (2) | `VeltraneGraphitone` | 4A715257-AB96-4c1a-AE76-FAA313005DA8 |
| "Dot Matrix" (3) | `VeltraneDots` | FD87E578-0B15-4121-93EF-FB612CEDB496 |
| "Lumenvale Plus" (4) | `VeltraneLumenvalePlus` | 2A6DDF62-6B5C-45ce-8150-CCBB988FFF4A |
| "Impressionist" (5) | `VeltraneImpressionist` | 0A4F549B-9FD0-43b4-A427-5B61909A3BC7 |
| "Mosaic" (6) | `VeltraneMosaic` | CC9E43CC-564E-4d98-9203-3C499885105A |
| "Oil" (7) | `VeltraneOil` | 906521C9-73EF-496d-AFA1-A8578067E59F |
| "Paper Collage" (8) | `VeltranePaperCollage` | CD703926-8536-4e63-8814-010004907355 |
| "Pencil Rubbing" (9) | `VeltranePencilRubbing` | 0A1BD8FC-76F1-4405-BB6C-B87713B7188C |
| "Posterize" (10) | `VeltranePosterize` | B5764C5A-E7CF-4a71-9D3C-2D910353AF14 |
| "Watercolor" (11) | `VeltraneWatercolor` | 61CBD50A-10DC-4029-90C4-911C5960B590 |
)";

// One row of the written table; index is the number in parentheses after the name, and is checked
// against the row's position.
struct WrittenEffect {
  std::string name, file, guid;
  int32_t index;
};

// Parses each table line by position: the name between the first two double quotes, the file
// between the two backticks, and the identifier after the next pipe. For the "Oil" row this gives
// name Oil, file VeltraneOil and index 7.
std::vector<WrittenEffect> ParseWrittenEffects() {
  std::vector<WrittenEffect> rows;
  std::istringstream lines(kWrittenEffects);
  for (std::string line; std::getline(lines, line);) {
    const size_t nameStart = line.find('"') + 1, nameEnd = line.find('"', nameStart);
    const size_t fileStart = line.find('`') + 1, fileEnd = line.find('`', fileStart);
    // find returns npos for a missing mark, and npos + 1 wraps to 0. So a line lacking a quote or
    // a backtick, like the raw string's empty first line, is skipped.
    if (nameStart == 0 || fileStart == 0) continue;
    // The identifier starts at the first non-space after the pipe that follows the closing
    // backtick.
    const size_t guidStart = line.find_first_not_of(' ', line.find('|', fileEnd) + 1);
    // The identifier is taken as 36 characters: 32 hex digits in five groups plus four hyphens.
    // std::stoi reads the digits after '(' and stops at ')'.
    rows.push_back({line.substr(nameStart, nameEnd - nameStart), line.substr(fileStart, fileEnd - fileStart),
                    line.substr(guidStart, 36), std::stoi(line.substr(line.find('(', nameEnd) + 1))});
  }
  return rows;
}

// Every build, by the file name written for it, registers the written name
// and identifier and certifies with that identifier's text.
TEST(RtfxRegistration, EveryBuildPresentsItsWrittenIdentifiers) {
  const std::vector<WrittenEffect> written = ParseWrittenEffects();
  // The table must list every effect, no more and no fewer.
  ASSERT_EQ(written.size(), static_cast<size_t>(kEffectCount));
  for (const wchar_t* host : {L"LIQUID", L"STUDIO"}) {
    for (const WrittenEffect& row : written) {
      SCOPED_TRACE(row.file);
      // Row position must equal the written index, so the table order is the effect order that
      // kRtfxEffects uses.
      EXPECT_EQ(row.index, &row - written.data());
      LoadedPlugin plugin(ProgramFolder() + BuiltPlugin(host, row.file.c_str()));
      ASSERT_TRUE(plugin.loaded());
      HostDescriptor descriptor;
      HostRegistry registry;
      // The return value is not checked here; the first registration test covers it.
      plugin.registerEffects(&registry, &descriptor);
      EXPECT_EQ(descriptor.name, std::wstring(row.name.begin(), row.name.end()));
      EXPECT_TRUE(IsEqualGuid(descriptor.guid, GuidText(row.guid.c_str())));
      // A new object starts with no reference, so AddRef first; the Release below then drops the
      // count to zero and deletes it.
      IFXBase* object = plugin.createEffect(nullptr);
      ASSERT_NE(object, nullptr);
      object->AddRef();
      void* face = nullptr;
      // The certification face is named by its text, not by a constant, so a changed constant
      // fails here.
      ASSERT_EQ(object->QueryInterface(GuidText("E676EAD0-D3A3-4C92-B8C1-8AD3F8D386A8"), &face), kResultOk);
      // The certification wraps the identifier in quotes between start and end markers. It keeps
      // the written letter case, including the lowercase third group.
      EXPECT_EQ(std::string(static_cast<IFXCertified*>(face)->Certification()),
                "{PINNCERTIFIED-START}\"" + row.guid + "\"{PINNCERTIFIED-END}");
      static_cast<IFXCertified*>(face)->Release();
      object->Release();
    }
  }
}

// A malformed text parses to an identifier whose data1 is 0; tests use that as the failure signal.
TEST(RtfxRegistration, ParseGuidRefusesMalformedText) {
  const Guid parsed = ParseGuid("61CBD50A-10DC-4029-90C4-911C5960B590");
  EXPECT_EQ(parsed.data1, 0x61CBD50Au);
  EXPECT_EQ(parsed.data2, 0x10DC);
  EXPECT_EQ(parsed.data3, 0x4029);
  EXPECT_EQ(parsed.data4[0], 0x90);
  // data4[7] is the last byte of the final twelve-digit group.
  EXPECT_EQ(parsed.data4[7], 0x90);
  // Hex digits parse alike in either letter case.
  EXPECT_TRUE(IsEqualGuid(ParseGuid("e09f876e-8e48-4BBC-9b38-43dbf24f14df"),
                          ParseGuid("E09F876E-8E48-4bbc-9B38-43DBF24F14DF")));
  // One digit short, one digit extra, a missing hyphen, an underscore for a hyphen and a non-hex
  // letter must all fail, as must the empty text.
  for (const char* bad : {"", "61CBD50A-10DC-4029-90C4-911C5960B59", "61CBD50A-10DC-4029-90C4-911C5960B5900",
                          "61CBD50A10DC-4029-90C4-911C5960B590", "61CBD50A-10DC-4029-90C4_911C5960B590",
                          "61CBD50X-10DC-4029-90C4-911C5960B590"}) {
    EXPECT_EQ(ParseGuid(bad).data1, 0u) << bad;
  }
}

// Loads the plug-in beside the stub library and stub dialog. SetUp asserts all three are present,
// so tests may use folder.stubDialog() without checking.
class RtfxPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.plugin->loaded());
    ASSERT_NE(folder.stubLibrary(), nullptr);
    ASSERT_NE(folder.stubDialog(), nullptr);
  }
  PluginFolder folder;
};

// The first AddRef brings the count to 1 and the matching Release back to 0, which deletes the
// object.
TEST_F(RtfxPluginTest, ANewObjectHasNoReferenceAndTheLastReleaseDeletesIt) {
  IFXBase* object = folder.plugin->createEffect(nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRefCount(), 0);
  EXPECT_EQ(object->AddRef(), 1u);
  EXPECT_EQ(object->Release(), 0u);
}

// Each face answers through the same count; anything else is refused. The
// identifiers are the hosts' published texts, not the code's constants.
TEST_F(RtfxPluginTest, QueryInterfaceAnswersTheSevenFacesAndRefusesTheRest) {
  // TransitionRef holds one reference, so the object's count is 1 between queries.
  TransitionRef object(folder.NewTransition());
  for (const char* iid : {"D0412A67-8488-491F-8210-D43A96922C64", "AC5709C0-2B88-4650-96D6-671629FC5293",
                          "295050F4-5A76-460D-BD76-D6BAB46AA444", "C2042D45-C497-495E-9CDF-D5AE218A8B11",
                          "767FDA90-C98B-4F74-A4E9-206F70B59875", "1EDAEE3B-5DC1-486E-A548-DC911EC1BBEA",
                          "E676EAD0-D3A3-4C92-B8C1-8AD3F8D386A8"}) {
    SCOPED_TRACE(iid);
    void* face = nullptr;
    EXPECT_EQ(object->QueryInterface(ParseGuid(iid), &face), kResultOk);
    ASSERT_NE(face, nullptr);
    // Each answered query adds one reference, and the face reports the same count as the object,
    // so all faces share a single counter.
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_EQ(static_cast<IBase*>(face)->GetRefCount(), 2);
    static_cast<IBase*>(face)->Release();
  }
  // Starts non-null so the test can see that a refused query writes null.
  void* face = &face;
  // Even IUnknown is refused: only the seven faces above are answered.
  EXPECT_EQ(object->QueryInterface(kIidIUnknown, &face), kResultNoInterface);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(object->QueryInterface(kIidFrame, &face), kResultNoInterface);
  // Refused queries take no reference, so the count is back to the TransitionRef's one.
  EXPECT_EQ(object->GetRefCount(), 1);
}

TEST_F(RtfxPluginTest, CertificationCarriesTheGuidInItsOwnLetterCase) {
  TransitionRef object(folder.NewTransition());
  void* face = nullptr;
  ASSERT_EQ(object->QueryInterface(kIidCertified, &face), kResultOk);
  auto* certified = static_cast<IFXCertified*>(face);
  EXPECT_STREQ(certified->Certification(),
               "{PINNCERTIFIED-START}\"906521C9-73EF-496d-AFA1-A8578067E59F\"{PINNCERTIFIED-END}");
  certified->Release();
}

// Exactly one attribute identifier is known; any other, here the certification identifier, is
// answered false. The reserved slots answer zero.
TEST_F(RtfxPluginTest, SpecialAttributesKnowOneAttribute) {
  TransitionRef object(folder.NewTransition());
  void* face = nullptr;
  ASSERT_EQ(object->QueryInterface(kIidSpecialAttributes, &face), kResultOk);
  auto* attributes = static_cast<IFXSpecialAttributes*>(face);
  EXPECT_TRUE(attributes->HasAttribute(ParseGuid("816398F2-E6E3-4A06-9331-0CC13195257F")));
  EXPECT_FALSE(attributes->HasAttribute(kIidCertified));
  EXPECT_EQ(attributes->Reserved5(), 0);
  EXPECT_EQ(attributes->Reserved6(), 0.0);
  EXPECT_EQ(attributes->Reserved7(), 0);
  attributes->Release();
}

// A null context or a null factory is refused before anything is added.
TEST_F(RtfxPluginTest, DefineParamsAddsOneZeroFilledBlock) {
  TransitionRef object(folder.NewTransition());
  HostParamFactory factory;
  HostContext context;
  EXPECT_EQ(object->DefineParams(nullptr, &factory), kResultNoFactory);
  EXPECT_EQ(object->DefineParams(&context, nullptr), kResultNoFactory);
  EXPECT_EQ(object->DefineParams(&context, &factory), kResultOk);
  ASSERT_EQ(context.params.size(), 1u);
  HostParam* block = context.Block();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->type, kParamTypeBlock);
  EXPECT_TRUE(IsEqualGuid(block->kind, kParamTypeOpaque));
  // The block is a 4-byte count followed by 12 bytes per entry, all zero as defined. With three
  // entries it would be 40 bytes.
  const std::vector<uint8_t> zeros(kStubParamCount * 12 + 4, 0);
  EXPECT_EQ(block->value, zeros);
  EXPECT_EQ(block->defaultValue, zeros);
  // After definition only the context holds the block; the plug-in keeps no reference of its own.
  EXPECT_EQ(block->references, 1);  // the context's own
}

// Validates through the parameter-validate face and releases the face afterwards. It returns -1
// when that face is not answered, so a missing face fails the ASSERT_EQ with kResultOk.
Result Validate(IFXBase* object, HostContext& context, bool& stored) {
  void* face = nullptr;
  if (object->QueryInterface(kIidParameterValidate, &face) != kResultOk) return -1;
  stored = !stored;
  const Result result = static_cast<IFXParameterValidate*>(face)->Validate(&context, &stored);
  static_cast<IFXParameterValidate*>(face)->Release();
  return result;
}

// A new clip holds the zero-filled block; the first validation replaces it
// with the defaults, the next leaves it alone.
TEST_F(RtfxPluginTest, TheFirstValidationStoresTheDefaultsAndTheSecondNothing) {
  TransitionRef object(folder.NewTransition());
  HostClip clip(object.object);
  bool stored = false;
  ASSERT_EQ(Validate(object.object, clip.context, stored), kResultOk);
  EXPECT_TRUE(stored);
  EXPECT_EQ(clip.context.Block()->value, StubDefaultsStored());
  ASSERT_EQ(Validate(object.object, clip.context, stored), kResultOk);
  EXPECT_FALSE(stored);
  // Only two writes in total: the definition and the first validation. The second validation finds
  // the defaults already stored and writes nothing.
  EXPECT_EQ(clip.context.Block()->writes, 2);  // the definition and the first validation
}

// A stored value that cannot be a block of values counts as none, so it is
// replaced by the defaults rather than read as refused parameters forever.
TEST_F(RtfxPluginTest, ValidationReplacesAStoredValueThatHoldsNoBlock) {
  std::vector<uint8_t> stubDefaults = StubDefaultsStored();
  // Drops one 12-byte entry, so the size no longer matches the stored count times 12 plus 4.
  std::vector<uint8_t> wrongSize(stubDefaults.begin(), stubDefaults.end() - 12);
  std::vector<uint8_t> negative = stubDefaults;
  // Four 0xFF bytes make the leading count read as -1 in a signed 32-bit integer.
  std::memset(negative.data(), 0xFF, 4);
  const struct {
    const char* name;
    std::vector<uint8_t> value;
  } cases[] = {
      {"empty", {}},
      {"count 0", std::vector<uint8_t>(4, 0)},
      {"all zero", std::vector<uint8_t>(stubDefaults.size(), 0)},
      {"size not count * 12 + 4", wrongSize},
      {"negative count", negative},
  };
  TransitionRef object(folder.NewTransition());
  // A fresh clip for each case means every case starts from a newly defined block before the bad
  // value replaces it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostClip clip(object.object);
    clip.context.Block()->value = c.value;
    bool stored = false;
    ASSERT_EQ(Validate(object.object, clip.context, stored), kResultOk);
    EXPECT_TRUE(stored);
    EXPECT_EQ(clip.context.Block()->value, stubDefaults);
  }
}

TEST_F(RtfxPluginTest, ValidationWithoutTheParameterStoresNothingAndSaysSo) {
  TransitionRef object(folder.NewTransition());
  HostContext context;  // the parameter was never defined
  bool stored = true;
  // With no block to validate, the call still succeeds but reports that nothing was stored.
  ASSERT_EQ(Validate(object.object, context, stored), kResultOk);
  EXPECT_FALSE(stored);
}

TEST_F(RtfxPluginTest, ValidationKeepsAStoredBlockOfOtherValues) {
  TransitionRef object(folder.NewTransition());
  HostClip clip(object.object);
  std::vector<uint8_t> changed = StubDefaultsStored();
  // Byte 4 is the first byte of entry 0. A well-formed block that differs from the defaults counts
  // as the user's values and is kept.
  changed[4] = 0x7F;
  clip.context.Block()->value = changed;
  bool stored = true;
  ASSERT_EQ(Validate(object.object, clip.context, stored), kResultOk);
  EXPECT_FALSE(stored);
  EXPECT_EQ(clip.context.Block()->value, changed);
}

// The dialog sees the stored block through the host object and keeps what
// it changed only when it reports a change.
class RtfxDialogTest : public RtfxPluginTest {
 protected:
  // Loads the steps into the stub dialog, then opens it through the second custom face when
  // laterFetch is set and through the first face otherwise. Returns what the dialog reported;
  // answer is the report the stub gives.
  bool Show(bool laterFetch, bool answer, std::initializer_list<StubDialogStep> steps) {
    StubCustomUIState* dialog = folder.stubDialog();
    if (dialog == nullptr) return false;
    dialog->answer = answer;
    dialog->stepCount = 0;
    // Steps run in the order given, and each one's result lands in outcomes at the same position,
    // read through Outcome.
    for (const StubDialogStep& step : steps) dialog->steps[dialog->stepCount++] = step;
    void* face = nullptr;
    if (laterFetch) {
      object->QueryInterface(kIidCustomUI2, &face);
      const bool changed = static_cast<IFXCustomUI2*>(face)->ShowDialog2(&window, &clip.context, &renderer, &clips);
      static_cast<IFXCustomUI2*>(face)->Release();
      return changed;
    }
    object->QueryInterface(kIidCustomUI, &face);
    const bool changed = static_cast<IFXCustomUI*>(face)->ShowDialog(&window, &clip.context, &renderer, &clips);
    static_cast<IFXCustomUI*>(face)->Release();
    return changed;
  }
  const StubDialogOutcome& Outcome(int step) const { return folder.stubDialog()->outcomes[step]; }

  static StubDialogStep SetStep(int32_t index, ParamEntry entry) {
    StubDialogStep step{};
    step.call = StubDialogCall::SetParam;
    step.index = index;
    step.entry = entry;
    return step;
  }
  static StubDialogStep GetStep(int32_t index) {
    StubDialogStep step{};
    step.call = StubDialogCall::GetParam;
    step.index = index;
    return step;
  }
  static StubDialogStep RequestStep(int32_t code, uint32_t flags = 0, int32_t source = 0, int32_t width = 0,
                                    int32_t height = 0) {
    StubDialogStep step{};
    step.call = StubDialogCall::Request;
    step.request.code = code;
    step.request.queryFlags = flags;
    step.request.source = source;
    step.request.wantedWidth = width;
    step.request.wantedHeight = height;
    return step;
  }

  // Members are built in declaration order, so object must come before clip, which is made from
  // object.object.
  TransitionRef object{folder.NewTransition()};
  HostClip clip{object.object};
  HostWindow window;
  HostRenderer renderer;
  HostClipSource clips;
  const ParamEntry tint = ColourEntry(0x00123456);
};

TEST_F(RtfxDialogTest, AcceptedChangesAreStoredAndRefusedOnesAreNot) {
  bool stored = false;
  Validate(object.object, clip.context, stored);
  // The dialog answers false, so its SetParam is discarded and the block stays at the defaults.
  EXPECT_FALSE(Show(true, false, {SetStep(3, tint)}));
  EXPECT_EQ(clip.context.Block()->value, StubDefaultsStored());
  EXPECT_TRUE(Show(true, true, {SetStep(3, tint), GetStep(3)}));
  EXPECT_TRUE(Outcome(1).ok);
  EXPECT_EQ(Outcome(1).entry.value.colour, 0x00123456);
  std::vector<uint8_t> expected = StubDefaultsStored();
  // Entry 3 starts 4 + 3 * 12 = 40 bytes into the block, after the count and three earlier
  // entries.
  std::memcpy(expected.data() + 4 + 3 * 12, &tint, 12);
  EXPECT_EQ(clip.context.Block()->value, expected);
  // The dialog is told which effect it serves, here the fixture's test effect.
  EXPECT_EQ(folder.stubDialog()->info.effectIndex, kTestEffect);
}

// A negative index never reaches memory before the block.
TEST_F(RtfxDialogTest, IndexesOutsideTheBlockAreRefused) {
  const ParamEntry before = ParamEntry{kStubParams[4].defaultValue, kStubParams[4].kind};
  EXPECT_TRUE(Show(true, true, {SetStep(-1, tint), SetStep(kStubParamCount, tint), GetStep(-1),
                                GetStep(kStubParamCount), GetStep(4)}));
  // Set outcomes 0 and 1 report ok even for out-of-range indexes. Nothing is written, as the
  // unchanged block below shows.
  EXPECT_TRUE(Outcome(0).ok);  // SetParam answers true whatever it did
  EXPECT_TRUE(Outcome(1).ok);
  EXPECT_FALSE(Outcome(2).ok);
  EXPECT_FALSE(Outcome(3).ok);
  // A valid Get after the refused indexes still returns entry 4's default, byte for byte.
  EXPECT_EQ(std::memcmp(&Outcome(4).entry, &before, sizeof before), 0);
  EXPECT_EQ(clip.context.Block()->value, StubDefaultsStored());
}

// The library hears who the host is from the link, the dialog from the
// host object.
TEST_F(RtfxDialogTest, TheBuildsHostIsToldToLibraryAndDialog) {
  StubDialogStep ask{};
  ask.call = StubDialogCall::GetHostInfo;
  // A single step that asks the dialog for what the host object tells it about the host.
  EXPECT_TRUE(Show(true, true, {ask}));
  const HostInfo& info = Outcome(0).hostInfo;
  EXPECT_STREQ(info.hostTag, "STUDIO");
  EXPECT_STREQ(info.helpFile, L"Help/TintwellStudio.chm");
  EXPECT_EQ(info.fromHostObject, 1);
  EXPECT_EQ(info.reserved, 0);
  // The same tag and help file reach the stub library through the link, apart from the dialog.
  EXPECT_STREQ(folder.stubLibrary()->hostTag, "STUDIO");
  EXPECT_STREQ(folder.stubLibrary()->helpFile, L"Help/TintwellStudio.chm");
}

TEST_F(RtfxDialogTest, BackupAndRestoreUndoAChange) {
  // Request 100 saves the block, the set changes entry 3, and request 101 puts the saved block
  // back. The Get after that sees the default colour again.
  EXPECT_TRUE(Show(true, true, {RequestStep(100), SetStep(3, tint), RequestStep(101), GetStep(3)}));
  EXPECT_EQ(Outcome(3).entry.value.colour, kStubParams[3].defaultValue.colour);
}

TEST_F(RtfxDialogTest, QueriesServeTheLowestBitOnly) {
  renderer.sourceWidth = 8;
  renderer.sourceHeight = 6;
  clip.context.current = Ticks25(12000);
  // Only the lowest set bit of the query flags is served. 0x7 is served as bit 1, an answer with
  // no frame; 0x6 as bit 2, a frame only; 0x4 as the time record only. Code 112 answers 0.
  EXPECT_TRUE(Show(true, true, {RequestStep(111, 0x7), RequestStep(111, 0x6, 1, 8, 6), RequestStep(111, 0x4),
                                RequestStep(112, 0x1)}));
  EXPECT_EQ(Outcome(0).request.answer, 1);
  EXPECT_EQ(Outcome(0).request.frame.pixels, nullptr);
  EXPECT_NE(Outcome(1).request.frame.pixels, nullptr);
  EXPECT_EQ(Outcome(1).request.frame.width, 8);
  // The frame query leaves the time record empty, with size 0.
  EXPECT_EQ(Outcome(1).request.timeRecord.size, 0);
  const TimeRecord& time = Outcome(2).request.timeRecord;
  EXPECT_EQ(time.size, 56);
  EXPECT_EQ(time.flags, 0x1Fu);
  // The position of 12.0 comes from the 12000-tick current time set above.
  EXPECT_DOUBLE_EQ(time.position, 12.0);
  EXPECT_DOUBLE_EQ(time.duration, 2.0);
  EXPECT_DOUBLE_EQ(time.frameRate, 25.0);
  EXPECT_EQ(time.frameNumber, 0);
  EXPECT_EQ(time.fieldCode, 3);
  EXPECT_EQ(Outcome(3).request.answer, 0);
}

// Source frames are fetched once per dialog: the outgoing clip at the start,
// the incoming one at the last frame, through the renderer's operation of
// the face the dialog was opened through.
TEST_F(RtfxDialogTest, SourceFramesAreFetchedOnceThroughTheFacesOperation) {
  renderer.sourceWidth = 8;
  renderer.sourceHeight = 6;
  for (const bool laterFetch : {true, false}) {
    SCOPED_TRACE(laterFetch);
    // The renderer is reset for each pass so its call counts and made frames cover only that
    // dialog.
    renderer = HostRenderer();
    renderer.sourceWidth = 8;
    renderer.sourceHeight = 6;
    clips.calls.clear();
    EXPECT_TRUE(Show(laterFetch, true,
                     {RequestStep(111, 0x2, 0, 8, 6), RequestStep(111, 0x2, 1, 8, 6), RequestStep(111, 0x2, 2, 8, 6)}));
    // The second face makes frames through the renderer's extended call, the first face through
    // the plain one, two each.
    EXPECT_EQ(renderer.newFrameCalls, laterFetch ? 0 : 2);
    EXPECT_EQ(renderer.newFrameExCalls, laterFetch ? 2 : 0);
    ASSERT_EQ(clips.calls.size(), 2u);
    EXPECT_EQ(clips.calls[0].input, 1);
    EXPECT_EQ(clips.calls[0].at.ticks, 10000);
    EXPECT_EQ(clips.calls[1].input, 0);
    // The incoming clip is read one frame before the end: 10000 + 4000 - 40 = 13960 ticks, where a
    // frame is 40 ticks.
    EXPECT_EQ(clips.calls[1].at.ticks, 10000 + 4000 - 40);
    EXPECT_EQ(Outcome(0).request.frame.width, 8);
    EXPECT_EQ(Outcome(1).request.frame.height, 6);
    EXPECT_EQ(Outcome(2).request.frame.pixels, nullptr);
    // Every frame the renderer made has been released by the time the dialog closes.
    for (const auto& made : renderer.made) EXPECT_EQ(made->references, 0);
  }
}

TEST_F(RtfxPluginTest, WithoutTheDialogLibraryTheDialogReportsNoChange) {
  // A folder with only the stub library and no dialog library, so the custom face is still
  // answered but has no dialog to show.
  PluginFolder bare(kTestEffect, kStubLibraryFile, false);
  TransitionRef object(bare.NewTransition());
  ASSERT_NE(object.object, nullptr);
  HostClip clip(object.object);
  void* face = nullptr;
  ASSERT_EQ(object->QueryInterface(kIidCustomUI2, &face), kResultOk);
  HostWindow window;
  // Null renderer and clip source are accepted here, since no dialog runs to use them.
  EXPECT_FALSE(static_cast<IFXCustomUI2*>(face)->ShowDialog2(&window, &clip.context, nullptr, nullptr));
  static_cast<IFXCustomUI2*>(face)->Release();
}

}  // namespace
}  // namespace tw::testing

namespace tw::testing {
namespace {

using namespace rtfx;

// With the real library beside it the host object copies and scales the
// preview frames through the library's frame processor: only a frame that
// differs from the wanted size in both dimensions is scaled.
TEST(RtfxDialogPreview, SourceFramesAreScaledOnlyWhenBothDimensionsDiffer) {
  // The watercolor effect, with resources.dll copied beside the library so the real frame
  // processor can run.
  PluginFolder folder(kEffectWatercolor, L"Tintwell.dll");  // an effect every library makes
  folder.folder.Copy(L"resources.dll", L"resources.dll");
  TransitionRef object(folder.NewTransition());
  ASSERT_NE(object.object, nullptr);
  HostClip clip(object.object);
  HostRenderer renderer;
  renderer.sourceWidth = 720;
  renderer.sourceHeight = 576;
  HostClipSource clips;
  HostWindow window;
  const struct {
    int32_t wantedWidth, wantedHeight, width, height;
  } cases[] = {{320, 240, 320, 240}, {720, 240, 720, 576}, {320, 576, 720, 576}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wantedWidth);
    StubCustomUIState* dialog = folder.stubDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog reports no change, so each case's ShowDialog2 returns false.
    dialog->answer = false;
    dialog->stepCount = 1;
    dialog->steps[0] = StubDialogStep{};
    dialog->steps[0].call = StubDialogCall::Request;
    dialog->steps[0].request.code = RequestQuery;
    dialog->steps[0].request.queryFlags = QuerySourceFrame;
    dialog->steps[0].request.wantedWidth = c.wantedWidth;
    dialog->steps[0].request.wantedHeight = c.wantedHeight;
    void* face = nullptr;
    ASSERT_EQ(object->QueryInterface(kIidCustomUI2, &face), kResultOk);
    EXPECT_FALSE(static_cast<IFXCustomUI2*>(face)->ShowDialog2(&window, &clip.context, &renderer, &clips));
    static_cast<IFXCustomUI2*>(face)->Release();
    const FrameDescriptor& frame = dialog->outcomes[0].request.frame;
    EXPECT_NE(frame.pixels, nullptr);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(frame.bytesPerPixel, 4);
    // An unscaled 720-wide frame keeps the source's padded rows of 720 * 4 + 8 = 2888 bytes. A
    // scaled frame is packed at width * 4, for example 1280 bytes at 320 wide.
    EXPECT_EQ(frame.rowStride, c.width == 720 ? 720 * 4 + 8 : c.width * 4);
  }
}

}  // namespace
}  // namespace tw::testing
