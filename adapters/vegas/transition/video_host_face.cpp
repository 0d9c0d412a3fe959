/*
 * Serves the library's host calls for Vegas. Interface queries go to the controlling object as
 * Windows IIDs, and parameter reads come from the parameter state's render values.
 */
#include "adapters/vegas/transition/video_host_face.h"

#include <cstring>

namespace tw::vegas {

// QueryInterface copies a Guid byte for byte into an IID, which is sound only while the two sizes
// match.
static_assert(sizeof(Guid) == sizeof(IID));

HostInfo VegasHostInfo() { return HostInfo{"VEGAS", L"Help/TintwellVegas.chm", 0, 0}; }

HResult VideoHostFace::QueryInterface(const Guid& iid, void** out) {
  IID asked;
  std::memcpy(&asked, &iid, sizeof(asked));
  return controller_->QueryInterface(asked, out);
}

bool VideoHostFace::GetParam(int32_t index, ParamEntry* out, int32_t kind) {
  if (out == nullptr || index < 0 || index >= params_.count || kind != params_.kinds[index]) return false;
  out->value = state_.RenderValue(index);
  return true;
}

void VideoHostFace::GetHostInfo(HostInfo* out) {
  if (out != nullptr) *out = VegasHostInfo();
}

}  // namespace tw::vegas
