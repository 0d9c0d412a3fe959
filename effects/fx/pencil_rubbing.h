// "Pencil Rubbing"'s turning relief kernel, shared with its tests.
#pragma once

namespace tw {

// The relief kernel before it is turned, in row order. Turned by half a turn
// it stays the same, and so does every turned version of it.
constexpr float kReliefKernel[9] = {-4, -2, 4, -2, 10, -2, 4, -2, -4};

// Turns the outer ring of a 3 x 3 kernel in place by `turn` whole turns, one
// ring place (45 degrees) per eighth; fractions blend neighbouring elements.
// Any finite turn, negative or beyond one turn, stays on the ring.
void RotateKernelRing(float kernel[9], float turn);

}  // namespace tw
