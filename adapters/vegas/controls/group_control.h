// A group box that draws its caption itself: a superclass of BUTTON whose
// frame BUTTON paints without text, with the caption drawn over it in a
// private copy of the font last set.
#pragma once
#include <windows.h>

#include <cstdint>

namespace tw {

class GroupControl {
 public:
  static constexpr const char* kClassName = "VeltraneGroupControl";

  // Registers the class once, from BUTTON's class information; a failed
  // registration forgets BUTTON's procedure again.
  static void Register(HINSTANCE module);
  static void Unregister(HINSTANCE module);
  // Creates a group box window with a new object, which the window owns and
  // deletes when it is destroyed. Null when the window cannot be made.
  // The window's text becomes the caption.
  static HWND Create(HWND parent, int32_t id, const char* caption, DWORD style, int x, int y, int width, int height);

  ~GroupControl() {
    if (font_ != nullptr) DeleteObject(font_);
  }

  const char* Caption() const { return caption_; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void TakeCreation(CREATESTRUCTA* creation);
  void SetCaption(const char* text);
  void SetFont(HFONT font);
  void PaintCaption(HWND window);

  DWORD style_ = 0;
  HWND parent_ = nullptr;
  char caption_[512] = {};
  int32_t captionLength_ = 0;
  HFONT font_ = nullptr;
  bool owned_ = false;  // set once the window exists; a failed creation leaves the object to Create
};

}  // namespace tw
