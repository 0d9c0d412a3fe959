// Entries of the filters: the generic build in every column.
#include "primitives/filter/neighbourhood_filters.h"

namespace prim {

PRIM_GENERIC_TABLE(FilterMedian_8u_C4);
PRIM_GENERIC_TABLE(FilterSharpen_8u_AC4);
PRIM_GENERIC_TABLE(FilterLowpass_8u_C1);

}  // namespace prim
