// The message of IVideoHost::Request, which only the custom-parameter dialog
// sends (custom_ui.h): back up or restore the host object's parameter block,
// or ask for a preview's source frame or timing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

// HostRequest::code; other codes are ignored.
enum HostRequestCode : int32_t {
  RequestBackupParams = 100,   // copy the current ParamBlock into the backup
  RequestRestoreParams = 101,  // copy the backup back
  RequestQuery = 111,          // the query named by queryFlags
};

// Bits of HostRequest::queryFlags; only the lowest set bit is served.
enum HostQueryFlags : uint32_t {
  QueryAnswer = 0x1,       // set answer to 1
  QuerySourceFrame = 0x2,  // fill frame with clip `source` at the wanted size
  QueryTimeRecord = 0x4,   // fill timeRecord with the host's timing
};

// Packed to 4 as the 32-bit dialog library lays it out: the doubles sit at
// offsets 60 and 68, not on 8-byte boundaries.
#pragma pack(push, 4)
struct HostRequest {
  int32_t code;            // HostRequestCode
  uint32_t queryFlags;     // HostQueryFlags
  FrameDescriptor frame;   // out (source frame)
  int32_t source;          // in (source frame): 0 the outgoing clip, 1 the incoming clip
  int32_t wantedWidth;     // in (source frame): the size the dialog wants
  int32_t wantedHeight;
  int32_t answer;          // out (answer)
  double time;             // in (source frame, Premiere): 0..1 within the transition
  TimeRecord timeRecord;   // out (time record)
};
#pragma pack(pop)

#if defined(_WIN32) && defined(__i386__)
static_assert(sizeof(HostRequest) == 124);
static_assert(offsetof(HostRequest, queryFlags) == 4 && offsetof(HostRequest, frame) == 8 &&
              offsetof(HostRequest, source) == 44 && offsetof(HostRequest, wantedWidth) == 48 &&
              offsetof(HostRequest, wantedHeight) == 52 && offsetof(HostRequest, answer) == 56 &&
              offsetof(HostRequest, time) == 60 && offsetof(HostRequest, timeRecord) == 68);
#endif

}  // namespace tw
