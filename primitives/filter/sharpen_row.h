// The 3x3 sharpen of four-channel images one row at a time, for callers that
// hold the window's rows apart: edges replicated, rows saved before they are
// written over.
#pragma once
#include <cstdint>

namespace prim::filter_detail {

// The source rows of one output row's windows.
struct SharpenRows {
  const uint8_t* above;
  const uint8_t* centre;
  const uint8_t* below;
};

// Sharpens channels 0..2 of `width` pixels of the centre row into d, as
// FilterSharpen_8u_AC4 does, keeping channel 3 of d. The pixels beside the
// first and the last are read from the rows unless `replicateLeft` or
// `replicateRight` makes the first or last pixel stand in for them; nothing
// else outside the `width` pixels is read. With `save`, every centre pixel
// read from the first on (the one right of the last too, unless replicated)
// is copied there, at its offset in the row, before d is written: d may then
// be the centre row, which the rows above and below may repeat (so a row is
// filtered in place while its original is kept for the next). Otherwise d may
// not be one of the rows.
void SharpenRow(const SharpenRows& rows, uint8_t* d, int32_t width, bool replicateLeft, bool replicateRight,
                uint8_t* save = nullptr);

}  // namespace prim::filter_detail
