// One record per forwarded entry, in the order of their slots. A family that
// adds a forwarded entry adds its record here.
#include "primitives/core/waterfall_records.h"

#include "primitives/core/memory.h"
#include "primitives/morph/morph.h"

namespace prim {

namespace {
// A record whose every column holds the generic build.
template <class Signature>
WaterfallRecord GenericOnly(Forwarded<Signature>& entry, RawBuild generic) {
  return {SlotOf(entry), {generic, generic, generic, generic}};
}
}  // namespace

const WaterfallRecord WaterfallRecords[] = {
    GenericOnly(AlignedMallocFloats, Raw(&generic::AlignedMallocFloats)),
    GenericOnly(AlignedFree, Raw(&generic::AlignedFree)),
    GenericOnly(MorphStateInit_8u_C4, Raw(&generic::MorphStateInit_8u_C4)),
    GenericOnly(MorphStateFree, Raw(&generic::MorphStateFree)),
};

const int WaterfallRecordCount = sizeof(WaterfallRecords) / sizeof(WaterfallRecords[0]);

}  // namespace prim
