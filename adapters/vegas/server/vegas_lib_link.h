// The Vegas server's link to the effects library: "Tintwell.dll" of
// "Veltrane Tintwell for Windows", telling the library that its host is
// "VEGAS" with the help file given at Init. The server links once, when it
// is attached, and does not own the library object, so the library stays
// loaded for the life of the process.
#pragma once
#include <windows.h>

#include "adapters/link/lib_link.h"
#include "util/vt_string.h"

namespace tw::vegas {

class CLibLink final : public CLibLinkBase {
 public:
  CLibLink() = default;
  ~CLibLink() { Unload(); }

  // Keeps `helpFile` (relative to the library's folder), then links the
  // library from the install folder, else from beside `module`.
  bool Init(HINSTANCE module, const wchar_t* helpFile, bool ownsLibrary);

  VtString GetLibraryFileName() const override;
  VtString GetProductRegistryName() const override;
  // {"VEGAS", the help file, 0, 0}.
  HostInfo GetHostInfo() const override;

 private:
  VtUnicodeString helpFile_;
};

}  // namespace tw::vegas
