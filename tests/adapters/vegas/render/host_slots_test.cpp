// The host's surfaces of a frame as raw slot tables typed from the platform's
// published interface lists and the host's written timing slot: the built
// server must lock, describe and time each picture through the slots where the
// host keeps those operations, with the host's argument lists.
#include "tests/adapters/support/host_slots.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "adapters/link/guid_text.h"
#include "adapters/vegas/render/dx_effect.h"
#include "adapters/vegas/render/dx_interfaces.h"
#include "tests/adapters/support/adapter_testing.h"
#include "tests/adapters/vegas/vegas_testing.h"

namespace tw::testing {
namespace {

// The platform's identifiers, formats and records, as written.
const Guid kSurfaceIid = GuidText("B39FD73F-E139-11D1-9065-00C04FD9189D");
const Guid kReadPointerIid = GuidText("EAAAC2D6-C290-11D1-905D-00C04FD9189D");
const Guid kReadWritePointerIid = GuidText("EAAAC2D7-C290-11D1-905D-00C04FD9189D");
const Guid kFrameTimingIid = GuidText("709BA0D6-F965-11D1-9AA9-00A0C99B12C5");
constexpr uint32_t kPremultiplied = 0x60001, kStraight = 0x70002;
constexpr wchar_t kOilTransition[] = L"{FD111158-7988-40E3-ADBC-75C204BF762F}";

// A region: its form (0, whole 32-bit coordinates), then the x, y, z and
// time ranges (from, to) in a union with the 64-bit forms.
struct Bounds {
  int32_t type;
  alignas(8) int32_t range[4][2];
  int32_t wider[8];
};
static_assert(offsetof(Bounds, range) == 8 && sizeof(Bounds) == 72, "the platform's bounds record");
// Where a locked region lies in the surface's memory.
struct NativeType {
  uint8_t* current;
  uint8_t* first;
  LONG pitch;
  DWORD colorKey;
};
// A buffer a sample pointer unpacks the locked region into or packs it from.
struct PackedRect {
  uint8_t* samples;
  BOOL premultiplied;
  RECT rect;
  LONG rowPadding;
};
// A frame's timing: unused, frames per second, time in 100 ns.
struct Timing {
  double unused;
  double rate;
  int64_t time;
};

struct Surface;

// A sample pointer of a lock: 4 the native view, 11 unpacks a rectangle; a
// read-write pointer also 14, packs one back.
struct SamplePointer {
  SamplePointer(HostCallLog& log, Surface& surface, bool readWrite)
      : object(readWrite ? "read-write pointer" : "read pointer", log,
               readWrite ? std::initializer_list<SlotEntry>{TW_HOST_UNKNOWN_SLOTS, Uncalled<3>(), Slot(&Native),
                                                            Uncalled<5>(), Uncalled<6>(), Uncalled<7>(), Uncalled<8>(),
                                                            Uncalled<9>(), Uncalled<10>(), Slot(&Unpack),
                                                            Uncalled<12>(), Uncalled<13>(), Slot(&Pack)}
                         : std::initializer_list<SlotEntry>{TW_HOST_UNKNOWN_SLOTS, Uncalled<3>(), Slot(&Native),
                                                            Uncalled<5>(), Uncalled<6>(), Uncalled<7>(), Uncalled<8>(),
                                                            Uncalled<9>(), Uncalled<10>(), Slot(&Unpack)},
               E_NOINTERFACE),
        surface(surface) {}

  static uint32_t TW_COMCALL Native(SamplePointer* self, NativeType* info);
  static void TW_COMCALL Unpack(SamplePointer* self, const PackedRect* rect);
  static void TW_COMCALL Pack(SamplePointer* self, const PackedRect* rect);
  // Row `y` of the locked region.
  uint8_t* Row(int32_t y);

  HostObject object;
  Surface& surface;
  Bounds locked{};
};

// The surface's timing face: slot 3 copies the record.
struct TimingFace {
  explicit TimingFace(HostCallLog& log)
      : object("frame timing", log, {TW_HOST_UNKNOWN_SLOTS, Slot(&Info)}, E_NOINTERFACE) {}
  static HRESULT TW_COMCALL Info(TimingFace* self, void* out, uint32_t size) {
    TW_SLOT_CALLED(&self->object, 3);
    EXPECT_EQ(size, sizeof(Timing));
    std::memcpy(out, &self->timing, sizeof(Timing));
    return S_OK;
  }
  HostObject object;
  Timing timing{1.0, 25.0, 20000000};
};

// A surface: 3 its generation, 6 its sample format, 7 its bounds, 10 locks a
// region and hands out a sample pointer.
struct Surface {
  Surface(const char* role, HostCallLog& log, int32_t width, int32_t height, uint32_t format, uint8_t seed)
      : object(role, log,
               {TW_HOST_UNKNOWN_SLOTS, Slot(&Generation), Uncalled<4>(), Uncalled<5>(), Slot(&PixelFormat),
                Slot(&GetBounds), Uncalled<8>(), Uncalled<9>(), Slot(&Lock), Uncalled<11>(), Uncalled<12>(),
                Uncalled<13>(), Uncalled<14>(), Uncalled<15>(), Uncalled<16>()},
               E_NOINTERFACE),
        width(width),
        height(height),
        pitch(width * 4 + 12),
        format(format),
        memory(static_cast<size_t>(pitch) * height),
        reader(log, *this, false),
        writer(log, *this, true),
        timing(log) {
    object.faces = {{kSurfaceIid, &object}, {kFrameTimingIid, &timing.object}};
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 7 + seed);
  }

