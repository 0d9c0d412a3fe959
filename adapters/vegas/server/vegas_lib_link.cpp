/*
 * Supplies the Vegas link's overrides. Init stores the help file, taking null as empty, before
 * linking. The library and product names are held as wide strings and converted to ANSI on each
 * call.
 */
#include "adapters/vegas/server/vegas_lib_link.h"

namespace tw::vegas {

bool CLibLink::Init(HINSTANCE module, const wchar_t* helpFile, bool ownsLibrary) {
  helpFile_ = VtUnicodeString(helpFile != nullptr ? helpFile : L"");
  return CLibLinkBase::Init(module, ownsLibrary);
}

VtString CLibLink::GetLibraryFileName() const { return VtUnicodeString(L"Tintwell.dll").ToAnsi(); }

VtString CLibLink::GetProductRegistryName() const {
  return VtUnicodeString(L"Veltrane Tintwell for Windows").ToAnsi();
}

HostInfo CLibLink::GetHostInfo() const { return HostInfo{"VEGAS", helpFile_.GetBuffer(), 0, 0}; }

}  // namespace tw::vegas
