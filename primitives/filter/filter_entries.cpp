// Entries of the filters: the generic build in every column.
#include "primitives/filter/linear_filters.h"
#include "primitives/filter/neighbourhood_filters.h"

namespace prim {

PRIM_GENERIC_TABLE(FilterFloat_8u_C1);
PRIM_GENERIC_TABLE(FilterFloat_8u_C3);
// FilterFloat_8u_C4 takes a forwarded slot rather than a generic table like its neighbours; its
// record in WaterfallRecords, made with GenericOnly, still places the generic build in every
// column.
PRIM_FORWARD_SLOT(FilterFloat_8u_C4);
PRIM_GENERIC_TABLE(FilterFloat_32f_C4);
PRIM_GENERIC_TABLE(FilterRowInt_8u_C1);
PRIM_GENERIC_TABLE(FilterRowInt_8u_C4);
PRIM_GENERIC_TABLE(FilterColumnInt_8u_C1);
PRIM_GENERIC_TABLE(FilterColumnInt_8u_C4);
PRIM_GENERIC_TABLE(FilterRowFloat_32f_AC4);
PRIM_GENERIC_TABLE(FilterColumnFloat_32f_C4);
PRIM_GENERIC_TABLE(FilterMedian_8u_C4);
PRIM_GENERIC_TABLE(FilterSharpen_8u_AC4);
PRIM_GENERIC_TABLE(FilterLowpass_8u_C1);

}  // namespace prim
