/*
 * Shared plumbing for the server's COM property pages. PropertyPageBase keeps the page site and an
 * AddRef'd copy of the objects array, creates the page window from the module's dialog template,
 * and routes its messages to the derived page's OnMessage through a static dialog procedure that
 * keeps the page pointer in DWLP_USER. GetPageInfo answers the frame with strings in task memory
 * and with the template's pixel size from DialogTemplateSize, which reads a DLGTEMPLATEEX header
 * and measures its font as the dialog manager does. Show and Move need the window that Activate
 * creates, and Deactivate destroys it.
 */
#include "adapters/vegas/pages/property_page_base.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace tw::vegas {

namespace {

// A copy of the module's string `id` in task memory, or null.
wchar_t* TaskString(HINSTANCE module, int32_t id) {
  const wchar_t* text = nullptr;
  // With a buffer length of 0, LoadStringW stores a read-only pointer to the resource text itself
  // and returns its length; that text is not null-terminated, hence the copy.
  const int length = LoadStringW(module, static_cast<UINT>(id), reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return nullptr;
  // The frame frees these strings with CoTaskMemFree, as PROPPAGEINFO requires.
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length * sizeof(wchar_t));
  copy[length] = L'\0';
  return copy;
}

// Past a menu or class field of a template: none, an ordinal or a string.
const WORD* SkipNameOrOrdinal(const WORD* at) {
  // A value of 0 means no field (one word), 0xFFFF means an ordinal (two words), and anything else
  // is a null-terminated string.
  if (*at == 0) return at + 1;
  if (*at == 0xFFFF) return at + 2;
  while (*at != 0) ++at;
  return at + 1;
}

}  // namespace

SIZE DialogTemplateSize(HINSTANCE module, int32_t id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* words = loaded != nullptr ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
  // words[1] is the signature; only extended templates are read, and a plain DLGTEMPLATE or a
  // missing resource gives (0, 0).
  if (words == nullptr || words[1] != 0xFFFF) return {0, 0};
  // DLGTEMPLATEEX: version, signature, help id, extended style, style, item
  // count, x, y, cx, cy; then menu, class, title and the font.
  DWORD style;
  // The style follows version, signature, the two-word help id and the two-word extended style, so
  // it sits at words 6 and 7; memcpy avoids a misaligned read.
  std::memcpy(&style, words + 6, sizeof(style));
  const int cx = static_cast<short>(words[11]), cy = static_cast<short>(words[12]);
  // This skips the menu and then the class, and the next line skips the title to reach the font
  // block.
  const WORD* at = SkipNameOrOrdinal(SkipNameOrOrdinal(words + 13));
  at += std::wcslen(reinterpret_cast<const wchar_t*>(at)) + 1;
  HDC dc = GetDC(nullptr);
  HFONT font = nullptr;
  if ((style & DS_SETFONT) != 0) {
    // The font block holds point size, weight, italic and charset bytes, then the face name. 8 pt
    // at 96 dpi gives a height of -MulDiv(8, 96, 72) = -11, that is, 11-pixel characters.
    const int points = at[0], weight = at[1];
    const BYTE italic = LOBYTE(at[2]), charset = HIBYTE(at[2]);
    font = CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, weight, italic, FALSE, FALSE,
                       charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       reinterpret_cast<const wchar_t*>(at + 3));
  }
  HGDIOBJ previous = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  static const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent = {};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &extent);
  SelectObject(dc, previous);
  if (font != nullptr) DeleteObject(font);
  ReleaseDC(nullptr, dc);
  // The average width is rounded half up: an extent of 286 pixels over 52 letters gives (286/26 +
  // 1)/2 = 6.
  const int baseX = (extent.cx / 26 + 1) / 2, baseY = metrics.tmHeight;
  // A dialog unit is a quarter of the average width and an eighth of the height, so cx 200 with
  // baseX 6 gives 300 pixels.
  return {MulDiv(cx, baseX, 4), MulDiv(cy, baseY, 8)};
}

PropertyPageBase::~PropertyPageBase() {
  if (window_ != nullptr) DestroyWindow(window_);
  ReleaseObjects();
  if (site_ != nullptr) site_->Release();
}

void PropertyPageBase::ReleaseObjects() {
  // Releases each non-null object and frees the array, leaving the page with no objects.
  for (ULONG i = 0; i < count_; ++i) {
    if (objects_[i] != nullptr) objects_[i]->Release();
  }
  delete[] objects_;
  objects_ = nullptr;
  count_ = 0;
}

