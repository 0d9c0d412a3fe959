// Pinnacle Studio 12 hands the dialog black frames of its outgoing clip for
// a while, so the plug-in needs to know when it runs inside it.
#pragma once
#include <windows.h>

namespace tw::rtfx {

// True when `programPath` is the "Programs\Studio.exe" below the "Main path"
// string value under `root`\`keyPath`, compared without regard to case over
// that path's length. Any failure: false.
bool IsStudio12HostAt(HKEY root, const wchar_t* keyPath, const wchar_t* programPath);
// The same for the running program and Studio 12's own install key.
bool IsStudio12Host();

}  // namespace tw::rtfx
