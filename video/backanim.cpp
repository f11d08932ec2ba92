/*
 * Runs background animations from a fixed set of slots that share one buffer for frame payloads.
 * Loading checks the file's opening frames and leaves the slot stopped, starting rewinds it to the
 * first data frame, and stepping then decodes at most one frame per slot and call into the given
 * image. Sharing the buffer works because a frame is read and decoded before the next slot gets
 * its turn. The clock decides when a slot is due, and closing the last slot releases the buffer.
 */
#include "video/backanim.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/clock.h"
#include "base/log.h"
#include "video/codecs.h"

std::array<BackAnim, BACKANIM_MAX> aBackAnim{};

// One frame buffer for all slots; it exists while any slot holds a file.
static std::unique_ptr<uint8_t[]> backanim_mPacked;

namespace {

bool backanim_Read(void* dst, size_t n, PackFile* pf) { return PackFileRead(dst, n, pf) == n; }

bool backanim_AnyOpen()
{
    for (const BackAnim& a : aBackAnim)
        if (a.file)
            return true;
    return false;
}

// Whether anim is one of our slots (and not some other pointer).
bool backanim_IsSlot(const BackAnim* anim)
{
    // Compares addresses only, so a foreign pointer is never dereferenced.
    for (const BackAnim& a : aBackAnim)
        if (&a == anim)
            return true;
    return false;
}

// Reads and draws the slot's next frame; true when the image changed.
bool backanim_Step(BackAnim& a, GfxImg* image)
{
    uint8_t raw[AAF_FRAME_SIZE];
    const bool gotFrame = backanim_Read(raw, sizeof raw, a.file);
    const AAFFrame f = gotFrame ? aaf_ParseFrame(raw) : AAFFrame{};
    if (!gotFrame || f.id == AAF_ID_END) {
        // End frame or end of file: rewind (the first frame follows one
        // interval later) or stop.
        if (a.loop)
            std::fseek(a.file->file, a.dataStart, SEEK_SET);
        else
            a.active = 0;
        return false;
    }
    // The buffer holds 640 * 480 * 2 = 614400 bytes. A larger payload is passed over so that the
    // next read still starts at a frame header.
    if (f.length > size_t(BACKANIM_BUFFER)) {
        GLogging(LOG_ERR, "BCK! Frame [%x] of %u bytes does not fit the buffer of %i bytes; skipped.\n", unsigned(f.id),
                 unsigned(f.length), BACKANIM_BUFFER);
        const long left = PackFileRemaining(a.file);
        // Moves by the smaller of the payload length and what remains: a frame claiming 700000
        // bytes with 1000 left moves 1000.
        std::fseek(a.file->file, (unsigned long)left < f.length ? left : long(f.length), SEEK_CUR);
        return false;
    }
    uint8_t* buf = backanim_mPacked.get();
    // At the end of the file fewer bytes than announced may arrive, so the decoders get the count
    // actually read.
    const size_t size = f.length ? PackFileRead(buf, f.length, a.file) : 0;
    const FrameTarget dst = codec_ImageTarget(image);
    const AAFHeader& h = a.header;
    switch (f.id) {
    case AAF_FRAME_B16RAW:
        GLogging(LOG_TRACE, "BCK! Decoding FRAME_B16RAW...\n");
        FixSize(dst, buf, size, h.width, h.height, h.x, h.y);
        break;
    case AAF_FRAME_DELTA:
        GLogging(LOG_TRACE, "BCK! Decoding FRAME_DELTA...\n");
        DecodeDelta(dst, buf, size, h.width, h.height, h.x, h.y);
        break;
    case AAF_FRAME_MBITMASK:
        GLogging(LOG_TRACE, "BCK! Decoding FRAME_MBITMASK...\n");
        DecodeMBitMask(dst, buf, size, h.width, h.height, h.x, h.y);
        break;
    default:
        GLogging(LOG_MSG, "BCK! Unkown frame type [%x].\n", unsigned(f.id));
        break;
    }
    return true;
}

}  // namespace

