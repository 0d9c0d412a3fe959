/*
 * Tests CPresetSaver through a ScriptedDesktop that answers its file dialogs and keeps its
 * warnings, inside a folder of its own that each test creates and removes. The expected return
 * codes are 0 for a success or a cancel, 1 for a failure shown with the load or save error, and 2
 * for a file of another effect, shown with a warning naming both effects. Later tests check that
 * the saver asks the library's translator for its text and that its reference counts hold. The
 * last test drives the real dialog and message box from a second thread while the main thread
 * waits inside Load.
 */
#include "effects/presets/preset_saver_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "effects/presets/preset_file.h"
#include "tests/effects/presets/preset_testing.h"

namespace tw {
namespace {

using testing::DefaultsRecord;
using testing::FactoryLibrary;

// Plays the user: answers the file dialogs with a path (or cancels) and keeps
// what the saver showed.
class ScriptedDesktop final : public PresetDesktop {
 public:
  bool OpenFile(wchar_t* path, HWND, const wchar_t* title, const wchar_t* filter,
                const wchar_t* extension) override {
    return Answer(path, title, filter, extension);
  }
  bool SaveFile(wchar_t* path, HWND, const wchar_t* title, const wchar_t* filter,
                const wchar_t* extension) override {
    return Answer(path, title, filter, extension);
  }
  void ShowWarning(const wchar_t* text, const wchar_t* title) override {
    warnings.push_back({text, title});
  }

  bool cancel = false;
  std::wstring choose;
  std::wstring title, filter, extension;
  int dialogs = 0;
  std::vector<std::pair<std::wstring, std::wstring>> warnings;

