// The forwarded entries' Waterfall records, in slot order.
#pragma once
#include "primitives/core/dispatch.h"

namespace prim {

// Writable only so that the resampling library can register its record.
extern WaterfallRecord WaterfallRecords[];
extern const int WaterfallRecordCount;

// Resize_8u_C4 belongs to the resampling library, which is built on the
// primitives; that library hands over the entry's record while the program
// starts (see waterfall_records.cpp).
void RegisterResizeWaterfallRecord(const WaterfallRecord& record);

}  // namespace prim
