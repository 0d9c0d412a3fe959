// Outside Windows the failed build choice is reported on the error stream.
#include <cstdio>

#include "primitives/core/cpu.h"

namespace prim {

void ShowPrimitivesFailure(const char* text, const char* title) {
  std::fprintf(stderr, "%s:%s\n", title, text);
}

}  // namespace prim
