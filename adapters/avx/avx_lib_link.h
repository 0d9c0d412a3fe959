// The AVX plug-in's link to the effects library: which file, under which
// product key and with which help file is the module's to say (Init), and the
// library is told it serves an "AVID" host.
#pragma once
#include "adapters/link/lib_link.h"
#include "util/vt_string.h"

namespace tw::avx {

class CLibLink final : public CLibLinkBase {
 public:
  CLibLink() = default;
  ~CLibLink() { Unload(); }

  // Keeps the names, then links the library from the install folder, else
  // from beside `module`. True when the library object was obtained.
  bool Init(HINSTANCE module, const wchar_t* productKey, const wchar_t* libraryFile, const wchar_t* helpFile);

  VtString GetLibraryFileName() const override { return libraryFile_; }
  VtString GetProductRegistryName() const override { return productKey_; }
  // {"AVID", the help file, 0, 0}.
  HostInfo GetHostInfo() const override;

 private:
  VtUnicodeString helpFile_;
  VtString libraryFile_;
  VtString productKey_;
};

}  // namespace tw::avx
