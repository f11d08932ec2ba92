#include "video/aaf.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/clock.h"
#include "base/endian.h"
#include "base/log.h"
#include "data/config.h"
#include "data/pack.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/view.h"
#include "sound/sound.h"
#include "video/codecs.h"
#include "video/jpeg.h"

// ---------------------------------------------------------------------------
// Container records

AAFHeader aaf_ParseHeader(const uint8_t* payload, size_t size)
{
    uint8_t b[AAF_HEADER_SIZE] = {};
    if (payload)
        std::memcpy(b, payload, size < sizeof b ? size : sizeof b);
    AAFHeader h{};
    h.width = le_Get16(b);
    h.height = le_Get16(b + 2);
    h.x = le_Get16(b + 4);
    h.y = le_Get16(b + 6);
    h.reserved = b[8];
    h.fps = b[9];
    std::memcpy(h.unused, b + 10, sizeof h.unused);
    return h;
}

AAFFrame aaf_ParseFrame(const uint8_t* bytes)
{
    return AAFFrame{le_Get16(bytes), le_Get16(bytes + 2), le_Get32(bytes + 4)};
}

int aaf_Interval(int fps) { return fps > 0 ? 1000 / fps : 1000; }

int aaf_EffectiveMode(int mode) { return mode >= 1 && mode <= 4 ? mode : 1; }

void aaf_Placement(int mode, int width, int height, int* x, int* y)
{
    const int scale = aaf_EffectiveMode(mode) == 1 ? 1 : 2;
    // Arithmetic halving: a picture wider than the screen starts left of it.
    *x = (GFX_SCREEN_W - scale * width) >> 1;
    *y = (GFX_SCREEN_H - scale * height) >> 1;
}

// ---------------------------------------------------------------------------
// Serial reader

static std::unique_ptr<uint8_t[]> aaf_mBuffer;
static size_t aaf_mBufferSize = 0;
static PackFile* aaf_mFile = nullptr;
static size_t aaf_mPayloadSize = 0;
static bool aaf_mAtEnd = false;  // the last ReadFrame met the end of the file

int VideoInit(int width, int height)
{
    VideoExit();
    const long long bytes = width > 0 && height > 0 ? (long long)width * height * 3 / 2 : 0;
    if (bytes > 0 && bytes <= 0x7FFFFFFF)
        aaf_mBuffer.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!aaf_mBuffer) {
        GLogging(LOG_ERR, "AAF! Cannot allocate memory for buffer.\n");
        return 0;
    }
    aaf_mBufferSize = size_t(bytes);
    GLogging(LOG_MSG, "AAF! Using serial reader ( 1 buffer of %i bytes ).\n", int(bytes));
    return 1;
}

void VideoExit()
{
    VideoClose();
    aaf_mBuffer.reset();
    aaf_mBufferSize = 0;
}

size_t aaf_BufferSize() { return aaf_mBufferSize; }
size_t aaf_PayloadSize() { return aaf_mPayloadSize; }

int VideoOpen(const char* path)
{
    VideoClose();
    PackFile* pf = PackFileOpen("gamedata.idx", path);
    if (!pf) {
        GLogging(LOG_ERR, "AAF! Unable to open file '%s'.\n", path ? path : "");
        return 0;
    }
    uint8_t id[AAF_ID_SIZE] = {};
    if (PackFileRead(id, sizeof id, pf) < 4 || std::memcmp(id, "ZAAF", 4) != 0) {
        PackFileClose(pf);
        GLogging(LOG_ERR, "AAF! 'ZAAF' not found in ID header.\n");
        return 0;
    }
    aaf_mFile = pf;
    aaf_mAtEnd = false;
    return 1;
}

void VideoClose()
{
    if (aaf_mFile)
        PackFileClose(aaf_mFile);
    aaf_mFile = nullptr;
    aaf_mPayloadSize = 0;
}

int ReadFrame(uint8_t** payload)
{
    if (payload)
        *payload = nullptr;
    aaf_mPayloadSize = 0;
    if (!aaf_mFile)
        return 0;
    // The video ends where its entry ends: a video inside a package never
    // reads the next entry's bytes as frames.
    uint8_t raw[AAF_FRAME_SIZE];
    if (PackFileRead(raw, sizeof raw, aaf_mFile) < sizeof raw) {
        aaf_mAtEnd = true;
        return 0;
    }
    const AAFFrame f = aaf_ParseFrame(raw);
    if (f.length > aaf_mBufferSize) {
        GLogging(LOG_ERR, "AAF! Frame [%x] of %u bytes does not fit the buffer of %u bytes; skipped.\n", unsigned(f.id),
                 unsigned(f.length), unsigned(aaf_mBufferSize));
        const long left = PackFileRemaining(aaf_mFile);
        const long skip = (unsigned long)left < f.length ? left : long(f.length);
        std::fseek(aaf_mFile->file, skip, SEEK_CUR);
        return AAF_FRAME_SKIPPED;
    }
    aaf_mPayloadSize = f.length ? PackFileRead(aaf_mBuffer.get(), f.length, aaf_mFile) : 0;
    if (payload)
        *payload = aaf_mBuffer.get();
    return f.id;
}

