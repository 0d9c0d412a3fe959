// Entries of the arithmetic family.
#include "primitives/arith/arith.h"

namespace prim {

PRIM_SSE2_TABLE(Set_32s_C1);
PRIM_SSE2_TABLE(Set_32s_C4);
PRIM_GENERIC_TABLE(SetChannel_32s_C4);
PRIM_GENERIC_TABLE(Invert_8u_C1_InPlace);
PRIM_SSE2_TABLE(AddScale_8u_C1_InPlace);
PRIM_GENERIC_TABLE(MulConstDiv255_8u_C1_InPlace);
PRIM_GENERIC_TABLE(MulConstScale_16u_AC4_InPlace);
PRIM_GENERIC_TABLE(MulConst_32f_AC4_InPlace);
PRIM_GENERIC_TABLE(MulConst_32f_C4_InPlace);
PRIM_GENERIC_TABLE(MulConst_32f_AC4);
PRIM_GENERIC_TABLE(AddConst_32f_AC4_InPlace);
PRIM_GENERIC_TABLE(AddConst_32f_AC4);
PRIM_GENERIC_TABLE(Add_32f_C4_InPlace);

// Forwarded entries; their builds per column are in the Waterfall records.
PRIM_FORWARD_SLOT(Set_8u_C1);
PRIM_FORWARD_SLOT(Set_8u_C4);
PRIM_FORWARD_SLOT(SetChannel_8u_C4);
PRIM_FORWARD_SLOT(AddScale_8u_C4_InPlace);
PRIM_FORWARD_SLOT(MulConstDiv255_8u_C4_InPlace);
PRIM_FORWARD_SLOT(AlphaComposite_8u_AC4);

}  // namespace prim
