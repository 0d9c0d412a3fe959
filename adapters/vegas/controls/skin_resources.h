// Resource ids of the controls' artwork, shared by the resource script and
// the code. Every bitmap is 32 bits per pixel with premultiplied alpha; a
// strip holds its frames one above the other, frame 0 at the top.
#pragma once

#define TW_SKIN_KNOB 201            // 48 x 2160: 45 frames of 48 x 48
#define TW_SKIN_XY_HANDLE 202       // 18 x 54: 3 frames
#define TW_SKIN_HELP_BUTTON 206     // 28 x 84: 3 frames
#define TW_SKIN_INFO_BUTTON 207     // 28 x 84: 3 frames
#define TW_SKIN_PRESETS_BUTTON 209  // 28 x 84: 3 frames
#define TW_SKIN_DROPPER 231         // 48 x 84: 3 frames of 48 x 28
#define TW_SKIN_XY_PAD 233          // 112 x 69
#define TW_SKIN_SWATCH_FRAME 236    // 48 x 126: 3 frames of 48 x 42
#define TW_SKIN_CHECK_BOX 251       // 18 x 108: unchecked frames 0-2, checked 3-5

#define TW_SKIN_DROPPER_CURSOR 207  // a cursor resource
