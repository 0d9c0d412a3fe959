// One record per forwarded entry, in the order of their slots. A family that
// adds a forwarded entry adds its record here.
#include "primitives/core/waterfall_records.h"

#include "primitives/color/color_builds.h"
#include "primitives/core/memory.h"

namespace prim {

namespace {
// A record whose every column holds the generic build.
template <class Signature>
WaterfallRecord GenericOnly(Forwarded<Signature>& entry, RawBuild generic) {
  return {SlotOf(entry), {generic, generic, generic, generic}};
}

// A record whose SSE2 build also serves the SSE3 column; SSE keeps the generic build.
template <class Signature>
WaterfallRecord WithSse2(Forwarded<Signature>& entry, RawBuild generic, RawBuild sse2) {
  return {SlotOf(entry), {generic, generic, sse2, sse2}};
}
}  // namespace

const WaterfallRecord WaterfallRecords[] = {
    GenericOnly(AlignedMallocFloats, Raw(&generic::AlignedMallocFloats)),
    GenericOnly(AlignedFree, Raw(&generic::AlignedFree)),
    WithSse2(RgbToHsv_8u_AC4, Raw(&generic::RgbToHsv_8u_AC4), Raw(&sse2::RgbToHsv_8u_AC4)),
    WithSse2(HsvToRgb_8u_AC4, Raw(&generic::HsvToRgb_8u_AC4), Raw(&sse2::HsvToRgb_8u_AC4)),
};

const int WaterfallRecordCount = sizeof(WaterfallRecords) / sizeof(WaterfallRecords[0]);

}  // namespace prim
