// Preset files: one effect's parameter values in a small XML document. The
// document's form, the reader with its checks, the match check against an
// effect, and the file extension and dialog filter. Portable: the Windows
// saver adds only the dialogs, the messages and the opening of files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "effects/engine/contracts.h"

class TiXmlDocument;

namespace tw {

// Builds the document of a record: declaration, comment, root `Preset` with
// its three names and one `parameter` element per entry.
bool WritePresetDocument(const PresetRecord& record, TiXmlDocument* document);

// Reads a document into the record; false, with the record unchanged, when the
// document has no `Preset` root, no entry, or a value that no effect can hold
// (not a finite number, a negative choice, a check box other than 0 or 1, a
// colour above 0xFFFFFF, a slider outside -1..2, text that is not a number).
bool ReadPresetDocument(const TiXmlDocument& document, PresetRecord* record);

// Parses preset text as the file reader does; false for text that is not XML.
bool ParsePresetText(const char* text, TiXmlDocument* document);

// The same through a file the caller opened ("wb" / "rb"); the caller closes it.
bool WritePresetFile(const PresetRecord* record, std::FILE* file);
bool ReadPresetFile(PresetRecord* record, std::FILE* file);

// True when the record belongs to this library and effect and holds the
// effect's parameter kinds in order (more entries are allowed). Without a
// library: true when the record holds an entry.
bool CheckPresetMatch(IEffectLibrary* library, int32_t effect, const PresetRecord* record);

// True when every choice of the record is one of the effect's choices.
bool PresetChoicesInRange(IVideoEffect* effect, const PresetRecord& record);

// The extension (no dot) for the library's name and the effect index: "fx",
// the product's two letters and kind letter, then 'a' + index; "fxunk" + the
// letter for an unknown library; "prs" without a name. False for an index
// that has no letter.
bool BuildPresetExtension(const char* libraryName, int32_t effect, std::wstring* extension);

// The dialogs' filter: label + " (*.ext)", a terminator, "*.ext" and a second
// terminator; empty without a library name.
bool BuildPresetFilter(const wchar_t* label, const char* libraryName, int32_t effect,
                       std::wstring* filter);

}  // namespace tw
