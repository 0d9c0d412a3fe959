// The contracts between the effects library and its adapters: abstract
// interfaces in COM style and fixed-layout records. Every deliverable includes
// this header, and the outside custom-parameter dialog calls the same slots, so
// slot order, argument order, record sizes and field offsets are binary formats.
//
// Portable on purpose (no <windows.h>): the pixel code and its tests build on
// Linux too. Window and module handles are the same opaque pointer types that
// <windows.h> declares, so Windows code passes its own handles unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct HWND__;
struct HINSTANCE__;

// Slots 0 to 2 of every interface and IVideoHost::Request use the COM calling
// convention; on the 32-bit build that is stdcall, elsewhere the default.
#if defined(_WIN32) && defined(__i386__)
#define TW_COMCALL __attribute__((__stdcall__))
#else
#define TW_COMCALL
#endif

namespace tw {

using HWND = ::HWND__*;
using HINSTANCE = ::HINSTANCE__*;
using HResult = int32_t;

constexpr HResult kOk = 0;
constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult kFail = static_cast<HResult>(0x80004005u);

// Interface identifier; the same 16 bytes as a Windows GUID.
struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

// Identifiers are compared as 16 raw bytes.
inline bool IsEqualGuid(const Guid& a, const Guid& b) { return std::memcmp(&a, &b, sizeof(Guid)) == 0; }

inline constexpr Guid kIidIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr Guid kIidIEffectLibrary = {0x9B8D0B5F, 0x065A, 0x46B1, {0x88, 0x9C, 0xF0, 0x57, 0x93, 0x4C, 0xE8, 0xA4}};
inline constexpr Guid kIidIVideoEffect = {0x0BCF7FCD, 0x6BE5, 0x4A40, {0x9A, 0x49, 0xA6, 0x8D, 0x6B, 0xF6, 0x60, 0x26}};
inline constexpr Guid kIidIVideoHost = {0x4ABCB36F, 0x7FDC, 0x43E6, {0xB4, 0x5D, 0xFA, 0xD4, 0xD7, 0xAA, 0x80, 0xDD}};
inline constexpr Guid kIidIMemoryAllocator = {0x9F635B81, 0x506A, 0x4DEE, {0x9D, 0xC7, 0x9E, 0x0B, 0xAB, 0xA2, 0xD5, 0xA2}};
inline constexpr Guid kIidIFrameProcessor = {0xB9D19C11, 0x28CC, 0x4C17, {0x80, 0xC6, 0x23, 0x5D, 0xAD, 0x31, 0x68, 0x4A}};
inline constexpr Guid kIidIPresetSaver = {0x44CD1462, 0x6E3D, 0x438E, {0x9B, 0x72, 0x8C, 0x53, 0x3A, 0xA8, 0xFD, 0x8C}};
inline constexpr Guid kIidITextTranslator = {0xF6E85D4E, 0xDC38, 0x476C, {0xAC, 0x59, 0xEB, 0x50, 0x0B, 0xA9, 0x3C, 0xDC}};

// ---------------------------------------------------------------------------
// Records

// Pixel format codes of FrameDescriptor::format and of the image record.
enum PixelFormat : int32_t {
  kFormatBgra8 = 0,       // 8-bit B, G, R, A (the adapters' format)
  kFormatArgb8 = 1,       // 8-bit, alpha in the first byte
  kFormatBgraFloat = 3,   // 32-bit float channels in the order of code 0, 0..1
  kFormatArgbFloat = 4,   // 32-bit float channels in the order of code 1
  kFormatGray8 = 6,       // one 8-bit channel
  kFormatSingle32 = 7,    // one 32-bit channel
};

// One picture as a host hands it over. The builders are the adapters' own
// (adapters/link/record_builders.cpp); the library only reads the records.
struct FrameDescriptor {
  FrameDescriptor() = default;
  // Every field as given, format kFormatBgra8, padding zeroed.
  FrameDescriptor(uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride,
                  int32_t bytesPerPixel, int32_t hostWord1, int32_t hostWord2, bool bottomUp);
  // Every byte 0.
  void Clear();

  uint8_t* pixels;        // first byte of the host's first row
  int32_t width;
  int32_t height;
  int32_t rowStride;      // negative when following rows lie at lower addresses
  int32_t bytesPerPixel;
  int32_t hostWord1;      // the adapter's own; the library never touches it
  int32_t hostWord2;      // as hostWord1
  int32_t format;         // PixelFormat
  uint8_t bottomUp;       // 1 when the host stores the bottom row first
};

// Bits of TimeRecord::flags.
enum TimeRecordFlags : uint32_t {
  kTimeProgressValid = 0x01,
  kTimePositionValid = 0x02,
  kTimeMayBeField = 0x20,     // a field image when fieldCode is below 3
  kTimePixelAspectValid = 0x40,
};

// When the rendered frame lies in the transition. The builder is the
// adapters' own, as FrameDescriptor's.
struct TimeRecord {
  TimeRecord() = default;
  // A whole frame: every byte 0, then size 56, flags 0x1F, the four times and
  // frameNumber = position * frameRate + 0.5 truncated toward zero.
  TimeRecord(double position, double progress, double duration, double frameRate);

