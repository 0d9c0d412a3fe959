/*
 * Backs each test surface with one byte vector whose rows are a signed pitch apart, so a bottom-up
 * picture is a row-0 pointer at the last row plus a negative pitch. LockSurface records the flags
 * and interface asked for and can fail with a preset result. It then checks the region and hands
 * out a TestSamplePointer, which counts itself alive, logs its release and deletes itself when its
 * last reference goes. The pointer's UnpackRect and PackRect copy the region to and from a
 * caller's buffer, converting between premultiplied and straight samples where the buffer's form
 * differs from the surface's.
 */
#include "tests/adapters/vegas/render/test_surface.h"

#include <cstring>

namespace tw::testing {

using namespace vegas;

// Rounds to nearest: c 200 at a 128 gives (25600 + 127) / 255 = 100.
uint8_t Premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }

uint8_t Unpremultiply(uint8_t c, uint8_t a) {
  // Alpha 0 gives 0 instead of dividing by zero. Otherwise c 100 at a 128 gives (25500 + 64) / 128
  // = 199, and a c above a saturates: 200 at 100 gives 510, stored as 255.
  if (a == 0) return 0;
  const uint32_t value = (c * 255u + a / 2u) / a;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// u[0] is the x range and u[1] the y range, each from inclusive to exclusive as LockSurface and
// Rows use them; the two further ranges each span 0 to 1.
DXBounds Bounds(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DXBounds bounds{};
  bounds.u[0] = {left, right};
  bounds.u[1] = {top, bottom};
  bounds.u[2] = {0, 1};
  bounds.u[3] = {0, 1};
  return bounds;
}

// The sample pointer of one lock: the region's memory, and unpacking and
// packing with the conversion the buffer asks for.
class TestSamplePointer final : public IDXARGBReadWritePtr {
 public:
  // The locker holds the first reference, and the surface's alive count stays raised until the
  // last Release.
  TestSamplePointer(TestSurface& surface, const DXBounds& region) : surface_(surface), region_(region) {
    ++surface_.pointersAlive;
  }

  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(++references_); }
  // At zero references the release is logged, which gives the tests their release order, and the
  // pointer frees itself.
  ULONG TW_COMCALL Release() override {
    const int32_t left = --references_;
    if (left == 0) {
      --surface_.pointersAlive;
      surface_.Note("release " + surface_.name);
      delete this;
    }
    return static_cast<ULONG>(left);
  }
  // Goes through the surface's QueryInterface, which adds a reference on success.
  HRESULT TW_COMCALL GetSurface(REFIID iid, void** surface) override { return surface_.QueryInterface(iid, surface); }
  // Points at the region's top-left pixel, or null when the surface is not addressable; the pitch
  // is the surface's own, negative for bottom-up pictures.
  uint32_t TW_COMCALL GetNativeType(DXNativeTypeInfo* info) override {
    info->firstByte = info->currentData =
        surface_.addressable ? surface_.Pixel(region_.u[0].from, region_.u[1].from) : nullptr;
    info->pitch = surface_.pitch_;
    info->colorKey = 0;
    return surface_.sampleFormat_;
  }
  // The cursor operations: not used by the transitions.
  void TW_COMCALL Move(LONG) override {}
  void TW_COMCALL MoveToRow(ULONG) override {}
  void TW_COMCALL MoveToXY(ULONG, ULONG) override {}
  ULONG TW_COMCALL MoveAndGetRunInfo(ULONG, const void**) override { return 0; }
  void* TW_COMCALL Unpack(void*, ULONG, BOOL) override { return nullptr; }
  void* TW_COMCALL UnpackPremult(void*, ULONG, BOOL) override { return nullptr; }
  void TW_COMCALL PackAndMove(const void*, ULONG) override {}
  void TW_COMCALL PackPremultAndMove(const void*, ULONG) override {}
  void TW_COMCALL UnpackRect(const DXPackedRectDesc* desc) override {
    ++surface_.unpacks;
    Move(*desc, false);
  }
  void TW_COMCALL PackRect(const DXPackedRectDesc* desc) override {
    ++surface_.packs;
    Move(*desc, true);
  }

 private:
  // Between the region and the buffer, converting where the forms differ.
  void Move(const DXPackedRectDesc& desc, bool pack) {
    const bool surfacePremultiplied = surface_.sampleFormat_ == DXPF_PMARGB32;
    const int32_t width = desc.rect.right - desc.rect.left;
    const int32_t stride = width + static_cast<int32_t>(desc.rowPadding);
    for (int32_t y = desc.rect.top; y < desc.rect.bottom; ++y) {
      for (int32_t x = desc.rect.left; x < desc.rect.right; ++x) {
        uint8_t* sample = desc.samples + 4 * ((y - desc.rect.top) * stride + (x - desc.rect.left));
        uint8_t* pixel = surface_.Pixel(region_.u[0].from + x, region_.u[1].from + y);
        // Packing converts from the buffer's form to the surface's and unpacking goes the other
        // way; alpha is copied unchanged.
        const bool fromPremultiplied = pack ? desc.premultiplied != FALSE : surfacePremultiplied;
        const bool toPremultiplied = pack ? surfacePremultiplied : desc.premultiplied != FALSE;
        const uint8_t* source = pack ? sample : pixel;
        uint8_t* target = pack ? pixel : sample;
        uint8_t converted[4];
        for (int c = 0; c < 3; ++c) {
          converted[c] = fromPremultiplied == toPremultiplied ? source[c]
                         : toPremultiplied                    ? Premultiply(source[c], source[3])
                                                              : Unpremultiply(source[c], source[3]);
        }
        converted[3] = source[3];
        std::memcpy(target, converted, 4);
      }
    }
  }

  TestSurface& surface_;
  DXBounds region_;
  int32_t references_ = 1;
};

