// Entries of the resizers: the generic build in every column.
#include "resample/resize.h"

namespace prim {

PRIM_GENERIC_TABLE(Resize_32f_C4);
PRIM_FORWARD_SLOT(Resize_8u_C4);

}  // namespace prim
