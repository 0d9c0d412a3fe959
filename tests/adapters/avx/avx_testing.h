// What the AVX tests share beyond the host: the real library in a folder of
// its own, and the same library linked into the test's own copy of the
// plug-in code.
#pragma once
#include <gtest/gtest.h>

#include "adapters/link/lib_link.h"
#include "tests/adapters/avx/avx_test_host.h"
#include "tests/adapters/support/stub_library.h"

namespace tw::testing {

// Tintwell.dll installed as a user's install holds it (registered as the
// product's "Install Path") and loaded into the test.
struct RealLibrary {
  RealLibrary();
  ~RealLibrary();

  InstalledLibrary installed;
  HMODULE module = nullptr;
  IEffectLibrary* object = nullptr;
};

// The real library linked into the test's own copy of the plug-in code (its
// link, TheLink), for the parts tested in-process; unlinked at the end.
struct LinkedLibrary {
  LinkedLibrary();
  ~LinkedLibrary();

  RealLibrary real;
};

// Every pixel's alpha byte is 255.
bool AllOpaque(TestFrame& frame);

}  // namespace tw::testing