// pitch_ is set before memory_ because of the members' declaration order, and at least one row is
// allocated even for a zero height.
TestSurface::TestSurface(std::string name, int32_t width, int32_t height, uint32_t sampleFormat,
                         int32_t rowPadding, bool bottomUp, std::vector<std::string>* log)
    : name(std::move(name)),
      width_(width),
      height_(height),
      sampleFormat_(sampleFormat),
      pitch_(width * 4 + rowPadding),
      memory_(static_cast<size_t>(pitch_) * (height > 0 ? height : 1), 0),
      top_(memory_.data()),
      log_(log) {
  // Bottom-up: row 0 is the last row in memory and the pitch turns negative. With width 6 and
  // padding 8 the pitch is 32, so a 9-row picture's row 0 starts at byte 256 and row 8 at byte 0.
  if (bottomUp && height > 0) {
    top_ = memory_.data() + static_cast<size_t>(pitch_) * (height - 1);
    pitch_ = -pitch_;
  }
}

void TestSurface::Note(const std::string& event) {
  if (log_ != nullptr) log_->push_back(event);
}

// IUnknown is answered on every call; the surface faces and the timing face only when their
// switches are on. Each answer adds a reference, so references returns to 0 once every holder has
// released.
HRESULT TestSurface::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) ||
      (answersSurface && (IsEqualIID(iid, kIidDXSurface) || IsEqualIID(iid, kIidDXBaseObject)))) {
    *out = static_cast<IDXSurface*>(this);
  } else if (answersTiming && IsEqualIID(iid, kIidFrameTiming)) {
    *out = static_cast<IFrameTiming*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT TestSurface::GetGenerationId(ULONG* id) {
  *id = 1;
  return S_OK;
}

HRESULT TestSurface::GetBounds(DXBounds* bounds) {
  *bounds = Bounds(0, 0, width_, height_);
  return S_OK;
}

HRESULT TestSurface::GetPixelFormat(GUID* format, uint32_t* sampleFormat) {
  if (format != nullptr) *format = GUID{};
  *sampleFormat = sampleFormat_;
  return S_OK;
}

HRESULT TestSurface::LockSurface(const DXBounds* bounds, ULONG, DWORD flags, REFIID iid, void** pointer, ULONG*) {
  // The flags and interface are recorded first, so even a refused lock shows what was asked.
  lastLockFlags = flags;
  lastLockIid = iid;
  *pointer = nullptr;
  // A preset failure returns before the region check and before any log entry.
  if (FAILED(lockResult)) return lockResult;
  // A null region means the whole picture; any region must lie within it.
  const DXBounds region = bounds != nullptr ? *bounds : Bounds(0, 0, width_, height_);
  if (region.u[0].from < 0 || region.u[1].from < 0 || region.u[0].to > width_ || region.u[1].to > height_ ||
      region.Width() < 0 || region.Height() < 0) {
    return E_INVALIDARG;
  }
  *pointer = static_cast<IDXARGBReadWritePtr*>(new TestSamplePointer(*this, region));
  Note("lock " + name);
  return S_OK;
}

HRESULT TestSurface::GetInfo(void* out, uint32_t size) {
  // Copies the record, but never more bytes than the caller asks for.
  std::memcpy(out, &timing, size < sizeof(timing) ? size : sizeof(timing));
  return S_OK;
}

uint8_t* TestSurface::Pixel(int32_t x, int32_t y) {
  // The signed pitch is applied as a ptrdiff_t, so a negative pitch walks back through memory.
  return top_ + static_cast<ptrdiff_t>(y) * pitch_ + 4 * x;
}

std::vector<uint8_t> TestSurface::Rows() {
  std::vector<uint8_t> rows;
  // Only width * 4 bytes of each row are taken, so padding and row order do not affect the result.
  for (int32_t y = 0; y < height_; ++y) rows.insert(rows.end(), Pixel(0, y), Pixel(width_, y));
  return rows;
}

void TestSurface::Store(uint8_t* pixel, const uint8_t straight[4]) const {
  for (int c = 0; c < 3; ++c) {
    // Straight colour is premultiplied for premultiplied surfaces; other formats keep it as given.
    pixel[c] = sampleFormat_ == DXPF_PMARGB32 ? Premultiply(straight[c], straight[3]) : straight[c];
  }
  pixel[3] = straight[3];
}

}  // namespace tw::testing