HRESULT PropertyPageBase::SetPageSite(IPropertyPageSite* site) {
  // A new site is accepted only after the old one was cleared with null.
  if (site != nullptr && site_ != nullptr) return E_UNEXPECTED;
  if (site != nullptr) site->AddRef();
  if (site_ != nullptr) site_->Release();
  site_ = site;
  return S_OK;
}

HRESULT PropertyPageBase::Activate(HWND parent, LPCRECT rect, BOOL) {
  // One window per page; a second Activate without Deactivate fails.
  if (window_ != nullptr) return E_UNEXPECTED;
  HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(resources_.dialog), reinterpret_cast<LPCWSTR>(RT_DIALOG));
  HGLOBAL loaded = found != nullptr ? LoadResource(module_, found) : nullptr;
  const auto* dialog = loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
  if (dialog == nullptr) return E_FAIL;
  // WM_INITDIALOG binds the window to the page.
  if (CreateDialogIndirectParamW(module_, dialog, parent, DialogProc, reinterpret_cast<LPARAM>(this)) == nullptr) {
    return E_FAIL;
  }
  // Move needs window_, which DialogProc set during WM_INITDIALOG inside
  // CreateDialogIndirectParamW.
  return rect != nullptr ? Move(rect) : S_OK;
}

HRESULT PropertyPageBase::Deactivate() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
  return S_OK;
}

HRESULT PropertyPageBase::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = TaskString(module_, resources_.title);
  info->size = DialogTemplateSize(module_, resources_.dialog);
  info->pszDocString = TaskString(module_, resources_.docString);
  info->pszHelpFile = TaskString(module_, resources_.helpFile);
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT PropertyPageBase::SetObjects(ULONG count, ::IUnknown** objects) {
  // A count of 0 clears the objects, whatever the pointer.
  if (count > 0 && objects == nullptr) return E_POINTER;
  ::IUnknown** kept = nullptr;
  if (count > 0) {
    kept = new (std::nothrow)::IUnknown*[count];
    if (kept == nullptr) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < count; ++i) {
      kept[i] = objects[i];
      if (kept[i] != nullptr) kept[i]->AddRef();
    }
  }
  // The new objects are AddRef'd before the old ones are released, so passing the same objects
  // again never drops their count to zero in between.
  ReleaseObjects();
  objects_ = kept;
  count_ = count;
  return S_OK;
}

HRESULT PropertyPageBase::Show(UINT command) {
  if (window_ == nullptr) return E_UNEXPECTED;
  ShowWindow(window_, static_cast<int>(command));
  return S_OK;
}

HRESULT PropertyPageBase::Move(LPCRECT rect) {
  if (rect == nullptr) return E_POINTER;
  if (window_ == nullptr) return E_UNEXPECTED;
  MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

// S_OK means dirty and S_FALSE means clean, as IPropertyPage defines them.
HRESULT PropertyPageBase::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT PropertyPageBase::TranslateAccelerator(MSG* message) {
  if (message == nullptr) return E_POINTER;
  if (window_ == nullptr) return S_FALSE;
  // Only key and mouse messages are offered to IsDialogMessageW, and S_OK tells the frame the page
  // consumed the message.
  const bool keyOrMouse = (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) ||
                          (message->message >= WM_MOUSEFIRST && message->message <= WM_MOUSELAST);
  return keyOrMouse && IsDialogMessageW(window_, message) ? S_OK : S_FALSE;
}

INT_PTR CALLBACK PropertyPageBase::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* page = reinterpret_cast<PropertyPageBase*>(lParam);
    // The page pointer comes from CreateDialogIndirectParamW's lParam; messages that arrive before
    // WM_INITDIALOG find 0 and return FALSE.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    page->window_ = window;
  }
  auto* page = reinterpret_cast<PropertyPageBase*>(GetWindowLongPtrW(window, DWLP_USER));
  if (page == nullptr) return FALSE;
  // A page's window is always a control parent, so that the frame's dialog
  // navigation steps into it.
  if (message == WM_STYLECHANGING && static_cast<int>(wParam) == GWL_EXSTYLE) {
    reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_EX_CONTROLPARENT;
    return TRUE;
  }
  INT_PTR result = 0;
  const bool handled = page->OnMessage(message, wParam, lParam, result);
  if (message == WM_NCDESTROY) {
    // After WM_NCDESTROY the window is gone; clearing both links stops late messages from reaching
    // the page and lets Activate run again.
    SetWindowLongPtrW(window, DWLP_USER, 0);
    page->window_ = nullptr;
  }
  // WM_INITDIALOG's return value controls the default focus, so it is passed through instead of
  // being folded to TRUE.
  if (message == WM_INITDIALOG) return result;
  return handled ? TRUE : FALSE;
}

}  // namespace tw::vegas
