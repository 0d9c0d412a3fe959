// The page title: the effect's name in Verdana, made smaller until it fits.
#pragma once
#include <windows.h>

#include <cstdint>

namespace tw {

// The font a title was drawn in, and the text's extent in it.
struct TitleFont {
  HFONT font;   // owned by the caller
  int height;   // the font's height (negative: character height)
  int remakes;  // how often the font was made again to fit
  SIZE extent;
};

// The title font for `text` in `width` pixels on `dc`: Verdana of height -20
// with raster precision; while the text is wider, the font is made again with
// outline precision, of height -20, -19, ... down to -12 at the ninth remake,
// after which the text is drawn clipped.
TitleFont FitTitleFont(HDC dc, const char* text, int length, LONG width);

class TitleControl {
 public:
  static constexpr const char* kClassName = "Veltrane Title";

  void Create(HWND page, int32_t id, int x, int y, int width, int height, const char* text);
  // The extent of `text` in the title's first font; (0, 0) for a null text
  // or when the font cannot be made.
  static SIZE Measure(const char* text);
  void Destroy();

  HWND Window() const { return window_; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();

  RECT client_ = {};
  HWND window_ = nullptr;
};

}  // namespace tw
