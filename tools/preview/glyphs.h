// A small 5x7 bitmap font for labels and the built-in pictures' lettering.
#pragma once
#include <string>

#include "tools/preview/image.h"

namespace preview {

// Draws text with its top-left corner at (x, y); each font pixel becomes a
// scale x scale block. Letters are upper-cased; unknown characters are blank.
void DrawText(Picture* picture, int x, int y, const std::string& text, Rgba colour, int scale = 1);

// Width in pixels of text drawn at that scale.
int TextWidth(const std::string& text, int scale = 1);

constexpr int kGlyphHeight = 7;

}  // namespace preview
