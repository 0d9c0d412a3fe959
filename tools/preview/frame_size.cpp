#include "tools/preview/frame_size.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace preview {

namespace {

// Decimal digits only, no sign or space, within [minimum, kMaxFrameSide];
// *end is set past them.
bool ParseSide(const char* text, int minimum, int* value, const char** end) {
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  char* stop = nullptr;
  errno = 0;
  const long v = std::strtol(text, &stop, 10);
  if (errno != 0 || v < minimum || v > kMaxFrameSide) return false;
  *value = static_cast<int>(v);
  *end = stop;
  return true;
}

}  // namespace

bool ParseFrameSize(const char* text, int* width, int* height) {
  const char* p = text;
  int w = 0, h = 0;
  if (!ParseSide(p, 1, &w, &p) || *p++ != 'x' || !ParseSide(p, 2, &h, &p) || *p != '\0') return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace preview
