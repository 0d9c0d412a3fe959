/*
 * Holds one transition object's parameter records. Every access to a record goes through the
 * scoped Hold on the single critical section. The constructor bounds N, derives R from it, zeroes
 * the four records with count N, then loads preset slot 0. Changes reach others by two routes:
 * PostNotify posts the page's WM_COMMAND, and CallListener calls the listener with a counted
 * reference taken under the lock. Stream reads all pass through ReadRecord, and a failed read
 * falls back to preset 0.
 */
#include "adapters/vegas/transition/param_state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "adapters/vegas/transition/interpolate.h"

namespace tw::vegas {

namespace {

// N within what a record holds.
int32_t BoundedCount(int32_t bound) { return bound < 0 ? 0 : bound > kMaxRecordValues ? kMaxRecordValues : bound; }

// Holds a critical section for a scope.
class Hold {
 public:
  // A critical section is re-entrant for its owning thread, so LoadFrom or Load can call
  // CopyPreset, PostNotify and CallListener, which take the lock again.
  explicit Hold(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
  ~Hold() { LeaveCriticalSection(&lock_); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  CRITICAL_SECTION& lock_;
};

}  // namespace

// The bound is clamped before R is derived, and both rely on bound_ being declared before bytes_
// and the records. A bound of 25 gives N = 18 and R = 152, and -1 gives N = 0 and R = 8.
ParamState::ParamState(::IUnknown* controller, const EffectParams& params, int32_t bound,
                       const ParamRecord* presets, const CLSID* classId)
    : controller_(controller),
      params_(params),
      bound_(BoundedCount(bound)),
      bytes_(RecordBytes(bound_)),
      presets_(presets),
      classId_(classId),
      keyA_(EmptyRecord(bound_)),
      keyB_(EmptyRecord(bound_)),
      current_(EmptyRecord(bound_)),
      render_(EmptyRecord(bound_)) {
  // The lock must exist before CopyPreset takes it.
  InitializeCriticalSection(&lock_);
  CopyPreset(0);
}

ParamState::~ParamState() {
  // Drops the reference SetListener took.
  if (listener_ != nullptr) listener_->Release();
  DeleteCriticalSection(&lock_);
}

// The pointer is not counted; the controller's QueryInterface adds the reference.
void* ParamState::Face(REFIID iid) {
  if (IsEqualIID(iid, kIidHostPresetList)) return static_cast<IHostPresetList*>(this);
  if (IsEqualIID(iid, kIidTransitionInfo)) return static_cast<ITransitionInfo*>(this);
  if (IsEqualIID(iid, kIidParamStreams)) return static_cast<IParamStreams*>(this);
  if (IsEqualIID(iid, kIidParamAccess)) return static_cast<IParamAccess*>(this);
  if (IsEqualIID(iid, IID_IPersistStreamInit)) return static_cast<IPersistStreamInit*>(this);
  return nullptr;
}

// Forwarding leaves one reference count, the controller's, for every face.
HRESULT ParamState::QueryInterface(REFIID iid, void** out) { return controller_->QueryInterface(iid, out); }
ULONG ParamState::AddRef() { return controller_->AddRef(); }
ULONG ParamState::Release() { return controller_->Release(); }

void ParamState::CopyPreset(int32_t index) {
  Hold hold(lock_);
  // Only R bytes are copied. The index is checked by the public callers, against presetCount_ or
  // kPresetSlots; the others pass 0.
  std::memcpy(&current_, &presets_[index], bytes_);
  // An empty slot (no library) still gives a record of this class.
  current_.count = bound_;
}

void ParamState::PostNotify() {
  Hold hold(lock_);
  // Posting returns without waiting for the page's thread, so the call never blocks while the lock
  // is held. A null window turns notification off.
  if (notifyWindow_ != nullptr) PostMessageW(notifyWindow_, WM_COMMAND, static_cast<WPARAM>(notifyCommand_), 0);
}

// The AddRef under the lock keeps a listener replaced by a concurrent SetListener alive until
// Changed returns.
void ParamState::CallListener() {
  IParamListener* listener;
  {
    Hold hold(lock_);
    listener = listener_;
    if (listener != nullptr) listener->AddRef();
  }
  if (listener == nullptr) return;
  listener->Changed();
  listener->Release();
}

void ParamState::PrepareRenderRecord() {
  Hold hold(lock_);
  if (interpolate_ != 0) {
    // Reset first because InterpolateValues writes only the described values. With N = 8 and 5
    // described parameters, values 5 to 7 stay 0 and the count stays 8.
    render_ = EmptyRecord(bound_);
    // The position is stored unclamped; InterpolateValues clamps it.
    InterpolateParams(&render_, &keyA_, &keyB_, position_);
  } else {
    CopyRecord(&render_, &current_);
  }
}

ParamValue ParamState::RenderValue(int32_t index) {
  Hold hold(lock_);
  return render_.values[index];
}

// ---------------------------------------------------------------------------
// IHostPresetList

HRESULT ParamState::GetPresetCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = presetCount_;
  return S_OK;
}

HRESULT ParamState::GetPresetName(int32_t index, wchar_t* name, int32_t size) {
  if (name == nullptr || size <= 0 || index < 0 || index >= presetCount_) return E_INVALIDARG;
  const char* text = params_.effect != nullptr ? params_.effect->GetPresetName(index) : nullptr;
  if (text == nullptr) return E_INVALIDARG;
  // At most size - 1 wide characters are written, leaving room for the terminator. With size 8, a
  // twelve-character name keeps its first 7. A failed conversion returns (size_t)-1, which leaves
  // an empty name and E_FAIL.
  const size_t converted = std::mbstowcs(name, text, static_cast<size_t>(size) - 1);
  if (converted == static_cast<size_t>(-1)) {
    name[0] = L'\0';
    return E_FAIL;
  }
  name[converted] = L'\0';
  return S_OK;
}

HRESULT ParamState::SelectPreset(int32_t index) {
  // Checked against the presets the effect named, which is narrower than CopyPresetToCurrent's
  // limit of kPresetSlots.
  if (index < 0 || index >= presetCount_) return E_INVALIDARG;
  const HRESULT result = CopyPresetToCurrent(index);
  PostNotify();
  CallListener();
  return result;
}

// ---------------------------------------------------------------------------
// The state's own slots

HRESULT ParamState::CopyPresetToCurrent(int32_t index) {
  // Any slot below kPresetSlots is accepted, even beyond presetCount_. Such a slot gives whatever
  // the table holds there.
  if (index < 0 || index >= kPresetSlots) return E_INVALIDARG;
  CopyPreset(index);
  return S_OK;
}

HRESULT ParamState::ReadRecord(IStream* stream, ParamRecord* record) {
  if (stream == nullptr || record == nullptr) return E_POINTER;
  // The record is read into a local, so the caller's record changes only after both checks pass.
  // With N = 7 and R = 64, a 64-byte record whose count is 8 fails with kForeignRecord.
  ParamRecord read = EmptyRecord(0);
  ULONG got = 0;
  const HRESULT result = stream->Read(&read, bytes_, &got);
  if (FAILED(result)) return result;
  if (got != bytes_) return kShortRecord;
  if (read.count != bound_) return kForeignRecord;
  std::memcpy(record, &read, bytes_);
  return result;
}

HRESULT ParamState::WriteRecord(IStream* stream, const ParamRecord* record) {
  if (stream == nullptr || record == nullptr) return E_POINTER;
  ULONG written = 0;
  const HRESULT result = stream->Write(record, bytes_, &written);
  if (FAILED(result)) return result;
  // A stream that succeeds but takes fewer than R bytes is still a failure.
  return written == bytes_ ? result : kShortWrite;
}

HRESULT ParamState::CopyRecord(ParamRecord* destination, const ParamRecord* source) {
  // This method takes no lock itself; the callers that touch the state's records hold it.
  std::memcpy(destination, source, bytes_);
  return S_OK;
}

HRESULT ParamState::InterpolateParams(ParamRecord* out, const ParamRecord* a, const ParamRecord* b, double t) {
  // Uses the described count, which may be below N.
  InterpolateValues(*out, *a, *b, t, params_.kinds, params_.count);
  return S_OK;
}

// ---------------------------------------------------------------------------
// ITransitionInfo

HRESULT ParamState::GetInfo(void* out, uint32_t size) {
  if (out == nullptr) return E_POINTER;
  // A buffer smaller than the record receives only its leading bytes.
  std::memcpy(out, &info_, size < sizeof(info_) ? size : sizeof(info_));
  return S_OK;
}

HRESULT ParamState::SetValue(double value) {
  // Stored clamped to 0 .. 1, but never read.
  hostValue_ = std::isnan(value) ? 0.0 : value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IParamStreams

HRESULT ParamState::SetInterpolate(int32_t on) {
  Hold hold(lock_);
  // PrepareRenderRecord treats any nonzero value as on.
  interpolate_ = on;
  return S_OK;
}

HRESULT ParamState::SaveTo(IStream* stream) {
  Hold hold(lock_);
  return WriteRecord(stream, &current_);
}

HRESULT ParamState::LoadFrom(IStream* stream) {
  Hold hold(lock_);
  const HRESULT result = ReadRecord(stream, &current_);
  // Unlike Load, the page is posted on failure too, and the listener is not called.
  if (FAILED(result)) CopyPreset(0);
  PostNotify();
  dirty_ = true;
  return result;
}

// This method takes no lock. It uses only local records and members that never change after
// construction. If either read fails, nothing is written to out.
HRESULT ParamState::InterpolateStreams(IStream* out, IStream* a, IStream* b, double t) {
  // Local records only: nothing of the state's is read or written.
  ParamRecord keyA = EmptyRecord(bound_), keyB = EmptyRecord(bound_);
  HRESULT result = ReadRecord(a, &keyA);
  if (FAILED(result)) return result;
  if (FAILED(result = ReadRecord(b, &keyB))) return result;
  ParamRecord between = EmptyRecord(bound_);
  InterpolateParams(&between, &keyA, &keyB, t);
  return WriteRecord(out, &between);
}

HRESULT ParamState::SetKeyframes(IStream* a, IStream* b) {
  Hold hold(lock_);
  HRESULT result = ReadRecord(a, &keyA_);
  // Key B is read only after key A succeeds. On any failure both keys become the reset current
  // record, even a key that had already loaded, so an interpolated render shows preset 0
  // throughout.
  if (SUCCEEDED(result)) result = ReadRecord(b, &keyB_);
  if (FAILED(result)) {
    CopyPreset(0);
    CopyRecord(&keyA_, &current_);
    CopyRecord(&keyB_, &current_);
  }
  return result;
}

HRESULT ParamState::SetPosition(double t) {
  Hold hold(lock_);
  // Not clamped here; the interpolation clamps it.
  position_ = t;
  return S_OK;
}

HRESULT ParamState::SetListener(IParamListener* listener) {
  // The new listener is counted before the old one is released, so setting the same listener twice
  // never drops its count to zero. The release happens outside the lock, and null clears the
  // listener.
  if (listener != nullptr) listener->AddRef();
  IParamListener* old;
  {
    Hold hold(lock_);
    old = listener_;
    listener_ = listener;
  }
  if (old != nullptr) old->Release();
  return S_OK;
}

// ---------------------------------------------------------------------------
// IParamAccess

HRESULT ParamState::GetRecord(void* out) {
  // The caller's buffer must hold R bytes.
  if (out == nullptr) return E_FAIL;
  Hold hold(lock_);
  std::memcpy(out, &current_, bytes_);
  return S_OK;
}

HRESULT ParamState::PutRecord(const void* in) {
  if (in == nullptr) return E_FAIL;
  {
    Hold hold(lock_);
    // The record is taken as given; its count is not checked.
    std::memcpy(&current_, in, bytes_);
    dirty_ = true;
  }
  // The listener is called, but nothing is posted to the notify window.
  CallListener();
  return S_OK;
}

HRESULT ParamState::SetNotifyWindow(HWND window, int32_t command) {
  Hold hold(lock_);
  notifyWindow_ = window;
  notifyCommand_ = command;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IPersistStreamInit

HRESULT ParamState::GetClassID(CLSID* out) {
  if (out == nullptr) return E_POINTER;
  *out = *classId_;
  return S_OK;
}

HRESULT ParamState::IsDirty() {
  Hold hold(lock_);
  // Load, LoadFrom, PutRecord and InitNew set the flag; only Save with clearDirty clears it.
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT ParamState::Load(IStream* stream) {
  Hold hold(lock_);
  const HRESULT result = ReadRecord(stream, &current_);
  // The state is dirty even after a failed read, but notification goes out only on success.
  if (FAILED(result)) CopyPreset(0);
  dirty_ = true;
  if (SUCCEEDED(result)) {
    PostNotify();
    CallListener();
  }
  return result;
}

HRESULT ParamState::Save(IStream* stream, BOOL clearDirty) {
  Hold hold(lock_);
  const HRESULT result = WriteRecord(stream, &current_);
  if (SUCCEEDED(result)) {
    // Save with clearDirty FALSE marks even a clean state dirty.
    dirty_ = !clearDirty;
    PostNotify();
  }
  return result;
}

HRESULT ParamState::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_INVALIDARG;
  // Always exactly R: N = 13 gives 112.
  size->QuadPart = bytes_;
  return S_OK;
}

HRESULT ParamState::InitNew() {
  {
    Hold hold(lock_);
    CopyPreset(0);
    dirty_ = true;
  }
  PostNotify();
  CallListener();
  return S_OK;
}

}  // namespace tw::vegas
