// DXTransformBase: the base of a transform with several required inputs and
// one output, serving IDXTransform, IDXBaseObject, IObjectWithSite and
// IDXSurfacePick for its class, which adds its own IUnknown and work
// procedure. The host hands it surfaces through Setup, sets the progress
// and executes; the base produces the requested region in one call of the
// work procedure, on the executing thread.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include <cstdint>

#include "adapters/vegas/render/dx_interfaces.h"

namespace tw::vegas {

// What the base hands the work procedure: the region of the inputs to read
// and the region of the output to write, of the same size.
struct DXWorkInfo {
  DXBounds doBounds;
  DXBounds outputBounds;
};

class DXTransformBase : public IDXTransform, public IObjectWithSite, public IDXSurfacePick {
 public:
  DXTransformBase(const DXTransformBase&) = delete;
  DXTransformBase& operator=(const DXTransformBase&) = delete;

  // IDXBaseObject. The generation changes with every setup, progress,
  // quality and flags change.
  HRESULT TW_COMCALL GetGenerationId(ULONG* id) override;
  HRESULT TW_COMCALL IncrementGenerationId(BOOL refresh) override;
  HRESULT TW_COMCALL GetObjectSize(ULONG* bytes) override;

  // IDXTransform.
  // Takes exactly the required inputs and one output, each an object that
  // answers IDXSurface; no count at all clears the setup. Inputs of
  // different sizes are presented at one common size, the largest width and
  // height from the origin, a smaller input centred in it (rounded toward the
  // top left), transparent black around it. Refused: other counts
  // (E_INVALIDARG), a null array (E_POINTER), a null entry (E_INVALIDARG), an
  // object that is no surface (E_NOINTERFACE), bounds that are not whole
  // coordinates or a surface's own failure; a refused setup keeps the one
  // before it.
  HRESULT TW_COMCALL Setup(::IUnknown* const* inputs, ULONG inputCount, ::IUnknown* const* outputs,
                           ULONG outputCount, DWORD flags) override;
  // Produces `clip` of the common input area (null: all of it) with its
  // top-left corner at `placement` of the output (null: where it lies),
  // cut to the output's bounds. E_UNEXPECTED before a setup; E_INVALIDARG
  // for records that are not whole coordinates; S_FALSE when nothing is
  // left to produce. `requestId` is not used: the work runs on the caller's
  // thread.
  HRESULT TW_COMCALL Execute(const GUID* requestId, const DXBounds* clip, const DXVector* placement) override;
  // An output point shows the same point of each input: a region of the
  // output needs the same region of an input, and the union of input
  // regions reaches the same region of the output.
  HRESULT TW_COMCALL MapBoundsIn2Out(const DXBounds* inBounds, ULONG count, ULONG outIndex,
                                     DXBounds* outBounds) override;
  HRESULT TW_COMCALL MapBoundsOut2In(ULONG outIndex, const DXBounds* outBounds, ULONG inIndex,
                                     DXBounds* inBounds) override;
  // Bounds and placement are supported, and dithering, which 32-bit samples
  // never need; blending with the output is not (E_INVALIDARG).
  HRESULT TW_COMCALL SetMiscFlags(DWORD flags) override;
  HRESULT TW_COMCALL GetMiscFlags(DWORD* flags) override;
  // Every input and the output are required surfaces. S_FALSE for an index
  // past them.
  HRESULT TW_COMCALL GetInOutInfo(BOOL isOutput, ULONG index, DWORD* flags, GUID* ids, ULONG* idCount,
                                  ::IUnknown** current) override;
  // Within [0, 1], initially 0.5; kept, not used.
  HRESULT TW_COMCALL SetQuality(float quality) override;
  HRESULT TW_COMCALL GetQuality(float* quality) override;

  // IObjectWithSite.
  HRESULT TW_COMCALL SetSite(::IUnknown* site) override;
  HRESULT TW_COMCALL GetSite(REFIID iid, void** site) override;

  // IDXSurfacePick: picking is not offered.
  HRESULT TW_COMCALL PointPick(const DXVector*, ULONG*, DXVector*) override { return E_NOTIMPL; }

  float Progress() const { return progress_; }
  void SetProgress(float progress);
  // The surfaces the work procedure locks (an input as presented).
  IDXSurface* InputSurface(uint32_t index) const { return index < inputCount_ ? inputs_[index] : nullptr; }
  IDXSurface* OutputSurface() const { return output_; }

 protected:
  // `objectBytes` is the whole object's size, which GetObjectSize reports.
  DXTransformBase(uint32_t inputCount, ULONG objectBytes);
  ~DXTransformBase();

  // The base's face answering `iid`, or null: the class asks this after its
  // own table and counts the reference itself.
  void* BaseFace(REFIID iid);

  // The class's work procedure. `continueProcessing` may be cleared to stop.
  virtual HRESULT WorkProc(const DXWorkInfo& work, BOOL* continueProcessing) = 0;

 private:
  static constexpr uint32_t kMaxInputs = 2;
  void ReleaseSurfaces();

  const uint32_t requiredInputs_;
  const ULONG objectBytes_;
  // Setup takes it exclusively, executions and readers of the surfaces
  // share it, so surfaces never go while a work call uses them.
  SRWLOCK lock_ = SRWLOCK_INIT;
  uint32_t inputCount_ = 0;
  IDXSurface* hostInputs_[kMaxInputs] = {};  // as the host handed them
  IDXSurface* inputs_[kMaxInputs] = {};      // as the work procedure sees them
  IDXSurface* output_ = nullptr;
  DXBounds inputArea_{};                     // the common input area
  ::IUnknown* site_ = nullptr;
  float progress_ = 0.0f;
  float quality_ = 0.5f;
  DWORD options_ = 0;
  LONG generation_ = 0;
};

}  // namespace tw::vegas
