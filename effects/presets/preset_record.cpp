// The four record operations every deliverable that touches a preset record
// compiles: the record stays a plain fixed-layout structure.
#include <cstring>

#include "effects/engine/contracts.h"

namespace tw {
namespace {

// Clears the whole field, then copies the text with its terminator; a text
// too long for the field is cut so that the field always ends in a terminator.
void SetPresetText(char (&field)[kPresetTextBytes], const char* text) {
  std::memset(field, 0, sizeof(field));
  if (text) std::strncpy(field, text, sizeof(field) - 1);
}

}  // namespace

ParamEntry* PresetRecord::GetValue(int32_t i) {
  if (i < 0 || i >= count || i >= kMaxPresetValues) return nullptr;
  return &values[i];
}

bool PresetRecord::AddValue(const ParamEntry* entry) {
  if (!entry || count < 0 || count >= kMaxPresetValues) return false;
  values[count] = *entry;
  ++count;
  return true;
}

void PresetRecord::SetLibraryName(const char* text) { SetPresetText(LibraryName, text); }

void PresetRecord::SetEffectName(const char* text) { SetPresetText(EffectName, text); }

}  // namespace tw
