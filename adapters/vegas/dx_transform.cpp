/*
 * Implements the transform base. Setup checks the input and output surfaces and holds counted
 * references to them. Execute clips the output's bounds to the requested region and hands that
 * region to the class's work procedure. The destructor releases whatever is still held.
 */
#include "adapters/vegas/dx_transform.h"

#include <algorithm>
#include <cstring>

namespace tw::vegas {

namespace {

bool SameArea(const DXBounds& a, const DXBounds& b) {
  // Only x and y are compared; z and time may differ.
  return a.u[0].from == b.u[0].from && a.u[0].to == b.u[0].to && a.u[1].from == b.u[1].from &&
         a.u[1].to == b.u[1].to;
}

}  // namespace

DXTransformBase::~DXTransformBase() { ReleaseSurfaces(); }

void DXTransformBase::ReleaseSurfaces() {
  for (uint32_t i = 0; i < inputCount_; ++i) inputs_[i]->Release();
  if (output_ != nullptr) output_->Release();
  inputCount_ = 0;
  output_ = nullptr;
}

HRESULT DXTransformBase::Setup(IDXSurface* const* inputs, uint32_t inputCount, IDXSurface* const* outputs,
                               uint32_t outputCount) {
  if (inputCount == 0 && outputCount == 0) {
    ReleaseSurfaces();
    return S_OK;
  }
  // The kMaxInputs check keeps the copy below within inputs_.
  if (inputCount != requiredInputs_ || inputCount > kMaxInputs || outputCount != 1 || inputs == nullptr ||
      outputs == nullptr || outputs[0] == nullptr) {
    return E_INVALIDARG;
  }
  DXBounds outputBounds;
  if (FAILED(outputs[0]->GetBounds(&outputBounds))) return E_INVALIDARG;
  for (uint32_t i = 0; i < inputCount; ++i) {
    DXBounds bounds;
    if (inputs[i] == nullptr || FAILED(inputs[i]->GetBounds(&bounds)) || !SameArea(bounds, outputBounds)) {
      return E_INVALIDARG;
    }
  }
  // Earlier surfaces are released only after every check has passed, so a refused call leaves the
  // previous setup in place.
  ReleaseSurfaces();
  for (uint32_t i = 0; i < inputCount; ++i) {
    inputs_[i] = inputs[i];
    inputs_[i]->AddRef();
  }
  inputCount_ = inputCount;
  output_ = outputs[0];
  output_->AddRef();
  return S_OK;
}

HRESULT DXTransformBase::Execute(const DXBounds* clip) {
  if (output_ == nullptr) return E_UNEXPECTED;
  DXWorkInfo work;
  HRESULT result = output_->GetBounds(&work.outputBounds);
  if (FAILED(result)) return result;
  if (clip != nullptr) {
    for (int d = 0; d < 2; ++d) {
      // Each dimension is intersected: output x 0..640 clipped by 600..700 becomes 600..640.
      work.outputBounds.u[d].from = std::max(work.outputBounds.u[d].from, clip->u[d].from);
      work.outputBounds.u[d].to = std::min(work.outputBounds.u[d].to, clip->u[d].to);
    }
  }
  if (work.outputBounds.Width() <= 0 || work.outputBounds.Height() <= 0) return S_FALSE;
  // The inputs share the output's bounds: the same region is read from each.
  work.doBounds = work.outputBounds;
  BOOL continueProcessing = TRUE;
  // The work procedure's result is returned; the flag's value afterwards is not read.
  return WorkProc(work, &continueProcessing);
}

}  // namespace tw::vegas
