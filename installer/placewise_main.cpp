// Placewise: installs the plug-in files beside it into the hosts' plug-in
// folders, or with "-u" removes what its log says it installed.
#include <windows.h>

#include "installer/install_manager.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  InstallManager manager(instance);
  // Non-zero when the install could not put a confirmed folder or file in
  // place, the uninstall could not remove one, or a pass could not hold,
  // read or write its log.
  return manager.Run(commandLine) ? 0 : 1;
}
