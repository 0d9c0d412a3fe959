// The owner faces of the value controls, implemented by the page builder.
// byUser is true when a change comes from the pointer, false when it comes
// from a value setter.
#pragma once

namespace tw {

class KnobControl;
class ColorControl;
class DropperControl;
class XYControl;
class SliderControl;

class IKnobEvents {
 public:
  virtual void OnKnobChanged(KnobControl* knob, bool byUser) = 0;
};

class IColorEvents {
 public:
  virtual void OnDropperColor(DropperControl* dropper, bool byUser) = 0;
  virtual void OnColorChosen(ColorControl* swatch, bool byUser) = 0;
  // False while the user picks a colour from the screen, true when the pick ends.
  virtual void ShowEffectPreview(bool show) = 0;
};

class IXYEvents {
 public:
  virtual void OnXYChanged(XYControl* pad, bool byUser) = 0;
};

class ISliderEvents {
 public:
  virtual void OnSliderChanged(SliderControl* slider) = 0;
};

}  // namespace tw
