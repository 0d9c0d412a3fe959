/*
 * Implements the recording host objects. Frames and parameters hold their own bytes, and the
 * factory and context hold parameters by name. The renderer makes frames at the source size, the
 * clip source fills them with one colour per input, and the descriptor and registry record what
 * the plug-in tells them. LoadedPlugin loads a plug-in DLL and looks up its two exports. A
 * parameter is owned by the factory that made it, gains the context's reference in AddParam, and
 * is found again through FindParam or Block; HostClip wires these together so the effect can
 * define its parameters.
 */
#include "tests/adapters/rtfx/rtfx_test_host.h"

#include <cstring>

#include "adapters/link/lib_link.h"
#include "adapters/rtfx/rtfx_host.h"
#include "tests/adapters/support/adapter_testing.h"

namespace tw::testing {

using rtfx::Result;
using rtfx::kResultOk;

// Only IFrame is answered.
void* HostFrame::Answer(const Guid& iid) {
  return IsEqualGuid(iid, rtfx::kIidFrame) ? static_cast<rtfx::IFrame*>(this) : nullptr;
}

Result TW_RTFX_CALL HostParam::SetName(const char* text) {
  name = text;
  return kResultOk;
}

void* HostParam::Answer(const Guid& iid) {
  // Querying a parameter for IParamValue yields its embedded Value object, so QueryInterface
  // counts the reference on the Value, not on the parameter.
  if (!IsEqualGuid(iid, rtfx::kIidParamValue)) return nullptr;
  return static_cast<rtfx::IParamValue*>(&value_);
}

// Fails while no value has ever been set. The returned pointer stays valid only until the next
// SetValue reassigns the bytes.
bool TW_RTFX_CALL HostParam::Value::GetValue(const void** data, uint32_t* size) {
  if (!param_.hasValue) return false;
  *data = param_.value.data();
  *size = static_cast<uint32_t>(param_.value.size());
  return true;
}

Result TW_RTFX_CALL HostParam::Value::SetValue(const void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Replaces any earlier value in full; a size of 0 still marks the parameter as having a value.
  param_.value.assign(bytes, bytes + size);
  param_.hasValue = true;
  ++param_.writes;
  return kResultOk;
}

Result TW_RTFX_CALL HostParam::Value::SetDefault(const void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  param_.defaultValue.assign(bytes, bytes + size);
  return kResultOk;
}

Result TW_RTFX_CALL HostParamFactory::CreateParam(int32_t type, const Guid& kind, rtfx::IParam** out) {
  // The factory owns every parameter it makes; the count of 1 stands for the reference handed out
  // through `out`.
  made.push_back(std::make_unique<HostParam>());
  made.back()->type = type;
  made.back()->kind = kind;
  made.back()->references = 1;
  *out = made.back().get();
  return kResultOk;
}

rtfx::IParam* TW_RTFX_CALL HostContext::FindParam(const char* name) {
  for (HostParam* param : params) {
    // Returns the first parameter with exactly this name, adding no reference for the caller.
    if (param->name == name) return param;
  }
  return nullptr;
}

Result TW_RTFX_CALL HostContext::AddParam(rtfx::IParam* param) {
  // The added reference is the context's; the cast holds only for parameters this host made.
  param->AddRef();
  params.push_back(static_cast<HostParam*>(param));
  return kResultOk;
}

HostParam* HostContext::Block() { return static_cast<HostParam*>(FindParam(rtfx::kParamBlockName)); }

Result TW_RTFX_CALL HostRenderer::NewFrame(const Guid& iid, int32_t, int32_t, int32_t format,
                                           rtfx::IFrame** out) {
  ++newFrameCalls;
  // The width and height asked for are ignored: every frame is made at sourceWidth by
  // sourceHeight, and only IFrame in BGRA is offered.
  if (!IsEqualGuid(iid, rtfx::kIidFrame) || format != rtfx::kFrameFormatBgra) return rtfx::kResultNoInterface;
  made.push_back(std::make_unique<HostFrame>(sourceWidth, sourceHeight));
  made.back()->references = 1;
  *out = made.back().get();
  return kResultOk;
}

Result TW_RTFX_CALL HostRenderer::NewFrameEx(const Guid& iid, int32_t width, int32_t height, int32_t format,
                                             bool flagA, bool flagB, rtfx::IFrame** out) {
  ++newFrameExCalls;
  if (!flagA || !flagB) return rtfx::kResultNoInterface;
  // Undoes the count NewFrame is about to add, so a successful Ex call raises only
  // newFrameExCalls.
  --newFrameCalls;
  return NewFrame(iid, width, height, format, out);
}

Result TW_RTFX_CALL HostClipSource::RenderInput(int32_t input, const rtfx::RtfxTime& at, rtfx::IFrame* into) {
  calls.push_back({input, at});
  // Only input 1 is black, and only before firstLitTick. Otherwise the first byte is 40 for input
  // 0 and 140 for input 1, so the two clips differ.
  const bool black = input == 1 && at.ticks < firstLitTick;
  const uint8_t lit[4] = {static_cast<uint8_t>(40 + 100 * input), 90, 160, 255};
  const uint8_t opaqueBlack[4] = {0, 0, 0, 255};
  static_cast<HostFrame*>(into)->picture.Fill(black ? opaqueBlack : lit);
  return kResultOk;
}

Result TW_RTFX_CALL HostDescriptor::Configure(int32_t a, int32_t b) {
  calls.push_back({a, b});
  return kResultOk;
}

Result TW_RTFX_CALL HostDescriptor::Options::Set(int32_t a, int32_t b, int32_t c) {
  owner_.calls.push_back({a, b, c});
  return kResultOk;
}

Result TW_RTFX_CALL HostDescriptor::Flags::Set(int32_t value) {
  owner_.calls.push_back({value});
  return kResultOk;
}

void* HostDescriptor::Answer(const Guid& iid) {
  if (IsEqualGuid(iid, rtfx::kIidDescriptorOptions)) return static_cast<rtfx::IDescriptorOptions*>(&options);
  if (IsEqualGuid(iid, rtfx::kIidDescriptorFlags)) return static_cast<rtfx::IDescriptorFlags*>(&flags);
  return nullptr;
}

Result TW_RTFX_CALL HostRegistry::Register(rtfx::IEffectDescriptor* descriptor) {
  registered.push_back(descriptor);
  // Returns whatever the test put in `answer`, so a test chooses the result Register reports.
  return answer;
}

LoadedPlugin::LoadedPlugin(const std::wstring& path) {
  module_ = LoadLibraryW(path.c_str());
  if (module_ == nullptr) return;
  // These are decorated stdcall export names. A failed load leaves both procs null, and either one
  // missing makes loaded() false.
  createEffect = FindExport<rtfx::CreateEffectProc>(module_, "_createEffect@4");
  registerEffects = FindExport<rtfx::RegisterEffectsProc>(module_, "_registerEffects@8");
}

LoadedPlugin::~LoadedPlugin() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::wstring BuiltPlugin(const wchar_t* host, const char* file) {
  std::wstring path = std::wstring(L"rtfx\\") + host + L"\\";
  // Each char is widened on its own, so only ASCII names survive; host "STUDIO" and file "x" give
  // rtfx\STUDIO\x.fex.
  for (const char* c = file; *c != '\0'; ++c) path += static_cast<wchar_t>(*c);
  return path + L".fex";
}

rtfx::RtfxTime Ticks25(int64_t ticks) { return rtfx::RtfxTime{ticks, 1000, 40}; }

HostClip::HostClip(rtfx::IFXBase* effect, double seconds) {
  // 10000 ticks is 10 s at 1000 ticks per second. The duration truncates seconds * 1000 to whole
  // ticks, so 4.0 gives 4000, and the current time starts at the clip start.
  context.start = Ticks25(10000);
  context.duration = Ticks25(static_cast<int64_t>(seconds * 1000));
  context.current = context.start;
  if (effect != nullptr) effect->DefineParams(&context, &factory);
}

}  // namespace tw::testing
