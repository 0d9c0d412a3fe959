/*
 * Tests the XML preset file format: writing and reading through real temporary files, the exact
 * text written, indifference to the process locale, and a table of accepted and refused inputs. It
 * also tests how values are normalised, how names are cut, how a record is matched to an effect,
 * how choices are checked, and how file extensions and filters are built. Refused reads must leave
 * the record untouched, which the table test checks byte for byte.
 */
#include "effects/presets/preset_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/engine/effect_factory.h"
#include "tests/effects/presets/preset_testing.h"
#include "tinyxml.h"

namespace tw {
namespace {

using testing::DefaultsRecord;
using testing::FactoryLibrary;

// This is the library name the matcher and extension builder expect. A library named any other
// way, even with only an extra trailing space, counts as foreign.
constexpr const char* kLibrary = "Veltrane Tintwell";

// Writes through a real file and reads it back through another.
std::string WriteToText(const PresetRecord& record) {
  // A real file is used so that the FILE-based entry points are what get exercised; rewind moves
  // back to the start before the bytes are copied out.
  std::FILE* file = std::tmpfile();
  EXPECT_TRUE(WritePresetFile(&record, file));
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

bool ReadText(const std::string& text, PresetRecord* record) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  const bool read = ReadPresetFile(record, file);
  std::fclose(file);
  return read;
}

// Every document built here carries the preset name "Mine", which MissingValuesReadAsZero checks.
std::string Document(const std::string& parameters, const char* effect = "Watercolor") {
  return std::string("<?xml version=\"1.0\" ?>\n<Preset Name=\"Mine\" LibraryName=\"") + kLibrary +
         "\" EffectName=\"" + effect + "\">\n" + parameters + "</Preset>\n";
}

// The tolerance is half of the 1e-6 step left by the six decimals the file keeps.
void ExpectSameValues(const PresetRecord& want, const PresetRecord& got) {
  ASSERT_EQ(want.count, got.count);
  for (int32_t i = 0; i < want.count; ++i) {
    const ParamEntry& a = want.values[i];
    const ParamEntry& b = got.values[i];
    ASSERT_EQ(a.kind, b.kind) << i;
    switch (a.kind) {
      case kParamPoint:
        EXPECT_NEAR(a.value.point.x, b.value.point.x, 5e-7) << i;
        EXPECT_NEAR(a.value.point.y, b.value.point.y, 5e-7) << i;
        break;
      case kParamSlider: EXPECT_NEAR(a.value.slider, b.value.slider, 5e-7) << i; break;
      case kParamChoice: EXPECT_EQ(a.value.choice, b.value.choice) << i; break;
      case kParamColour: EXPECT_EQ(a.value.colour, b.value.colour) << i; break;
      // Only on or off is compared, because any nonzero value is written as 1.
      case kParamCheckBox: EXPECT_EQ(a.value.checked != 0, b.value.checked != 0) << i; break;
      // Group entries and unknown kinds carry no value, so only their kind is compared.
      default: break;
    }
  }
}

// Every built effect's defaults and built-in presets survive a file within the
// six decimals the file keeps, with the three names.
TEST(PresetFileTest, DefaultsAndBuiltInPresetsOfEveryEffectRoundTrip) {
  int32_t effects = 0;
  for (int32_t index = 0; index < kEffectCount; ++index) {
    IVideoEffect* effect = NewEffect(index);
    // Indices without a built effect are skipped; the final check ensures at least one effect was
    // tested.
    if (!effect) continue;
    ++effects;
    PresetRecord record;
    ASSERT_TRUE(DefaultsRecord(effect, kLibrary, &record));
    std::strcpy(record.Name, "Defaults");
    // Pass -1 covers the defaults; then each built-in preset follows until GetPresetName returns
    // null.
    for (int32_t preset = -1; preset < 0 || effect->GetPresetName(preset); ++preset) {
      if (preset >= 0) {
        std::strcpy(record.Name, effect->GetPresetName(preset));
        for (int32_t i = 0; i < record.count; ++i)
          ASSERT_TRUE(effect->GetPresetValue(preset, i, &record.values[i].value));
      }
      PresetRecord read;
      // Filling with 0x5A makes any field the reader fails to set show up as garbage in the
      // comparisons.
      std::memset(&read, 0x5A, sizeof(read));
      ASSERT_TRUE(ReadText(WriteToText(record), &read)) << effect->GetName() << " " << record.Name;
      EXPECT_STREQ(record.Name, read.Name);
      EXPECT_STREQ(kLibrary, read.LibraryName);
      EXPECT_STREQ(effect->GetName(), read.EffectName);
      ExpectSameValues(record, read);
      FactoryLibrary library;
      EXPECT_TRUE(CheckPresetMatch(&library, index, &read)) << effect->GetName();
    }
    effect->Release();
  }
  EXPECT_GT(effects, 0);
}

TEST(PresetFileTest, WritesTheDocumentFormAndEveryKindsAttributes) {
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  std::strcpy(record.Name, "N");
  record.SetLibraryName(kLibrary);
  record.SetEffectName("Oil");
  ParamEntry entries[6] = {};
  entries[0].kind = kParamPoint;
  entries[0].value.point = {0.25f, 0.5f};
  entries[1].kind = kParamChoice;
  entries[1].value.choice = 3;
  entries[2].kind = kParamSlider;
  entries[2].value.slider = 0.53f;
  entries[3].kind = kParamColour;
  // 0x00336699 is 3368601 in decimal, the text expected below.
  entries[3].value.colour = 0x00336699;
  entries[4].kind = kParamCheckBox;
  // 7 is written as 1, because only on or off is kept.
  entries[4].value.checked = 7;
  entries[5].kind = kParamGroup;
  for (const ParamEntry& e : entries) ASSERT_TRUE(record.AddValue(&e));

  const std::string text = WriteToText(record);
  // Position 0 means the declaration is the very first text in the file.
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" standalone=\"no\" ?>")) << text;
  EXPECT_NE(std::string::npos, text.find("<!-- Effect's Preset File -->"));
  EXPECT_NE(std::string::npos,
            text.find("<Preset Name=\"N\" LibraryName=\"Veltrane Tintwell\" EffectName=\"Oil\">"));
  EXPECT_NE(std::string::npos, text.find("<parameter type=\"0\" x=\"0.250000\" y=\"0.500000\" />"));
  EXPECT_NE(std::string::npos, text.find("<parameter type=\"1\" value=\"3\" />"));
  EXPECT_NE(std::string::npos, text.find("<parameter type=\"2\" value=\"0.530000\" />"));
  EXPECT_NE(std::string::npos, text.find("<parameter type=\"3\" value=\"3368601\" />"));
  EXPECT_NE(std::string::npos, text.find("<parameter type=\"4\" value=\"1\" />"));
  EXPECT_NE(std::string::npos, text.find("<parameter type=\"5\" />"));
}

