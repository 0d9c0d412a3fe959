// preview: renders a transition of one of the library's effects between two
// pictures into a PNG contact sheet, one labelled frame per step of progress.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "primitives/core/cpu.h"
#include "tools/preview/contact_sheet.h"
#include "tools/preview/frame_size.h"
#include "tools/preview/pictures.h"
#include "tools/preview/png_io.h"
#include "tools/preview/preview_host.h"
#include "tools/preview/render.h"

namespace {

const char kUsage[] =
    "usage: preview [options]\n"
    "  --effect NAME|INDEX   effect to render (default Watercolor)\n"
    "  --preset NAME|INDEX   start from a built-in preset instead of the defaults\n"
    "  --set NAME=VALUE      set one parameter (repeatable; after the preset)\n"
    "  --from FILE.png       outgoing picture (default: a built-in harbour)\n"
    "  --to FILE.png         incoming picture (default: a built-in studio wall)\n"
    "  --size WxH            frame size, up to 8192x8192 (default 480x270)\n"
    "  --frames N            frames across the transition (default 8)\n"
    "  --columns N           frames per row of the sheet (default 4)\n"
    "  --fields              render interlaced: each frame as two fields\n"
    "  --output FILE.png     contact sheet (default <effect>.png)\n"
    "  --list                list the effects, or the chosen effect's presets and parameters\n";

// These are the defaults before parsing. An empty preset, from, to or output means the option was
// not given, and later steps test for that.
struct Options {
  std::string effect = "Watercolor", preset, from, to, output;
  std::vector<std::string> sets;
  int width = 480, height = 270, frames = 8, columns = 4;
  bool fields = false, list = false;
};

// The whole text must be consumed, so "8x" fails, and the value must lie in [minimum, 16384]. The
// same check tells an index from a name.
bool ParseInt(const char* text, int minimum, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end || v < minimum || v > 16384) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    // take stores the next argument only when one exists. The comma expression makes the
    // assignment yield true, so a missing value gives false and the option is reported.
    auto take = [&](std::string* into) { return next && (*into = argv[++i], true); };
    bool ok = true;
    if (a == "--effect") ok = take(&o->effect);
    else if (a == "--preset") ok = take(&o->preset);
    else if (a == "--from") ok = take(&o->from);
    else if (a == "--to") ok = take(&o->to);
    else if (a == "--output" || a == "-o") ok = take(&o->output);
    else if (a == "--set") ok = next && (o->sets.push_back(argv[++i]), true);
    else if (a == "--frames") ok = next && ParseInt(argv[++i], 1, &o->frames);
    else if (a == "--columns") ok = next && ParseInt(argv[++i], 1, &o->columns);
    else if (a == "--size") {
      // A bad size gets its own message giving the limits instead of the generic one.
      if (!next || !preview::ParseFrameSize(argv[++i], &o->width, &o->height)) {
        std::fprintf(stderr, "preview: --size takes WxH, W from 1 to %d and H from 2 to %d, not \"%s\"\n",
                     preview::kMaxFrameSide, preview::kMaxFrameSide, next ? next : "");
        return false;
      }
    }
    else if (a == "--fields") o->fields = true;
    else if (a == "--list") o->list = true;
    else if (a == "--help") {
      // Exits at once, so options after --help are never checked.
      std::printf("%s", kUsage);
      std::exit(0);
    }
    else ok = false;
    // An unknown option, or a known one without its value, stops parsing; main then returns 2.
    if (!ok) {
      std::fprintf(stderr, "preview: bad or incomplete option %s\n%s", a.c_str(), kUsage);
      return false;
    }
  }
  return true;
}

// An effect by display name or index; null when there is none (or it is not built yet).
tw::IVideoEffect* FindEffect(const std::string& key) {
  int index = -1;
  // A key that parses as a number is taken only as an index, so it is never compared against
  // names.
  if (ParseInt(key.c_str(), 0, &index)) return tw::NewEffect(index);
  for (int32_t i = 0; i < tw::kEffectCount; ++i) {
    tw::IVideoEffect* e = tw::NewEffect(i);
    if (e && strcasecmp(e->GetName(), key.c_str()) == 0) return e;
    // Each probed effect is released unless it matches; the match is returned, and the caller
    // releases it.
    if (e) e->Release();
  }
  return nullptr;
}

int32_t FindPreset(tw::IVideoEffect* effect, const std::string& key) {
  int index = -1;
  // A numeric key is returned without a range check; main relies on UsePreset's result to reject
  // it or -1.
  if (ParseInt(key.c_str(), 0, &index)) return index;
  for (int32_t i = 0; const char* name = effect->GetPresetName(i); ++i)
    if (strcasecmp(name, key.c_str()) == 0) return i;
  return -1;
}

void List(tw::IVideoEffect* effect, const preview::PreviewHost& host) {
  std::printf("%s presets:\n", effect->GetName());
  for (int32_t i = 0; const char* name = effect->GetPresetName(i); ++i) std::printf("  %d %s\n", i, name);
  std::printf("parameters (current values):\n");
  for (const preview::Parameter& p : host.parameters())
    if (p.descriptor.kind != tw::kParamGroup)
      std::printf("  %-24s %s\n", p.descriptor.name, preview::ValueText(p).c_str());
}

