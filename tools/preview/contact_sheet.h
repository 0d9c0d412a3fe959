// A contact sheet: the frames of one transition in a grid, each labelled.
#pragma once
#include <string>
#include <vector>

#include "tools/preview/image.h"

namespace preview {

struct LabelledFrame {
  Picture picture;
  std::string label;
};

// Lays the frames (all of one size) out in rows of `columns`, under a title line.
Picture ContactSheet(const std::string& title, const std::vector<LabelledFrame>& frames, int columns);

}  // namespace preview
