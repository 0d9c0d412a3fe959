// What the self-drawn control windows share: the object bound to a window,
// the module that registered their classes, page geometry, labels, the
// button states and the painting of bitmap frames.
#pragma once
#include <windows.h>

#include <cstdint>

namespace tw {

// Button states of the bit button, the check box, the colour swatch, the
// dropper and the handle of the XY pad.
enum ButtonState : int32_t {
  kStateNormal = 0,
  kStateHot = 1,            // pointer over the control
  kStatePressed = 2,        // left button held inside, mouse captured
  kStatePressedOutside = 3  // left button held outside, still captured
};

// The frame of a three-frame strip that shows `state`: the strips hold the
// pressed, hot and normal looks in that order.
int32_t FrameForState(int32_t state);

// `value` clamped to 0..1; a value that is not a number becomes 0, so that
// no frame or handle position is ever computed from one.
inline float ClampUnit(float value) { return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f; }

// The control object bound to a window lives in the window's user data, a
// pointer-sized slot in either build; a window without one gets null.
template <typename Control>
Control* BoundControl(HWND window) {
  return reinterpret_cast<Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
void BindControl(HWND window, void* control);

// The module that registered the control classes (the adapter), in which the
// controls create their windows.
HINSTANCE ControlModule();

// The rectangle of `child` in the client coordinates of `page`.
RECT RectOnPage(HWND child, HWND page);

// A "STATIC" label of the page (transparent, no id) in the page's font.
HWND CreatePageLabel(HWND page, const char* text, DWORD style, int x, int y, int width, int height);

// The window text of `window`, at most `capacity` - 1 bytes.
template <int capacity>
struct WindowText {
  explicit WindowText(HWND window) { length = GetWindowTextA(window, text, capacity); }
  char text[capacity];
  int length;
};

// One WM_PAINT of a self-drawn control: the panel colour over `client`, then
// the caller's fills and bitmap frames blended with their per-pixel alpha.
class SkinPainter {
 public:
  SkinPainter(HWND window, const RECT& client);
  ~SkinPainter();
  SkinPainter(const SkinPainter&) = delete;
  SkinPainter& operator=(const SkinPainter&) = delete;

  HDC dc() const { return dc_; }
  void Fill(const RECT& rect, COLORREF colour);
  // Blends the part of `bitmap` at (sourceX, sourceY) over `target`, same size.
  void Blend(HBITMAP bitmap, const RECT& target, int sourceX, int sourceY);

 private:
  HWND window_;
  PAINTSTRUCT paint_;
  HDC dc_;
};

}  // namespace tw
