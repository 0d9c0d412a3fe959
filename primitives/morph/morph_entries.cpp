// Entries of the morphology family: the generic build in every column.
#include "primitives/morph/morph.h"

namespace prim {

PRIM_FORWARD_SLOT(MorphStateInit_8u_C4);
PRIM_FORWARD_SLOT(MorphStateFree);
PRIM_GENERIC_TABLE(MorphStateInit_32f_C4);
PRIM_GENERIC_TABLE(Dilate_8u_C4);
PRIM_GENERIC_TABLE(Dilate_32f_C4);

}  // namespace prim
