// A failed build choice beeps and shows an error box with no owner window.
#include <windows.h>

#include "primitives/core/cpu.h"

namespace prim {

void ShowPrimitivesFailure(const char* text, const char* title) {
  MessageBeep(MB_ICONERROR);
  MessageBoxA(nullptr, text, title, MB_OK | MB_ICONERROR);
}

}  // namespace prim
