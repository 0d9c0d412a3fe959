// Entries of the flood fill: the generic build in every column.
#include "primitives/fill/flood_fill.h"

namespace prim {

PRIM_GENERIC_TABLE(FloodFillBufferSize);
PRIM_GENERIC_TABLE(FloodFill4Connected_8u_C3);

}  // namespace prim
