// The stub effects library (StubTintwell.dll), a test double for Tintwell.dll
// that tests copy into folders of their own under the name "Tintwell.dll". It
// exports "GetEffectsLibrary" and "CanUnloadDLLNow" like the real library, and
// "StubLibraryState", through which a test switches its answers and reads
// what it saw: the folder it was loaded from, the HostInfo its product
// services received, the effect objects made and each Render's records and
// parameter values.
//
// Its effects (indexes 0..11, named "Stub Effect <index>") describe the
// parameters of kStubParams and render nothing: Render records its arguments,
// reads every parameter through IVideoHost::GetParam and returns true (or
// false when told to fail).
#pragma once
#include <windows.h>

#include <cstdint>

#include "effects/engine/contracts.h"
#include "effects/engine/param_table.h"
#include "tests/adapters/support/stub_common.h"
#include "tests/effects/support/fake_host.h"

namespace tw::testing {

// The stub effect's parameters, in GetParamInfo order: one of each kind the
// library's effects have. With StubLibraryState::moreParams two more follow:
// a point, which no effect of the library has, and a choice "Background"
// whose last label is "Transparent".
constexpr int32_t kStubParamCount = 5;
constexpr int32_t kStubMoreParamCount = 7;
inline const char* const kStubStyles[] = {"Plain", "Bold", "Soft"};
inline const char* const kStubBackgrounds[] = {"Black", "White", "Transparent"};
inline const ParamSpec kStubParams[kStubMoreParamCount] = {
    SliderSpec("Amount", 0.25f, 0.0f, 100.0f, 1, 10, 10),
    ChoiceSpec("Style", 2, kStubStyles, 3, 10, 50, 80, 20),
    GroupSpec("Frame", 1, 5, 80, 150, 60),
    ColourSpec("Tint", 0x00336699, 10, 90, 40, 20),
    CheckBoxSpec("Invert", true, 10, 115, 80, 20),
    ParamSpec{kParamPoint, "Centre", ParamValue{.point = {0.25f, 0.75f}}, 0, 0, 0, nullptr, 0, 0, 10, 140, 80,
              20},
    ChoiceSpec("Background", 2, kStubBackgrounds, 3, 10, 165, 80, 20),
};

enum class StubCanUnload : int32_t {
  WhenNoLibraryObject,  // the real library's answer
  Always,
  Never,
};

struct StubRender {
  int32_t effectIndex;
  FrameDescriptor from;
  FrameDescriptor to;        // all 0 when Render was given none
  FrameDescriptor out;
  TimeRecord time;
  bool paramRead[kStubParamCount];  // GetParam's answer
  ParamEntry params[kStubParamCount];
  // With StubLibraryState::neighbourSecondsBack: whether the host lent a
  // neighbour frame, and the first four bytes of the one it lent.
  bool neighbourLent;
  uint8_t neighbourBytes[4];
};

struct StubLibraryState {
  // Switches.
  StubCanUnload canUnload;
  bool nullLibrary;          // GetEffectsLibrary returns null
  bool failRender;           // Render records its arguments and answers false
  int32_t effectFlags;       // GetFlags' answer; 0: kEffectFlagsCommon
  bool offersPresetSaver;    // NewPresetSaver gives the stub's saver
  bool offersFrameProcessor; // NewFrameProcessor gives the library's own
  int32_t presetLoadResult;  // the saver's Load answer; it fills presetToLoad in
  PresetRecord presetToLoad;
  StubEventLog* events;      // null: no events recorded
  bool moreParams;           // the effects describe kStubMoreParamCount parameters
  // Not 0: Render asks the host for the neighbour frame this many seconds
  // before its own position, and gives it back.
  double neighbourSecondsBack;

  // What the stub saw.
  wchar_t loadedFrom[MAX_PATH];  // the stub's folder, with a trailing backslash
  int32_t librariesMade;         // GetEffectsLibrary calls that gave an object
  int32_t librariesAlive;
  int32_t effectsMade;
  int32_t effectsAlive;
  int32_t highestParamAsked;     // the highest index GetParamInfo was asked for
  int32_t hostInfoCalls;         // IProductServices::SetHostInfo
  char hostTag[16];              // of the last SetHostInfo
  wchar_t helpFile[MAX_PATH];
  int32_t hostInfoWords[2];      // the int32s at offsets 8 and 12
  int32_t helpCalls;             // IEffectLibrary::ShowHelp
  int32_t helpTopic;             // of the last ShowHelp
  int32_t presetSaves;           // the saver's Save calls
  PresetRecord presetSaved;      // the last record saved
  static constexpr int kMaxRenders = 8;
  int32_t renderCount;           // all renders; the first kMaxRenders are kept
  StubRender renders[kMaxRenders];
};

// The export's signature.
using StubLibraryStateProc = StubLibraryState* (*)();

}  // namespace tw::testing
