// A horizontal slider drawn from one bitmap of three 32-pixel bands as wide
// as the control: the thumb (28 x 32 at the left), the filled track and the
// empty track. The pages create none; the class is registered with the others.
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/vegas/controls/control_events.h"

namespace tw {

class SliderControl {
 public:
  static constexpr const char* kClassName = "Veltrane Slider";

  // Binds the page's child `id`; the value stays 0 until the user moves it.
  void Attach(ISliderEvents* owner, HWND page, int32_t id, HBITMAP bitmap);
  float Value() const { return value_; }
  HWND Window() const { return window_; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();
  void OnLButtonDown(LPARAM point);
  void OnMouseMove(LPARAM point);
  void MoveTo(int x);

  HBITMAP bitmap_ = nullptr;
  HWND window_ = nullptr;
  float value_ = 0;
  bool dragging_ = false;
  POINT grab_ = {};
  int32_t width_ = 0;
  ISliderEvents* owner_ = nullptr;
};

}  // namespace tw
