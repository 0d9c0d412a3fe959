// FrameProcessor: the library's operations on the adapters' own pictures
// outside any effect render (copies, scaling, cropping, channel order,
// compositing, 4:2:2 packing and studio-range YCbCr floats). Every slot wraps
// the caller's descriptors as views for the call, checks them first and
// returns false for a picture it could not handle without reading or writing
// outside it; no slot allocates a destination or writes outside the common
// rectangle of the pictures it was given.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"
#include "effects/engine/image_buffer.h"
#include "effects/engine/unknown_bodies.h"

namespace tw {

class FrameProcessor final : public Counted<FrameProcessor, IFrameProcessor, kIidIFrameProcessor> {
 public:
  FrameProcessor() = default;
  ~FrameProcessor() = default;

  bool Copy(const FrameDescriptor* source, FrameDescriptor* destination) override;
  bool Resize(const FrameDescriptor* source, FrameDescriptor* destination,
              int32_t interpolation) override;
  bool Convert(const FrameDescriptor* source, FrameDescriptor* destination) override;
  bool UnpackYCbCr422(const FrameDescriptor* source, FrameDescriptor* destination, uint8_t alpha,
                      int32_t unused) override;
  bool PackYCbCr422(const FrameDescriptor* source, FrameDescriptor* destination,
                    int32_t unused) override;
  bool SetChannel(FrameDescriptor* frame, int32_t channel, int32_t value) override;
  bool Composite(FrameDescriptor* destination, const FrameDescriptor* top,
                 const FrameDescriptor* bottom, int32_t mode) override;
  bool ReorderChannels(FrameDescriptor* frame, const int32_t order[4]) override;
  bool YCbCrToRGB(const FrameDescriptor* source, FrameDescriptor* destination) override;
  bool RGBToYCbCr(const FrameDescriptor* source, FrameDescriptor* destination) override;
  void* DeleteThis(uint32_t flags) override;
  bool CropResize(const FrameDescriptor* source, const int32_t rect[4],
                  FrameDescriptor* destination, int32_t interpolation) override;

  // The R, G, B work picture of the 4:2:2 slots; it only grows.
  const ImageBuffer& Scratch() const { return scratch_; }

 private:
  // Makes the scratch picture at least width x height; false when it has no
  // pixels afterwards.
  bool HoldScratch(int32_t width, int32_t height);

  ImageBuffer scratch_;
};

}  // namespace tw
