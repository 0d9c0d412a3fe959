/*
 * Lays equally sized frames out as one picture: a title band on top, then a grid filled left to
 * right and top to bottom, each cell with its label in a band beneath. With no frames it returns
 * an empty picture.
 */
#include "tools/preview/contact_sheet.h"

#include <algorithm>

#include "tools/preview/glyphs.h"

namespace preview {

Picture ContactSheet(const std::string& title, const std::vector<LabelledFrame>& frames, int columns) {
  if (frames.empty()) return Picture();
  constexpr int kGap = 8, kScale = 2;
  constexpr int kLabel = kGlyphHeight * kScale + 2 * kGap;
  const Rgba background{32, 32, 36, 255}, ink{235, 235, 235, 255};
  const int fw = frames[0].picture.width, fh = frames[0].picture.height;
  // The clamp keeps at least one column and no more columns than there are frames, so 3 frames
  // asked for in 4 columns give a grid 3 wide.
  columns = std::clamp(columns, 1, static_cast<int>(frames.size()));
  const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
  // The sheet widens to fit the title when the title is longer than the grid.
  const int width = std::max(columns * (fw + kGap) + kGap, TextWidth(title, kScale) + 2 * kGap);
  Picture sheet(width, kLabel + rows * (fh + kLabel), background);
  DrawText(&sheet, kGap, kGap, title, ink, kScale);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int left = kGap + static_cast<int>(i % columns) * (fw + kGap);
    const int top = kLabel + static_cast<int>(i / columns) * (fh + kLabel);
    const Picture& frame = frames[i].picture;
    for (int y = 0; y < fh; ++y)
      std::copy_n(&frame.at(0, y), fw, &sheet.at(left, top + y));
    DrawText(&sheet, left, top + fh + kGap, frames[i].label, ink, kScale);
  }
  return sheet;
}

}  // namespace preview