// A host that sets a decimal comma must not change what is written or read.
TEST(PresetFileTest, NumbersIgnoreTheProcessLocale) {
  // Locale names differ between C libraries, so several spellings are tried.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"};
  const char* set = nullptr;
  for (const char* name : names)
    if ((set = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
  // If no locale sets a decimal comma, the test cannot show anything and is skipped.
  if (!set || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
    std::setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "no locale with a decimal comma here";
  }
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  ParamEntry slider{};
  slider.kind = kParamSlider;
  slider.value.slider = 0.53f;
  record.AddValue(&slider);
  const std::string text = WriteToText(record);
  PresetRecord read;
  const bool ok = ReadText(Document("<parameter type=\"2\" value=\"0.530000\"/>"), &read);
  // The locale is restored before any assertion, because a failing ASSERT returns early and would
  // otherwise leave the comma locale set for later tests.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_NE(std::string::npos, text.find("value=\"0.530000\"")) << text;
  ASSERT_TRUE(ok);
  EXPECT_FLOAT_EQ(0.53f, read.values[0].value.slider);
}

struct ReadCase {
  const char* name;
  std::string text;
  bool reads;
  int32_t count;
};

TEST(PresetFileTest, ReaderTable) {
  std::string many;
  // 150 choice entries exceed the 100 a record holds; the reader keeps the first 100 and still
  // accepts the file.
  for (int i = 0; i < 150; ++i) many += "<parameter type=\"1\" value=\"" + std::to_string(i) + "\"/>";
  const ReadCase cases[] = {
      {"not XML", "this is not a preset", false, 0},
      {"no Preset root", "<?xml version=\"1.0\" ?><Other><parameter type=\"2\" value=\"0.5\"/></Other>",
       false, 0},
      {"no parameter", Document(""), false, 0},
      {"only foreign elements", Document("<value type=\"2\" value=\"0.5\"/>"), false, 0},
      {"150 entries keep 100", Document(many), true, 100},
      {"a foreign element after the first parameter counts",
       Document("<parameter type=\"2\" value=\"0.5\"/><knob type=\"1\" value=\"2\"/>"), true, 2},
      {"missing type reads as a point", Document("<parameter x=\"0.5\" y=\"0.25\"/>"), true, 1},
      {"unknown kind carries no value", Document("<parameter type=\"9\" value=\"17\"/>"), true, 1},
      {"nan", Document("<parameter type=\"2\" value=\"nan\"/>"), false, 0},
      {"inf", Document("<parameter type=\"0\" x=\"inf\" y=\"0\"/>"), false, 0},
      {"1e39 overflows a float", Document("<parameter type=\"0\" x=\"1e39\" y=\"0\"/>"), false, 0},
      {"slider above 2", Document("<parameter type=\"2\" value=\"2.5\"/>"), false, 0},
      {"slider below -1", Document("<parameter type=\"2\" value=\"-1.5\"/>"), false, 0},
      {"slider at the bounds", Document("<parameter type=\"2\" value=\"-1\"/><parameter type=\"2\" value=\"2\"/>"),
       true, 2},
      {"negative choice", Document("<parameter type=\"1\" value=\"-1\"/>"), false, 0},
      {"colour above 0xFFFFFF", Document("<parameter type=\"3\" value=\"16777216\"/>"), false, 0},
      {"negative colour", Document("<parameter type=\"3\" value=\"-5\"/>"), false, 0},
      {"text for a number", Document("<parameter type=\"1\" value=\"two\"/>"), false, 0},
      {"text after a number", Document("<parameter type=\"2\" value=\"0.5px\"/>"), false, 0},
      {"text for a kind", Document("<parameter type=\"slider\" value=\"0.5\"/>"), false, 0},
      {"a multi-byte sequence cut off by the end", "<Preset Name=\"a\"><parameter type=\"3\" value=\"33\xe2",
       false, 0},
  };
  for (const ReadCase& c : cases) {
    PresetRecord record;
    // The record is filled and copied so that a refused read can be shown to have changed no byte
    // of it.
    std::memset(&record, 0x33, sizeof(record));
    const PresetRecord before = record;
    EXPECT_EQ(c.reads, ReadText(c.text, &record)) << c.name;
    if (c.reads) {
      EXPECT_EQ(c.count, record.count) << c.name;
    } else {
      EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record))) << c.name << ": record changed";
    }
  }
}

