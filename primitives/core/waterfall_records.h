// The forwarded entries' Waterfall records, in slot order.
#pragma once
#include "primitives/core/dispatch.h"

namespace prim {

extern const WaterfallRecord WaterfallRecords[];
extern const int WaterfallRecordCount;

}  // namespace prim