BackAnim* LoadBackAnim(const char* path)
{
    BackAnim* slot = nullptr;
    for (BackAnim& a : aBackAnim) {
        if (!a.file) {
            slot = &a;
            break;
        }
    }
    if (!slot) {
        GLogging(LOG_ERR, "BCK! Cannot add backanim. ( Max = %i )\n", BACKANIM_MAX);
        return nullptr;
    }
    PackFile* pf = PackFileOpen("gamedata.idx", path);
    if (!pf) {
        GLogging(LOG_ERR, "BCK! Unable to open file '%s'.\n", path ? path : "");
        return nullptr;
    }
    // The conditions below also do the reading, each taking up where the one before stopped, so
    // their order must follow the file: ID, frame header, header payload, data marker. The buffer
    // is allocated only once all of these have passed.
    const char* error = nullptr;
    uint8_t id[AAF_ID_SIZE] = {};
    uint8_t raw[AAF_FRAME_SIZE] = {};
    uint8_t header[AAF_HEADER_SIZE] = {};
    // The loader reads exactly the 20 header bytes and nothing of the data
    // marker's payload, whatever their length fields say.
    if (!backanim_Read(id, sizeof id, pf) || std::memcmp(id, "ZAAF", 4) != 0)
        error = "BCK! Wrong Format ( not ZAAF ).\n";
    else if (!backanim_Read(raw, sizeof raw, pf) || aaf_ParseFrame(raw).id != AAF_ID_HEADER_ZAAF)
        error = "BCK! 1st frame must be AAF_ID_HEADER_ZAAF.\n";
    else if (!backanim_Read(header, sizeof header, pf) || !backanim_Read(raw, sizeof raw, pf) ||
             aaf_ParseFrame(raw).id != AAF_ID_HEADER_DATA)
        error = "BCK! 2nd frame must be AAF_ID_HEADER_DATA.\n";
    else if (!backanim_mPacked) {
        // The nothrow form turns a lack of memory into a log line and a null result instead of an
        // exception.
        backanim_mPacked.reset(new (std::nothrow) uint8_t[BACKANIM_BUFFER]);
        if (!backanim_mPacked)
            error = "AAF! Cannot allocate memory for buffer.\n";
    }
    if (error) {
        GLogging(LOG_ERR, "%s", error);
        PackFileClose(pf);
        if (!backanim_AnyOpen())
            backanim_mPacked.reset();
        return nullptr;
    }

    // Filled in aside and copied into the slot at the end, so a load that fails leaves the slot
    // free.
    BackAnim a{};
    a.header = aaf_ParseHeader(header, sizeof header);
    if (a.header.fps == 0)
        GLogging(LOG_MSG, "BCK! '%s' gives 0 frames per second; playing at 1.\n", path);
    const AAFHeader& h = a.header;
    if (long(h.x) + h.width > GFX_PAGE_W || long(h.y) + h.height > GFX_PAGE_H)
        GLogging(LOG_MSG, "BCK! '%s' (%ix%i at %i, %i) reaches beyond the page; drawn clipped.\n", path, int(h.width),
                 int(h.height), int(h.x), int(h.y));
    a.interval = aaf_Interval(h.fps);
    // Start and loop both return here. It lies 8 + 8 + 20 + 8 = 44 bytes into the animation, just
    // behind the data marker's frame header.
    a.dataStart = std::ftell(pf->file);
    a.active = 0;
    a.file = pf;
    *slot = a;
    return slot;
}

int StartBackAnim(BackAnim* anim, int loop)
{
    if (!anim || anim->active || !backanim_IsSlot(anim) || !anim->file)
        return 0;
    std::fseek(anim->file->file, anim->dataStart, SEEK_SET);
    anim->loop = loop;
    // Counting from now makes the first frame appear one interval after the start, not at once.
    anim->lastTime = clock_Millis();
    anim->active = 1;
    return 1;
}

static uint32_t backanim_mCopies = 0;

uint32_t BackAnim_Copies() { return backanim_mCopies; }

bool BackAnim_StepInto(GfxImg* image)
{
    bool changed = false;
    for (BackAnim& a : aBackAnim) {
        if (!a.active || !a.file)
            continue;
        // With an interval of 40, a last step at 1000 and a call at 1130, one frame is drawn and
        // the next is due at 1170, not 1040.
        const uint64_t now = clock_Millis();
        if (now - a.lastTime < uint64_t(a.interval))
            continue;
        // Frames are never caught up: a late animation runs slower.
        a.lastTime = now;
        if (backanim_Step(a, image))
            changed = true;
    }
    return changed;
}

// The page is touched only when a step reports a frame, and the counter moves only with such a
// copy, so a caller can compare it before and after.
int PutBackAnim(GfxImg* image)
{
    if (BackAnim_StepInto(image) && image) {
        gfx_DisplayImg(0, 0, image);
        ++backanim_mCopies;
    }
    return 1;
}

// Also accepts a running animation, and a slot that is already free, for which it returns 1 again.
int CloseBackAnim(BackAnim* anim)
{
    if (!anim || !backanim_IsSlot(anim))
        return 0;
    if (anim->file)
        PackFileClose(anim->file);
    // Must be cleared before backanim_AnyOpen is asked, or this slot would count as open and the
    // buffer would stay allocated.
    anim->file = nullptr;
    anim->active = 0;
    if (!backanim_AnyOpen())
        backanim_mPacked.reset();
    return 1;
}

bool backanim_HasBuffer() { return backanim_mPacked != nullptr; }

// Uses the same sum that BackAnim_StepInto tests against. The result can lie in the past when a
// step is overdue.
uint64_t BackAnim_NextDue()
{
    uint64_t next = UINT64_MAX;
    for (const BackAnim& a : aBackAnim)
        if (a.active && a.file && a.lastTime + uint64_t(a.interval) < next)
            next = a.lastTime + uint64_t(a.interval);
    return next;
}
