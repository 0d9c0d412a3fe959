// A host of our own for the RTFx plug-ins: it loads a .fex, registers it
// through a recording descriptor and registry, keeps the plug-in's parameters
// in its own store, and renders with its own frames, timing and fields. Every
// host object lives in the test; Release never deletes, and the counts show
// what the plug-in left held.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/rtfx/rtfx_api.h"
#include "tests/effects/support/test_frames.h"

namespace tw::testing {

// The counting of every host object.
template <class Interface>
class HostObject : public Interface {
 public:
  rtfx::Result TW_RTFX_CALL QueryInterface(const Guid& iid, void** out) override {
    if (out == nullptr) return rtfx::kResultNoInterface;
    *out = Answer(iid);
    if (*out == nullptr) return rtfx::kResultNoInterface;
    // Every interface here derives from IBase alone, so its pointer is one.
    static_cast<rtfx::IBase*>(*out)->AddRef();
    return rtfx::kResultOk;
  }
  uint32_t TW_RTFX_CALL AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t TW_RTFX_CALL Release() override { return static_cast<uint32_t>(--references); }
  int32_t TW_RTFX_CALL GetRefCount() override { return references; }

  int32_t references = 0;  // beyond the test's own

 protected:
  // The interface `iid` names, or null.
  virtual void* Answer(const Guid& iid) = 0;
};

// An 8-bit B, G, R, A picture of the host.
class HostFrame final : public HostObject<rtfx::IFrame> {
 public:
  HostFrame(int32_t width, int32_t height) : picture(width, height, kFormatBgra8) {}

  uint8_t* TW_RTFX_CALL Pixels() override { return picture.descriptor.pixels; }
  int32_t TW_RTFX_CALL Width() override { return picture.descriptor.width; }
  int32_t TW_RTFX_CALL Height() override { return picture.descriptor.height; }
  int32_t TW_RTFX_CALL RowBytes() override { return picture.descriptor.rowStride; }
  int32_t TW_RTFX_CALL BitsPerPixel() override { return 32; }
  int32_t TW_RTFX_CALL Format() override { return rtfx::kFrameFormatBgra; }
  int32_t TW_RTFX_CALL FormatVariant() override { return 0; }

  TestFrame picture;

 private:
  void* Answer(const Guid& iid) override;
};

class HostInput final : public HostObject<rtfx::IInput> {
 public:
  explicit HostInput(HostFrame* frame) : frame(frame) {}
  rtfx::IBase* TW_RTFX_CALL GetFrame() override { return frame; }
  HostFrame* frame;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

class HostInputList final : public HostObject<rtfx::IInputList> {
 public:
  int32_t TW_RTFX_CALL Count() override { return static_cast<int32_t>(inputs.size()); }
  rtfx::IInput* TW_RTFX_CALL Get(int32_t index) override { return inputs.at(index); }
  std::vector<rtfx::IInput*> inputs;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

// One parameter in the host's store, with its value.
class HostParam final : public HostObject<rtfx::IParam> {
 public:
  rtfx::Result TW_RTFX_CALL SetName(const char* text) override;

  std::string name;
  int32_t type = 0;
  Guid kind{};
  std::vector<uint8_t> value;
  std::vector<uint8_t> defaultValue;
  bool hasValue = false;
  int32_t writes = 0;  // SetValue calls

 private:
  class Value final : public HostObject<rtfx::IParamValue> {
   public:
    explicit Value(HostParam& param) : param_(param) {}
    bool TW_RTFX_CALL GetValue(const void** data, uint32_t* size) override;
    rtfx::Result TW_RTFX_CALL SetValue(const void* data, uint32_t size) override;
    rtfx::Result TW_RTFX_CALL SetDefault(const void* data, uint32_t size) override;

   private:
    void* Answer(const Guid&) override { return nullptr; }
    HostParam& param_;
  };
  void* Answer(const Guid& iid) override;
  Value value_{*this};
};

class HostParamFactory final : public HostObject<rtfx::IParamFactory> {
 public:
  rtfx::Result TW_RTFX_CALL CreateParam(int32_t type, const Guid& kind, rtfx::IParam** out) override;
  std::vector<std::unique_ptr<HostParam>> made;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

// The clip's place on the timeline and its parameter store.
class HostContext final : public HostObject<rtfx::IContext> {
 public:
  rtfx::IParam* TW_RTFX_CALL FindParam(const char* name) override;
  rtfx::Result TW_RTFX_CALL AddParam(rtfx::IParam* param) override;
  void TW_RTFX_CALL StartTime(rtfx::RtfxTime* out) override { *out = start; }
  void TW_RTFX_CALL Duration(rtfx::RtfxTime* out) override { *out = duration; }
  void TW_RTFX_CALL CurrentTime(rtfx::RtfxTime* out) override { *out = current; }

  // The stored "CustomUI-Parm", or null.
  HostParam* Block();