  static HRESULT TW_COMCALL Generation(Surface* self, ULONG* id) {
    TW_SLOT_CALLED(&self->object, 3);
    *id = 1;
    return S_OK;
  }
  static HRESULT TW_COMCALL PixelFormat(Surface* self, GUID* formatId, uint32_t* sampleFormat) {
    TW_SLOT_CALLED(&self->object, 6);
    // The server asks only the sample format; anything else is a call meant
    // for another slot, whose arguments are not written through.
    EXPECT_EQ(formatId, nullptr) << "only the sample format is asked";
    if (formatId != nullptr || sampleFormat == nullptr) return E_INVALIDARG;
    *sampleFormat = self->format;
    return S_OK;
  }
  static HRESULT TW_COMCALL GetBounds(Surface* self, Bounds* bounds) {
    TW_SLOT_CALLED(&self->object, 7);
    if (bounds == nullptr) return E_POINTER;
    *bounds = Bounds{};
    bounds->range[0][1] = self->width;
    bounds->range[1][1] = self->height;
    bounds->range[2][1] = 1;
    bounds->range[3][1] = 1;
    return S_OK;
  }
  static HRESULT TW_COMCALL Lock(Surface* self, const Bounds* bounds, ULONG timeout, DWORD flags, const Guid* iid,
                                 void** pointer, ULONG* generation) {
    TW_SLOT_CALLED(&self->object, 10);
    self->locks.push_back({*bounds, timeout, flags, *iid});
    SamplePointer& p = IsEqualGuid(*iid, kReadWritePointerIid) ? self->writer : self->reader;
    EXPECT_TRUE(IsEqualGuid(*iid, kReadWritePointerIid) || IsEqualGuid(*iid, kReadPointerIid));
    p.locked = *bounds;
    ++p.object.references;
    *pointer = &p.object;
    if (generation != nullptr) *generation = 1;
    return S_OK;
  }
  uint8_t* Pixel(int32_t x, int32_t y) { return memory.data() + y * pitch + x * 4; }

