// ProductServices: the library's one process-wide services object, reached
// through IEffectLibrary::GetProductServices. It holds the two shared settings,
// the linking adapter's host information, opens help topics, and shows the
// modal about dialog (templates and bitmap from "resources.dll" beside the
// library).
#pragma once
#include <windows.h>

#include <cstdint>

#include "effects/engine/contracts.h"
#include "effects/services/bit_button_win.h"

namespace tw {

struct VersionRecord {
  int32_t major;
  int32_t minor;
  int32_t build;
  const char* notice;
};
extern const VersionRecord libraryVersion;

inline constexpr char kProductName[] = "Veltrane Tintwell for Windows";
// Opened before any adapter has named its help file.
inline constexpr wchar_t kDefaultHelpFile[] = L"Help\\TintwellStudio.chm";
inline constexpr wchar_t kMakerWebAddress[] = L"https://www.veltrane.com/";
constexpr int32_t kAboutHelpTopic = 300;

// Bits of the about dialog's option mask.
constexpr uint32_t kAboutShowKnobOption = 1;
constexpr uint32_t kAboutShowCropOption = 2;

class ProductServices final : public IProductServices {
 public:
  ProductServices();
  ~ProductServices();  // at library unload
  ProductServices(const ProductServices&) = delete;
  ProductServices& operator=(const ProductServices&) = delete;

  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_COMCALL AddRef() override;
  uint32_t TW_COMCALL Release() override;
  bool AlwaysTrue(void* unused) override;
  void Reserved4() override;
  void Reserved5() override;
  bool RefreshSettings(float unused) override;
  void Reserved7() override;
  bool Init(HINSTANCE library, IEffectLibrary* object, int32_t count) override;
  void Reserved9() override;
  void ShowAbout(HWND owner, bool hideKnobOption) override;
  bool GetKnobsDragVertical() override;
  void OpenHelp(HWND owner, int32_t topic, bool useHhExe) override;
  void DoNothing() override;
  bool GetCropOverscan() override;
  void SetAboutOptions(uint32_t mask, bool clear) override;
  void Reserved16() override;
  bool SetHostInfo(HostInfo info) override;

 private:
  static INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void InitAboutDialog(HWND dialog);
  void LayOutAboutOptions(HWND dialog);
  void AcceptAboutDialog(HWND dialog);

  uint8_t refreshBeforeAbout_ = 1;
  BitButtonState webButton_ = {};
  HINSTANCE module_ = nullptr;
  HBITMAP buttonBitmap_ = nullptr;
  HINSTANCE resources_ = nullptr;
  uint8_t knobsDragVertical_ = 0;
  char* hostTag_ = nullptr;
  wchar_t* helpFile_ = nullptr;
  uint8_t cropOverscan_ = 0;
  uint32_t aboutOptions_ = kAboutShowKnobOption;
};

extern ProductServices productServices;

}  // namespace tw
