// libFuzzer target: any bytes as a preset file. The reader must never crash
// or trip a sanitizer, and whatever it accepts must survive being written and
// read again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/presets/preset_file.h"
#include "tinyxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TiXmlDocument document;
  tw::ParsePresetText(text.c_str(), &document);
  tw::PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  if (!tw::ReadPresetDocument(document, &record)) return 0;

  TiXmlDocument written;
  tw::PresetRecord again;
  std::memset(&again, 0, sizeof(again));
  if (!tw::WritePresetDocument(record, &written) || !tw::ReadPresetDocument(written, &again) ||
      again.count != record.count || std::strcmp(again.Name, record.Name) != 0)
    std::abort();
  return 0;
}
