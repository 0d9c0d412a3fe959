// Kernels of the general resizer. Each scales a whole image in one call from
// tables that ResizeGeneral has built and checks nothing. Steps, row offsets
// (row index times source step) and column offsets (column index times 4) are in
// elements and relative to the source region's first element; width and height
// are the destination size written. Row offsets never go back against the
// direction of the source step.
#pragma once
#include <cstdint>

namespace prim {

// Nearest neighbour: copies the indexed pixel (float bit for bit).
void ResizeNearest_8u_C4(const uint8_t* source, uint8_t* destination, int32_t destinationStep,
                         int32_t width, int32_t height, const int32_t* rowIndex,
                         const int32_t* columnIndex);
void ResizeNearest_32f_C4(const float* source, float* destination, int32_t destinationStep,
                          int32_t width, int32_t height, const int32_t* rowIndex,
                          const int32_t* columnIndex);

// Linear between the indexed pixel and the one to its right, and between the
// indexed row and the one below. 8-bit weights are in units of 1/16384:
// a pair {left, right} per column and the lower row's weight per row; the two
// row buffers hold 16-bit samples scaled by 64. Float weights are those of the
// right pixel and of the lower row; float row buffers.
void ResizeLinear_8u_C4(const uint8_t* source, uint8_t* destination, int32_t sourceStep,
                        int32_t destinationStep, int32_t width, int32_t height,
                        const int32_t* rowIndex, const int32_t* columnIndex,
                        const uint16_t* rowWeights, const uint16_t* columnWeights,
                        uint16_t* buffer1, uint16_t* buffer2);
void ResizeLinear_32f_C4(const float* source, float* destination, int32_t sourceStep,
                         int32_t destinationStep, int32_t width, int32_t height,
                         const int32_t* rowIndex, const int32_t* columnIndex,
                         const float* rowWeights, const float* columnWeights, float* buffer1,
                         float* buffer2);

// Four-point Lagrange cubic through pixels index - 1 .. index + 2, at the
// fraction t (-1..2) past the indexed pixel; four float row buffers.
void ResizeCubic_8u_C4(const uint8_t* source, uint8_t* destination, int32_t sourceStep,
                       int32_t destinationStep, int32_t width, int32_t height,
                       const int32_t* rowIndex, const int32_t* columnIndex,
                       const float* rowFractions, const float* columnFractions,
                       float* const buffers[4]);
void ResizeCubic_32f_C4(const float* source, float* destination, int32_t sourceStep,
                        int32_t destinationStep, int32_t width, int32_t height,
                        const int32_t* rowIndex, const int32_t* columnIndex,
                        const float* rowFractions, const float* columnFractions,
                        float* const buffers[4]);

// Six-tap weighted sum over pixels index - 2 .. index + 3, six float weights
// per column and per row; taps beyond the source image read its edge pixel.
// regionX and regionY count the source pixels left of and above the region,
// columnsToEdge and rowsToEdge those from the region's first to the image's
// last inclusive. With enlarging set (vertical factor 1 or more) consecutive
// row offsets differ by at most one row. Six float row buffers.
void ResizeSixTap_8u_C4(const uint8_t* source, uint8_t* destination, int32_t sourceStep,
                        int32_t destinationStep, int32_t width, int32_t height,
                        const int32_t* rowIndex, const int32_t* columnIndex,
                        const float* rowCoefficients, const float* columnCoefficients,
                        float* const buffers[6], int32_t regionX, int32_t regionY,
                        int32_t columnsToEdge, int32_t rowsToEdge, int32_t enlarging);
void ResizeSixTap_32f_C4(const float* source, float* destination, int32_t sourceStep,
                         int32_t destinationStep, int32_t width, int32_t height,
                         const int32_t* rowIndex, const int32_t* columnIndex,
                         const float* rowCoefficients, const float* columnCoefficients,
                         float* const buffers[6], int32_t regionX, int32_t regionY,
                         int32_t columnsToEdge, int32_t rowsToEdge, int32_t enlarging);

}  // namespace prim
