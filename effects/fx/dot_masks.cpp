#include "effects/fx/dot_masks.h"

namespace tw {

#include "effects/fx/dot_masks.inc"

}  // namespace tw
