// The library's preset saver: asks the user for a file and writes or reads
// one effect's values (preset_file.h), with English texts unless a translator
// is offered.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"
#include "effects/engine/unknown_bodies.h"
#include "effects/presets/preset_desktop_win.h"

namespace tw {

// Offered by an outside object through its QueryInterface; nothing in this
// system implements it. Slot 4 writes a translation of `english` into `out`
// and answers more than 0 when it did.
class ITextTranslator : public IUnknown {
 public:
  virtual void Reserved() = 0;
  virtual int32_t Translate(const char* language, int32_t languageBytes, const char* english,
                            wchar_t* out, int32_t outChars) = 0;

 protected:
  ~ITextTranslator() = default;
};

class TranslationHelper {
 public:
  TranslationHelper();
  virtual void* DeleteThis(uint32_t flags);  // deleting destructor; bit 0 frees the memory

  // Selects the language (two letters, else "en") and the object asked for a
  // translator; not owned.
  void Use(const char* language, IUnknown* source);
  // The translation of `english`, or the text itself widened through the ANSI
  // code page; the helper's own buffer, valid until the next call.
  const wchar_t* Translate(const char* english);

 private:
  char language_[4];
  wchar_t text_[2048];
  IUnknown* source_;
};

class CPresetSaver final : public Counted<CPresetSaver, IPresetSaver, kIidIPresetSaver> {
 public:
  explicit CPresetSaver(PresetDesktop& desktop) : desktop_(desktop) {}
  ~CPresetSaver() = default;

  int32_t Load(HWND owner, IEffectLibrary* library, int32_t effect, PresetRecord* record,
               const char* language) override;
  int32_t Save(HWND owner, IEffectLibrary* library, int32_t effect, PresetRecord* record,
               const char* language) override;
  void* DeleteThis(uint32_t flags) override;

 private:
  PresetDesktop& desktop_;
  TranslationHelper translation_;
};

// A new saver on the real desktop, count 1; null without memory.
IPresetSaver* NewPresetSaver();

}  // namespace tw
