// The process-wide choice of running-maximum kernels and column drivers.
#include "primitives/morph/running_max.h"

namespace prim {

const MorphKernelTables MorphKernelTable = {
    // 8-bit row kernels for row runs: each length with a fixed kernel of its own.
    {RunMaxRow_8u_C4, RunMaxRow1_8u_C4, RunMaxRow2_8u_C4, RunMaxRow3_8u_C4, RunMaxRow4_8u_C4,
     RunMaxRow5_8u_C4, RunMaxRow6_8u_C4, RunMaxRow7_8u_C4, RunMaxRow_8u_C4, RunMaxRow9_8u_C4,
     RunMaxRow_8u_C4, RunMaxRow11_8u_C4, RunMaxRow_8u_C4, RunMaxRow13_8u_C4, RunMaxRow_8u_C4,
     RunMaxRow15_8u_C4},
    // 8-bit row kernels for rectangles on small regions: even lengths 8 to 14
    // widen the odd kernel below; index 15 serves every length from 15 up.
    {RunMaxRow_8u_C4, RunMaxRow1_8u_C4, RunMaxRow2_8u_C4, RunMaxRow3_8u_C4, RunMaxRow4_8u_C4,
     RunMaxRow5_8u_C4, RunMaxRow6_8u_C4, RunMaxRow7_8u_C4, RunMaxRow7_8u_C4, RunMaxRow9_8u_C4,
     RunMaxRow9_8u_C4, RunMaxRow11_8u_C4, RunMaxRow11_8u_C4, RunMaxRow13_8u_C4, RunMaxRow13_8u_C4,
     RunMaxRow15_8u_C4},
    // 8-bit row kernels for rectangles on large regions.
    {RunMaxRow_8u_C4, RunMaxRow1_8u_C4, RunMaxRow2_8u_C4, RunMaxRow3_8u_C4, RunMaxRow4_8u_C4,
     RunMaxRow5_8u_C4, RunMaxRow6_8u_C4, RunMaxRow7_8u_C4, RunMaxRow_8u_C4, RunMaxRow9_8u_C4,
     RunMaxRow_8u_C4, RunMaxRow11_8u_C4, RunMaxRow_8u_C4, RunMaxRow13_8u_C4, RunMaxRow_8u_C4,
     RunMaxRow15_8u_C4},
    // 8-bit column drivers by rectangle height.
    {RunMaxColumns_8u_C4, RunMaxColumns1_8u_C4, RunMaxColumns_8u_C4, RunMaxColumns3_8u_C4,
     RunMaxColumns_8u_C4, RunMaxColumns5_8u_C4, RunMaxColumns_8u_C4, RunMaxColumns_8u_C4},
    // Float row kernels, for row runs and rectangles alike.
    {RunMaxRow_32f_C4, RunMaxRow1_32f_C4, RunMaxRow2_32f_C4, RunMaxRow3_32f_C4, RunMaxRow4_32f_C4,
     RunMaxRow5_32f_C4, RunMaxRow6_32f_C4, RunMaxRow7_32f_C4, RunMaxRow_32f_C4, RunMaxRow9_32f_C4,
     RunMaxRow_32f_C4, RunMaxRow11_32f_C4, RunMaxRow_32f_C4, RunMaxRow13_32f_C4, RunMaxRow_32f_C4,
     RunMaxRow15_32f_C4},
    // Float column drivers by rectangle height.
    {RunMaxColumns_32f_C4, RunMaxColumns1_32f_C4, RunMaxColumns_32f_C4, RunMaxColumns3_32f_C4,
     RunMaxColumns_32f_C4, RunMaxColumns5_32f_C4, RunMaxColumns_32f_C4, RunMaxColumns_32f_C4},
};

}  // namespace prim