  std::vector<HostParam*> params;  // owned by a factory or the test
  rtfx::RtfxTime start{}, duration{}, current{};

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

class HostTimeInfo final : public HostObject<rtfx::ITimeInfo> {
 public:
  int32_t TW_RTFX_CALL FieldMode() override { return fieldMode; }
  int32_t TW_RTFX_CALL WhichFields() override { return whichFields; }
  int32_t TW_RTFX_CALL Dominance() override { return dominance; }
  void TW_RTFX_CALL FieldTime(int32_t field, rtfx::RtfxTime* out) override { *out = fieldTimes[field & 1]; }
  float TW_RTFX_CALL PixelAspect() override { return pixelAspect; }

  int32_t fieldMode = 0, whichFields = 0, dominance = 0;
  rtfx::RtfxTime fieldTimes[2] = {};
  float pixelAspect = 1.0f;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

// The dialog's renderer and clips: each clip is a picture of the test's
// own, copied into the frame asked for.
class HostRenderer final : public HostObject<rtfx::IRenderer> {
 public:
  rtfx::Result TW_RTFX_CALL NewFrame(const Guid& iid, int32_t width, int32_t height, int32_t format,
                                     rtfx::IFrame** out) override;
  rtfx::Result TW_RTFX_CALL NewFrameEx(const Guid& iid, int32_t width, int32_t height, int32_t format,
                                       bool flagA, bool flagB, rtfx::IFrame** out) override;

  int32_t newFrameCalls = 0, newFrameExCalls = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;  // the size the host renders at
  std::vector<std::unique_ptr<HostFrame>> made;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

class HostClipSource final : public HostObject<rtfx::IClipSource> {
 public:
  rtfx::Result TW_RTFX_CALL RenderInput(int32_t input, const rtfx::RtfxTime& at, rtfx::IFrame* into) override;

  // The pixel of every rendered frame of the outgoing clip before
  // `firstLitTick` (opaque black), and of everything else.
  int64_t firstLitTick = 0;
  struct Call {
    int32_t input;
    rtfx::RtfxTime at;
  };
  std::vector<Call> calls;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

class HostWindow final : public HostObject<rtfx::IWindow> {
 public:
  HWND TW_RTFX_CALL Handle() override { return handle; }
  HWND handle = nullptr;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

// Registration as the host records it.
class HostDescriptor final : public HostObject<rtfx::IEffectDescriptor> {
 public:
  void TW_RTFX_CALL SetProductLabel(const char* text) override { label = text; }
  void TW_RTFX_CALL SetDisplayName(const wchar_t* text) override { name = text; }
  void TW_RTFX_CALL SetEffectGuid(const Guid& value) override { guid = value; }
  void TW_RTFX_CALL SetVersion(const char* text) override { version = text; }
  void TW_RTFX_CALL SetReserved(int32_t value) override { reserved = value; }
  rtfx::Result TW_RTFX_CALL Configure(int32_t a, int32_t b) override;

  std::string label, version;
  std::wstring name;
  Guid guid{};
  int32_t reserved = -1;
  std::vector<std::vector<int32_t>> calls;  // (1,0,0), (1), (2,4) in the order made

 private:
  class Options final : public HostObject<rtfx::IDescriptorOptions> {
   public:
    explicit Options(HostDescriptor& owner) : owner_(owner) {}
    rtfx::Result TW_RTFX_CALL Set(int32_t a, int32_t b, int32_t c) override;

   private:
    void* Answer(const Guid&) override { return nullptr; }
    HostDescriptor& owner_;
  };
  class Flags final : public HostObject<rtfx::IDescriptorFlags> {
   public:
    explicit Flags(HostDescriptor& owner) : owner_(owner) {}
    rtfx::Result TW_RTFX_CALL Set(int32_t value) override;

   private:
    void* Answer(const Guid&) override { return nullptr; }
    HostDescriptor& owner_;
  };
  void* Answer(const Guid& iid) override;

 public:
  Options options{*this};
  Flags flags{*this};
};

class HostRegistry final : public HostObject<rtfx::IEffectRegistry> {
 public:
  rtfx::Result TW_RTFX_CALL Register(rtfx::IEffectDescriptor* descriptor) override;
  std::vector<rtfx::IEffectDescriptor*> registered;
  rtfx::Result answer = 0;

 private:
  void* Answer(const Guid&) override { return nullptr; }
};

// A plug-in file loaded into the test, freed at the end.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::wstring& path);
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool loaded() const { return createEffect != nullptr && registerEffects != nullptr; }
  HMODULE module() const { return module_; }

  rtfx::CreateEffectProc createEffect = nullptr;
  rtfx::RegisterEffectsProc registerEffects = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// The built plug-in `file` (without ".fex") of flavour `host`, relative to
// the test program's folder.
std::wstring BuiltPlugin(const wchar_t* host, const char* file);

// A clip of the host: the parameter store with the plug-in's parameter
// defined, and a transition of `seconds` at 25 frames per second.
struct HostClip {
  explicit HostClip(rtfx::IFXBase* effect, double seconds = 4.0);
  HostParamFactory factory;
  HostContext context;
};

// Ticks at 25 frames per second, 1000 ticks per second.
rtfx::RtfxTime Ticks25(int64_t ticks);

}  // namespace tw::testing
