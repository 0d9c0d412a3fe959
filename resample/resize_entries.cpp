// Entries of the resizers: the generic build in every column.
#include "primitives/core/waterfall_records.h"
#include "resample/resize.h"

namespace prim {

PRIM_GENERIC_TABLE(Resize_32f_C4);
PRIM_FORWARD_SLOT(Resize_8u_C4);

namespace {

// The Waterfall table of the primitives keeps Resize_8u_C4's place but cannot
// name this library's code; the record is handed over here, while the program
// starts, from the file that any use of the entry links in.
[[maybe_unused]] const bool resizeRecordRegistered = [] {
  const RawBuild build = Raw(&generic::Resize_8u_C4);
  RegisterResizeWaterfallRecord({SlotOf(Resize_8u_C4), {build, build, build, build}});
  return true;
}();

}  // namespace

}  // namespace prim
