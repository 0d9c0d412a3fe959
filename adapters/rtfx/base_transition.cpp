/*
 * Implements the RTFx plug-in object for one effect instance. QueryInterface hands out the
 * object's faces and counts a reference for each one. DefineParams registers one opaque block
 * parameter, sized from the effect's parameter count. Validate fills that block with defaults when
 * the clip stores none. Render takes the two input frames and runs the library effect through a
 * CRTFHost. Each dialog call loads the block, runs the custom UI and saves on change. Every
 * operation creates and releases its own IVideoEffect.
 */
#include "adapters/rtfx/base_transition.h"

#include "effects/engine/interlocked.h"

namespace tw::rtfx {

namespace {

// The frame of input `index`, counted; null when the input or its frame is
// missing.
IFrame* InputFrame(IInputList* inputs, int32_t index) {
  // Get returns an uncounted input, but Query counts the frame, so every caller must ReleaseIf
  // what it gets back.
  IInput* input = inputs->Get(index);
  return input == nullptr ? nullptr : Query<IFrame>(input->GetFrame(), kIidFrame);
}

}  // namespace

// A null out pointer is refused without writing anything. An unknown iid stores null and adds no
// reference. Each match is cast to its own base so the host receives that face's pointer, and each
// success adds exactly one reference.
Result TW_RTFX_CALL CBaseTransition::QueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kResultNoInterface;
  void* face = nullptr;
  if (IsEqualGuid(iid, kIidBase) || IsEqualGuid(iid, kIidBaseAlias)) {
    // Both base identifiers map to the same IFXBase face.
    face = static_cast<IFXBase*>(this);
  } else if (IsEqualGuid(iid, kIidSpecialAttributes)) {
    face = static_cast<IFXSpecialAttributes*>(this);
  } else if (IsEqualGuid(iid, kIidParameterValidate)) {
    face = static_cast<IFXParameterValidate*>(this);
  } else if (IsEqualGuid(iid, kIidCustomUI2)) {
    face = static_cast<IFXCustomUI2*>(this);
  } else if (IsEqualGuid(iid, kIidCustomUI)) {
    face = static_cast<IFXCustomUI*>(this);
  } else if (IsEqualGuid(iid, kIidCertified)) {
    face = static_cast<IFXCertified*>(this);
  }
  *out = face;
  if (face == nullptr) return kResultNoInterface;
  AddRefCount();
  return kResultOk;
}

int32_t TW_RTFX_CALL CBaseTransition::GetRefCount() { return InterlockedRead(count_); }

uint32_t TW_RTFX_CALL CBaseTransition::AddRefCount() {
  return static_cast<uint32_t>(InterlockedRaise(count_));
}

// The object deletes itself when the count reaches zero, and the private destructor leaves this as
// the only way to destroy it. The remaining count is returned.
uint32_t TW_RTFX_CALL CBaseTransition::ReleaseCount() {
  const int32_t left = InterlockedLower(count_);
  if (left == 0) delete this;
  return static_cast<uint32_t>(left);
}

bool TW_RTFX_CALL CBaseTransition::IsShared() { return InterlockedRead(count_) > 1; }

// Asks GetParamInfo for indices 0, 1, 2 and so on until it returns false or kMaxParamBlockEntries
// is reached. The descriptor is reset between steps. For an effect with three parameters, indices
// 0 to 2 succeed, index 3 fails, and the result is 3. Returns 0 when no effect can be created.
int32_t CBaseTransition::CountParams() const {
  IVideoEffect* effect = module_.setup.link.CreateEffect(module_.setup.build.effectIndex);
  if (effect == nullptr) return 0;
  int32_t count = 0;
  for (ParamDescriptor descriptor{}; count < kMaxParamBlockEntries && effect->GetParamInfo(count, &descriptor);
       descriptor = ParamDescriptor{}) {
    ++count;
  }
  effect->Release();
  return count;
}

Result TW_RTFX_CALL CBaseTransition::DefineParams(IContext* context, IParamFactory* factory) {
  if (context == nullptr || factory == nullptr) return kResultNoFactory;
  const int32_t count = CountParams();
  // An effect without parameters gets no block parameter at all.
  if (count == 0) return kResultOk;
  IParam* param = nullptr;
  // A factory failure still reports kResultOk; the clip is then left without a block.
  if (factory->CreateParam(kParamTypeBlock, kParamTypeOpaque, &param) != kResultOk || param == nullptr) {
    return kResultOk;
  }
  param->SetName(kParamBlockName);
  if (IParamValue* value = Query<IParamValue>(param, kIidParamValue)) {
    // Zero-filled: validation replaces it with the defaults on a new clip.
    const std::vector<uint8_t> zeros(static_cast<size_t>(count) * sizeof(ParamEntry) + sizeof(int32_t), 0);
    value->SetDefault(zeros.data(), static_cast<uint32_t>(zeros.size()));
    value->SetValue(zeros.data(), static_cast<uint32_t>(zeros.size()));
    value->Release();
  }
  context->AddParam(param);
  // Releases the reference that CreateParam returned, after the parameter has been added.
  param->Release();
  return kResultOk;
}