  struct Locked {
    Bounds bounds;
    ULONG timeout;
    DWORD flags;
    Guid iid;
  };
  HostObject object;
  int32_t width, height, pitch;
  uint32_t format;
  std::vector<uint8_t> memory;
  SamplePointer reader, writer;
  TimingFace timing;
  std::vector<Locked> locks;
};

uint8_t* SamplePointer::Row(int32_t y) { return surface.Pixel(locked.range[0][0], locked.range[1][0] + y); }

uint32_t TW_COMCALL SamplePointer::Native(SamplePointer* self, NativeType* info) {
  TW_SLOT_CALLED(&self->object, 4);
  *info = NativeType{self->Row(0), self->Row(0), self->surface.pitch, 0};
  return self->surface.format;
}

void TW_COMCALL SamplePointer::Unpack(SamplePointer* self, const PackedRect* rect) {
  TW_SLOT_CALLED(&self->object, 11);
  const int32_t bytes = (rect->rect.right - rect->rect.left) * 4, step = bytes + rect->rowPadding * 4;
  for (int32_t y = rect->rect.top; y < rect->rect.bottom; ++y) {
    std::memcpy(rect->samples + (y - rect->rect.top) * step, self->Row(y) + rect->rect.left * 4, bytes);
  }
}

void TW_COMCALL SamplePointer::Pack(SamplePointer* self, const PackedRect* rect) {
  TW_SLOT_CALLED(&self->object, 14);
  const int32_t bytes = (rect->rect.right - rect->rect.left) * 4, step = bytes + rect->rowPadding * 4;
  for (int32_t y = rect->rect.top; y < rect->rect.bottom; ++y) {
    std::memcpy(self->Row(y) + rect->rect.left * 4, rect->samples + (y - rect->rect.top) * step, bytes);
  }
}

// The surfaces in the sample format the server works in (rendered in place)
// and in the other one (unpacked into a buffer, and the output packed back).
TEST(VegasHostSlots, AFrameLocksDescribesAndTimesEachSurfaceThroughItsWrittenSlots) {
  constexpr int32_t kWidth = 14, kHeight = 9;
  ComScope com;
  StubbedServer server;
  ASSERT_NE(server.module, nullptr);
  for (const uint32_t format : {kPremultiplied, kStraight}) {
    const bool inPlace = format == kPremultiplied;
    SCOPED_TRACE(inPlace ? "in place" : "converted");
    auto* transform = static_cast<vegas::IDXTransform*>(server.NewObject(kOilTransition, vegas::kIidDXTransform));
    ASSERT_NE(transform, nullptr);
    void* properties = nullptr;
    ASSERT_EQ(transform->QueryInterface(vegas::kIidDXEffect, &properties), S_OK);
    ASSERT_EQ(static_cast<vegas::IDXEffect*>(properties)->put_Progress(0.5f), S_OK);
    static_cast<vegas::IDXEffect*>(properties)->Release();

    HostCallLog log;
    Surface from("input surface", log, kWidth, kHeight, format, 1);
    Surface to("input surface", log, kWidth, kHeight, format, 2);
    Surface output("output surface", log, kWidth, kHeight, format, 3);
    from.timing.timing = to.timing.timing = Timing{1.0, 30.0, 70000000};  // the output's time counts
    ::IUnknown* inputs[] = {from.object.as<::IUnknown>(), to.object.as<::IUnknown>()};
    ::IUnknown* outputs[] = {output.object.as<::IUnknown>()};
    ASSERT_EQ(transform->Setup(inputs, 2, outputs, 1, 0), S_OK);
    StubLibraryState& stub = *server.state();
    stub.renderCount = 0;
    ASSERT_EQ(transform->Execute(nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(transform->Setup(nullptr, 0, nullptr, 0, 0), S_OK);
    EXPECT_EQ(transform->Release(), 0u);

    // Each surface: its bounds when set up (inputs) or executed (output),
    // then locked, its sample format and its timing.
    using Slots = std::vector<int32_t>;
    EXPECT_EQ(log.SlotsOf("input surface"), (Slots{6, 6, 7, 7, 10, 10}));
    EXPECT_EQ(log.SlotsOf("output surface"), (Slots{6, 7, 10}));
    EXPECT_EQ(log.SlotsOf("frame timing"), (Slots{3, 3, 3}));
    EXPECT_EQ(log.SlotsOf("read pointer"), inPlace ? (Slots{4, 4}) : (Slots{11, 11}));
    EXPECT_EQ(log.SlotsOf("read-write pointer"), inPlace ? Slots{4} : (Slots{11, 14}));
    for (Surface* s : {&from, &to, &output}) {
      SCOPED_TRACE(s->object.role);
      for (const HostObject* o : {&s->object, &s->reader.object, &s->writer.object, &s->timing.object}) {
        EXPECT_EQ(o->references, 0) << o->role;
      }
      ASSERT_EQ(s->locks.size(), 1u);
      const Surface::Locked& lock = s->locks[0];
      const bool written = s == &output;
      EXPECT_EQ(lock.flags, written ? 1u : 0u);
      EXPECT_EQ(lock.timeout, 0u);
      EXPECT_TRUE(IsEqualGuid(lock.iid, written ? kReadWritePointerIid : kReadPointerIid));
      EXPECT_EQ(lock.bounds.range[0][0], 0);
      EXPECT_EQ(lock.bounds.range[0][1], kWidth);
      EXPECT_EQ(lock.bounds.range[1][0], 0);
      EXPECT_EQ(lock.bounds.range[1][1], kHeight);
    }

    // What reached the library.
    ASSERT_EQ(stub.renderCount, 1);
    const StubRender& r = stub.renders[0];
    for (const auto& [d, surface] :
         {std::pair<const FrameDescriptor&, Surface&>{r.from, from}, {r.to, to}, {r.out, output}}) {
      EXPECT_EQ(d.width, kWidth);
      EXPECT_EQ(d.height, kHeight);
      if (inPlace) {
        EXPECT_EQ(d.pixels, surface.Pixel(0, 0));
        EXPECT_EQ(d.rowStride, surface.pitch);
      } else {
        EXPECT_EQ(d.rowStride, kWidth * 4);  // a buffer of its own
      }
    }
    EXPECT_DOUBLE_EQ(r.time.position, 2.0);
    EXPECT_DOUBLE_EQ(r.time.progress, 0.5);
    EXPECT_DOUBLE_EQ(r.time.duration, 4.0);
    EXPECT_EQ(r.time.frameRate, 25.0);
    EXPECT_EQ(r.time.frameNumber, 50);
  }
}

}  // namespace
}  // namespace tw::testing
