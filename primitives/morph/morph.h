// Dilation of four-channel 8-bit and float images with an arbitrary mask and a
// replicated border.
//
// A MorphState analyses the mask once for a largest region width and holds
// every buffer a dilation needs; Dilate_* then runs on any region up to that
// width. The analysis sorts the mask into one of four classes: an empty mask
// copies, a solid rectangle is evaluated as a row pass and a column pass of
// running maxima, a mask whose rows are single runs around the anchor column as
// running maxima per distinct run length combined over the rows, and anything
// else element by element.
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

enum MorphMaskClass : int32_t {
  MorphClassGeneral = 0,
  MorphClassRectangle = 1,
  MorphClassRowRuns = 2,
  MorphClassEmpty = 3,
};

// Element type codes kept in a state.
constexpr int32_t kMorphType8u = 1;
constexpr int32_t kMorphType32f = 13;

// The analysis of a rectangle or row-runs mask. The four lists of the row-runs
// class follow the record in the same block (rows, length indexes, lengths,
// offsets); the record refers to them by byte offsets from its own start, so a
// copy of record and lists is complete wherever it lies.
struct MorphDecomposition {
  int32_t boxWidth;
  int32_t boxHeight;
  int32_t anchorX;  // relative to the box's left column; may lie outside a rectangle
  int32_t anchorY;  // relative to the box's top row
  // Row runs only (0 otherwise):
  int32_t rowCount;     // mask rows that have elements
  int32_t lengthCount;  // distinct run lengths
  int32_t rowsOffset;         // per row with elements: its row index minus the first one's
  int32_t lengthIndexOffset;  // per row with elements: position of its length in the lengths
  int32_t lengthsOffset;      // distinct run lengths, longest first
  int32_t anchorOffsetsOffset;  // per length: anchor column minus the run's first column

  const int32_t* Rows() const { return List(rowsOffset); }
  const int32_t* LengthIndexes() const { return List(lengthIndexOffset); }
  const int32_t* Lengths() const { return List(lengthsOffset); }
  const int32_t* AnchorOffsets() const { return List(anchorOffsetsOffset); }
  // Bytes of the record with its lists.
  int32_t TotalBytes() const {
    return static_cast<int32_t>(sizeof(MorphDecomposition)) + 8 * (rowCount + lengthCount);
  }

 private:
  const int32_t* List(int32_t offset) const {
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(this) + offset);
  }
};
static_assert(sizeof(MorphDecomposition) == 40, "decomposition record is ten 32-bit fields");

// One block from AlignedMalloc: this header, then the decomposition (classes 1
// and 2), the mask copy, and the work buffer at the mask copy's start plus its
// length rounded up to 16. References inside the block are byte offsets from
// the block's start (0 for none), so the layout is the same on every build.
struct MorphState {
  int32_t mask;            // the mask copy (all zero for an empty mask)
  int32_t maskSecond;      // the mask copy for class 0, else 0
  int32_t maskThird;       // the mask copy for class 0, else 0
  int32_t work;            // work buffer; 0 for class 3
  int32_t decomposition;   // classes 1, 2: decomposition; class 3: the mask copy; class 0: 0
  int32_t width;           // box width (classes 1, 2) or mask width (0, 3)
  int32_t height;          // box height (classes 1, 2) or mask height (0, 3)
  int32_t anchorX;         // relative to the box (1, 2), the mask (0), or 0 (3)
  int32_t anchorY;
  int32_t right;           // class 0: mask width - anchor x - 1, else 0
  int32_t bottom;          // class 0: mask height - anchor y - 1, else 0
  int32_t paddedRowLength;  // class 0: row length in bytes of the padded work image
  int32_t totalSize;       // bytes of the whole block
  int32_t elementType;     // kMorphType8u or kMorphType32f
  int32_t channels;        // 4
  int32_t roiWidth;        // largest region width the state serves
  int32_t reserved;        // -1
  int32_t maskClass;       // MorphMaskClass

  template <class T>
  T* At(int32_t offset) {
    return offset ? reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(this) + offset) : nullptr;
  }
  const uint8_t* Mask() { return At<uint8_t>(mask); }
  void* Work() { return At<void>(work); }
  const MorphDecomposition* Decomposition() { return At<MorphDecomposition>(decomposition); }
};
static_assert(sizeof(MorphState) == 72, "state header is eighteen 32-bit fields");

// Entries.
PRIM_FORWARDED(MorphStateInit_8u_C4, (int32_t roiWidth, const uint8_t* mask, ImageSize maskSize,
                                      ImagePoint anchor, MorphState** state));
PRIM_DISPATCHED(MorphStateInit_32f_C4, (int32_t roiWidth, const uint8_t* mask, ImageSize maskSize,
                                        ImagePoint anchor, MorphState** state));
PRIM_FORWARDED(MorphStateFree, (MorphState * state));
PRIM_DISPATCHED(Dilate_8u_C4, (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                               ImageSize roiSize, int32_t borderType, MorphState* state));
PRIM_DISPATCHED(Dilate_32f_C4, (const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                ImageSize roiSize, int32_t borderType, MorphState* state));

// The builder behind both init entries (type code 1 or 13, 4 channels).
Status MorphStateBuild(int32_t typeCode, int32_t channels, int32_t roiWidth, const uint8_t* mask,
                       int32_t maskWidth, int32_t maskHeight, int32_t anchorX, int32_t anchorY,
                       MorphState** state);

// Sorts a mask into its class. scratch holds six lists of maskHeight entries;
// result has room for the record and its lists (16 * maskHeight + 48 bytes).
int32_t MorphMaskClassify(const uint8_t* mask, int32_t maskWidth, int32_t maskHeight,
                          int32_t anchorX, int32_t anchorY, int32_t* scratch,
                          MorphDecomposition* result);

// Work-buffer sizes in bytes of the rectangle and row-runs paths. A size that
// does not fit in 32 bits is refused with StatusSizeError.
Status RectWorkSize_8u_C4(int32_t roiWidth, int32_t rectWidth, int32_t rectHeight, int32_t* size);
Status RectWorkSize_32f_C4(int32_t roiWidth, int32_t rectWidth, int32_t rectHeight, int32_t* size);
Status RunsWorkSize(int32_t roiWidth, int32_t boxWidth, int32_t boxHeight, int32_t lengthCount,
                    int32_t elementType, int32_t channels, int32_t* size);

}  // namespace prim
