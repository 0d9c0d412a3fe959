// Entries of the memory functions: the generic build in every column.
#include "primitives/core/memory.h"

namespace prim {

PRIM_GENERIC_TABLE(AlignedMalloc);
PRIM_GENERIC_TABLE(ImageFree);
PRIM_GENERIC_TABLE(ImageMalloc_8u_C1);
PRIM_GENERIC_TABLE(ImageMalloc_8u_C2);
PRIM_GENERIC_TABLE(ImageMalloc_8u_C3);
PRIM_GENERIC_TABLE(ImageMalloc_8u_C4);
PRIM_GENERIC_TABLE(ImageMalloc_16u_C1);
PRIM_GENERIC_TABLE(ImageMalloc_16u_C2);
PRIM_GENERIC_TABLE(ImageMalloc_16u_C3);
PRIM_GENERIC_TABLE(ImageMalloc_16u_C4);
PRIM_GENERIC_TABLE(ImageMalloc_32f_C4);
PRIM_FORWARD_SLOT(AlignedMallocFloats);
PRIM_FORWARD_SLOT(AlignedFree);

}  // namespace prim
