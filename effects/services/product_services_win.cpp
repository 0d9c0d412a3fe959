/*
 * Implements the process-wide services object. Init loads the resource library beside the module,
 * its button bitmap and the two shared flags. RefreshSettings rereads the flags, OpenHelp starts
 * either hh.exe or the in-process viewer, and ShowAbout runs the modal dialog from the resource
 * library, so ShowAbout shows nothing until Init has loaded that library. The destructor frees
 * what Init and SetHostInfo acquired.
 */
#include "effects/services/product_services_win.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/services/build_number.h"
#include "effects/services/html_help_win.h"
#include "effects/services/resource_ids.h"
#include "effects/services/settings_win.h"
#include "util/path_utils.h"

namespace tw {

// The build part comes from this file's compile date, so it changes only when this file is
// compiled again.
const VersionRecord libraryVersion = {1, 0, BuildNumberFromDate(__DATE__),
                                      "Copyright (c) Veltrane. All rights reserved."};

ProductServices productServices;

namespace {

// Only one about dialog at a time in the process.
uint8_t aboutDialogOpen = 0;

// The whole value "yes" in any letter case.
bool IsWholeYes(const VtString& text) {
  // Any length other than 3 rejects "yess" and "ye". Letters are lowered one by one, so "YeS"
  // passes.
  if (text.Length() != 3) return false;
  const char* yes = "yes";
  for (int i = 0; i < 3; ++i) {
    char c = text.GetBuffer()[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != yes[i]) return false;
  }
  return true;
}

// RefreshSettings' rule: the text starts with a lowercase 'y'.
void RefreshFlag(const char* key, const char* valueName, uint8_t& flag) {
  char text[kSettingTextBytes] = {};
  // The flag changes only when a read succeeds, so a missing value keeps the last state. Here
  // "yellow" counts as set and "Yes" does not.
  if (ReadUserOrMachineTextInto(key, valueName, text)) flag = text[0] == 'y';
}

}  // namespace

ProductServices::ProductServices() { webButton_.commandEnabled = 1; }

ProductServices::~ProductServices() {
  if (buttonBitmap_) DeleteObject(buttonBitmap_);
  if (resources_) {
    UnregisterClassW(kBitButtonClass, BitButtonClassInstance());
    FreeLibrary(resources_);
  }
  std::free(hostTag_);
  std::free(helpFile_);
}

HResult TW_COMCALL ProductServices::QueryInterface(const Guid&, void**) { return kFail; }
uint32_t TW_COMCALL ProductServices::AddRef() { return 2; }
uint32_t TW_COMCALL ProductServices::Release() { return 1; }
bool ProductServices::AlwaysTrue(void*) { return true; }
void ProductServices::Reserved4() {}
void ProductServices::Reserved5() {}
void ProductServices::Reserved7() {}
void ProductServices::Reserved9() {}
void ProductServices::DoNothing() {}
void ProductServices::Reserved16() {}

bool ProductServices::Init(HINSTANCE library, IEffectLibrary*, int32_t) {
  // A second Init is refused and changes nothing; a non-null module_ marks the object as
  // initialised.
  if (module_) return false;
  module_ = library;
  const VtUnicodeString resources = GetPathBesideModule(library, L"resources.dll");
  if (resources.IsNotEmpty()) resources_ = LoadLibraryW(resources.GetBuffer());
  if (resources_) buttonBitmap_ = LoadBitmapW(resources_, MAKEINTRESOURCEW(TW_IDB_WEB_BUTTON));
  // Init needs the whole word "yes" in any case, whereas RefreshSettings checks only the first
  // letter.
  knobsDragVertical_ = IsWholeYes(ReadSetting(kKnobsDragVerticalName, kCommonKeyName));
  cropOverscan_ = IsWholeYes(ReadSetting(kCropOverscanName, kCommonKeyName));
  RegisterBitButtonClass(resources_);
  return true;
}

bool ProductServices::RefreshSettings(float) {
  char key[kSettingTextBytes];
  FormatString(key, sizeof key, kSettingsKeyFormat, kCommonKeyName);
  RefreshFlag(key, kKnobsDragVerticalName, knobsDragVertical_);
  RefreshFlag(key, kCropOverscanName, cropOverscan_);
  return true;
}

bool ProductServices::GetKnobsDragVertical() { return knobsDragVertical_ != 0; }
bool ProductServices::GetCropOverscan() { return cropOverscan_ != 0; }

void ProductServices::SetAboutOptions(uint32_t mask, bool clear) {
  if (clear) {
    aboutOptions_ &= ~mask;
  } else {
    aboutOptions_ |= mask;
  }
}

bool ProductServices::SetHostInfo(HostInfo info) {
  // The old copies are freed before the new ones are made. A null field clears the stored value,
  // so OpenHelp falls back to kDefaultHelpFile.
  std::free(hostTag_);
  std::free(helpFile_);
  hostTag_ = info.hostTag ? _strdup(info.hostTag) : nullptr;
  helpFile_ = info.helpFile ? _wcsdup(info.helpFile) : nullptr;
  return true;
}

void ProductServices::OpenHelp(HWND owner, int32_t topic, bool useHhExe) {
  const VtUnicodeString helpFile(helpFile_ ? helpFile_ : kDefaultHelpFile);
  const VtUnicodeString folder = GetModuleDirectory(module_);
  const VtUnicodeString path = GetPathBesideModule(module_, helpFile);
  const wchar_t* pathText = path.GetBuffer() ? path.GetBuffer() : L"";
  if (useHhExe) {
    wchar_t parameters[2 * MAX_PATH + 32];
    // The buffer holds two full paths plus room for the switch and the topic. For topic 300 the
    // parameters read "-mapID 300 " followed by the path.
    FormatWideString(parameters, sizeof parameters / sizeof parameters[0], L"-mapID %d %ls", topic, pathText);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_DOENVSUBST;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = L"%SystemRoot%\\hh.exe";
    info.lpParameters = parameters;
    info.lpDirectory = folder.GetBuffer();
    info.nShow = SW_SHOWNORMAL;
    shellLaunch.executeEx(&info);
    return;
  }
  // The viewer resolves the help file's relative links from the current
  // directory; the host's own current directory is given back afterwards.
  std::wstring previous(GetCurrentDirectoryW(0, nullptr), L'\0');
  // The first call asks for the needed size including the terminator. If that size is zero or the
  // second call fails, saved stays false and the directory is not put back.
  const bool saved = !previous.empty() && GetCurrentDirectoryW(static_cast<DWORD>(previous.size()),
                                                               previous.data()) != 0;
  if (folder.IsNotEmpty()) SetCurrentDirectoryW(folder.GetBuffer());
  OpenHtmlHelp(owner, pathText, kHelpContextCommand, static_cast<DWORD_PTR>(topic));
  if (saved) SetCurrentDirectoryW(previous.c_str());
}

void ProductServices::ShowAbout(HWND owner, bool hideKnobOption) {
  if (refreshBeforeAbout_) RefreshSettings(1.0f);
  if (aboutDialogOpen) return;
  // Within ShowAbout the bit is only cleared or kept while it is set, so once the option is hidden
  // it is not brought back here.
  if (aboutOptions_ & kAboutShowKnobOption) SetAboutOptions(kAboutShowKnobOption, hideKnobOption);
  // Without the resource library there is no template: a null module would
  // make the dialog manager look in the host program instead.
  if (!resources_) return;
  // The flag stays set for the whole modal loop, so a nested ShowAbout call returns at once.
  aboutDialogOpen = 1;
  RegisterBitButtonClass(resources_);
  DialogBoxParamW(resources_, MAKEINTRESOURCEW(TW_IDD_ABOUT), owner, AboutDialogProc,
                  reinterpret_cast<LPARAM>(this));
  aboutDialogOpen = 0;
}

}  // namespace tw
