// AAF videos: the frame container, its serial reader and the full-screen
// player. Background animations read the same container (video/backanim.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/gfx.h"

// Frame ids.
constexpr uint16_t AAF_ID_END = 0;  // ends the header part, or the video
constexpr uint16_t AAF_ID_HEADER_ZAAF = 10;
constexpr uint16_t AAF_ID_HEADER_JFIF = 11;
constexpr uint16_t AAF_ID_HEADER_DATA = 15;
constexpr uint16_t AAF_FRAME_B16RAW = 27;
constexpr uint16_t AAF_FRAME_JPEG = 31;
constexpr uint16_t AAF_FRAME_DELTA = 42;
constexpr uint16_t AAF_FRAME_MBITMASK = 43;
constexpr uint16_t AAF_ID_SOUND_PLAY = 129;
constexpr uint16_t AAF_ID_SOUND_MIXER = 130;
constexpr uint16_t AAF_SOUND_MIXER_ADD = 131;
constexpr uint16_t AAF_SOUND_MIXER_STOP = 132;
constexpr uint16_t AAF_SOUND_MIXER_QUEUE = 133;

constexpr int AAF_ID_SIZE = 8;      // "ZAAF" and 4 bytes not examined
constexpr int AAF_FRAME_SIZE = 8;   // the header in front of every payload
constexpr int AAF_HEADER_SIZE = 20; // payload of AAF_ID_HEADER_ZAAF
constexpr int AAF_SOUND_NAME_AT = 8;  // sound frames: the file name starts here
constexpr int AAF_MIXER_SLOTS = 128;

// ReadFrame's answer for a frame whose payload does not fit the frame
// buffer: the payload was passed over (with a log line) and nothing is in
// the buffer. The next frame follows in step.
constexpr int AAF_FRAME_SKIPPED = -1;

// The payload of AAF_ID_HEADER_ZAAF (little-endian in the file).
struct AAFHeader {
    uint16_t width;
    uint16_t height;
    uint16_t x;        // page position; background animations use it
    uint16_t y;
    uint8_t reserved;  // not examined
    uint8_t fps;       // frames per second, 1 .. 255
    uint8_t unused[10];
};
static_assert(sizeof(AAFHeader) == AAF_HEADER_SIZE);

struct AAFFrame {
    uint16_t id;
    uint16_t reserved;  // not examined
    uint32_t length;    // payload bytes; the payload follows at once
};

// Decodes a header frame payload of size bytes; missing bytes count as 0.
AAFHeader aaf_ParseHeader(const uint8_t* payload, size_t size);
// Decodes the 8 bytes of a frame header.
AAFFrame aaf_ParseFrame(const uint8_t* bytes);
// Milliseconds between frames for a header's rate; a rate of 0 plays at 1
// frame per second.
int aaf_Interval(int fps);

// Serial reader: one frame buffer and one open video for the whole program.
// The buffer holds width * height * 3 / 2 bytes (one 4:2:0 picture).
int VideoInit(int width, int height);
void VideoExit();
int VideoOpen(const char* path);
void VideoClose();
// Reads the next frame: its id (0 .. 65535) with the payload in the frame
// buffer, 0 at the end of the video's data, or AAF_FRAME_SKIPPED.
int ReadFrame(uint8_t** payload);
// Bytes of the last payload that actually reached the frame buffer (less
// than its length field when the file ends inside it).
size_t aaf_PayloadSize();
// Size of the frame buffer, 0 while none is allocated.
size_t aaf_BufferSize();

// Plays a video full screen; sound nonzero loads and plays its sounds.
// 1 when it was played to its end or broken off by a click, 0 when it
// cannot be started.
int PlayAAF(const char* path, int sound);

// Draws one picture frame into a page the way the player does: raw, delta
// and bitmask frames (width x height) at (x, y), JPEG frames through the
// frame decoder, whose header the caller has set up (InitJPEG,
// JPEG_SetConverter). 1 for a picture frame id, 0 for any other.
int aaf_DrawPicture(GfxPage* page, int id, const uint8_t* payload, size_t size, int width, int height, int x, int y);

// The picture placement of a w x h video in a video mode (modes outside
// 1 .. 4 play as mode 1): the top-left corner where raw, delta and bitmask
// frames are drawn.
void aaf_Placement(int mode, int width, int height, int* x, int* y);
// The video mode a setting stands for: 1 .. 4, anything else 1.
int aaf_EffectiveMode(int mode);