bool LoadPicture(const std::string& path, preview::Picture (*builtIn)(int, int), int w, int h,
                 preview::Picture* picture) {
  // An empty path means the built-in picture drawn at the frame size. A file of another size is
  // rescaled, so both inputs match the frame.
  if (path.empty()) {
    *picture = builtIn(w, h);
    return true;
  }
  std::string error;
  if (!preview::ReadPng(path, picture, &error)) {
    std::fprintf(stderr, "preview: %s\n", error.c_str());
    return false;
  }
  if (picture->width != w || picture->height != h) *picture = preview::Scaled(*picture, w, h);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Exit codes: 2 for bad options, names or settings, 1 for picture I/O or render failures, 0 for
  // success.
  if (!ParseOptions(argc, argv, &o)) return 2;
  prim::InitImagePrimitives();

  tw::IVideoEffect* effect = FindEffect(o.effect);
  if (!effect) {
    std::fprintf(stderr, "preview: no effect \"%s\" is built; these are:\n", o.effect.c_str());
    for (int32_t i = 0; i < tw::kEffectCount; ++i)
      if (tw::IVideoEffect* e = tw::NewEffect(i)) std::fprintf(stderr, "  %d %s\n", i, e->GetName()), e->Release();
    return 2;
  }
  preview::PreviewHost host(effect);
  std::string title = effect->GetName();
  if (!o.preset.empty()) {
    const int32_t preset = FindPreset(effect, o.preset);
    // The preset is applied before the --set values, so individual settings override it.
    if (!host.UsePreset(preset)) {
      std::fprintf(stderr, "preview: %s has no preset \"%s\"\n", effect->GetName(), o.preset.c_str());
      return 2;
    }
    title += std::string(" - ") + effect->GetPresetName(preset);
  }
  for (const std::string& s : o.sets) {
    const size_t eq = s.find('=');
    std::string error;
    // The split is at the first '=', so a value may itself contain '='.
    if (eq == std::string::npos || !host.Set(s.substr(0, eq), s.substr(eq + 1), &error)) {
      std::fprintf(stderr, "preview: --set %s: %s\n", s.c_str(), eq == std::string::npos ? "expected NAME=VALUE" : error.c_str());
      return 2;
    }
  }
  // Listing comes after the preset and --set, so it shows the values they produce.
  if (o.list) {
    List(effect, host);
    effect->Release();
    return 0;
  }

  preview::Picture from, to;
  if (!LoadPicture(o.from, preview::HarbourPicture, o.width, o.height, &from) ||
      !LoadPicture(o.to, preview::StudioPicture, o.width, o.height, &to))
    return 1;

  std::vector<preview::LabelledFrame> frames;
  bool failed = false;
  for (int i = 0; i < o.frames; ++i) {
    // Progress is spread evenly from 0 to 1 inclusive: 5 frames give 0, 0.25, 0.5, 0.75, 1. A
    // single frame renders at the midpoint, which avoids dividing by zero.
    const double progress = o.frames == 1 ? 0.5 : static_cast<double>(i) / (o.frames - 1);
    // The carriage return rewrites one status line on stderr; the newline after the loop ends it.
    std::fprintf(stderr, "\rpreview: %s frame %d of %d (progress %.2f)   ", effect->GetName(), i + 1,
                 o.frames, progress);
    preview::LabelledFrame frame;
    char label[32];
    std::snprintf(label, sizeof label, "P=%.2f", progress);
    frame.label = label;
    // A failed frame keeps its cell, marked FAILED, so the sheet still has one cell per step.
    if (!preview::RenderFrame(effect, &host, from, to, progress, o.fields, preview::Timing(), &frame.picture)) {
      frame.label += " FAILED";
      failed = true;
    }
    frames.push_back(std::move(frame));
  }
  std::fprintf(stderr, "\n");
  if (o.fields) title += " (fields)";
  // Released before writing; only its name, already copied into title, is needed afterwards.
  effect->Release();

  std::string output = o.output;
  if (output.empty()) {
    // The name comes from the title up to " - ", with spaces dropped and letters lower-cased.
    // "Watercolor - X" gives watercolor.png, and with --fields and no preset "Watercolor (fields)"
    // gives watercolor(fields).png.
    for (char c : title.substr(0, title.find(" - ")))
      if (c != ' ') output += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    output += ".png";
  }
  std::string error;
  if (!preview::WritePng(output, preview::ContactSheet(title, frames, o.columns), &error)) {
    std::fprintf(stderr, "preview: %s\n", error.c_str());
    return 1;
  }
  std::printf("preview: wrote %s%s\n", output.c_str(), failed ? " (the effect reported failures)" : "");
  // Returns 1 when any frame failed, even though the sheet was written.
  return failed ? 1 : 0;
}
