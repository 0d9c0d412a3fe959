/*
 * Stands in for Premiere's side of a plug-in call: PremiereHost owns the outgoing, incoming and
 * destination pictures, the effect record and the callback tables, and fills every function
 * pointer with a static function of HostCallbacks. The callbacks take no context argument, so each
 * reaches its host through a global current pointer that the constructor sets and the destructor
 * restores, which lets hosts nest but means the newest living host serves every call. The
 * callbacks record what the plug-in asked for (blocks, handles, suite acquires, pixel accesses,
 * fetches) in counters that the tests compare afterwards. LoadedPrm loads a plug-in file and looks
 * up its xEffect export, and BuiltPrm names where a build lies.
 */
#include "tests/adapters/premiere/premiere_test_host.h"

#include <cstdlib>
#include <cstring>

#include "adapters/link/lib_link.h"

namespace tw::testing {

using namespace premiere;

namespace {

// The host every callback acts on; null while no host exists, so Current() may only be reached
// while one is alive.
PremiereHost* g_current = nullptr;

}  // namespace

// The host's functions as the plug-in calls them.
struct HostCallbacks {
  static char* TW_PR_CALL NewBlock(uint32_t bytes) {
    PremiereHost& host = PremiereHost::Current();
    if (host.blocksRefused) return nullptr;
    // A zero-byte request gets one byte, so every served block is a distinct non-null address
    // usable as a map key.
    char* block = static_cast<char*>(std::malloc(bytes != 0 ? bytes : 1));
    // Live blocks are kept with their sizes, so outstanding blocks can be counted and frees
    // matched to what was served.
    host.liveBlocks_[block] = bytes;
    ++host.blocksServed;
    return block;
  }
  static void TW_PR_CALL DisposeBlock(char* block) {
    PremiereHost& host = PremiereHost::Current();
    // A pointer never served, or already freed, is counted as a stray free and not passed to free.
    if (host.liveBlocks_.erase(block) == 0) {
      ++host.strayFrees;
      return;
    }
    std::free(block);
    ++host.blocksFreed;
  }
  static Handle TW_PR_CALL NewHandle(uint32_t bytes) {
    PremiereHost& host = PremiereHost::Current();
    ++host.handlesMade;
    // New handle bytes are filled with 0xEE, so a read of bytes the plug-in never wrote shows up
    // as that fill, not as zeros.
    return host.NewHandle(std::vector<uint8_t>(bytes, 0xEE));
  }
  static int32_t TW_PR_CALL HandleSize(Handle handle) {
    const PremiereHost::HostHandle* held = PremiereHost::Current().Find(handle);
    // An unknown handle reports size -1.
    return held != nullptr ? static_cast<int32_t>(held->bytes.size()) : -1;
  }
  static int16_t TW_PR_CALL SetHandleSize(Handle handle, uint32_t bytes) {
    PremiereHost& host = PremiereHost::Current();
    PremiereHost::HostHandle* held = host.Find(handle);
    if (held == nullptr) return -1;
    ++host.handleResizes;
    // The block moves, as Premiere's may.
    std::vector<char> moved(bytes, static_cast<char>(0xEE));
    std::memcpy(moved.data(), held->bytes.data(), std::min<size_t>(bytes, held->bytes.size()));
    // Reserving on a zero-size handle still allocates, so the handle's pointer is not null.
    moved.reserve(1);
    held->bytes.swap(moved);
    // The handle is the address of this pointer, which stays fixed inside HostHandle; only the
    // address it holds changes.
    held->pointer = held->bytes.data();
    return 0;
  }

  static void TW_PR_CALL Bounds(PPixHandle picture, Rect* out) {
    // Bounds always start at the origin and cover the picture's full width and height.
    const FrameDescriptor& frame = HostPicture::Of(picture)->frame.descriptor;
    *out = Rect{0, 0, frame.width, frame.height};
  }
  static PPixHandle TW_PR_CALL NewPPix(const Rect* bounds) {
    PremiereHost& host = PremiereHost::Current();
    // The host owns made pictures; Dispose only marks them, so tests can still check them after
    // the call.
    host.made.push_back(
        std::make_unique<HostPicture>(bounds->right - bounds->left, bounds->bottom - bounds->top));
    return host.made.back()->handle();
  }
  static void TW_PR_CALL Dispose(PPixHandle picture) { HostPicture::Of(picture)->disposed = true; }

  static HWND TW_PR_CALL MainWindow() { return PremiereHost::Current().mainWindow; }
  static int16_t TW_PR_CALL Project(premiere::ProjectFrame* out) {
    *out = PremiereHost::Current().project;
    return 0;
  }

  static int32_t TW_PR_CALL AcquireSuite(const char* name, int32_t version, const void** suite) {
    PremiereHost& host = PremiereHost::Current();
    // Only the PPix suite by exactly this name and version is offered; any other request fails
    // without counting an acquire.
    if (!host.suiteOffered || std::strcmp(name, kPPixSuiteName) != 0 || version != kPPixSuiteVersion) {
      return -1;
    }
    ++host.suiteAcquires;
    *suite = &host.ppixSuite;
    return 0;
  }
  static int32_t TW_PR_CALL ReleaseSuite(const char* name, int32_t version) {
    // Releases are counted whatever the name, so tests can compare them with acquires.
    ++PremiereHost::Current().suiteReleases;
    return 0;
  }