  int32_t size;           // 56
  uint32_t flags;         // TimeRecordFlags
  double progress;        // 0 at the first frame, 1 at the end
  double position;        // seconds since the start of the transition
  double duration;        // seconds
  double frameRate;       // frames per second
  double pixelAspect;     // meaningful with kTimePixelAspectValid only
  int32_t frameNumber;    // position * frameRate + 0.5, truncated
  int16_t fieldCode;      // 3 whole frame; 1 or 2 the field the host names
};

enum ParamKind : int32_t {
  kParamPoint = 0,
  kParamChoice = 1,
  kParamSlider = 2,
  kParamColour = 3,       // 0x00BBGGRR
  kParamCheckBox = 4,
  kParamGroup = 5,
};

struct ParamPoint {
  float x;
  float y;
};

// One parameter's value in the form of its kind; bytes the kind does not use
// carry no meaning.
union ParamValue {
  ParamPoint point;
  int32_t choice;
  float slider;
  int32_t colour;
  uint8_t checked;
  uint8_t bytes[8];
};

struct ParamEntry {
  ParamValue value;
  int32_t kind;           // ParamKind
};

constexpr int kMaxChoices = 10;
constexpr int kChoiceLabelBytes = 20;
constexpr int kParamNameBytes = 40;

// One parameter as IVideoEffect::GetParamInfo describes it. The caller zeroes
// the record; the effect fills the fields of the parameter's kind.
struct ParamDescriptor {
  ParamValue defaultValue;
  int32_t kind;           // ParamKind
  union {
    float minimum;        // slider: value shown at 0
    int32_t choiceCount;  // choice: number of labels
    uint8_t groupStyle;   // group: 0 heading line, 1 frame around a rectangle
  };
  union {
    struct {
      float maximum;      // slider: value shown at 1
      int32_t decimals;   // slider: digits after the decimal point
    };
    char choiceLabels[kMaxChoices][kChoiceLabelBytes];
  };
  char name[kParamNameBytes];  // English name, also the preset files' key
  int32_t x;              // layout hint on the parameter panel
  int32_t y;
  int32_t w;              // a group heading may carry a negative width
  int32_t h;
  uint8_t described;      // 1 in every descriptor an effect fills
};

constexpr int kPresetTextBytes = 260;
constexpr int kMaxPresetValues = 100;

// One preset as the preset saver exchanges it.
struct PresetRecord {
  // Entry i when it is in use, else null.
  ParamEntry* GetValue(int32_t i);
  // Appends a copy; false for null or when the record is full.
  bool AddValue(const ParamEntry* entry);
  // Clear the whole field, then copy the text (cut to fit, always terminated).
  void SetLibraryName(const char* text);
  void SetEffectName(const char* text);

