/*
 * Defines the process-wide control colours, read from the system during static initialisation.
 */
#include "adapters/vegas/controls/control_colors.h"

namespace tw {

ControlColors g_controlColors = {GetSysColor(COLOR_BTNFACE), RGB(0, 0, 0), true};

}  // namespace tw
