/*
 * Keeps the help file as given, turns the library file and product key into ANSI text for the
 * base's queries, then links through the base.
 */
#include "adapters/avx/avx_lib_link.h"

namespace tw::avx {

bool CLibLink::Init(HINSTANCE module, const wchar_t* productKey, const wchar_t* libraryFile,
                    const wchar_t* helpFile) {
  helpFile_ = VtUnicodeString(helpFile);
  libraryFile_ = VtUnicodeString(libraryFile).ToAnsi();
  productKey_ = VtUnicodeString(productKey).ToAnsi();
  return CLibLinkBase::Init(module, true);
}

HostInfo CLibLink::GetHostInfo() const { return HostInfo{"AVID", helpFile_.GetBuffer(), 0, 0}; }

}  // namespace tw::avx
