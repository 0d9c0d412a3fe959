/*
 * Converts a preset record to and from a TinyXML document and checks a read record against an
 * effect. Writing parses a fixed template and appends one parameter element per entry. Reading
 * fills a local record, checks every value by its kind, and copies the record out only when all of
 * it passed. The file functions wrap these around a FILE the caller opened, reading with the same
 * legacy byte encoding as ParsePresetText.
 */
#include "effects/presets/preset_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/engine/param_table.h"
#include "effects/presets/effect_hold.h"
#include "tinyxml.h"
#include "util/number_text.h"

namespace tw {
namespace {

constexpr const char kTemplate[] =
    "<?xml version=\"1.0\"  standalone='no' >\n<!-- Effect's Preset File -->\n<Preset>\n</Preset>";

// A missing attribute leaves the value as it was (the slot starts cleared);
// present text must be a whole number of the attribute's kind.
template <typename T>
bool ReadNumber(const TiXmlElement& element, const char* name, T* value) {
  const char* text = element.Attribute(name);
  return !text || ParseWhole(text, value);
}

// Rejects non-finite doubles and doubles that overflow float: 1e39 is finite as a double but
// becomes infinity as a float, so it fails and leaves *out untouched.
bool FiniteFloat(double value, float* out) {
  const float f = static_cast<float>(value);
  if (!std::isfinite(value) || !std::isfinite(f)) return false;
  *out = f;
  return true;
}

// One element's value by its kind; false for a value no parameter can hold.
bool ReadEntry(const TiXmlElement& element, ParamEntry* entry) {
  int32_t kind = 0;
  if (!ReadNumber(element, "type", &kind)) return false;
  entry->kind = kind;
  // Clearing the union first means a missing value attribute reads as zero, and bytes a kind does
  // not use stay zero.
  std::memset(&entry->value, 0, sizeof(entry->value));
  switch (kind) {
    case kParamPoint: {
      double x = 0, y = 0;
      return ReadNumber(element, "x", &x) && ReadNumber(element, "y", &y) &&
             FiniteFloat(x, &entry->value.point.x) && FiniteFloat(y, &entry->value.point.y);
    }
    case kParamChoice:
      return ReadNumber(element, "value", &entry->value.choice) && entry->value.choice >= 0;
    case kParamSlider: {
      double v = 0;
      return ReadNumber(element, "value", &v) && FiniteFloat(v, &entry->value.slider) &&
             entry->value.slider >= kSliderLowest && entry->value.slider <= kSliderHighest;
    }
    case kParamColour:
      return ReadNumber(element, "value", &entry->value.colour) && entry->value.colour >= 0 &&
             entry->value.colour <= 0xFFFFFF;
    case kParamCheckBox: {
      int32_t v = 0;
      if (!ReadNumber(element, "value", &v)) return false;
      // Any nonzero number counts as checked, so 5 is stored as 1.
      entry->value.checked = v != 0 ? 1 : 0;
      return true;
    }
    default:
      return true;  // groups and unknown kinds carry no value
  }
}

void CopyName(const TiXmlElement& element, const char* name, char (&field)[kPresetTextBytes]) {
  std::memset(field, 0, sizeof(field));
  // A long name is cut one byte short of the field, so the cleared last byte stays its terminator;
  // a missing attribute leaves the field empty.
  if (const char* text = element.Attribute(name)) std::strncpy(field, text, sizeof(field) - 1);
}

// Null on either side counts as different, so a library or effect that reports no name never
// matches.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

bool WritePresetDocument(const PresetRecord& record, TiXmlDocument* document) {
  document->Parse(kTemplate);
  TiXmlElement* root = document->FirstChildElement("Preset");
  if (!root) return false;
  root->SetAttribute("Name", record.Name);
  root->SetAttribute("LibraryName", record.LibraryName);
  root->SetAttribute("EffectName", record.EffectName);
  // Clamps the count into 0..kMaxPresetValues, so a negative count writes no parameters and the
  // loop never reads past the values array.
  const int32_t count = record.count < 0 ? 0 : std::min<int32_t>(record.count, kMaxPresetValues);
  for (int32_t i = 0; i < count; ++i) {
    const ParamEntry& entry = record.values[i];
    TiXmlElement parameter("parameter");
    parameter.SetAttribute("type", entry.kind);
    switch (entry.kind) {
      case kParamPoint:
        parameter.SetAttribute("x", FixedText(entry.value.point.x));
        parameter.SetAttribute("y", FixedText(entry.value.point.y));
        break;
      case kParamChoice: parameter.SetAttribute("value", entry.value.choice); break;
      case kParamSlider: parameter.SetAttribute("value", FixedText(entry.value.slider)); break;
      case kParamColour: parameter.SetAttribute("value", entry.value.colour); break;
      case kParamCheckBox: parameter.SetAttribute("value", entry.value.checked ? 1 : 0); break;
      default: break;
    }
    if (!root->InsertEndChild(parameter)) return false;
  }
  return true;
}

bool ReadPresetDocument(const TiXmlDocument& document, PresetRecord* record) {
  const TiXmlElement* root = document.FirstChildElement("Preset");
  if (!root || !record) return false;
  PresetRecord read;
  // Built in a local, zeroed record so that a failure anywhere below leaves the caller's record as
  // it was.
  std::memset(&read, 0, sizeof(read));
  CopyName(*root, "Name", read.Name);
  CopyName(*root, "LibraryName", read.LibraryName);
  CopyName(*root, "EffectName", read.EffectName);
  // The first `parameter` and every element after it, whatever its name; at
  // most as many as the record holds.
  for (const TiXmlElement* element = root->FirstChildElement("parameter"); element;
       element = element->NextSiblingElement()) {
    ParamEntry entry;
    if (!ReadEntry(*element, &entry)) return false;
    // Entries past the record's capacity are still checked, so a bad value there fails the read,
    // but they are dropped.
    if (read.count < kMaxPresetValues) read.values[read.count++] = entry;
  }
  if (read.count == 0) return false;
  *record = read;
  return true;
}

bool WritePresetFile(const PresetRecord* record, std::FILE* file) {
  TiXmlDocument document;
  // Flushing and then checking the error flag catch a write that failed inside the stream's buffer
  // after SaveFile returned.
  return record && file && WritePresetDocument(*record, &document) && document.SaveFile(file) &&
         std::fflush(file) == 0 && !std::ferror(file);
}

// Names in preset files are byte strings of the system code page, so the
// parser reads bytes as bytes. This also keeps it from decoding a multi-byte
// sequence cut off by the end of the file, which reads past its buffer.
bool ParsePresetText(const char* text, TiXmlDocument* document) {
  document->Parse(text, nullptr, TIXML_ENCODING_LEGACY);
  return !document->Error();
}

bool ReadPresetFile(PresetRecord* record, std::FILE* file) {
  TiXmlDocument document;
  return record && file && document.LoadFile(file, TIXML_ENCODING_LEGACY) &&
         ReadPresetDocument(document, record);
}

bool CheckPresetMatch(IEffectLibrary* library, int32_t effect, const PresetRecord* record) {
  if (!record) return false;
  // Without a library there is nothing to compare against, so any record holding an entry passes.
  if (!library) return record->count > 0;
  // The effect is created only to read its name and parameter kinds; EffectHold releases it on
  // each return below.
  EffectHold made(library->CreateEffect(effect));
  if (!made.effect) return false;
  if (!SameText(record->LibraryName, library->GetName()) ||
      !SameText(record->EffectName, made.effect->GetName()))
    return false;
  // Walks the effect's parameters until GetParamInfo refuses an index, and each one needs an entry
  // of the same kind at the same position. Example: an effect with a slider and a choice matches a
  // record holding slider, choice, point, because index 2 ends the walk.
  for (int32_t i = 0; i < kMaxPresetValues + 1; ++i) {
    ParamDescriptor descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    if (!made.effect->GetParamInfo(i, &descriptor)) return true;
    if (i >= record->count || record->values[i].kind != descriptor.kind) return false;
  }
  return true;
}

bool PresetChoicesInRange(IVideoEffect* effect, const PresetRecord& record) {
  for (int32_t i = 0; i < record.count && i < kMaxPresetValues; ++i) {
    if (record.values[i].kind != kParamChoice) continue;
    ParamDescriptor descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    // An index the effect does not describe ends the check with true. Only a choice entry facing a
    // choice parameter is compared: with choiceCount 3, values 0 to 2 pass and 3 fails.
    if (!effect->GetParamInfo(i, &descriptor)) return true;
    if (descriptor.kind == kParamChoice && record.values[i].value.choice >= descriptor.choiceCount)
      return false;
  }
  return true;
}

bool BuildPresetExtension(const char* libraryName, int32_t effect, std::wstring* extension) {
  if (!libraryName) {
    *extension = L"prs";
    return true;
  }
  // Only indices 0 to 25 have a letter. Outside them the fallback extension is still set, but the
  // call reports failure.
  if (effect < 0 || effect >= 26) {
    *extension = L"prs";
    return false;
  }
  // One row per product line; the comparison includes the terminator.
  const bool known = std::strcmp(libraryName, "Veltrane Tintwell") == 0;
  *extension = known ? L"fxqxb" : L"fxunk";
  extension->push_back(static_cast<wchar_t>(L'a' + effect));
  return true;
}

bool BuildPresetFilter(const wchar_t* label, const char* libraryName, int32_t effect,
                       std::wstring* filter) {
  filter->clear();
  if (!libraryName) return true;
  std::wstring extension;
  if (!BuildPresetExtension(libraryName, effect, &extension)) return false;
  *filter = std::wstring(label ? label : L"") + L" (*." + extension + L")";
  // The dialog filter is a list of NUL-separated label and pattern pairs ended by an empty string,
  // hence the two trailing NULs. Example: "label (*.fxunka)", NUL, "*.fxunka", NUL, NUL.
  filter->push_back(L'\0');
  *filter += L"*." + extension;
  filter->push_back(L'\0');
  filter->push_back(L'\0');
  return true;
}

}  // namespace tw
