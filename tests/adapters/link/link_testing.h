// A library link with a registry key of the test's own, and the folders a
// link searches: an install folder and a stand-in adapter's folder.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "adapters/link/lib_link.h"
#include "tests/adapters/support/adapter_testing.h"

namespace tw::testing {

class TestLink final : public CLibLinkBase {
 public:
  explicit TestLink(const std::wstring& product) : product_(product.c_str()) {}
  ~TestLink() { Unload(); }

  VtString GetLibraryFileName() const override { return "Tintwell.dll"; }
  VtString GetProductRegistryName() const override { return product_.ToAnsi(); }
  HostInfo GetHostInfo() const override { return HostInfo{"TEST", L"Help/Test.chm", 0, 0}; }

 private:
  VtUnicodeString product_;
};

// Each test starts with an empty registry key of its own, an empty install
// folder and a stand-in adapter alone in its folder.
class LinkTest : public ::testing::Test {
 protected:
  InstallPathKey key;
  TempFolder install;
  StandInAdapter adapter;
  TestLink link{key.product()};  // unlinks before the folders go
};

}  // namespace tw::testing