 private:
  // Shared by both dialogs. The filter is a list of NUL-terminated strings that ends in an extra
  // NUL, so it is copied one character at a time until its last two characters are both zero. For
  // "Preset Files (*.fxqxbl)\0*.fxqxbl\0\0" that gives 23 + 1 + 8 + 1 + 1 = 34 characters. The
  // path is emptied before the cancel check, so a cancelled dialog leaves an empty path and
  // returns false.
  bool Answer(wchar_t* path, const wchar_t* t, const wchar_t* f, const wchar_t* e) {
    ++dialogs;
    title = t;
    extension = e;
    // Starting with one character keeps the loop from reading past a filter whose first character
    // is already NUL: the size check needs at least two characters.
    filter.assign(f, f + 1);
    while (!(filter.size() >= 2 && filter[filter.size() - 1] == 0 && filter[filter.size() - 2] == 0))
      filter.push_back(f[filter.size()]);
    path[0] = 0;
    if (cancel) return false;
    choose.copy(path, kPresetPathChars - 1);
    path[choose.size()] = 0;
    return true;
  }
};

// A folder of its own under the temporary folder, removed with its files.
class PresetSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders. The trailing backslash lets Path append a bare file name.
    folder_ = std::wstring(temp) + L"tintwell-presets-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  // Deletes each entry that FindFirstFileW and FindNextFileW return, then the folder itself.
  // RemoveDirectoryW only succeeds on an empty folder, so this depends on the tests creating files
  // only, never subfolders.
  void TearDown() override {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder_ + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do DeleteFileW((folder_ + found.cFileName).c_str());
      while (FindNextFileW(find, &found));
      FindClose(find);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring Path(const wchar_t* name) const { return folder_ + name; }
  // ASSERT_NE in a void helper ends only this helper, not the calling test. The calling test then
  // goes on with the file missing.
  static void WriteFile(const std::wstring& path, const std::string& text) {
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  static bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // The library and effect names are cleared after the defaults are built. The Save test can then
  // show that the saver fills them in itself. Name is set to "Mine" so that it can be checked
  // after a round trip.
  PresetRecord WatercolorDefaults() {
    IVideoEffect* effect = library_.CreateEffect(kEffectWatercolor);
    PresetRecord record;
    DefaultsRecord(effect, "Veltrane Tintwell", &record);
    effect->Release();
    std::memset(record.LibraryName, 0, sizeof(record.LibraryName));
    std::memset(record.EffectName, 0, sizeof(record.EffectName));
    std::strcpy(record.Name, "Mine");
    return record;
  }

  std::wstring folder_;
  FactoryLibrary library_;
  ScriptedDesktop desktop_;
};

const std::wstring kLoadError =
    L"Sorry, can't open the preset specified.\nPossible reason: access denied or file is corrupted.";
const std::wstring kSaveError =
    L"Sorry, can't save preset.\nPossible reason: access denied or disk is full.";

TEST_F(PresetSaverTest, SaveWritesTheRecordWithTheLibraryAndEffectNames) {
  CPresetSaver saver(desktop_);
  PresetRecord record = WatercolorDefaults();
  desktop_.choose = Path(L"mine.fxqxbl");
  EXPECT_EQ(0, saver.Save(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  EXPECT_TRUE(desktop_.warnings.empty());
  EXPECT_EQ(L"Save Preset", desktop_.title);
  EXPECT_EQ(L"fxqxbl", desktop_.extension);
  // The length is given explicitly because the expected text contains NULs, which would otherwise
  // end the literal early.
  EXPECT_EQ(std::wstring(L"Preset Files (*.fxqxbl)\0*.fxqxbl\0\0", 34), desktop_.filter);
  EXPECT_STREQ("Veltrane Tintwell", record.LibraryName);
  EXPECT_STREQ("Watercolor", record.EffectName);

  PresetRecord loaded;
  std::memset(&loaded, 0, sizeof(loaded));
  EXPECT_EQ(0, saver.Load(nullptr, &library_, kEffectWatercolor, &loaded, nullptr));
  EXPECT_EQ(L"Load Preset", desktop_.title);
  EXPECT_TRUE(desktop_.warnings.empty());
  EXPECT_STREQ("Mine", loaded.Name);
  ASSERT_EQ(record.count, loaded.count);
  // Slider values are compared within 5e-7 rather than exactly, since writing and reading the file
  // need not give back the same bits.
  for (int32_t i = 0; i < record.count; ++i)
    EXPECT_NEAR(record.values[i].value.slider, loaded.values[i].value.slider, 5e-7);
}

TEST_F(PresetSaverTest, CancelGivesZeroWithoutAMessage) {
  CPresetSaver saver(desktop_);
  PresetRecord record = WatercolorDefaults();
  // A copy taken before the calls lets memcmp show that neither a cancelled Save nor a cancelled
  // Load touches the record.
  const PresetRecord before = record;
  desktop_.cancel = true;
  EXPECT_EQ(0, saver.Save(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  EXPECT_EQ(0, saver.Load(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  EXPECT_TRUE(desktop_.warnings.empty());
  EXPECT_EQ(0, std::memcmp(&before, &record, sizeof(record)));
}

TEST_F(PresetSaverTest, FailuresShowTheirMessage) {
  CPresetSaver saver(desktop_);
  PresetRecord record = WatercolorDefaults();

  // No record: no dialog, the error.
  EXPECT_EQ(1, saver.Save(nullptr, &library_, kEffectWatercolor, nullptr, nullptr));
  // A null record fails before any dialog opens, so the dialog counter stays at zero.
  EXPECT_EQ(1, saver.Load(nullptr, &library_, kEffectWatercolor, nullptr, nullptr));
  EXPECT_EQ(0, desktop_.dialogs);
  // A folder that does not exist; an empty answer.
  desktop_.choose = Path(L"missing\\x.fxqxbl");
  EXPECT_EQ(1, saver.Save(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  desktop_.choose.clear();
  EXPECT_EQ(1, saver.Save(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  EXPECT_EQ(1, saver.Load(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  // Not XML; a choice the effect does not offer is a corrupt file too.
  WriteFile(Path(L"junk.fxqxbl"), "not a preset at all");
  desktop_.choose = Path(L"junk.fxqxbl");
  EXPECT_EQ(1, saver.Load(nullptr, &library_, kEffectWatercolor, &record, nullptr));

  // The warnings come in call order: Save with no record, Load with no record, Save to a missing
  // folder, Save with an empty answer, Load with an empty answer, and Load of a file that is not a
  // preset. That puts save errors at 0, 2 and 3 and load errors at 1, 4 and 5.
  ASSERT_EQ(6u, desktop_.warnings.size());
  for (size_t i : {0u, 2u, 3u}) {
    EXPECT_EQ(kSaveError, desktop_.warnings[i].first) << i;
    EXPECT_EQ(L"Preset save error", desktop_.warnings[i].second) << i;
  }
  for (size_t i : {1u, 4u, 5u}) {
    EXPECT_EQ(kLoadError, desktop_.warnings[i].first) << i;
    EXPECT_EQ(L"Preset load error", desktop_.warnings[i].second) << i;
  }
}

TEST_F(PresetSaverTest, AnotherEffectsFileGivesTheWarningNamingBoth) {
  CPresetSaver saver(desktop_);
  // The 300-character effect name checks how the warning treats a name longer than its buffer.
  const std::string longName(300, 'Z');
  WriteFile(Path(L"other.fxqxbc"),
            "<Preset Name=\"x\" LibraryName=\"Veltrane Tintwell\" EffectName=\"Colored Pencil\">"
            "<parameter type=\"2\" value=\"0.5\"/></Preset>");
  WriteFile(Path(L"long.fxqxbc"), "<Preset Name=\"x\" LibraryName=\"Veltrane Tintwell\" EffectName=\"" +
                                      longName + "\"><parameter type=\"2\" value=\"0.5\"/></Preset>");
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  desktop_.choose = Path(L"other.fxqxbc");
  // A file naming another effect gives 2, and the record is not loaded.
  EXPECT_EQ(2, saver.Load(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  desktop_.choose = Path(L"long.fxqxbc");
  EXPECT_EQ(2, saver.Load(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  ASSERT_EQ(2u, desktop_.warnings.size());
  EXPECT_EQ(L"Error trying to open a Colored Pencil preset. This can only open Watercolor presets. "
            L"Please try again.",
            desktop_.warnings[0].first);
  EXPECT_EQ(L"Preset open warning", desktop_.warnings[0].second);
  // Only 259 of the 300 characters reach the warning, so the name is cut to that length before the
  // sentence is built around it.
  EXPECT_EQ(L"Error trying to open a " + std::wstring(259, L'Z') +
                L" preset. This can only open Watercolor presets. Please try again.",
            desktop_.warnings[1].first);
}

// A choice the effect does not offer makes the file invalid: the load error,
// not a silent out-of-range value.
TEST_F(PresetSaverTest, ChoiceOutsideTheEffectsChoicesIsALoadError) {
  CPresetSaver saver(desktop_);
  // FactoryLibrary maps this index to ChoiceEffect, whose only parameter is a choice of three.
  const int32_t chooser = FactoryLibrary::kChoiceEffect;
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  for (const char* value : {"2", "3"}) {
    WriteFile(Path(L"c.fxqxbz"), std::string("<Preset LibraryName=\"Veltrane Tintwell\" "
                                             "EffectName=\"Chooser\"><parameter type=\"1\" value=\"") +
                                     value + "\"/></Preset>");
    desktop_.choose = Path(L"c.fxqxbz");
    // Choices are numbered from zero. "2", the last of the three, loads and gives 0; "3" is out of
    // range and gives 1 with the load error.
    EXPECT_EQ(value[0] == '2' ? 0 : 1, saver.Load(nullptr, &library_, chooser, &record, nullptr))
        << value;
  }
  // Only the out-of-range value produced a warning.
  ASSERT_EQ(1u, desktop_.warnings.size());
  EXPECT_EQ(kLoadError, desktop_.warnings[0].first);
}

// A name that the ANSI code page can only approximate never reaches another
// file: "Łódź" must not overwrite "Lodz".
TEST_F(PresetSaverTest, FilesAreAddressedByTheirUnicodeName) {
  // Wine maps names onto the host's file system through its locale; where
  // that cannot hold the name at all, there is nothing to show.
  const std::wstring probe = Path(L"\u0141\u00f3d\u017a.probe");
  // Creating the probe file first shows whether this file system can hold the name at all. If it
  // cannot, the test is skipped rather than failed.
  HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system cannot hold the name";
  CloseHandle(made);
  CPresetSaver saver(desktop_);
  // The "Lodz" file holds known text. If the Unicode name were narrowed to its nearest ANSI form,
  // the save would overwrite this text.
  WriteFile(Path(L"Lodz.fxqxbl"), "keep me");
  PresetRecord record = WatercolorDefaults();
  desktop_.choose = Path(L"\u0141\u00f3d\u017a.fxqxbl");
  EXPECT_EQ(0, saver.Save(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  EXPECT_TRUE(Exists(desktop_.choose));
  std::FILE* kept = _wfopen(Path(L"Lodz.fxqxbl").c_str(), L"rb");
  ASSERT_NE(nullptr, kept);
  // The zeroed buffer is read one byte short of its size, so it always stays terminated for
  // EXPECT_STREQ.
  char text[16] = {};
  std::fread(text, 1, sizeof(text) - 1, kept);
  std::fclose(kept);
  EXPECT_STREQ("keep me", text);
  PresetRecord loaded;
  std::memset(&loaded, 0, sizeof(loaded));
  EXPECT_EQ(0, saver.Load(nullptr, &library_, kEffectWatercolor, &loaded, nullptr));
  EXPECT_EQ(record.count, loaded.count);
}

// A library object that offers a translator.
class Translator final : public ITextTranslator {
 public:
  HResult TW_COMCALL QueryInterface(const Guid&, void** out) override {
    *out = nullptr;
    return kNoInterface;
  }
  // The count starts at zero and rises only through the library's QueryInterface. Getting back to
  // zero at the end shows that each translator handed out was released.
  uint32_t TW_COMCALL AddRef() override { return ++count; }
  uint32_t TW_COMCALL Release() override { return --count; }
  void Reserved() override {}
  // Records each language asked for and returns the English text in brackets, so translated text
  // can be told apart from untranslated text. It copies at most chars - 1 characters but returns
  // the full length.
  int32_t Translate(const char* language, int32_t bytes, const char* english, wchar_t* out,
                    int32_t chars) override {
    languages.push_back(language);
    // Byte and character counts are fixed expectations: 4 and 2048 on every call, whatever
    // language was passed.
    EXPECT_EQ(4, bytes);
    EXPECT_EQ(2048, chars);
    const std::wstring text = L"[" + std::wstring(english, english + std::strlen(english)) + L"]";
    text.copy(out, chars - 1);
    return static_cast<int32_t>(text.size());
  }
  int count = 0;
  std::vector<std::string> languages;
};

class TranslatingLibrary final : public IEffectLibrary {
 public:
  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override {
    // Only the translator interface is offered. It is handed out with a reference added, which the
    // caller must release.
    if (IsEqualGuid(iid, kIidITextTranslator)) {
      *out = static_cast<ITextTranslator*>(&translator);
      translator.AddRef();
      return kOk;
    }
    *out = nullptr;
    return kNoInterface;
  }
  uint32_t TW_COMCALL AddRef() override { return 1; }
  uint32_t TW_COMCALL Release() override { return 1; }
  const char* GetName() override { return "Veltrane Tintwell"; }
  IVideoEffect* CreateEffect(int32_t index) override { return factory.CreateEffect(index); }
  void ShowHelp(HWND, int32_t) override {}
  IProductServices* GetProductServices() override { return nullptr; }
  IFrameProcessor* NewFrameProcessor() override { return nullptr; }
  IPresetSaver* NewPresetSaver() override { return nullptr; }
  Translator translator;
  FactoryLibrary factory;
};

TEST_F(PresetSaverTest, TranslatedCallsAskTheLibrarysTranslator) {
  CPresetSaver saver(desktop_);
  TranslatingLibrary library;
  PresetRecord record = WatercolorDefaults();
  desktop_.cancel = true;
  EXPECT_EQ(0, saver.Save(nullptr, &library, kEffectWatercolor, &record, "de"));
  // The translated Save asks for "Save Preset As", not the "Save Preset" title used without a
  // language.
  EXPECT_EQ(L"[Save Preset As]", desktop_.title);
  // The brackets add two characters, so the filter is 36 characters instead of 34.
  EXPECT_EQ(std::wstring(L"[Preset Files] (*.fxqxbl)\0*.fxqxbl\0\0", 36), desktop_.filter);
  EXPECT_EQ(0, saver.Load(nullptr, &library, kEffectWatercolor, &record, "deu"));
  EXPECT_EQ(L"[Open Preset]", desktop_.title);
  // Save with "de" asks twice in "de", and Load with "deu" asks twice in "en". So the requested
  // language does not always reach the translator unchanged.
  EXPECT_EQ((std::vector<std::string>{"de", "de", "en", "en"}), library.translator.languages);
  EXPECT_EQ(0, library.translator.count) << "every translator is released";

  // Without a translator the English text comes back widened.
  TranslationHelper helper;
  // FactoryLibrary offers no translator, so the helper falls back to the English text widened. A
  // null text gives an empty wide string.
  helper.Use("fr", &library_);
  EXPECT_STREQ(L"Open Preset", helper.Translate("Open Preset"));
  EXPECT_STREQ(L"", helper.Translate(nullptr));
}

TEST(PresetSaverObjectTest, CountsAndInterfaces) {
  IPresetSaver* saver = NewPresetSaver();
  ASSERT_NE(nullptr, saver);
  void* face = reinterpret_cast<void*>(1);
  // A null out pointer gives kFail. An unknown interface gives kNoInterface and clears the
  // pointer, which was set to 1 beforehand so the clearing shows.
  EXPECT_EQ(kFail, saver->QueryInterface(kIidIPresetSaver, nullptr));
  EXPECT_EQ(kNoInterface, saver->QueryInterface(kIidIFrameProcessor, &face));
  EXPECT_EQ(nullptr, face);
  EXPECT_EQ(kOk, saver->QueryInterface(kIidIUnknown, &face));
  EXPECT_EQ(saver, face);
  // The object starts with one reference and the IUnknown query added a second, so AddRef reports
  // 3. Three releases then bring it to zero.
  EXPECT_EQ(3u, saver->AddRef());
  EXPECT_EQ(2u, saver->Release());
  EXPECT_EQ(1u, saver->Release());
  EXPECT_EQ(0u, saver->Release());
}

// The real dialogs and message boxes, found and pressed as a user would.
HWND WaitForWindow(const wchar_t* title) {
  // Polls for a standard dialog-class window with this title, every 10 ms for up to 2000 tries
  // (about 20 seconds). It gives null if none appears.
  for (int i = 0; i < 2000; ++i) {
    if (HWND window = FindWindowW(L"#32770", title)) return window;
    Sleep(10);
  }
  return nullptr;
}

// Keeps the longest text of the static controls it is shown.
BOOL CALLBACK KeepLongestStaticText(::HWND child, LPARAM found) {
  // Sixteen characters are enough to compare the class name with "Static", which is compared
  // without regard to case.
  wchar_t name[16] = {}, text[512] = {};
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Static") == 0 && GetWindowTextW(child, text, 512) > 0) {
    auto* longest = reinterpret_cast<std::wstring*>(found);
    // The longest text wins, so a shorter static control in the box cannot stand in for the
    // message.
    if (lstrlenW(text) > static_cast<int>(longest->size())) *longest = text;
  }
  return TRUE;
}

// A message box's message: the longest text of its static controls.
std::wstring StaticText(HWND window) {
  std::wstring longest;
  EnumChildWindows(window, KeepLongestStaticText, reinterpret_cast<LPARAM>(&longest));
  return longest;
}

// The real open dialog: titled, cancelled by its button, no message after.
// The real message box: the load error's text, closed by its OK button.
TEST_F(PresetSaverTest, RealDialogAndMessageBoxArePressedLikeAUser) {
  IPresetSaver* saver = NewPresetSaver();
  ASSERT_NE(nullptr, saver);
  std::wstring messageText;
  bool sawOpen = false;
  // Load blocks the main thread inside the modal dialog, so a second thread plays the user. It
  // cancels the open dialog first, then reads the message box and presses OK on it.
  std::thread user([&] {
    if (HWND open = WaitForWindow(L"Load Preset")) {
      sawOpen = true;
      PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
    }
    if (HWND message = WaitForWindow(L"Preset load error")) {
      // The box may be found before its text is in place.
      for (int i = 0; i < 2000 && messageText.empty(); ++i) {
        messageText = StaticText(message);
        if (messageText.empty()) Sleep(10);
      }
      PostMessageW(message, WM_COMMAND, IDOK, 0);
    }
  });
  PresetRecord record;
  std::memset(&record, 0, sizeof(record));
  // The cancelled dialog gives 0 and shows no message, so the next window the thread waits for
  // comes from the second Load.
  EXPECT_EQ(0, saver->Load(nullptr, &library_, kEffectWatercolor, &record, nullptr));
  // No record: no dialog, straight to the message.
  EXPECT_EQ(1, saver->Load(nullptr, &library_, kEffectWatercolor, nullptr, nullptr));
  // Joined only after both Loads have returned; sawOpen and messageText are read after the join.
  user.join();
  EXPECT_TRUE(sawOpen);
  EXPECT_EQ(kLoadError, messageText);
  saver->Release();
}

}  // namespace
}  // namespace tw
