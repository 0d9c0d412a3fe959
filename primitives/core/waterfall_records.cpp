// One record per forwarded entry, in the order of their slots. A family that
// adds a forwarded entry adds its record here.
#include "primitives/core/waterfall_records.h"

#include "primitives/arith/arith.h"
#include "primitives/color/color_builds.h"
#include "primitives/copy/copy.h"
#include "primitives/core/memory.h"
#include "primitives/filter/linear_filters.h"
#include "primitives/morph/morph.h"
#include "resample/resize.h"

namespace prim {

namespace {
// A record whose every column holds the generic build.
template <class Signature>
WaterfallRecord GenericOnly(Forwarded<Signature>& entry, RawBuild generic) {
  // SlotOf(entry) ties the record to the forwarded entry's slot, and the four build columns all
  // receive the same generic pointer, so whichever column is picked at run time, the same generic
  // code runs.
  return {SlotOf(entry), {generic, generic, generic, generic}};
}

// A record whose SSE2 build serves the SSE2 and SSE3 columns.
template <class Signature>
WaterfallRecord Sse2Build(Forwarded<Signature>& entry, RawBuild generic, RawBuild sse2) {
  // The two columns ahead of the SSE2 and SSE3 ones keep the generic build, so those columns still
  // hold a working entry; both families of builds pass through Raw before they are stored.
  return {SlotOf(entry), {generic, generic, sse2, sse2}};
}

}  // namespace

// Records must follow slot order. Entries that have only a generic build, such as the allocator
// pair, FilterFloat_8u_C4, MorphStateInit_8u_C4 and Resize_8u_C4, go through GenericOnly, and the
// rest add an SSE2 build through Sse2Build.
const WaterfallRecord WaterfallRecords[] = {
    GenericOnly(AlignedMallocFloats, Raw(&generic::AlignedMallocFloats)),
    GenericOnly(AlignedFree, Raw(&generic::AlignedFree)),
    Sse2Build(AddScale_8u_C4_InPlace, Raw(&generic::AddScale_8u_C4_InPlace),
              Raw(&sse2::AddScale_8u_C4_InPlace)),
    Sse2Build(CopyWithEdgePadding_8u_C4, Raw(&generic::CopyWithEdgePadding_8u_C4),
              Raw(&sse2::CopyWithEdgePadding_8u_C4)),
    Sse2Build(CopyWithEdgePadding_8u_C1, Raw(&generic::CopyWithEdgePadding_8u_C1),
              Raw(&sse2::CopyWithEdgePadding_8u_C1)),
    GenericOnly(FilterFloat_8u_C4, Raw(&generic::FilterFloat_8u_C4)),
    GenericOnly(MorphStateInit_8u_C4, Raw(&generic::MorphStateInit_8u_C4)),
    GenericOnly(MorphStateFree, Raw(&generic::MorphStateFree)),
    Sse2Build(Copy_8u_C4, Raw(&generic::Copy_8u_C4), Raw(&sse2::Copy_8u_C4)),
    Sse2Build(CopyChannel_8u_C4C1, Raw(&generic::CopyChannel_8u_C4C1),
              Raw(&sse2::CopyChannel_8u_C4C1)),
    Sse2Build(CopyToChannel_8u_C1C4, Raw(&generic::CopyToChannel_8u_C1C4),
              Raw(&sse2::CopyToChannel_8u_C1C4)),
    Sse2Build(Set_8u_C4, Raw(&generic::Set_8u_C4), Raw(&sse2::Set_8u_C4)),
    Sse2Build(Set_8u_C1, Raw(&generic::Set_8u_C1), Raw(&sse2::Set_8u_C1)),
    Sse2Build(SetChannel_8u_C4, Raw(&generic::SetChannel_8u_C4), Raw(&sse2::SetChannel_8u_C4)),
    Sse2Build(MulConstDiv255_8u_C4_InPlace, Raw(&generic::MulConstDiv255_8u_C4_InPlace),
              Raw(&sse2::MulConstDiv255_8u_C4_InPlace)),
    Sse2Build(AlphaComposite_8u_AC4, Raw(&generic::AlphaComposite_8u_AC4),
              Raw(&sse2::AlphaComposite_8u_AC4)),
    GenericOnly(Resize_8u_C4, Raw(&generic::Resize_8u_C4)),
    Sse2Build(RgbToHsv_8u_AC4, Raw(&generic::RgbToHsv_8u_AC4), Raw(&sse2::RgbToHsv_8u_AC4)),
    Sse2Build(HsvToRgb_8u_AC4, Raw(&generic::HsvToRgb_8u_AC4), Raw(&sse2::HsvToRgb_8u_AC4)),
};

// The count is taken here from the array's own size, because the header declares WaterfallRecords
// with no bound and sizeof cannot be applied to it elsewhere; adding a record updates the count
// without further edits.
const int WaterfallRecordCount = sizeof(WaterfallRecords) / sizeof(WaterfallRecords[0]);

}  // namespace prim
