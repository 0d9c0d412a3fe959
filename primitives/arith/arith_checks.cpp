/*
 * Holds the shared argument checks for the image operations. Each returns the first failure in its
 * fixed order, or StatusOk. They differ in which checks they make and in whether width or height
 * is tested first.
 */
#include "primitives/arith/arith_checks.h"

namespace prim::arith_checks {

Status NullThenSize(const void* p, const void* q, ImageSize size) {
  if (!p || !q) return StatusNullPointer;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  return StatusOk;
}

Status NullStepSize(const void* p, const void* q, int32_t step, ImageSize size) {
  if (!p || !q) return StatusNullPointer;
  // The row step must be positive.
  if (step <= 0) return StatusStepError;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  return StatusOk;
}

Status NullHeightWidth(const void* p, const void* q, ImageSize size) {
  if (!p || !q) return StatusNullPointer;
  if (size.height <= 0 || size.width <= 0) return StatusSizeError;
  return StatusOk;
}

Status Composite(const void* a, const void* b, const void* dst, ImageSize size, int32_t type) {
  if (!a || !b || !dst) return StatusNullPointer;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  // Valid types are 0 to 11: six operators, each in a straight and a premultiplied form.
  if (type < 0 || type > 11) return StatusBadAlphaOp;
  return StatusOk;
}

Status FourChannelWidth(ImageSize size) {
  // Width times four must fit int32. Example: 536870912 exceeds INT32_MAX / 4 (536870911), so it
  // is rejected.
  if (size.width <= 0 || size.width > INT32_MAX / 4) return StatusSizeError;
  return StatusOk;
}

}  // namespace prim::arith_checks
