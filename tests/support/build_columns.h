// Differential check of the processor builds against the generic build.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/image_testing.h"

namespace prim::testing {

// Runs `operation` on a fresh copy of `dst` in column 0 and in every other
// column; the bytes, margins included, must agree.
// `operation` is called as Status(Image&).
template <class Image, class Operation>
void ExpectEveryColumnAgrees(const Image& dst, const Operation& operation, const std::string& what) {
  Image reference = dst;
  {
    ScopedBuildColumn column(0);
    ASSERT_EQ(operation(reference), StatusOk) << what;
  }
  for (int c : kAllColumns) {
    Image result = dst;
    ScopedBuildColumn column(c);
    ASSERT_EQ(operation(result), StatusOk) << what;
    ASSERT_EQ(result.bytes(), reference.bytes()) << what << " in column " << c;
  }
}

}  // namespace prim::testing
