// One record per forwarded entry, in the order of their slots. A family that
// adds a forwarded entry adds its record here.
#include "primitives/core/waterfall_records.h"

#include "primitives/core/memory.h"

namespace prim {

namespace {
// A record whose every column holds the generic build.
template <class Signature>
WaterfallRecord GenericOnly(Forwarded<Signature>& entry, RawBuild generic) {
  return {SlotOf(entry), {generic, generic, generic, generic}};
}

// Resize_8u_C4 lives in the resampling library, which links against this one:
// naming its builds here would make each library need the other. Its place in
// slot order is reserved instead and the resampling library registers the
// record (RegisterResizeWaterfallRecord) from the file that defines the entry,
// so the record is in place whenever the entry is in the program. Until then,
// and in programs without resampling, the place holds a stand-in whose slot
// and builds serve nothing. The table and the registration may be initialised
// in either order: the registration fills the place when the table exists
// already, and the table copies a registration that came first. Both variables
// are zero before any initialiser runs.
RawBuild resizeStandInSlot;
WaterfallRecord registeredResize;
void StandInBuild() {}
WaterfallRecord ResizePlace() {
  if (registeredResize.slot) return registeredResize;
  const RawBuild none = Raw(&StandInBuild);
  return {&resizeStandInSlot, {none, none, none, none}};
}
}  // namespace

WaterfallRecord WaterfallRecords[] = {
    GenericOnly(AlignedMallocFloats, Raw(&generic::AlignedMallocFloats)),
    GenericOnly(AlignedFree, Raw(&generic::AlignedFree)),
    ResizePlace(),  // Resize_8u_C4
};

const int WaterfallRecordCount = sizeof(WaterfallRecords) / sizeof(WaterfallRecords[0]);

void RegisterResizeWaterfallRecord(const WaterfallRecord& record) {
  registeredResize = record;
  for (WaterfallRecord& place : WaterfallRecords)
    if (place.slot == &resizeStandInSlot) place = record;
}

}  // namespace prim
