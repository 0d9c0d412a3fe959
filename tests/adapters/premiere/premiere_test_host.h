// A Premiere of our own for the plug-in's tests: one effect record with its
// callback tables, the "Premiere PPix Suite", pictures, memory blocks and
// handles that it counts, and a clip-frame fetch. Its callbacks are plain
// functions, as Premiere's are; they reach the PremiereHost made last.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adapters/premiere/premiere_api.h"
#include "tests/effects/support/test_frames.h"

namespace tw::testing {

// A picture of the host; the plug-in sees it only as a PPix handle.
class HostPicture {
 public:
  HostPicture(int32_t width, int32_t height, int32_t gap = 8) : frame(width, height, kFormatBgra8, gap) {}
  HostPicture(const HostPicture&) = delete;
  HostPicture& operator=(const HostPicture&) = delete;

  premiere::PPixHandle handle() { return &self_; }
  static HostPicture* Of(premiere::PPixHandle handle) { return reinterpret_cast<HostPicture*>(*handle); }

  TestFrame frame;
  int32_t reportedRowBytes = 0;    // what the suite answers; 0: the frame's own
  bool pixelsRefused = false;      // the suite refuses the pixel address
  std::vector<int32_t> accesses;   // the access of every pixel-address call
  bool disposed = false;

 private:
  premiere::PPix* self_ = reinterpret_cast<premiere::PPix*>(this);
};

class PremiereHost {
 public:
  // The host of the clip's frames at `width` x `height`.
  PremiereHost(int32_t width = 48, int32_t height = 31);
  ~PremiereHost();
  PremiereHost(const PremiereHost&) = delete;
  PremiereHost& operator=(const PremiereHost&) = delete;

  premiere::EffectHandle handle() { return &recordPointer_; }

  // A handle of the host's holding `bytes` (an empty handle still has a
  // block to point at).
  premiere::Handle NewHandle(const std::vector<uint8_t>& bytes);
  // The bytes of the record's settings handle; empty without one.
  std::vector<uint8_t> SettingsBytes() const;

  // The record and everything it points at; tests break what they need.
  premiere::EffectRecord record{};
  premiere::TimeInfo timeInfo{25, 1};
  premiere::MemoryFunctions memory{};
  premiere::PPixFunctions ppix{};
  premiere::UtilityFunctions utility{};
  premiere::SuiteFunctions suites{};
  premiere::Callbacks callbacks{};
  premiere::PPixSuite ppixSuite{};

  HostPicture outgoing, incoming, destination;

  // Switches.
  bool suiteOffered = true;
  bool blocksRefused = false;
  HWND mainWindow = nullptr;
  premiere::ProjectFrame project{720, 480, 2};
  bool fetchFails = false;

  // What the plug-in did.
  int32_t blocksServed = 0, blocksFreed = 0, strayFrees = 0;
  int32_t handlesMade = 0, handleResizes = 0;
  int32_t suiteAcquires = 0, suiteReleases = 0, formatQueries = 0;
  struct Fetch {
    int32_t source, frame, width, height;
  };
  std::vector<Fetch> fetches;
  std::vector<std::unique_ptr<HostPicture>> made;  // by newPPix

  int32_t OutstandingBlocks() const { return blocksServed - blocksFreed; }
  static PremiereHost& Current();

 private:
  struct HostHandle {
    char* pointer = nullptr;
    std::vector<char> bytes;
  };
  HostHandle* Find(premiere::Handle handle) const;

  premiere::EffectRecord* recordPointer_ = &record;
  PremiereHost* previous_;  // current again when this one goes
  std::vector<std::unique_ptr<HostHandle>> handles_;
  std::map<char*, uint32_t> liveBlocks_;

  friend struct HostCallbacks;
};

// A .prm loaded into the test, freed at the end.
class LoadedPrm {
 public:
  explicit LoadedPrm(const std::wstring& path);
  ~LoadedPrm();
  LoadedPrm(const LoadedPrm&) = delete;
  LoadedPrm& operator=(const LoadedPrm&) = delete;

  HMODULE module() const { return module_; }
  bool loaded() const { return xEffect != nullptr; }
  int32_t Call(int16_t selector, PremiereHost& host) const { return xEffect(selector, host.handle()); }

  premiere::XEffectProc xEffect = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// The built plug-in `file` (without ".prm"), relative to the test program's
// folder.
std::wstring BuiltPrm(const std::wstring& file);

}  // namespace tw::testing