  char Name[kPresetTextBytes];
  char LibraryName[kPresetTextBytes];  // IEffectLibrary::GetName
  char EffectName[kPresetTextBytes];   // IVideoEffect::GetName
  ParamEntry values[kMaxPresetValues];
  int32_t count;                       // entries in use
};

// An adapter's host tag ("LIQUID", "STUDIO", "PREMIERE", "AVID", "VEGAS") and
// help file relative to the library's folder; both strings are static in the
// adapter.
struct HostInfo {
  const char* hostTag;
  const wchar_t* helpFile;
  int32_t fromHostObject;  // 1 when an adapter's host object answers, 0 from the link
  int32_t reserved;        // 0
};

// Bits of IVideoEffect::GetFlags.
enum EffectFlags : int32_t {
  EffectFlagTwoInputs = 0x02,
  EffectFlagCompositeOverBackground = 0x04,
  EffectFlagNeedsNeighbourFrames = 0x20,
};
constexpr int32_t kEffectFlagsCommon = 706;     // 0x2C2
constexpr int32_t kEffectFlagsDotMatrix = 710;  // 0x2C6

// The order in which IEffectLibrary::CreateEffect makes the effects; the help
// topic of an effect is kEffectHelpTopicBase + its index.
enum EffectIndex : int32_t {
  kEffectInkbrightPlus = 0,
  kEffectCharcoal = 1,
  kEffectColoredPencil = 2,
  kEffectDotMatrix = 3,
  kEffectLumenvalePlus = 4,
  kEffectImpressionist = 5,
  kEffectMosaic = 6,
  kEffectOil = 7,
  kEffectPaperCollage = 8,
  kEffectPencilRubbing = 9,
  kEffectPosterize = 10,
  kEffectWatercolor = 11,
};
constexpr int32_t kEffectCount = 12;
constexpr int32_t kEffectHelpTopicBase = 101;

// The message of IVideoHost::Request; its layout belongs to the adapters.
struct HostRequest;

// ---------------------------------------------------------------------------
// Interfaces. No virtual destructors: g++ would give them two slots. Objects
// delete themselves in Release; a "deleting destructor" slot is an ordinary
// virtual operation.

class IUnknown {
 public:
  virtual HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t TW_COMCALL AddRef() = 0;
  virtual uint32_t TW_COMCALL Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IVideoHost;
class IVideoEffect;
class IFrameProcessor;
class IPresetSaver;
class IProductServices;

class IEffectLibrary : public IUnknown {
 public:
  virtual const char* GetName() = 0;
  virtual IVideoEffect* CreateEffect(int32_t index) = 0;
  virtual void ShowHelp(HWND owner, int32_t topic) = 0;
  virtual IProductServices* GetProductServices() = 0;
  virtual IFrameProcessor* NewFrameProcessor() = 0;
  virtual IPresetSaver* NewPresetSaver() = 0;

 protected:
  ~IEffectLibrary() = default;
};

class IVideoEffect : public IUnknown {
 public:
  virtual const char* GetName() = 0;
  virtual int32_t GetFlags() = 0;
  virtual bool GetParamInfo(int32_t index, ParamDescriptor* out) = 0;
  virtual bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                      FrameDescriptor* out, const TimeRecord* time) = 0;
  virtual const char* GetPresetName(int32_t index) = 0;
  virtual bool GetPresetValue(int32_t preset, int32_t param, ParamValue* out) = 0;

 protected:
  ~IVideoEffect() = default;
};

class IVideoHost : public IUnknown {
 public:
  virtual bool GetParam(int32_t index, ParamEntry* out, int32_t kind) = 0;
  virtual bool SetParam(int32_t index, const ParamEntry* in, int32_t kind) = 0;
  virtual uint8_t* GetNeighbourFrame(const TimeRecord* when, FrameDescriptor* out) = 0;
  virtual bool ReleaseNeighbourFrame(uint8_t* pixels, FrameDescriptor* frame) = 0;
  virtual int32_t TW_COMCALL Request(HostRequest* message) = 0;
  virtual void GetHostInfo(HostInfo* out) = 0;

 protected:
  ~IVideoHost() = default;
};

class IMemoryAllocator : public IUnknown {
 public:
  virtual bool Alloc(void** block, uint32_t bytes) = 0;
  virtual void Free(void* block) = 0;
  virtual bool AllocImage(uint8_t** pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t* rowBytes) = 0;
  virtual void FreeImage(uint8_t* pixels) = 0;

 protected:
  ~IMemoryAllocator() = default;
};

class IFrameProcessor : public IUnknown {
 public:
  virtual bool Copy(const FrameDescriptor* source, FrameDescriptor* destination) = 0;
  virtual bool Resize(const FrameDescriptor* source, FrameDescriptor* destination,
                      int32_t interpolation) = 0;
  virtual bool Convert(const FrameDescriptor* source, FrameDescriptor* destination) = 0;
  virtual bool UnpackYCbCr422(const FrameDescriptor* source, FrameDescriptor* destination,
                              uint8_t alpha, int32_t unused) = 0;
  virtual bool PackYCbCr422(const FrameDescriptor* source, FrameDescriptor* destination,
                            int32_t unused) = 0;
  virtual bool SetChannel(FrameDescriptor* frame, int32_t channel, int32_t value) = 0;
  virtual bool Composite(FrameDescriptor* destination, const FrameDescriptor* top,
                         const FrameDescriptor* bottom, int32_t mode) = 0;
  virtual bool ReorderChannels(FrameDescriptor* frame, const int32_t order[4]) = 0;
  virtual bool YCbCrToRGB(const FrameDescriptor* source, FrameDescriptor* destination) = 0;
  virtual bool RGBToYCbCr(const FrameDescriptor* source, FrameDescriptor* destination) = 0;
  virtual void* DeleteThis(uint32_t flags) = 0;  // deleting destructor; bit 0 frees the memory
  // rect: left, top, right, bottom, inclusive.
  virtual bool CropResize(const FrameDescriptor* source, const int32_t rect[4],
                          FrameDescriptor* destination, int32_t interpolation) = 0;

