/*
 * Runs the preset load and save commands. Each one shows a file dialog through the desktop seam
 * and stamps the record's names from the library and a freshly created effect. It then opens the
 * file by its wide name and writes or reads it through the preset file functions. Both return 0 on
 * success and 1 for an error shown as a warning; Load also returns 2, with its own message, for a
 * preset of another effect. TranslationHelper supplies the dialog texts when a language is given.
 */
#include "effects/presets/preset_saver_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "effects/presets/effect_hold.h"
#include "effects/presets/preset_file.h"

namespace tw {
namespace {

constexpr wchar_t kSaveErrorText[] =
    L"Sorry, can't save preset.\nPossible reason: access denied or disk is full.";
constexpr wchar_t kSaveErrorTitle[] = L"Preset save error";
constexpr wchar_t kLoadErrorText[] =
    L"Sorry, can't open the preset specified.\nPossible reason: access denied or file is corrupted.";
constexpr wchar_t kLoadErrorTitle[] = L"Preset load error";
constexpr wchar_t kMismatchTitle[] = L"Preset open warning";

std::wstring Widen(const char* text) {
  if (!text || !*text) return std::wstring();
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  // The length counts the terminator, so "ab" gives 3 and the resize keeps 2 characters.
  wide.resize(static_cast<size_t>(length) - 1);
  return wide;
}

// The dialog texts and filter of one call, English or translated.
struct DialogTexts {
  std::wstring title;
  std::wstring filter;
  std::wstring extension;
};

DialogTexts MakeTexts(TranslationHelper& translation, IEffectLibrary* library, int32_t effect,
                      const char* language, const char* englishTitle, const char* translatedTitle) {
  const char* name = library ? library->GetName() : nullptr;
  DialogTexts texts;
  BuildPresetExtension(name, effect, &texts.extension);
  if (!language) {
    texts.title = Widen(englishTitle);
    BuildPresetFilter(L"Preset Files", name, effect, &texts.filter);
  } else {
    translation.Use(language, library);
    // The title is copied into a string before the next Translate call, which overwrites the
    // helper's single buffer.
    texts.title = translation.Translate(translatedTitle);
    BuildPresetFilter(translation.Translate("Preset Files"), name, effect, &texts.filter);
  }
  return texts;
}

// Files are opened by their UTF-16 name: a name the ANSI code page cannot
// spell exactly must never address another file.
std::FILE* OpenByName(const wchar_t* path, const wchar_t* mode) { return _wfopen(path, mode); }

}  // namespace

TranslationHelper::TranslationHelper() : language_{'e', 'n', 0, 0}, text_{}, source_(nullptr) {}

void* TranslationHelper::DeleteThis(uint32_t flags) {
  this->~TranslationHelper();
  if (flags & 1) ::operator delete(this);
  return this;
}

void TranslationHelper::Use(const char* language, IUnknown* source) {
  source_ = source;
  // Only a two-letter code is taken, so "fra" or null falls back to "en". Byte 3 stays zero from
  // the constructor, so all four bytes handed to the translator are defined.
  if (language && std::strlen(language) == 2) {
    language_[0] = language[0];
    language_[1] = language[1];
  } else {
    language_[0] = 'e';
    language_[1] = 'n';
  }
  language_[2] = 0;
}

const wchar_t* TranslationHelper::Translate(const char* english) {
  std::memset(text_, 0, sizeof(text_));
  constexpr int32_t kChars = sizeof(text_) / sizeof(text_[0]);
  if (source_) {
    ITextTranslator* translator = nullptr;
    if (source_->QueryInterface(kIidITextTranslator, reinterpret_cast<void**>(&translator)) == kOk &&
        translator) {
      // The last slot is forced to zero whatever the translator wrote. A count of 0 or less
      // discards its output and falls back to the widened English text.
      const int32_t written = translator->Translate(language_, 4, english, text_, kChars);
      translator->Release();
      text_[kChars - 1] = 0;
      if (written > 0) return text_;
      std::memset(text_, 0, sizeof(text_));
    }
  }
  if (english) {
    const std::wstring wide = Widen(english);
    // copy stops at kChars - 1 characters, so the zeroed last slot remains the terminator.
    wide.copy(text_, kChars - 1);
  }
  return text_;
}

int32_t CPresetSaver::Save(HWND owner, IEffectLibrary* library, int32_t effect,
                           PresetRecord* record, const char* language) {
  // A null record fails without any dialog but still shows the save warning below.
  int32_t result = record ? 0 : 1;
  const DialogTexts texts =
      MakeTexts(translation_, library, effect, language, "Save Preset", "Save Preset As");
  wchar_t path[kPresetPathChars] = {};
  if (record && desktop_.SaveFile(path, owner, texts.title.c_str(), texts.filter.c_str(),
                                  texts.extension.c_str())) {
    result = 1;
    // A dialog that reports success with an empty path is treated as an error; it is warned about
    // here and returned at once.
    if (path[0] == 0) {
      desktop_.ShowWarning(kSaveErrorText, kSaveErrorTitle);
      return 1;
    }
    if (library) {
      EffectHold made(library->CreateEffect(effect));
      if (made.effect) {
        // Names are stamped only when the effect can be created; otherwise the record keeps the
        // names it had.
        record->SetLibraryName(library->GetName());
        record->SetEffectName(made.effect->GetName());
      }
    }
    if (std::FILE* file = OpenByName(path, L"wb")) {
      if (WritePresetFile(record, file)) result = 0;
      // A failing close counts as a failed save even after a good write.
      if (std::fclose(file) != 0) result = 1;
    }
  }
  if (result == 1) desktop_.ShowWarning(kSaveErrorText, kSaveErrorTitle);
  return result;
}

int32_t CPresetSaver::Load(HWND owner, IEffectLibrary* library, int32_t effect,
                           PresetRecord* record, const char* language) {
  int32_t result = record ? 0 : 1;
  const DialogTexts texts =
      MakeTexts(translation_, library, effect, language, "Load Preset", "Open Preset");
  EffectHold made(nullptr);
  wchar_t path[kPresetPathChars] = {};
  if (record) {
    if (!desktop_.OpenFile(path, owner, texts.title.c_str(), texts.filter.c_str(),
                           texts.extension.c_str()))
      return 0;  // cancelled: no message
    result = 1;
    if (path[0] == 0) {
      desktop_.ShowWarning(kLoadErrorText, kLoadErrorTitle);
      return 1;
    }
    if (library) {
      made.effect = library->CreateEffect(effect);
      if (made.effect) {
        // A successful read replaces the whole record, so these names survive only when the read
        // fails.
        record->SetLibraryName(library->GetName());
        record->SetEffectName(made.effect->GetName());
      }
    }
    if (std::FILE* file = OpenByName(path, L"rb")) {
      if (ReadPresetFile(record, file)) result = 0;
      std::fclose(file);
    }
    if (result == 0) {
      if (!CheckPresetMatch(library, effect, record))
        result = 2;
      else if (made.effect && !PresetChoicesInRange(made.effect, *record))
        result = 1;  // a choice the effect does not offer: the file is not valid
    }
  }
  // Without an effect every failure, a mismatch included, becomes 1, so the mismatch message below
  // always has an effect to name.
  if (!made.effect && result != 0) result = 1;
  if (result == 1) {
    desktop_.ShowWarning(kLoadErrorText, kLoadErrorTitle);
  } else if (result == 2) {
    // Built to the length of the names the file holds.
    const std::wstring text = L"Error trying to open a " + Widen(record->EffectName) +
                              L" preset. This can only open " + Widen(made.effect->GetName()) +
                              L" presets. Please try again.";
    desktop_.ShowWarning(text.c_str(), kMismatchTitle);
  }
  return result;
}

void* CPresetSaver::DeleteThis(uint32_t flags) {
  this->~CPresetSaver();
  if (flags & 1) ::operator delete(this);
  return this;
}

IPresetSaver* NewPresetSaver() {
  // One desktop object is shared by every saver and lives until the process ends, so savers only
  // hold a reference to it.
  static CShellDialog desktop;
  return new (std::nothrow) CPresetSaver(desktop);
}

}  // namespace tw