  static int32_t TW_PR_CALL PixelFormat(PPixHandle, uint32_t* out) {
    ++PremiereHost::Current().formatQueries;
    *out = kPixelFormatBgra;
    return 0;
  }
  static int32_t TW_PR_CALL Pixels(PPixHandle picture, int32_t access, char** out) {
    HostPicture* held = HostPicture::Of(picture);
    // The access is recorded before the refusal check, so refused requests still show in the list.
    held->accesses.push_back(access);
    if (held->pixelsRefused) return -1;
    *out = reinterpret_cast<char*>(held->frame.descriptor.pixels);
    return 0;
  }
  static int32_t TW_PR_CALL RowBytes(PPixHandle picture, int32_t* out) {
    const HostPicture* held = HostPicture::Of(picture);
    *out = held->reportedRowBytes != 0 ? held->reportedRowBytes : held->frame.descriptor.rowStride;
    return 0;
  }

  // Every byte of the frame from its clip and index.
  static int32_t TW_PR_CALL FetchFrame(int32_t source, int32_t frame, PPixHandle into, void* userData) {
    PremiereHost& host = PremiereHost::Current();
    HostPicture* picture = HostPicture::Of(into);
    // The fetch is recorded before any failure, so failed requests still count.
    host.fetches.push_back(
        {source, frame, picture->frame.descriptor.width, picture->frame.descriptor.height});
    // Also fails when the user data is not this host, so a plug-in that does not pass the record's
    // fetchUserData back gets nothing.
    if (host.fetchFails || userData != &host) return kFetchFailed;
    // The fill seed comes from clip and frame, e.g. clip 1, frame 12 gives 1012, so every clip and
    // frame yields distinct bytes.
    picture->frame.FillBytes(static_cast<uint32_t>(1000 * source + frame));
    return 0;
  }
};

PremiereHost::PremiereHost(int32_t width, int32_t height)
    : outgoing(width, height), incoming(width, height), destination(width, height, 12), previous_(g_current) {
  g_current = this;
  outgoing.frame.FillBytes(7);
  incoming.frame.FillBytes(77);
  memory = {HostCallbacks::NewBlock, HostCallbacks::DisposeBlock, HostCallbacks::NewHandle,
            HostCallbacks::HandleSize, HostCallbacks::SetHandleSize};
  ppix = {HostCallbacks::Bounds, HostCallbacks::NewPPix, HostCallbacks::Dispose};
  utility = {HostCallbacks::MainWindow, HostCallbacks::Project};
  suites = {HostCallbacks::AcquireSuite, HostCallbacks::ReleaseSuite};
  // The record holds addresses of this object's members, so the host must stay where it was built
  // while the plug-in uses it.
  callbacks = {&memory, &ppix, &utility, &suites};
  ppixSuite = {HostCallbacks::PixelFormat, HostCallbacks::Pixels, HostCallbacks::RowBytes};
  record.source1 = outgoing.handle();
  record.source2 = incoming.handle();
  record.destination = destination.handle();
  // Part 12 of 30 is what the render tests derive progress 0.4 and frame 12 from.
  record.part = 12;
  record.total = 30;
  record.timeInfo = &timeInfo;
  record.callbacks = &callbacks;
  record.fetchFrame = HostCallbacks::FetchFrame;
  // FetchFrame checks that this exact pointer comes back.
  record.fetchUserData = this;
  record.format = kPixelFormatUnknown;
}

PremiereHost::~PremiereHost() {
  // Blocks the plug-in never returned are freed only here, after the tests have counted them.
  for (const auto& [block, bytes] : liveBlocks_) std::free(block);
  // Restores the outer host, so hosts must be destroyed in reverse order of creation.
  g_current = previous_;
}

PremiereHost& PremiereHost::Current() { return *g_current; }

Handle PremiereHost::NewHandle(const std::vector<uint8_t>& bytes) {
  // Each HostHandle sits behind a unique_ptr, so its pointer field keeps its address as handles_
  // grows and the returned handle stays valid.
  handles_.push_back(std::make_unique<HostHandle>());
  HostHandle& held = *handles_.back();
  held.bytes.assign(bytes.begin(), bytes.end());
  held.bytes.reserve(1);
  held.pointer = held.bytes.data();
  return &held.pointer;
}

PremiereHost::HostHandle* PremiereHost::Find(Handle handle) const {
  for (const auto& held : handles_) {
    // Handles are matched by address, so any pointer not made by NewHandle gives null.
    if (&held->pointer == handle) return held.get();
  }
  return nullptr;
}

std::vector<uint8_t> PremiereHost::SettingsBytes() const {
  const HostHandle* held = Find(record.settings);
  // No settings handle, or one this host did not make, gives an empty vector.
  if (held == nullptr) return {};
  return std::vector<uint8_t>(held->bytes.begin(), held->bytes.end());
}

LoadedPrm::LoadedPrm(const std::wstring& path) {
  module_ = LoadLibraryW(path.c_str());
  // xEffect stays unset when the file fails to load.
  if (module_ != nullptr) xEffect = FindExport<XEffectProc>(module_, "xEffect");
}

LoadedPrm::~LoadedPrm() {
  if (module_ != nullptr) FreeLibrary(module_);
}

// A path relative to the program folder, e.g. L"Charcoal" gives Premiere\Charcoal.prm.
std::wstring BuiltPrm(const std::wstring& file) { return L"Premiere\\" + file + L".prm"; }

}  // namespace tw::testing