// A check box reads as on for any value but 0, as a byte of 1; a value that is
// no number at all still refuses the file.
TEST(PresetFileTest, CheckBoxValuesOtherThanZeroReadAsOne) {
  // 256 and -1 read as 1, which shows the value is tested for nonzero before being stored as a
  // byte, not truncated to one.
  PresetRecord record;
  ASSERT_TRUE(ReadText(Document("<parameter type=\"4\" value=\"2\"/><parameter type=\"4\" value=\"-1\"/>"
                                "<parameter type=\"4\" value=\"0\"/><parameter type=\"4\" value=\"1\"/>"
                                "<parameter type=\"4\" value=\"256\"/>"),
                       &record));
  ASSERT_EQ(5, record.count);
  const uint8_t expected[] = {1, 1, 0, 1, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(kParamCheckBox, record.values[i].kind) << i;
    EXPECT_EQ(expected[i], record.values[i].value.checked) << i;
  }
  EXPECT_FALSE(ReadText(Document("<parameter type=\"4\" value=\"on\"/>"), &record));
}

// An element without value attributes stores a defined value, never the
// previous element's.
TEST(PresetFileTest, MissingValuesReadAsZero) {
  PresetRecord record;
  ASSERT_TRUE(ReadText(Document("<parameter type=\"1\" value=\"4\"/><parameter type=\"1\"/>"
                                "<parameter type=\"0\" x=\"0.5\"/><parameter type=\"3\"/>"),
                       &record));
  ASSERT_EQ(4, record.count);
  EXPECT_EQ(4, record.values[0].value.choice);
  EXPECT_EQ(0, record.values[1].value.choice);
  // A point with only x has y set to zero.
  EXPECT_EQ(0.5f, record.values[2].value.point.x);
  EXPECT_EQ(0.0f, record.values[2].value.point.y);
  EXPECT_EQ(0, record.values[3].value.colour);
  EXPECT_STREQ("Mine", record.Name);
}

TEST(PresetFileTest, LongNamesAreCutToTheField) {
  const std::string name(400, 'q');
  PresetRecord record;
  // A document with no XML declaration and no library or effect name attributes is still accepted,
  // and the missing names read as empty.
  ASSERT_TRUE(ReadText("<Preset Name=\"" + name + "\"><parameter type=\"5\"/></Preset>", &record));
  // 400 characters are cut to 259, which leaves room for the terminator.
  EXPECT_EQ(std::string(259, 'q'), record.Name);
  EXPECT_STREQ("", record.LibraryName);
  EXPECT_STREQ("", record.EffectName);
}

