// The Premiere plug-in interface as this plug-in uses it. Premiere's own
// definitions are not ours to use; this layer names each record, callback
// table and suite function by the role the plug-in gives it and holds only
// what the plug-in calls or reads. Its layout is this layer's own:
//
// - xEffect, every callback and every suite function use the C calling
//   convention (TW_PR_CALL).
// - Handles are pointers to a pointer to the block; the host may move the
//   block between calls, so the plug-in reads through the handle each time.
// - The effect record holds the settings handle, the three pictures, the
//   transition's timing, the callback tables, the source-frame fetch and the
//   pixel-format query's fields, in that order; each callback table may be
//   missing (null), as may any function in it.
// - The "Premiere PPix Suite" version 1 holds the three functions the plug-in
//   calls, in the order it calls them: pixel format, pixel address, row bytes.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace tw::premiere {

#if defined(__i386__)
#define TW_PR_CALL __attribute__((__cdecl__))
#else
#define TW_PR_CALL
#endif

// A four-character code as one 32-bit value, first character in the highest
// byte ('bgra' is 0x62677261).
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(d));
}
// 8-bit B, G, R, A: the one pixel format the plug-in works in.
constexpr uint32_t kPixelFormatBgra = FourCC('b', 'g', 'r', 'a');
// What the plug-in presets a pixel-format answer to.
constexpr uint32_t kPixelFormatUnknown = FourCC('b', 'a', 'd', 'f');

// Selectors of xEffect that the plug-in serves; 5 and 6 are answered
// without any work.
enum Selector : int16_t {
  kSelectorRender = 0,
  kSelectorSetup = 1,
  kSelectorPixelFormat = 7,
};

// xEffect's answers.
constexpr int32_t kResultOk = 0;
constexpr int32_t kResultError = -100;
constexpr int32_t kResultNoMoreFormats = 1;  // the pixel-format query past its last format

// Bits of the record's field flags.
constexpr int16_t kFieldFirst = 0x200;
constexpr int16_t kFieldSecond = 0x100;

// A block of the host's memory reached through a handle.
using Handle = char**;

// The host's picture; the plug-in never looks inside it.
struct PPix;
using PPixHandle = PPix**;

struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The transition's time base: `scale` units per second, `sampleSize` units
// per frame.
struct TimeInfo {
  int32_t scale;
  int32_t sampleSize;
};

// The project's frame size and the frame step of its fields.
struct ProjectFrame {
  int32_t width;
  int32_t height;
  int32_t fieldStep;
};

struct MemoryFunctions {
  char*(TW_PR_CALL* newBlock)(uint32_t bytes);  // null when refused
  void(TW_PR_CALL* disposeBlock)(char* block);
  Handle(TW_PR_CALL* newHandle)(uint32_t bytes);  // null when refused
  int32_t(TW_PR_CALL* handleSize)(Handle handle);
  int16_t(TW_PR_CALL* setHandleSize)(Handle handle, uint32_t bytes);  // 0 when done
};

struct PPixFunctions {
  void(TW_PR_CALL* bounds)(PPixHandle picture, Rect* out);
  PPixHandle(TW_PR_CALL* newPPix)(const Rect* bounds);  // null when refused
  void(TW_PR_CALL* dispose)(PPixHandle picture);
};

struct UtilityFunctions {
  HWND(TW_PR_CALL* mainWindow)();
  int16_t(TW_PR_CALL* projectFrame)(ProjectFrame* out);  // 0 when answered
};

struct SuiteFunctions {
  // 0 and the suite's function table, or an error.
  int32_t(TW_PR_CALL* acquire)(const char* name, int32_t version, const void** suite);
  int32_t(TW_PR_CALL* release)(const char* name, int32_t version);
};

struct Callbacks {
  const MemoryFunctions* memory;
  const PPixFunctions* ppix;
  const UtilityFunctions* utility;
  const SuiteFunctions* suites;
};

// Fills `into` with frame `frame` of clip `source` (0 the outgoing clip, 1
// the incoming clip); -1 when it cannot.
using FetchFrameProc = int32_t(TW_PR_CALL*)(int32_t source, int32_t frame, PPixHandle into, void* userData);
constexpr int32_t kFetchFailed = -1;

// The record that xEffect receives through its handle.
struct EffectRecord {
  Handle settings;          // the stored parameters; null until the plug-in makes one
  PPixHandle source1;       // the outgoing clip
  PPixHandle source2;       // the incoming clip
  PPixHandle destination;
  int32_t part;             // the frame's position in the transition, 0..total
  int32_t total;
  int16_t fieldFlags;       // kFieldFirst, kFieldSecond
  const TimeInfo* timeInfo; // null when the host gives none
  const Callbacks* callbacks;
  FetchFrameProc fetchFrame;
  void* fetchUserData;
  int32_t formatIndex;      // in: the pixel-format query's index
  uint32_t format;          // out: the pixel format at that index
};
using EffectHandle = EffectRecord**;

// The suite that reaches the pixels of a PPix.
inline constexpr char kPPixSuiteName[] = "Premiere PPix Suite";
constexpr int32_t kPPixSuiteVersion = 1;
enum PixelAccess : int32_t { kAccessRead = 0, kAccessWrite = 1 };

struct PPixSuite {
  int32_t(TW_PR_CALL* pixelFormat)(PPixHandle picture, uint32_t* out);
  int32_t(TW_PR_CALL* pixels)(PPixHandle picture, int32_t access, char** out);
  int32_t(TW_PR_CALL* rowBytes)(PPixHandle picture, int32_t* out);
};

// The export.
using XEffectProc = int32_t(TW_PR_CALL*)(int16_t selector, EffectHandle record);

#if defined(__i386__)
static_assert(sizeof(Rect) == 16 && sizeof(TimeInfo) == 8 && sizeof(ProjectFrame) == 12);
static_assert(sizeof(MemoryFunctions) == 20 && sizeof(PPixFunctions) == 12 &&
              sizeof(UtilityFunctions) == 8 && sizeof(SuiteFunctions) == 8 && sizeof(Callbacks) == 16 &&
              sizeof(PPixSuite) == 12);
static_assert(sizeof(EffectRecord) == 52 && offsetof(EffectRecord, source1) == 4 &&
              offsetof(EffectRecord, source2) == 8 && offsetof(EffectRecord, destination) == 12 &&
              offsetof(EffectRecord, part) == 16 && offsetof(EffectRecord, total) == 20 &&
              offsetof(EffectRecord, fieldFlags) == 24 && offsetof(EffectRecord, timeInfo) == 28 &&
              offsetof(EffectRecord, callbacks) == 32 && offsetof(EffectRecord, fetchFrame) == 36 &&
              offsetof(EffectRecord, fetchUserData) == 40 && offsetof(EffectRecord, formatIndex) == 44 &&
              offsetof(EffectRecord, format) == 48);
#endif

}  // namespace tw::premiere
