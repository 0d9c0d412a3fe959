// Argument checks of the arithmetic family, shared by the generic and processor
// builds so that every build reports the same first failure. The orders differ
// between operations; each function is named for its order.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"

namespace prim::arith_checks {

// Null pointers, width, height (steps unchecked).
Status NullThenSize(const void* p, const void* q, ImageSize size);
// Null pointers, step, width, height.
Status NullStepSize(const void* p, const void* q, int32_t step, ImageSize size);
// Null pointers, height, width: the scaled 8-bit additions.
Status NullHeightWidth(const void* p, const void* q, ImageSize size);
// Null pointers, width, height, operation type 0..11: alpha compositing.
Status Composite(const void* a, const void* b, const void* dst, ImageSize size, int32_t type);

// The four-channel scaled addition checks its width before anything else and
// then runs as the one-channel form over width x 4 bytes; a width whose bytes do
// not fit in 32 bits cannot describe a real row and is refused as well.
Status FourChannelWidth(ImageSize size);

}  // namespace prim::arith_checks