 protected:
  ~IFrameProcessor() = default;
};

class IPresetSaver : public IUnknown {
 public:
  // 0 loaded or cancelled, 1 read error, 2 a file of another library, effect
  // or parameter kinds.
  virtual int32_t Load(HWND owner, IEffectLibrary* library, int32_t effect, PresetRecord* record,
                       const char* language) = 0;
  // 0 saved or cancelled, 1 error.
  virtual int32_t Save(HWND owner, IEffectLibrary* library, int32_t effect, PresetRecord* record,
                       const char* language) = 0;
  virtual void* DeleteThis(uint32_t flags) = 0;  // deleting destructor; bit 0 frees the memory

 protected:
  ~IPresetSaver() = default;
};

// The library's one services object; its IUnknown slots are stubs and it is
// never deleted. Reserved slots keep their places and do nothing.
class IProductServices : public IUnknown {
 public:
  virtual bool AlwaysTrue(void* unused) = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual bool RefreshSettings(float unused) = 0;
  virtual void Reserved7() = 0;
  virtual bool Init(HINSTANCE library, IEffectLibrary* object, int32_t count) = 0;
  virtual void Reserved9() = 0;
  virtual void ShowAbout(HWND owner, bool hideKnobOption) = 0;
  virtual bool GetKnobsDragVertical() = 0;
  virtual void OpenHelp(HWND owner, int32_t topic, bool useHhExe) = 0;
  virtual void DoNothing() = 0;
  virtual bool GetCropOverscan() = 0;
  virtual void SetAboutOptions(uint32_t mask, bool clear) = 0;
  virtual void Reserved16() = 0;
  virtual bool SetHostInfo(HostInfo info) = 0;

 protected:
  ~IProductServices() = default;
};

// ---------------------------------------------------------------------------
// Layouts. Records without pointers are fixed in every build; the pointer
// records are fixed in the 32-bit build, where they cross library boundaries.

static_assert(sizeof(ParamValue) == 8);
static_assert(sizeof(ParamEntry) == 12 && offsetof(ParamEntry, kind) == 8);
static_assert(sizeof(TimeRecord) == 56);
static_assert(offsetof(TimeRecord, flags) == 4 && offsetof(TimeRecord, progress) == 8 &&
              offsetof(TimeRecord, position) == 16 && offsetof(TimeRecord, duration) == 24 &&
              offsetof(TimeRecord, frameRate) == 32 && offsetof(TimeRecord, pixelAspect) == 40 &&
              offsetof(TimeRecord, frameNumber) == 48 && offsetof(TimeRecord, fieldCode) == 52);
static_assert(sizeof(ParamDescriptor) == 276);
static_assert(offsetof(ParamDescriptor, kind) == 8 && offsetof(ParamDescriptor, minimum) == 12 &&
              offsetof(ParamDescriptor, choiceCount) == 12 &&
              offsetof(ParamDescriptor, groupStyle) == 12 &&
              offsetof(ParamDescriptor, maximum) == 16 &&
              offsetof(ParamDescriptor, choiceLabels) == 16 &&
              offsetof(ParamDescriptor, decimals) == 20 && offsetof(ParamDescriptor, name) == 216 &&
              offsetof(ParamDescriptor, x) == 256 && offsetof(ParamDescriptor, y) == 260 &&
              offsetof(ParamDescriptor, w) == 264 && offsetof(ParamDescriptor, h) == 268 &&
              offsetof(ParamDescriptor, described) == 272);
static_assert(sizeof(PresetRecord) == 1984);
static_assert(offsetof(PresetRecord, LibraryName) == 260 &&
              offsetof(PresetRecord, EffectName) == 520 && offsetof(PresetRecord, values) == 780 &&
              offsetof(PresetRecord, count) == 1980);

#if defined(_WIN32) && defined(__i386__)
static_assert(sizeof(FrameDescriptor) == 36);
static_assert(offsetof(FrameDescriptor, width) == 4 && offsetof(FrameDescriptor, height) == 8 &&
              offsetof(FrameDescriptor, rowStride) == 12 &&
              offsetof(FrameDescriptor, bytesPerPixel) == 16 &&
              offsetof(FrameDescriptor, hostWord1) == 20 &&
              offsetof(FrameDescriptor, hostWord2) == 24 && offsetof(FrameDescriptor, format) == 28 &&
              offsetof(FrameDescriptor, bottomUp) == 32);
static_assert(sizeof(HostInfo) == 16 && offsetof(HostInfo, helpFile) == 4 &&
              offsetof(HostInfo, fromHostObject) == 8 && offsetof(HostInfo, reserved) == 12);
#endif

}  // namespace tw