// ---------------------------------------------------------------------------
// Player

int aaf_DrawPicture(GfxPage* page, int id, const uint8_t* payload, size_t size, int width, int height, int x, int y)
{
    const FrameTarget dst = codec_PageTarget(page);
    switch (id) {
    case AAF_FRAME_B16RAW:
        FixSize(dst, payload, size, width, height, x, y);
        return 1;
    case AAF_FRAME_DELTA:
        DecodeDelta(dst, payload, size, width, height, x, y);
        return 1;
    case AAF_FRAME_MBITMASK:
        DecodeMBitMask(dst, payload, size, width, height, x, y);
        return 1;
    case AAF_FRAME_JPEG:
        // The decoder is given the payload's true size, so it never reads
        // past the frame; it places its picture itself.
        if (page && payload)
            DecodeJPEG(payload, page, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
        return 1;
    default:
        return 0;
    }
}

// The character the key map gives the Escape key.
constexpr int AAF_KEY_ESCAPE = 27;

namespace {

// What one video loaded; everything it holds is released when it ends.
struct AAFPlayer {
    AAFHeader header{};
    bool haveHeader = false;
    bool haveJfif = false;
    int mode = 1;
    int x = 0, y = 0;  // where raw, delta and bitmask frames go
    int interval = 1000;
    int sound = 0;
    WAVFILE* opening = nullptr;
    WAVFILE* mixer[AAF_MIXER_SLOTS] = {};
    bool warnedNoHeader = false;
    bool warnedJpeg = false;
};

void aaf_Release(WAVFILE*& s)
{
    if (!s)
        return;
    if (StopSound)
        StopSound(s, 0);
    if (CloseWave)
        CloseWave(s);
    s = nullptr;
}

void aaf_ReleaseAll(AAFPlayer& pl)
{
    aaf_Release(pl.opening);
    for (WAVFILE*& s : pl.mixer)
        aaf_Release(s);
}

// The file name of a sound frame: from byte 8 to its NUL or the payload's end.
std::string aaf_SoundName(const uint8_t* p, size_t size)
{
    if (!p || size <= size_t(AAF_SOUND_NAME_AT))
        return {};
    const char* s = reinterpret_cast<const char*>(p + AAF_SOUND_NAME_AT);
    return std::string(s, strnlen(s, size - AAF_SOUND_NAME_AT));
}

WAVFILE* aaf_LoadSound(const uint8_t* p, size_t size)
{
    const std::string name = aaf_SoundName(p, size);
    if (name.empty()) {
        GLogging(LOG_MSG, "AAF! Sound frame without a file name.\n");
        return nullptr;
    }
    return LoadWave ? LoadWave(name.c_str()) : nullptr;
}

// The mixer slot a frame names, or -1 (logged) when the table has none.
int aaf_Slot(const uint8_t* p, size_t size)
{
    if (!p || size < 2) {
        GLogging(LOG_MSG, "AAF! Mixer frame without a slot number.\n");
        return -1;
    }
    const int slot = le_Get16(p);
    if (slot >= AAF_MIXER_SLOTS) {
        GLogging(LOG_MSG, "AAF! Mixer slot %i is not below %i; frame ignored.\n", slot, AAF_MIXER_SLOTS);
        return -1;
    }
    return slot;
}

void aaf_HeaderFrame(AAFPlayer& pl, int id, const uint8_t* p, size_t size)
{
    switch (id) {
    case AAF_ID_HEADER_ZAAF:
        GLogging(LOG_TRACE, "AAF! AAF_ID_HEADER_ZAAF found...\n");
        pl.header = aaf_ParseHeader(p, size);
        pl.haveHeader = true;
        break;
    case AAF_ID_HEADER_JFIF:
        GLogging(LOG_TRACE, "AAF! AAF_ID_HEADER_JFIF found...\n");
        // A refused header (logged by the decoder) leaves the video's JPEG
        // frames undecodable: they are skipped rather than decoded with
        // another video's tables.
        pl.haveJfif = p && InitJPEG(p, int32_t(size)) == 1;
        JPEG_SetConverter(pl.mode);
        break;
    // A later sound frame replaces what the slot held; one whose sound does
    // not load leaves the slot empty.
    case AAF_ID_SOUND_PLAY:
        GLogging(LOG_TRACE, "AAF! AAF_ID_SOUND_PLAY found...\n");
        if (pl.sound) {
            WAVFILE* s = aaf_LoadSound(p, size);
            aaf_Release(pl.opening);
            pl.opening = s;
        }
        break;
    case AAF_ID_SOUND_MIXER: {
        GLogging(LOG_TRACE, "AAF! AAF_ID_SOUND_MIXER found...\n");
        if (!pl.sound)
            break;
        const int slot = aaf_Slot(p, size);
        if (slot < 0)
            break;
        WAVFILE* s = aaf_LoadSound(p, size);
        aaf_Release(pl.mixer[slot]);
        pl.mixer[slot] = s;
        break;
    }
    default:
        break;  // data ids and unknown ids: passed over
    }
}

// Whether a picture frame can be drawn; logs once per video when not.
bool aaf_CanDraw(AAFPlayer& pl)
{
    if (pl.haveHeader)
        return true;
    if (!pl.warnedNoHeader)
        GLogging(LOG_MSG, "AAF! Picture frame before AAF_ID_HEADER_ZAAF; picture frames are skipped.\n");
    pl.warnedNoHeader = true;
    return false;
}

void aaf_DataFrame(AAFPlayer& pl, int id, const uint8_t* p, size_t size)
{
    const AAFHeader& h = pl.header;
    switch (id) {
    case AAF_FRAME_B16RAW:
    case AAF_FRAME_DELTA:
    case AAF_FRAME_MBITMASK:
        GLogging(LOG_TRACE, id == AAF_FRAME_B16RAW  ? "AAF! Decoding AAF_FRAME_B16RAW...\n"
                            : id == AAF_FRAME_DELTA ? "AAF! Decoding AAF_FRAME_DELTA...\n"
                                                    : "AAF! Decoding AAF_FRAME_MBITMASK...\n");
        if (aaf_CanDraw(pl))
            aaf_DrawPicture(gfx_mVPage, id, p, size, h.width, h.height, pl.x, pl.y);
        break;
    case AAF_FRAME_JPEG:
        GLogging(LOG_TRACE, "AAF! Decoding AAF_FRAME_JPEG...\n");
        if (pl.haveJfif) {
            aaf_DrawPicture(gfx_mVPage, id, p, size, h.width, h.height, pl.x, pl.y);
            break;
        }
        if (!pl.warnedJpeg)
            GLogging(LOG_MSG, "AAF! JPEG frame without a usable AAF_ID_HEADER_JFIF; JPEG frames are skipped.\n");
        pl.warnedJpeg = true;
        break;
    case AAF_SOUND_MIXER_ADD:
    case AAF_SOUND_MIXER_STOP:
    case AAF_SOUND_MIXER_QUEUE: {
        GLogging(LOG_TRACE,
                 id == AAF_SOUND_MIXER_ADD    ? "AAF! Decoding AAF_SOUND_MIXER_ADD...\n"
                 : id == AAF_SOUND_MIXER_STOP ? "AAF! Decoding AAF_SOUND_MIXER_STOP...\n"
                                              : "AAF! Decoding AAF_SOUND_MIXER_QUEUE...\n");
        if (!pl.sound)
            break;
        const int slot = aaf_Slot(p, size);
        WAVFILE* s = slot < 0 ? nullptr : pl.mixer[slot];
        if (!s)
            break;
        if (id == AAF_SOUND_MIXER_ADD && AddSound)
            AddSound(s, 0);
        else if (id == AAF_SOUND_MIXER_STOP && StopSound)
            StopSound(s, 0);
        else if (id == AAF_SOUND_MIXER_QUEUE && QueueSound)
            QueueSound(s, 1);
        break;
    }
    case AAF_FRAME_SKIPPED:
        break;  // logged by the reader
    default:
        GLogging(LOG_MSG, "AAF! Unkown frame type [%x].\n", unsigned(id));
        break;
    }
}

// Escape skips a video as a click does (unless switched off); the press is
// taken, so the place underneath never reads it.
bool aaf_EscapePressed() { return EscapeSkip && keyboard_TakeChar(AAF_KEY_ESCAPE); }

// Handles at most one pending mouse event (key events that come first are
// applied to the key state on the way).
void aaf_PollMouse()
{
    if (mouse_Update)
        mouse_Update();
    else
        evt_HandleOne(1);
}

// Sleeps until the deadline, handling mouse events as they arrive; true
// when a button went down meanwhile. The wait runs to its deadline all the
// same: a click counts only after the next frame has been read and shown.
bool aaf_WaitUntil(uint64_t deadline)
{
    int idle = 0;
    bool pressed = false;
    for (;;) {
        const uint64_t now = clock_Millis();
        if (now >= deadline)
            return pressed;
        if (!evt_mSource || !evt_mSource->wait) {
            clock_SleepUntil(deadline);
            return pressed || mouse_GetB() != 0;
        }
        const uint64_t left = deadline - now;
        evt_WaitOne(1, int(left > 1000 ? 1000 : left));
        if (mouse_GetB() || aaf_EscapePressed())
            pressed = true;
        // A source that answers at once without time passing (a burst of
        // key events, or a wait that does not sleep) must not turn this into
        // a spin: then sleep in short slices, still looking at the mouse.
        if (clock_Millis() != now)
            idle = 0;
        else if (++idle > 64)
            clock_SleepMs(uint32_t(left < 10 ? left : 10));
    }
}

// Waits until no mouse button is down, sleeping in the event queue.
void aaf_WaitRelease()
{
    aaf_PollMouse();
    while (mouse_GetB()) {
        if (!evt_mSource || !evt_mSource->wait) {
            // Nothing can deliver the release: do not hang on it.
            if (!mouse_Update)
                return;
            mouse_Update();
            clock_SleepMs(10);
            continue;
        }
        evt_WaitOne(1, 250);
    }
}

}  // namespace

int PlayAAF(const char* path, int sound)
{
    if (!aaf_mBuffer || !gfx_mVPage) {
        GLogging(LOG_ERR, "AAF! Video output is not initialised.\n");
        GLogging(LOG_ERR, "AAF! Unable to start video '%s'.\n", path ? path : "");
        return 0;
    }
    if (!VideoOpen(path)) {
        GLogging(LOG_ERR, "AAF! Unable to start video '%s'.\n", path ? path : "");
        return 0;
    }
    // On the heap: 128 mixer slots and the rest, freed on every path.
    auto pl = std::make_unique<AAFPlayer>();
    pl->sound = sound && LoadWave;
    const int setting = AAF_GetVideomode();
    pl->mode = aaf_EffectiveMode(setting);
    if (pl->mode != setting)
        GLogging(LOG_MSG, "AAF! Video mode %i is not 1 to 4; playing in mode 1.\n", setting);

    // Header part: up to and including AAF_ID_HEADER_DATA, or an end frame.
    bool ended = false;
    for (;;) {
        uint8_t* p = nullptr;
        const int id = ReadFrame(&p);
        if (id == AAF_ID_HEADER_DATA)
            break;
        if (id == 0) {
            // An end frame ends the header part; the end of the file ends
            // the video before anything is shown.
            ended = aaf_mAtEnd;
            break;
        }
        aaf_HeaderFrame(*pl, id, p, aaf_PayloadSize());
    }

    AAFHeader& h = pl->header;
    if (pl->haveHeader && h.fps == 0)
        GLogging(LOG_MSG, "AAF! Header gives 0 frames per second; playing at 1.\n");
    pl->interval = aaf_Interval(h.fps);
    // The computed placement replaces the header's own; it may be negative
    // for a picture larger than the screen, which the codecs clip.
    aaf_Placement(pl->mode, h.width, h.height, &pl->x, &pl->y);
    const int x = pl->x, y = pl->y;
    if (pl->haveHeader && (x < 0 || y < 0 || x + h.width > GFX_SCREEN_W || y + h.height > GFX_SCREEN_H))
        GLogging(LOG_MSG, "AAF! Picture of %ix%i does not fit the screen; drawn clipped.\n", int(h.width),
                 int(h.height));

    aaf_WaitRelease();
    // A file that ended in the header part still clears the page and starts
    // its opening sound; it just has no frame to show.
    gfx_SetScrollArea(GFX_SCREEN_W, GFX_SCREEN_H);
    gfx_ClearCP(0, gfx_mVPage);
    if (pl->opening && PlaySound)
        PlaySound(pl->opening, 1);

    bool pressed = false;  // a button went down while the last frame waited
    while (!ended) {
        const uint64_t t0 = clock_Millis();
        uint8_t* p = nullptr;
        const int id = ReadFrame(&p);
        if (id == 0)
            break;
        aaf_DataFrame(*pl, id, p, aaf_PayloadSize());
        if (gfx_BlitP)
            gfx_BlitP(gfx_mVPage);
        // A click stops the video once the frame after it is on screen and
        // its sound command has run.
        aaf_PollMouse();
        if (pressed || mouse_GetB() || aaf_EscapePressed())
            break;
        pressed = aaf_WaitUntil(t0 + uint64_t(pl->interval));
    }

    aaf_WaitRelease();
    aaf_ReleaseAll(*pl);
    VideoClose();
    return 1;
}
