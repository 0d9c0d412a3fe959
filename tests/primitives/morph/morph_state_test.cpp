/*
 * Checks mask analysis and state creation. MorphMaskClassify sorts masks into empty, rectangle,
 * row-run and general classes and writes a MorphDecomposition. MorphStateInit stores a header, a
 * copy of the mask and a block whose size depends on the class. Init reports the first failed
 * check without touching the out-pointer. Allocation failures, injected through MemoryHooks,
 * release everything already taken. The work-size functions compute in 64 bits and reject results
 * that do not fit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "primitives/core/memory.h"
#include "primitives/morph/morph.h"
#include "tests/primitives/morph/morph_testing.h"

namespace prim {
namespace {

using testing::Mask;

// The two init entries as plain functions, to run a case through both.
using InitFn = Status (*)(int32_t, const uint8_t*, ImageSize, ImagePoint, MorphState**);
// These wrappers share one signature, so kInits can hold both and run a case through each.
Status Init8u(int32_t roiWidth, const uint8_t* mask, ImageSize size, ImagePoint anchor, MorphState** s) {
  return MorphStateInit_8u_C4(roiWidth, mask, size, anchor, s);
}
Status Init32f(int32_t roiWidth, const uint8_t* mask, ImageSize size, ImagePoint anchor, MorphState** s) {
  return MorphStateInit_32f_C4(roiWidth, mask, size, anchor, s);
}
const InitFn kInits[] = {Init8u, Init32f};

struct ClassCase {
  const char* mask;
  ImagePoint anchor;
  int32_t expected;
};

TEST(MorphMaskClassify, SortsEveryKindOfMask) {
  // "110/011" is general because both rows have length 2 but different anchor offsets, 1 and 0. A
  // single element with the anchor outside it is still a rectangle.
  const ClassCase cases[] = {
      {"000/000", {1, 0}, MorphClassEmpty},
      {"1", {0, 0}, MorphClassRectangle},
      {"000/010/000", {0, 0}, MorphClassRectangle},   // one element, anchor outside it
      {"001/001/001", {0, 1}, MorphClassRectangle},   // right column, anchor left of it
      {"111/111/111", {2, 2}, MorphClassRectangle},
      {"0110/0110/0000", {3, 3}, MorphClassRectangle},  // anchor below and right of it
      {"010/111/010", {1, 1}, MorphClassRowRuns},     // plus
      {"010/111/010", {0, 0}, MorphClassGeneral},     // anchor outside the first row's run
      {"101", {0, 0}, MorphClassGeneral},             // two runs in a row
      {"110/011", {1, 0}, MorphClassGeneral},         // one length, two anchor offsets
      {"010/000/111", {1, 1}, MorphClassRowRuns},     // empty row between runs
      {"111/000/111", {1, 1}, MorphClassRowRuns},     // same runs, not consecutive
      {"010/111/000", {1, 2}, MorphClassGeneral},     // anchor row below the elements
      {"01110/11111/01110", {2, 1}, MorphClassRowRuns},
  };
  for (const ClassCase& c : cases) {
    const Mask m = Mask::Parse(c.mask);
    // The buffers are sized per mask height: 6 ints of scratch per row and 16 * height + 48 bytes
    // for the record. A height of 3 gives 18 ints and 96 bytes.
    std::vector<int32_t> scratch(6 * m.height);
    std::vector<int32_t> area((16 * m.height + 48) / 4);
    auto* d = reinterpret_cast<MorphDecomposition*>(area.data());
    EXPECT_EQ(MorphMaskClassify(m.bytes.data(), m.width, m.height, c.anchor.x, c.anchor.y,
                                scratch.data(), d),
              c.expected)
        << c.mask << " anchor " << c.anchor.x << "," << c.anchor.y;
  }
  // The glow's ellipses with their anchor at the centre are row runs.
  for (int size : {2, 3, 5, 8, 31, 109}) {
    const Mask m = Mask::Ellipse(size, size);
    std::vector<int32_t> scratch(6 * m.height);
    std::vector<int32_t> area((16 * m.height + 48) / 4);
    EXPECT_EQ(MorphMaskClassify(m.bytes.data(), m.width, m.height, size / 2, size / 2, scratch.data(),
                                reinterpret_cast<MorphDecomposition*>(area.data())),
              MorphClassRowRuns)
        << size;
  }
}

struct DecompositionCase {
  const char* mask;
  ImagePoint anchor;
  // The record is filled positionally from ten int32 values. For a rectangle the anchor is stored
  // relative to the rectangle's top-left corner: "001/001/001" with anchor (0, 1) gives -2, 1.
  // "0110/0110/0000" with anchor (3, 3) gives 2, 3.
  MorphDecomposition box;  // first four fields, then counts
  std::vector<int32_t> rows, lengthIndexes, lengths, offsets;
};

TEST(MorphMaskClassify, DescribesRectanglesAndRowRuns) {
  const DecompositionCase cases[] = {
      {"001/001/001", {0, 1}, {1, 3, -2, 1, 0, 0, 0, 0, 0, 0}, {}, {}, {}, {}},
      {"000/010/000", {0, 0}, {1, 1, -1, -1, 0, 0, 0, 0, 0, 0}, {}, {}, {}, {}},
      {"0110/0110/0000", {3, 3}, {2, 2, 2, 3, 0, 0, 0, 0, 0, 0}, {}, {}, {}, {}},
      {"010/111/010", {1, 1}, {3, 3, 1, 1, 3, 2, 0, 0, 0, 0}, {0, 1, 2}, {1, 0, 1}, {3, 1}, {1, 0}},
      {"0000/0100/0000/1111", {1, 2}, {4, 3, 1, 1, 2, 2, 0, 0, 0, 0}, {0, 2}, {1, 0}, {4, 1}, {1, 0}},
      {"01100/11110/00100", {2, 1}, {4, 3, 2, 1, 3, 3, 0, 0, 0, 0}, {0, 1, 2}, {1, 0, 2}, {4, 2, 1}, {2, 1, 0}},
  };
  for (const DecompositionCase& c : cases) {
    const Mask m = Mask::Parse(c.mask);
    std::vector<int32_t> scratch(6 * m.height);
    std::vector<int32_t> area((16 * m.height + 48) / 4);
    auto* d = reinterpret_cast<MorphDecomposition*>(area.data());
    MorphMaskClassify(m.bytes.data(), m.width, m.height, c.anchor.x, c.anchor.y, scratch.data(), d);
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(d->boxWidth, c.box.boxWidth);
    EXPECT_EQ(d->boxHeight, c.box.boxHeight);
    EXPECT_EQ(d->anchorX, c.box.anchorX);
    EXPECT_EQ(d->anchorY, c.box.anchorY);
    EXPECT_EQ(d->rowCount, c.box.rowCount);
    EXPECT_EQ(d->lengthCount, c.box.lengthCount);
    // Rectangles have zero counts, so their lists are not compared.
    if (!d->rowCount) continue;
    EXPECT_EQ(std::vector<int32_t>(d->Rows(), d->Rows() + d->rowCount), c.rows);
    EXPECT_EQ(std::vector<int32_t>(d->LengthIndexes(), d->LengthIndexes() + d->rowCount), c.lengthIndexes);
    EXPECT_EQ(std::vector<int32_t>(d->Lengths(), d->Lengths() + d->lengthCount), c.lengths);
    EXPECT_EQ(std::vector<int32_t>(d->AnchorOffsets(), d->AnchorOffsets() + d->lengthCount), c.offsets);
  }
}

// Rounds v up to a multiple of `to`; a 6-byte mask gives 16.
int64_t RoundUp(int64_t v, int64_t to) { return (v + to - 1) / to * to; }
constexpr int64_t kPtr = sizeof(void*);

struct StateCase {
  const char* mask;
  ImagePoint anchor;
  int32_t roiWidth;
  bool isFloat;
  int32_t cls, width, height, anchorX, anchorY, right, bottom;
};

TEST(MorphState, HeaderDescribesTheMaskAndTheBlockIsSizedForItsClass) {
  // For general masks right is width - 1 - anchorX and bottom is height - 1 - anchorY. Anchor (0,
  // 1) on "101/010" gives 2 and 0. Rectangles store the box size and the anchor relative to the
  // box, as in classification.
  const StateCase cases[] = {
      {"000/000/000", {1, 1}, 10, false, MorphClassEmpty, 3, 3, 0, 0, 0, 0},
      {"011/011", {0, 1}, 20, false, MorphClassRectangle, 2, 2, -1, 1, 0, 0},
      {"011/011", {0, 1}, 20, true, MorphClassRectangle, 2, 2, -1, 1, 0, 0},
      {"010/111/010", {1, 1}, 7, false, MorphClassRowRuns, 3, 3, 1, 1, 0, 0},
      {"010/111/010", {1, 1}, 7, true, MorphClassRowRuns, 3, 3, 1, 1, 0, 0},
      {"101/010", {2, 0}, 9, false, MorphClassGeneral, 3, 2, 2, 0, 0, 1},
      {"101/010", {0, 1}, 9, true, MorphClassGeneral, 3, 2, 0, 1, 2, 0},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.mask);
    Mask m = Mask::Parse(c.mask);
    MorphState* s = nullptr;
    const InitFn init = c.isFloat ? Init32f : Init8u;
    ASSERT_EQ(init(c.roiWidth, m.bytes.data(), m.size(), c.anchor, &s), StatusOk);
    ASSERT_NE(s, nullptr);
    const int64_t T = c.isFloat ? 4 : 1;
    EXPECT_EQ(s->maskClass, c.cls);
    EXPECT_EQ(s->width, c.width);
    EXPECT_EQ(s->height, c.height);
    EXPECT_EQ(s->anchorX, c.anchorX);
    EXPECT_EQ(s->anchorY, c.anchorY);
    EXPECT_EQ(s->right, c.right);
    EXPECT_EQ(s->bottom, c.bottom);
    EXPECT_EQ(s->elementType, c.isFloat ? 13 : 1);
    EXPECT_EQ(s->channels, 4);
    EXPECT_EQ(s->roiWidth, c.roiWidth);
    EXPECT_EQ(s->reserved, -1);

    // The mask is a copy: changing the caller's mask changes nothing.
    const std::vector<uint8_t> original = m.bytes;
    // The caller's mask is overwritten with 7 after init, so a state that still pointed at it
    // would fail the comparison.
    std::fill(m.bytes.begin(), m.bytes.end(), 7);
    const uint8_t* copy = s->Mask();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + original.size()), original);

    const int64_t maskBytes = RoundUp(static_cast<int64_t>(original.size()), 16);
    int64_t expectedTotal = 0;
    if (c.cls == MorphClassEmpty) {
      EXPECT_EQ(s->Work(), nullptr);
      // An empty state has no work block, and its decomposition field holds the same value as the
      // mask field.
      EXPECT_EQ(s->decomposition, s->mask);
      expectedTotal = 72 + maskBytes;
    } else if (c.cls == MorphClassGeneral) {
      EXPECT_EQ(s->maskSecond, s->mask);
      EXPECT_EQ(s->maskThird, s->mask);
      EXPECT_EQ(s->decomposition, 0);
      // A general state's row holds roiWidth + mask width pixels of four elements, rounded up to
      // 16 bytes. "101/010" with width 9 gives 12 * 4 = 48 bytes at 8u and 12 * 16 = 192 at float.
      const int64_t padded = ((c.roiWidth + m.width) * 4 * T + 15) / 16 * 16;
      EXPECT_EQ(s->paddedRowLength, padded);
      expectedTotal = 72 + maskBytes + std::max(2 * m.height * padded, 4 * T * m.height);
    } else {
      EXPECT_EQ(s->maskSecond, 0);
      EXPECT_EQ(s->paddedRowLength, 0);
      const MorphDecomposition* d = s->Decomposition();
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->boxHeight, c.height);
      if (c.cls == MorphClassRectangle) {
        // Example with 8-byte pointers: the 8u "011/011" with width 20 comes to 72 + 40 + 16 + 64
        // + 2 * 2 * (80 + 32) + 32 = 672 bytes.
        expectedTotal = 72 + 40 + maskBytes + 4 * kPtr * c.height +
                        2 * c.height * (4 * T * c.roiWidth + 32) + 32;
      } else {
        // The state's own copy of the lists.
        EXPECT_EQ(d->Lengths()[0], 3);
        EXPECT_EQ(d->Lengths()[1], 1);
        // The four int32 lists hold rowCount entries twice and lengthCount entries twice; for the
        // plus that is 4 * (6 + 4) = 40 bytes.
        const int64_t lists = 4 * (2 * d->rowCount + 2 * d->lengthCount);
        expectedTotal = 72 + 40 + lists + maskBytes +
                        (c.roiWidth * 4 * T + 32) * (c.height * d->lengthCount + 1) + 5 * kPtr * c.height + 36;
      }
    }
    EXPECT_EQ(s->totalSize, expectedTotal);
    if (s->Work()) {
      // The work area begins right after the mask copy, whose size is rounded up to 16 bytes.
      EXPECT_EQ(s->work, s->mask + maskBytes);  // right after the mask copy
    }
    EXPECT_EQ(MorphStateFree(s), StatusOk);
  }
}

TEST(MorphState, InitReportsTheFirstFailedCheckAndLeavesTheStateAlone) {
  const Mask m = Mask::Parse("111/111/111");
  // This pointer is never dereferenced; it only shows that a failing init leaves the out-pointer
  // as it was.
  MorphState* const untouched = reinterpret_cast<MorphState*>(0x1234);
  struct Case {
    int32_t roiWidth;
    const uint8_t* mask;
    ImageSize maskSize;
    ImagePoint anchor;
    bool nullState;
    Status expected;
  };
  const Case cases[] = {
      {0, nullptr, {3, 3}, {1, 1}, false, StatusNullPointer},  // null mask before the size
      {0, m.bytes.data(), {3, 3}, {1, 1}, false, StatusSizeError},
      {10, m.bytes.data(), {0, 3}, {0, 0}, false, StatusSizeError},
      {10, m.bytes.data(), {3, 0}, {0, 0}, false, StatusSizeError},
      {10, m.bytes.data(), {3, 3}, {3, 1}, false, StatusAnchorError},
      {10, m.bytes.data(), {3, 3}, {1, -1}, false, StatusAnchorError},
      {10, m.bytes.data(), {3, 3}, {1, 3}, true, StatusAnchorError},  // anchor before the state pointer
      {10, m.bytes.data(), {3, 3}, {1, 1}, true, StatusNullPointer},
  };
  for (const InitFn init : kInits) {
    for (const Case& c : cases) {
      MorphState* s = untouched;
      EXPECT_EQ(init(c.roiWidth, c.mask, c.maskSize, c.anchor, c.nullState ? nullptr : &s), c.expected);
      EXPECT_EQ(s, untouched);
    }
  }
  EXPECT_EQ(MorphStateFree(nullptr), StatusNullPointer);
}

// A heap that fails from a chosen request on and counts what is outstanding.
struct FailingHeap {
  static inline int failFrom = 1 << 30;
  static inline int requests = 0;
  static inline int outstanding = 0;
  static inline size_t largest = 0;
  static void* Allocate(size_t bytes) {
    largest = std::max(largest, bytes);
    if (requests++ >= failFrom) return nullptr;
    ++outstanding;
    return std::malloc(bytes);
  }
  static void Release(void* block) {
    --outstanding;
    std::free(block);
  }
};

// The fixture routes the library's allocations through FailingHeap, resets its static counters
// before each test and restores the saved hooks afterwards.
class MorphStateMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = MemoryHooks;
    MemoryHooks.allocate = FailingHeap::Allocate;
    MemoryHooks.release = FailingHeap::Release;
    FailingHeap::failFrom = 1 << 30;
    FailingHeap::requests = FailingHeap::outstanding = 0;
    FailingHeap::largest = 0;
  }
  void TearDown() override { MemoryHooks = saved_; }
  MemoryHookTable saved_;
};

TEST_F(MorphStateMemoryTest, AnalysisMemoryIsReleasedOnEveryPath) {
  const Mask m = Mask::Ellipse(9, 9);
  // Requests: analysis scratch, analysis record, state block.
  for (int failFrom : {0, 1, 2}) {
    FailingHeap::failFrom = failFrom;
    FailingHeap::requests = 0;
    MorphState* s = nullptr;
    EXPECT_EQ(MorphStateInit_8u_C4(100, m.bytes.data(), m.size(), {4, 4}, &s), StatusNoMemory) << failFrom;
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(FailingHeap::outstanding, 0) << failFrom;
  }
  FailingHeap::failFrom = 1 << 30;
  FailingHeap::requests = 0;
  // A null out-pointer is only detected after the analysis, so two requests are made and both must
  // be released.
  EXPECT_EQ(MorphStateInit_8u_C4(100, m.bytes.data(), m.size(), {4, 4}, nullptr), StatusNullPointer);
  EXPECT_EQ(FailingHeap::requests, 2);  // the analysis memory was taken ...
  EXPECT_EQ(FailingHeap::outstanding, 0);  // ... and given back
}

TEST_F(MorphStateMemoryTest, AStateTooLargeForMemoryFailsInsteadOfWrapping) {
  // Work buffers for regions 2^31 - 1 pixels wide need far more than 2 GiB;
  // computed in 32 bits they would wrap to small blocks.
  const struct {
    const char* mask;
    ImagePoint anchor;
  } masks[] = {{"111/111", {1, 0}}, {"010/111/010", {1, 1}}, {"101/010", {0, 0}}};
  for (const auto& c : masks) {
    const Mask m = Mask::Parse(c.mask);
    for (const InitFn init : kInits) {
      MorphState* s = nullptr;
      // The maximum int32 width makes every work block far too large; init must fail before
      // allocating the state. largest stays below 1 MiB, which shows no wrapped small size reached
      // the heap.
      EXPECT_EQ(init(2147483647, m.bytes.data(), m.size(), c.anchor, &s), StatusNoMemory) << c.mask;
      EXPECT_EQ(s, nullptr);
      EXPECT_LT(FailingHeap::largest, size_t{1} << 20);  // never asked for a wrapped size
      EXPECT_EQ(FailingHeap::outstanding, 0);
    }
  }
  // The empty mask needs no work buffer and serves any width.
  const Mask empty = Mask::Parse("00/00");
  MorphState* s = nullptr;
  // An empty mask succeeds even at the maximum width.
  ASSERT_EQ(MorphStateInit_32f_C4(2147483647, empty.bytes.data(), empty.size(), {0, 0}, &s), StatusOk);
  MorphStateFree(s);
}

TEST(MorphWorkSizes, CheckTheirArgumentsAndComputeInSixtyFourBits) {
  int32_t size = -1;
  // The out-pointer is checked first, even with all sizes zero; a zero region width gives
  // StatusSizeError, and a zero second or third argument gives StatusMaskSizeError.
  EXPECT_EQ(RectWorkSize_8u_C4(0, 0, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(RectWorkSize_8u_C4(0, 1, 1, &size), StatusSizeError);
  EXPECT_EQ(RectWorkSize_32f_C4(5, 1, 0, &size), StatusMaskSizeError);
  EXPECT_EQ(RectWorkSize_32f_C4(5, 0, 1, &size), StatusMaskSizeError);
  EXPECT_EQ(size, -1);  // nothing written on failure

  // Ring of 4 * height pointers and 2 * height row buffers with alignment room.
  ASSERT_EQ(RectWorkSize_8u_C4(100, 7, 5, &size), StatusOk);
  // The size uses the first argument as the row width and the third as the height. With 8-byte
  // pointers the 8u case is 160 + 10 * 432 + 32 = 4512 bytes.
  EXPECT_EQ(size, 4 * kPtr * 5 + 2 * 5 * (4 * 100 + 32) + 32);
  ASSERT_EQ(RectWorkSize_32f_C4(100, 7, 5, &size), StatusOk);
  EXPECT_EQ(size, 4 * kPtr * 5 + 2 * 5 * (16 * 100 + 32) + 32);

  // The fifth argument is the element type the float state stores, giving 4 bytes per element; 1,
  // the 8u value, gives 1 byte. With 8-byte pointers the first case is 192 * 13 + 160 + 36 = 2692
  // bytes.
  ASSERT_EQ(RunsWorkSize(10, 99, 4, 3, 13, 4, &size), StatusOk);
  EXPECT_EQ(size, (10 * 4 * 4 + 32) * (4 * 3 + 1) + 5 * kPtr * 4 + 36);
  ASSERT_EQ(RunsWorkSize(10, 99, 4, 3, 1, 4, &size), StatusOk);
  EXPECT_EQ(size, (10 * 4 + 32) * (4 * 3 + 1) + 5 * kPtr * 4 + 36);

  size = -1;
  // Both results exceed the int32 range, so the calls fail and leave size at -1 rather than
  // writing a wrapped value.
  EXPECT_EQ(RectWorkSize_32f_C4(2147483647, 1, 2, &size), StatusSizeError);
  EXPECT_EQ(RunsWorkSize(40000000, 1, 20, 10, 13, 4, &size), StatusSizeError);
  EXPECT_EQ(size, -1);
}

}  // namespace
}  // namespace prim