TEST(PresetFileTest, MatchNeedsLibraryEffectAndKindsInOrder) {
  FactoryLibrary library;
  IVideoEffect* watercolor = NewEffect(kEffectWatercolor);
  ASSERT_NE(nullptr, watercolor);
  PresetRecord good;
  ASSERT_TRUE(DefaultsRecord(watercolor, kLibrary, &good));
  watercolor->Release();

  EXPECT_TRUE(CheckPresetMatch(&library, kEffectWatercolor, &good));
  // A record with more entries than the effect has parameters still matches; fewer entries, a
  // different kind at any index, or a different effect name does not.
  PresetRecord more = good;
  ParamEntry extra{};
  ASSERT_TRUE(more.AddValue(&extra));
  EXPECT_TRUE(CheckPresetMatch(&library, kEffectWatercolor, &more)) << "extra entries are allowed";

  PresetRecord fewer = good;
  --fewer.count;
  EXPECT_FALSE(CheckPresetMatch(&library, kEffectWatercolor, &fewer));
  PresetRecord kind = good;
  kind.values[2].kind = kParamChoice;
  EXPECT_FALSE(CheckPresetMatch(&library, kEffectWatercolor, &kind));
  PresetRecord other = good;
  other.SetEffectName("Colored Pencil");
  EXPECT_FALSE(CheckPresetMatch(&library, kEffectWatercolor, &other));
  PresetRecord lower = good;
  lower.SetEffectName("watercolor");
  EXPECT_FALSE(CheckPresetMatch(&library, kEffectWatercolor, &lower)) << "names compare exactly";
  // A library whose name differs from the record's library name refuses the record.
  FactoryLibrary stranger("Veltrane Tintwell 2");
  EXPECT_FALSE(CheckPresetMatch(&stranger, kEffectWatercolor, &good));
  EXPECT_FALSE(CheckPresetMatch(&library, 99, &good)) << "no effect, no match";

  // With no library, any record that has at least one entry matches; a record with no entries, or
  // a null record, never matches.
  EXPECT_TRUE(CheckPresetMatch(nullptr, 0, &good)) << "without a library: any entry";
  PresetRecord empty;
  std::memset(&empty, 0, sizeof(empty));
  EXPECT_FALSE(CheckPresetMatch(nullptr, 0, &empty));
  EXPECT_FALSE(CheckPresetMatch(&library, kEffectWatercolor, nullptr));
}

TEST(PresetFileTest, ChoicesMustBeAmongTheEffectsChoices) {
  testing::ChoiceEffect effect;
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  ParamEntry entry{};
  entry.kind = kParamChoice;
  record.AddValue(&entry);
  // The test effect accepts choices 0 and 2 but refuses 3.
  for (int32_t choice : {0, 2}) {
    record.values[0].value.choice = choice;
    EXPECT_TRUE(PresetChoicesInRange(&effect, record)) << choice;
  }
  record.values[0].value.choice = 3;
  EXPECT_FALSE(PresetChoicesInRange(&effect, record));
}

TEST(PresetFileTest, ExtensionAndFilter) {
  struct Case {
    const char* library;
    int32_t effect;
    const wchar_t* extension;
  } cases[] = {
      {"Veltrane Tintwell", 0, L"fxqxba"},  {"Veltrane Tintwell", 3, L"fxqxbd"},
      {"Veltrane Tintwell", 11, L"fxqxbl"}, {"Veltrane Tintwell ", 1, L"fxunkb"},
      {"Other", 2, L"fxunkc"},              {nullptr, 5, L"prs"},
  };
  // For the expected library name, the last letter steps with the effect index (0 gives a, 3 gives
  // d, 11 gives l). Any other library name gives the fxunk form, and a null library gives "prs".
  for (const Case& c : cases) {
    std::wstring extension;
    EXPECT_TRUE(BuildPresetExtension(c.library, c.effect, &extension));
    EXPECT_EQ(std::wstring(c.extension), extension) << (c.library ? c.library : "(none)");
  }
  std::wstring extension;
  // Indices below 0 or too large are refused.
  EXPECT_FALSE(BuildPresetExtension(kLibrary, -1, &extension));
  EXPECT_FALSE(BuildPresetExtension(kLibrary, 200, &extension));

  std::wstring filter;
  ASSERT_TRUE(BuildPresetFilter(L"Preset Files", kLibrary, 3, &filter));
  // The filter holds embedded NULs and ends with two of them, so the length of 34 is given
  // explicitly to keep them in the std::wstring.
  EXPECT_EQ(std::wstring(L"Preset Files (*.fxqxbd)\0*.fxqxbd\0\0", 34), filter);
  ASSERT_TRUE(BuildPresetFilter(L"Preset Files", nullptr, 3, &filter));
  // With no library, the builder still succeeds but produces an empty filter.
  EXPECT_TRUE(filter.empty());
}

}  // namespace
}  // namespace tw
