// Entries of the copy family. Processor builds serve their own column and the
// columns above it; the SSE column keeps the generic build.
#include "primitives/copy/copy.h"

namespace prim {

PRIM_GENERIC_TABLE(Copy_8u_C1);
PRIM_GENERIC_TABLE(Copy_32s_C1);
PRIM_GENERIC_TABLE(Copy_32s_C4);
PRIM_SSSE3_TABLE(Copy_8u_C3AC4);
PRIM_SSSE3_TABLE(Copy_8u_AC4C3);
PRIM_SSE2_TABLE(CopyChannel_8u_C4);
PRIM_GENERIC_TABLE(CopyChannel_32s_C4);
PRIM_GENERIC_TABLE(CopyChannel_32s_C4C1);
PRIM_GENERIC_TABLE(CopyToChannel_8u_C1C3);
PRIM_GENERIC_TABLE(CopyToChannel_32s_C1C4);
PRIM_SSE2_TABLE(CopyWithEdgePadding_8u_C3);
PRIM_SSSE3_TABLE(SwapChannels_8u_C4_InPlace);
PRIM_GENERIC_TABLE(Convert_16u8u_C4);
PRIM_GENERIC_TABLE(Convert_8u16s_C4);
PRIM_GENERIC_TABLE(Convert_16u32f_AC4);
PRIM_GENERIC_TABLE(Convert_32f16u_AC4);

// Forwarded entries; their builds per column are in the Waterfall records.
PRIM_FORWARD_SLOT(Copy_8u_C4);
PRIM_FORWARD_SLOT(CopyChannel_8u_C4C1);
PRIM_FORWARD_SLOT(CopyToChannel_8u_C1C4);
PRIM_FORWARD_SLOT(CopyWithEdgePadding_8u_C1);
PRIM_FORWARD_SLOT(CopyWithEdgePadding_8u_C4);

}  // namespace prim