Result TW_RTFX_CALL CBaseTransition::Prepare(IBase* caller, IInputList* inputs) {
  if (inputs == nullptr || inputs->Count() < 2) return kResultMissingInput;
  IFrame* frames[2] = {InputFrame(inputs, 0), InputFrame(inputs, 1)};
  Result result = kResultMissingInput;
  if (frames[0] != nullptr && frames[1] != nullptr) {
    IPrepareService* service = Query<IPrepareService>(caller, kIidPrepareService);
    // Only input 0's frame is passed to the service. A caller without the service gives
    // kResultNoInterface.
    result = service == nullptr ? kResultNoInterface : service->Prepare(caller, frames[0], 512, 64);
    ReleaseIf(service);
  }
  ReleaseIf(frames[0]);
  ReleaseIf(frames[1]);
  return result;
}

Result TW_RTFX_CALL CBaseTransition::Render(IFrame* output, IInputList* inputs, IContext* context,
                                            ITimeInfo* time, int32_t) {
  if (output == nullptr || inputs == nullptr || inputs->Count() < 2) return kResultMissingInput;
  // Input 0 is the incoming clip and input 1 the outgoing one, so the library's from/to order is
  // reversed here.
  IFrame* to = InputFrame(inputs, 0);
  IFrame* from = InputFrame(inputs, 1);
  Result result = kResultMissingInput;
  if (from != nullptr && to != nullptr) {
    // Reports success even when the effect cannot be created; the output is then not rendered.
    result = kResultOk;
    CRTFHost host(module_.setup, output, from, to, context, time);
    host.LoadParamBlock();
    if (IVideoEffect* effect = module_.setup.link.CreateEffect(module_.setup.build.effectIndex)) {
      host.RenderFrame(*effect);
      effect->Release();
    }
  }
  // The host ends with the if block, so it never outlives the frames released here.
  ReleaseIf(from);
  ReleaseIf(to);
  return result;
}

bool TW_RTFX_CALL CBaseTransition::HasAttribute(const Guid& attribute) {
  // Only kAttributeSupported is answered true.
  return IsEqualGuid(attribute, kAttributeSupported);
}

bool CBaseTransition::ValidateParamBlock(IContext* context) {
  CRTFHost host(module_.setup, context, DialogFrames{});
  // An existing block is left untouched and reported as not stored.
  if (host.HasStoredBlock()) return false;
  host.DefaultParamBlock();
  // Reports only what was stored: a clip without the parameter keeps none.
  return host.SaveParamBlock();
}

Result TW_RTFX_CALL CBaseTransition::Validate(IContext* context, bool* storedDefaults) {
  const bool stored = ValidateParamBlock(context);
  // Always returns kResultOk; the flag is written only when the host passes somewhere to put it.
  if (storedDefaults != nullptr) *storedDefaults = stored;
  return kResultOk;
}

bool CBaseTransition::RunCustomDialog(IWindow* window, IContext* context, const DialogFrames& frames) {
  IEffectLibrary* library = module_.setup.link.GetLibrary();
  if (library == nullptr) return false;
  const HWND owner = window == nullptr ? nullptr : window->Handle();
  CRTFHost host(module_.setup, context, frames);
  host.LoadParamBlock();
  const CustomUIInfo info(module_.setup.build.effectIndex);
  IVideoEffect* effect = module_.setup.link.CreateEffect(module_.setup.build.effectIndex);
  // The library is checked before the effect, and either one missing returns false without showing
  // a dialog.
  if (effect == nullptr) return false;
  ICustomUI* dialog = module_.customUI.GetCustomUI();
  const bool changed =
      dialog != nullptr && dialog->RunDialog(owner, effect, &host, &info, library, CustomUILayout());
  // Source frames are freed in every case, before any save.
  host.FreeSourceFrames();
  if (changed) host.SaveParamBlock();
  effect->Release();
  return changed;
}

bool TW_RTFX_CALL CBaseTransition::ShowDialog2(IWindow* window, IContext* context, IRenderer* renderer,
                                               IClipSource* clips) {
  // This face passes true in DialogFrames' second field and ShowDialog passes false; the rest of
  // the path is shared.
  return RunCustomDialog(window, context, DialogFrames{renderer, true, clips});
}

bool TW_RTFX_CALL CBaseTransition::ShowDialog(IWindow* window, IContext* context, IRenderer* renderer,
                                              IClipSource* clips) {
  return RunCustomDialog(window, context, DialogFrames{renderer, false, clips});
}

const char* TW_RTFX_CALL CBaseTransition::Certification() {
  // The text comes from the build's effect entry, not from this object.
  return module_.setup.build.effect().certification;
}

}  // namespace tw::rtfx
