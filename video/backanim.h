// Background animations that run inside a place: AAF files of raw, delta
// and bitmask frames drawn into the place's save image at the position
// their own header gives.
#pragma once

#include <array>
#include <cstdint>

#include "data/pack.h"
#include "gui/gfx.h"
#include "video/aaf.h"

constexpr int BACKANIM_MAX = 5;
// One frame of any slot: 640 x 480 raw pixels.
constexpr int BACKANIM_BUFFER = 640 * 480 * 2;

struct BackAnim {
    PackFile* file;     // null: the slot is free
    int32_t active;     // 1 while it runs
    int32_t loop;       // nonzero: start again after the end frame
    long dataStart;     // file position of the first data frame
    uint64_t lastTime;  // clock time of the last step
    int32_t interval;   // milliseconds between frames
    AAFHeader header;
};

extern std::array<BackAnim, BACKANIM_MAX> aBackAnim;

// Opens an animation into the first free slot, stopped; null after a log line.
BackAnim* LoadBackAnim(const char* path);
// Starts a stopped animation from its first frame (once, or looping); 0 for
// null or one that is already running.
int StartBackAnim(BackAnim* anim, int loop);
// Steps every running animation whose interval has passed into image and,
// when any drew a frame, copies image onto the page. Always 1.
int PutBackAnim(GfxImg* image);
// The same without the copy: the page is left alone (a screen is drawn over
// the place). True when any animation drew a frame into image.
bool BackAnim_StepInto(GfxImg* image);
// Closes the file and frees the slot; 0 for null.
int CloseBackAnim(BackAnim* anim);
// Clock time of the next frame of any running animation; UINT64_MAX when
// none runs.
uint64_t BackAnim_NextDue();
// Counts the copies of the save image onto the page made by PutBackAnim, so a
// caller can tell that the page was just overwritten (items drawn over the
// background must then be drawn again).
uint32_t BackAnim_Copies();

// Whether the shared frame buffer exists (it does while any slot is taken).
bool backanim_HasBuffer();

// Resource-registry free function for background animations (type 3).
inline void BackAnim_FreeResource(void* p) { CloseBackAnim(static_cast<BackAnim*>(p)); }
