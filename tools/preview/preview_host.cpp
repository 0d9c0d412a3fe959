/*
 * Adapts the effect's parameter table to a host the effect can query. The constructor reads
 * descriptors and defaults. UsePreset and Set change the stored entries, and GetParam and SetParam
 * pass them to and from the effect by index, checked against the kind the effect asks for.
 * ValueText writes an entry in the text form Set reads.
 */
#include "tools/preview/preview_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace preview {

PreviewHost::PreviewHost(tw::IVideoEffect* effect) : effect_(effect) {
  // The first index that yields no descriptor ends the table, so parameters_[i] always holds the
  // effect's parameter i.
  for (int32_t i = 0;; ++i) {
    Parameter p{};
    if (!effect->GetParamInfo(i, &p.descriptor)) break;
    p.entry.value = p.descriptor.defaultValue;
    p.entry.kind = p.descriptor.kind;
    parameters_.push_back(p);
  }
}

bool PreviewHost::UsePreset(int32_t preset) {
  // A preset counts as existing only when it has a name. Its values overwrite every stored entry,
  // so a preset must be taken before any Set whose value should stay.
  if (!effect_->GetPresetName(preset)) return false;
  for (size_t i = 0; i < parameters_.size(); ++i)
    effect_->GetPresetValue(preset, static_cast<int32_t>(i), &parameters_[i].entry.value);
  return true;
}

bool PreviewHost::Set(const std::string& name, const std::string& text, std::string* error) {
  for (Parameter& p : parameters_) {
    if (strcasecmp(p.descriptor.name, name.c_str()) != 0) continue;
    const char* s = text.c_str();
    char* end = nullptr;
    tw::ParamValue& v = p.entry.value;
    switch (p.descriptor.kind) {
      case tw::kParamSlider:
        v.slider = std::strtof(s, &end);
        break;
      case tw::kParamChoice:
        // Labels are tried before numbers, so a choice labelled "2" is picked by its label rather
        // than read as index 2. A label match returns at once and skips the read check below.
        for (int32_t c = 0; c < p.descriptor.choiceCount && c < tw::kMaxChoices; ++c)
          if (strcasecmp(p.descriptor.choiceLabels[c], s) == 0) {
            v.choice = c;
            return true;
          }
        v.choice = static_cast<int32_t>(std::strtol(s, &end, 10));
        break;
      case tw::kParamColour: {
        // One leading '#' is skipped and the rest is read as hex: "#FF8000" gives 0xFF8000. The
        // next line stores this as 0x0080FF, with red in the low byte, which is the order
        // ValueText reads back.
        const long rgb = std::strtol(s + (*s == '#'), &end, 16);
        v.colour = static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        break;
      }
      case tw::kParamCheckBox:
        // Any text other than 0, off or no (case ignored) turns the box on, the empty text
        // included.
        v.checked = !(text == "0" || strcasecmp(s, "off") == 0 || strcasecmp(s, "no") == 0);
        return true;
      default:
        *error = name + " takes no value";
        return false;
    }
    // Rejects text with no number, or with characters after it: for "0.5x", end stops at the x.
    if (end == s || *end != '\0') {
      *error = "cannot read \"" + text + "\" as a value of " + name;
      return false;
    }
    return true;
  }
  *error = "the effect has no parameter named \"" + name + "\"";
  return false;
}

tw::HResult PreviewHost::QueryInterface(const tw::Guid& iid, void** out) {
  // Like most editors, the tool offers no allocator of its own.
  if (tw::IsEqualGuid(iid, tw::kIidIUnknown) || tw::IsEqualGuid(iid, tw::kIidIVideoHost)) {
    *out = this;
    return tw::kOk;
  }
  *out = nullptr;
  return tw::kNoInterface;
}

bool PreviewHost::GetParam(int32_t index, tw::ParamEntry* out, int32_t kind) {
  if (index < 0 || static_cast<size_t>(index) >= parameters_.size()) return false;
  const tw::ParamEntry& entry = parameters_[static_cast<size_t>(index)].entry;
  if (entry.kind != kind) return false;
  *out = entry;
  return true;
}

bool PreviewHost::SetParam(int32_t index, const tw::ParamEntry* in, int32_t kind) {
  if (index < 0 || static_cast<size_t>(index) >= parameters_.size() || in->kind != kind) return false;
  parameters_[static_cast<size_t>(index)].entry = *in;
  return true;
}

void PreviewHost::GetHostInfo(tw::HostInfo* out) {
  *out = tw::HostInfo{"PREVIEW", L"", 1, 0};
}

std::string ValueText(const Parameter& p) {
  char text[64] = "";
  const tw::ParamValue& v = p.entry.value;
  switch (p.descriptor.kind) {
    case tw::kParamSlider: std::snprintf(text, sizeof text, "%g", v.slider); break;
    case tw::kParamChoice:
      if (v.choice >= 0 && v.choice < p.descriptor.choiceCount && v.choice < tw::kMaxChoices)
        std::snprintf(text, sizeof text, "%.20s", p.descriptor.choiceLabels[v.choice]);
      else
        std::snprintf(text, sizeof text, "%d", v.choice);
      break;
    case tw::kParamColour:
      std::snprintf(text, sizeof text, "#%02X%02X%02X", v.colour & 0xFF, (v.colour >> 8) & 0xFF,
                    (v.colour >> 16) & 0xFF);
      break;
    case tw::kParamCheckBox: std::snprintf(text, sizeof text, "%s", v.checked ? "on" : "off"); break;
    default: break;
  }
  return text;
}

}  // namespace preview
