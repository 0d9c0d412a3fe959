// The preview tool's frame limit and the parsing of its --size option.
#pragma once

namespace preview {

// The largest frame side the tool renders or reads a picture of.
constexpr int kMaxFrameSide = 8192;

// "WxH" with nothing after it, 1 <= W <= kMaxFrameSide and
// 2 <= H <= kMaxFrameSide (interlaced frames need two rows).
bool ParseFrameSize(const char* text, int* width, int* height);

}  // namespace preview
