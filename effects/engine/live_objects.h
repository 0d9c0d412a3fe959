// The process-wide count of live library objects, which decides whether an
// adapter may unload the library. Only the library object counts: effects,
// frame processors and preset savers do not.
#pragma once
#include <cstdint>

namespace tw {

class DLLDependentObject {
 public:
  DLLDependentObject();
  virtual ~DLLDependentObject();
  DLLDependentObject(const DLLDependentObject&) = delete;
  DLLDependentObject& operator=(const DLLDependentObject&) = delete;
};

int32_t LiveObjectCount();

}  // namespace tw
