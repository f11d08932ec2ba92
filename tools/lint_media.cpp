// The checker's look at binary game files: pictures through LoadJPEG,
// sounds through WaveLoad, videos and background animations frame by frame
// as the players read them. Problems of a file are reported at FILE:0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/log.h"
#include "gui/gfx.h"
#include "sound/wav.h"
#include "tools/lint_internal.h"
#include "video/aaf.h"
#include "video/backanim.h"
#include "video/jpeg.h"
#include "video/picture.h"

namespace {

// Comes to 96000 bytes. It caps the payload of a frame after the header part when the file is
// checked as a video; background animations use BACKANIM_BUFFER instead.
constexpr size_t LINT_VIDEO_BUFFER = 320 * 200 * 3 / 2;

// What is kept of a decoded picture once its pixels are freed. Both sizes are 0 when ok is false.
struct PictureInfo {
    bool ok;
    int width, height;
};
// Results by path, failures included, so a picture named in many places is decoded and reported
// once while every caller still gets its size.
std::map<std::string, PictureInfo> lint_mPictures;
bool lint_mPdaChecked;

} // namespace

// Forgets picture results and the PDA flag only. Sounds and AAF files are remembered through
// lint_FirstCheck, which this does not touch.
void lint_ResetMedia()
{
    lint_mPictures.clear();
    lint_mPdaChecked = false;
}

// Decodes on the first call for a path and answers from lint_mPictures afterwards. w and h may
// each be null; when given they are written on failure too, as 0, so callers must go by the return
// value.
bool lint_CheckPictureFile(const std::string& path, int* w, int* h)
{
    auto it = lint_mPictures.find(path);
    if (it == lint_mPictures.end()) {
        // Without this, a line logged by an earlier load would be taken for this picture's warning
        // or failure reason.
        lint_ClearLog();
        GfxImg* img = LoadJPEG(path.c_str());
        // The sizes are copied here because the image is freed just below.
        PictureInfo info{img != nullptr, img ? img->width : 0, img ? img->height : 0};
        if (img) {
            gfx_FreeImg(img);
            // The library completes a damaged picture on its own and says so.
            if (!lint_mFirstLog.empty())
                LINT_WARN(path, 0, "picture decodes with a warning: %s", lint_mFirstLog.c_str());
        } else {
            LINT_ERROR(path, 0, "picture does not decode%s%s", lint_mFirstLog.empty() ? "" : ": ",
                       lint_mFirstLog.c_str());
        }
        it = lint_mPictures.emplace(path, info).first;
    }
    if (w)
        *w = it->second.width;
    if (h)
        *h = it->second.height;
    return it->second.ok;
}

namespace {

// A file named at file:line: reported there when it does not exist.
bool Present(const std::string& path, const std::string& file, int line, const char* what)
{
    // Callers use the result to skip the content check, so a missing file gives one error at the
    // place that names it and none about its contents.
    if (scan_Exists(path))
        return true;
    LINT_ERROR(file, line, "%s '%s' does not exist", what, scan_Shown(path).c_str());
    return false;
}

} // namespace

void lint_RequirePicture(const std::string& path, const std::string& file, int line, const char* what)
{
    if (Present(path, file, line, what))
        lint_CheckPictureFile(path);
}

// ---- Sounds.

namespace {

// Neither reader checks bounds: the caller must know that 2 bytes, or 4 for Le32, exist from at
// onwards.
uint16_t Le16(const std::string& b, size_t at) { return le_Get16(b.data() + at); }
uint32_t Le32(const std::string& b, size_t at) { return le_Get32(b.data() + at); }

// Returns null for a tag it does not know, which lets DescribeSound choose between the bare number
// and a general word.
const char* WavFormatName(unsigned tag)
{
    switch (tag) {
    case 1: return "PCM";
    case 2: return "Microsoft ADPCM";
    case 3: return "floating-point";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x55: return "MP3";
    default: return nullptr;
    }
}

// What a sound file is, in the words an author knows from a sound editor.
std::string DescribeSound(const std::string& b)
{
    // Comparing from position 0 is valid for a string shorter than the magic, even an empty one;
    // it just does not match.
    auto starts = [&](const char* magic) { return b.compare(0, std::strlen(magic), magic) == 0; };
    // The size test must come first: compare at position 8 throws when the string is shorter than
    // that.
    if (b.size() < 12 || !starts("RIFF") || b.compare(8, 4, "WAVE") != 0) {
        if (starts("OggS"))
            return "an Ogg file, not a WAV file";
        if (starts("fLaC"))
            return "a FLAC file, not a WAV file";
        // MP3 data without an ID3 tag starts with eleven set bits. For bytes FF FB, FB & E0 gives
        // E0, so it matches. The casts matter because char may be signed, and a signed FF would
        // compare as -1.
        if (starts("ID3") || (b.size() >= 2 && uint8_t(b[0]) == 0xFF && (uint8_t(b[1]) & 0xE0) == 0xE0))
            return "an MP3 file, not a WAV file";
        if (starts("FORM"))
            return "an AIFF file, not a WAV file";
        return "not a RIFF WAVE file";
    }
    // Walk the chunks the way a sound editor writes them.
    size_t at = 12, fmtAt = 0, dataAt = 0;
    // An offset of 0 means "not found". A chunk body starts at byte 20 at the earliest, so 0 can't
    // be a real one.
    uint32_t fmtSize = 0, dataSize = 0;
    while (at + 8 <= b.size()) {
        const uint32_t size = Le32(b, at + 4);
        // The first chunk of each kind counts; later duplicates are stepped over.
        if (b.compare(at, 4, "fmt ") == 0 && !fmtAt) {
            fmtAt = at + 8;
            fmtSize = size;
        } else if (b.compare(at, 4, "data") == 0 && !dataAt) {
            dataAt = at + 8;
            dataSize = size;
        }
        // Tested after the chunk is recorded, so a data chunk that claims more than the file holds
        // still reaches the "cut short" reason below. The loop condition keeps the subtraction
        // from wrapping.
        if (size > b.size() - at - 8)
            break;
        // RIFF chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14 bytes.
        // Without the pad the next chunk name would be read one byte early.
        at += 8 + size + (size & 1);
    }
    // The fields read below end at byte 16 of the chunk body, so a body cut off before that is
    // treated like a missing one.
    if (!fmtAt || fmtAt + 16 > b.size())
        return "a WAV file without a \"fmt \" chunk";
    unsigned tag = Le16(b, fmtAt);
    const unsigned channels = Le16(b, fmtAt + 2), bits = Le16(b, fmtAt + 14);
    const uint32_t rate = Le32(b, fmtAt + 4);
    std::string kind;
    // The sub-format replaces tag, so the reasons below judge the real format. An extensible PCM
    // file with a 40-byte chunk is then faulted for the chunk length, not for its samples. If the
    // sub-format can't be read, tag becomes 0 and counts as not PCM.
    if (tag == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the real format is the first word of the sub-format GUID.
        const unsigned sub = fmtSize >= 40 && fmtAt + 26 <= b.size() ? Le16(b, fmtAt + 24) : 0;
        const char* name = WavFormatName(sub);
        kind = std::string("WAVE_FORMAT_EXTENSIBLE ") + (name ? name : "sound");
        tag = sub;
    } else if (const char* name = WavFormatName(tag)) {
        kind = name;
    } else {
        kind = "format " + std::to_string(tag);
    }
    std::string d = "a " + kind + " WAV file with " + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s");
    // The bit count is given only for PCM and floating-point, where it is the width of a stored
    // sample.
    if (tag == 1 || tag == 3)
        d += " of " + std::to_string(bits) + "-bit samples";
    d += " at " + std::to_string(rate) + " Hz";
    std::vector<std::string> why;
    // Reasons add up, since a file can fail in several ways at once. The bit depth is judged for
    // PCM only.
    if (fmtSize != 16)
        why.push_back("its \"fmt \" chunk is " + std::to_string(fmtSize) + " bytes long, not 16");
    if (tag != 1)
        why.push_back(tag == 3 ? "its samples are floating-point numbers" : "its samples are not PCM");
    else if (bits != 8 && bits != 16)
        why.push_back("its samples have " + std::to_string(bits) + " bits, not 8 or 16");
    if (channels == 0)
        why.push_back("it has no channels");
    // The three data reasons exclude each other. dataAt - 8 is where the chunk's name begins, and
    // all 4 bytes of the name must lie within WAV_HEADERSIZE.
    if (!dataAt)
        why.push_back("it has no \"data\" chunk");
    else if (dataAt - 8 + 4 > WAV_HEADERSIZE)
        why.push_back("its \"data\" chunk starts at byte " + std::to_string(dataAt - 8) +
                      ", after the first 1024 bytes (other chunks, such as LIST, come first)");
    else if (dataSize > b.size() - dataAt)
        why.push_back("its \"data\" chunk claims " + std::to_string(dataSize) + " bytes but the file holds " +
                      std::to_string(b.size() - dataAt) + " after it (the file is cut short)");
    // Joins the reasons as a sentence: one gives ": a", two give ": a and b", three give ": a, b
    // and c". With none, the description stands alone.
    for (size_t i = 0; i < why.size(); ++i)
        d += (i == 0 ? ": " : i + 1 == why.size() ? " and " : ", ") + why[i];
    return d;
}

} // namespace

void lint_CheckSoundFile(const std::string& path)
{
    // The prefix keeps sound keys apart from the "aaf:" keys that go through the same function.
    if (!lint_FirstCheck("wav:" + path))
        return;
    // The engine's own loader decides, with the conversion to the stream's layout.
    lint_ClearLog();
    // The loader's verdict is final. DescribeSound runs only after a refusal, to explain it, and
    // has no say in whether the sound passes.
    if (WAVFILE* w = WaveLoad(path.c_str())) {
        WaveClose(w);
        return;
    }
    // Copied before the file is read again, so nothing logged by that read can stand in for the
    // loader's reason.
    const std::string reason = lint_mFirstLog;
    std::string bytes;
    scan_ReadEntry(path, &bytes);
    const std::string shown = scan_Shown(path);
    LINT_ERROR(path, 0,
               "the engine refuses this sound (%s): it is %s. The engine plays PCM WAV files with a 16-byte "
               "\"fmt \" chunk, 8 or 16 bits, 1 or 2 channels, and the \"data\" chunk in the first 1024 bytes; "
               "convert it with: sox '%s' -r 22050 -c 2 -b 8 -e unsigned-integer fixed.wav && mv fixed.wav '%s'",
               reason.c_str(), DescribeSound(bytes).c_str(), shown.c_str(), shown.c_str());
}

void lint_RequireSound(const std::string& path, const std::string& file, int line, const char* what)
{
    if (Present(path, file, line, what))
        lint_CheckSoundFile(path);
}

// ---- Videos and background animations.

namespace {

// Walks the frames once, in two parts split by headerDone: the header part collects the picture
// header, the JPEG header and the loaded mixer slots, and the data part is checked against them.
// Faults that leave the next frame findable are reported and the walk goes on, so one run can list
// several.
void lint_CheckAafFile(const std::string& path, bool backanim)
{
    if (!lint_FirstCheck("aaf:" + path))
        return;
    std::string data;
    if (!scan_ReadEntry(path, &data))
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const size_t size = data.size();
    if (size < size_t(AAF_ID_SIZE) || std::memcmp(bytes, "ZAAF", 4) != 0) {
        LINT_ERROR(path, 0, "not an AAF file: no \"ZAAF\" at the start");
        return;
    }
    const size_t buffer = backanim ? size_t(BACKANIM_BUFFER) : LINT_VIDEO_BUFFER;
    size_t pos = AAF_ID_SIZE;
    // jfifOk follows the latest JPEG header frame, so a bad one cancels an earlier good one.
    // warnedJpeg limits the missing-header error to one per file.
    bool headerDone = false, haveHeader = false, jfifOk = false, warnedJpeg = false;
    bool slotLoaded[AAF_MIXER_SLOTS] = {};
    // Zeroed so that a raw frame met before any header is measured against 0 bytes; the missing
    // header is then reported once, after the loop.
    AAFHeader h{};
    int frameNo = 0, pictures = 0;
    for (;;) {
        // Running out of data after the header part is accepted without an end frame. Fewer
        // leftover bytes than a frame header are ignored.
        if (pos + AAF_FRAME_SIZE > size) {
            if (!headerDone)
                LINT_ERROR(path, 0, "the file ends inside the header part (no AAF_ID_HEADER_DATA frame): nothing is shown");
            break;
        }
        AAFFrame f = aaf_ParseFrame(bytes + pos);
        size_t at = pos;
        pos += AAF_FRAME_SIZE;
        ++frameNo;
        // Compared with what remains rather than by adding to pos, which can't overflow. After a
        // false length the next frame can't be located, so the walk stops, but the checks below
        // the loop still run.
        if (f.length > size - pos) {
            LINT_ERROR(path, 0, "frame %d (id %u at byte %zu) claims %u bytes, only %zu remain", frameNo,
                       unsigned(f.id), at, unsigned(f.length), size - pos);
            break;
        }
        const uint8_t* p = bytes + pos;
        const size_t len = f.length;
        // Moved on before the frame is judged, so each continue below lands on the next frame.
        pos += len;
        // The animation loader takes the first frame as the header and the
        // second as the data marker, whatever they are.
        if (backanim && frameNo <= 2 && f.id != (frameNo == 1 ? AAF_ID_HEADER_ZAAF : AAF_ID_HEADER_DATA)) {
            LINT_ERROR(path, 0, "frame %d has id %u: a background animation starts with the header frame (id 10) and the data marker (id 15)",
                       frameNo, unsigned(f.id));
            return;
        }
        // The first two frames were settled above, so this applies from the third frame on.
        if (backanim && headerDone && f.id != AAF_ID_END && f.id != AAF_FRAME_B16RAW && f.id != AAF_FRAME_DELTA &&
            f.id != AAF_FRAME_MBITMASK) {
            LINT_ERROR(path, 0, "frame %d has id %u: background animations play raw, delta and bitmask frames only",
                       frameNo, unsigned(f.id));
            continue;
        }
        if (!headerDone) {
            switch (f.id) {
            // An end frame here only closes the header part, like the data marker; the walk goes
            // on with the next frame. It stops the walk only once headerDone is set.
            case AAF_ID_END:
            case AAF_ID_HEADER_DATA:
                headerDone = true;
                break;
            case AAF_ID_HEADER_ZAAF:
                // A short header is reported and still parsed, with its length passed along, so
                // the size checks after the loop can run.
                if (len < size_t(AAF_HEADER_SIZE))
                    LINT_ERROR(path, 0, "frame %d: the AAF header has %zu bytes, not %d", frameNo, len, AAF_HEADER_SIZE);
                h = aaf_ParseHeader(p, len);
                haveHeader = true;
                break;
            case AAF_ID_HEADER_JFIF:
                lint_ClearLog();
                if (InitJPEG(p, int32_t(len))) {
                    jfifOk = true;
                } else {
                    jfifOk = false;
                    LINT_ERROR(path, 0, "frame %d: the JPEG header is outside what the frame decoder handles "
                               "(baseline, 320 pixels wide, 1 to 208 rows, Y Cb Cr 2x2 1x1 1x1, no restarts)%s%s",
                               frameNo, lint_mFirstLog.empty() ? "" : ": ", lint_mFirstLog.c_str());
                }
                break;
            case AAF_ID_SOUND_PLAY:
            case AAF_ID_SOUND_MIXER: {
                std::string name;
                // The name need not end in a zero byte, so strnlen stops at the end of the
                // payload. A payload with nothing past AAF_SOUND_NAME_AT leaves the name empty.
                if (len > size_t(AAF_SOUND_NAME_AT)) {
                    const char* s = reinterpret_cast<const char*>(p + AAF_SOUND_NAME_AT);
                    name.assign(s, strnlen(s, len - AAF_SOUND_NAME_AT));
                }
                if (name.empty()) {
                    LINT_ERROR(path, 0, "frame %d: sound frame without a file name", frameNo);
                    break;
                }
                if (f.id == AAF_ID_SOUND_MIXER) {
                    // The slot is little-endian: bytes 03 00 give 3, bytes 00 01 give 256. A
                    // payload under 2 bytes counts as slot 0.
                    unsigned slot = len >= 2 ? unsigned(p[0] | p[1] << 8) : 0;
                    if (slot >= unsigned(AAF_MIXER_SLOTS)) {
                        LINT_ERROR(path, 0, "frame %d: mixer slot %u is not in 0..%d", frameNo, slot, AAF_MIXER_SLOTS - 1);
                        break;
                    }
                    // Set before the sound itself is checked, so a missing sound file is reported
                    // here and does not also cause a "never loaded" warning at each use of the
                    // slot.
                    slotLoaded[slot] = true;
                }
                lint_RequireSound(name, path, 0, "sound");
                break;
            }
            default:
                break;
            }
            continue;
        }
        if (f.id == AAF_ID_END)
            break;
        // Applies to the data part only. An oversized frame is not counted in pictures either.
        if (len > buffer) {
            LINT_ERROR(path, 0, "frame %d: its %zu bytes do not fit the %zu-byte frame buffer; it is skipped",
                       frameNo, len, buffer);
            continue;
        }
        switch (f.id) {
        case AAF_FRAME_B16RAW:
            ++pictures;
            // A raw pixel takes 2 bytes: 160x100 needs 32000. Extra bytes are accepted. The size_t
            // cast comes first so the whole product is computed in that type.
            if (len < size_t(h.width) * h.height * 2)
                LINT_ERROR(path, 0, "frame %d: a raw frame of %ux%u needs %zu bytes, it has %zu", frameNo,
                           unsigned(h.width), unsigned(h.height), size_t(h.width) * h.height * 2, len);
            break;
        case AAF_FRAME_JPEG:
            ++pictures;
            if (!jfifOk && !warnedJpeg) {
                warnedJpeg = true;
                LINT_ERROR(path, 0, "frame %d: JPEG frames without a usable JPEG header frame (id 11) are skipped", frameNo);
            }
            break;
        case AAF_FRAME_DELTA:
        case AAF_FRAME_MBITMASK:
            ++pictures;
            break;
        case AAF_SOUND_MIXER_ADD:
        case AAF_SOUND_MIXER_STOP:
        case AAF_SOUND_MIXER_QUEUE: {
            unsigned slot = len >= 2 ? unsigned(p[0] | p[1] << 8) : 0;
            if (slot >= unsigned(AAF_MIXER_SLOTS))
                LINT_ERROR(path, 0, "frame %d: mixer slot %u is not in 0..%d", frameNo, slot, AAF_MIXER_SLOTS - 1);
            else if (!slotLoaded[slot])
                LINT_WARN(path, 0, "frame %d: mixer slot %u was never loaded by a sound frame of the header part",
                          frameNo, slot);
            break;
        }
        default:
            LINT_WARN(path, 0, "frame %d: unknown frame id %u", frameNo, unsigned(f.id));
            break;
        }
    }
    // h is still all zeros in this case, so going on would only add errors about a 0x0 picture and
    // 0 frames per second.
    if (!haveHeader) {
        LINT_ERROR(path, 0, "no AAF header frame (id 10) in the header part");
        return;
    }
    if (h.width == 0 || h.height == 0)
        LINT_ERROR(path, 0, "the AAF header gives a picture of %ux%u", unsigned(h.width), unsigned(h.height));
    if (h.fps == 0)
        LINT_WARN(path, 0, "the AAF header gives 0 frames per second (played at 1)");
    // A background animation is placed on the page, so its offset counts along with its size; one
    // that ends exactly at the edge fits. For a video only the size is tested.
    if (backanim) {
        if (int(h.x) + h.width > GFX_PAGE_W || int(h.y) + h.height > GFX_PAGE_H)
            LINT_ERROR(path, 0, "the animation (%ux%u at %u,%u) does not fit the %dx%d page", unsigned(h.width),
                       unsigned(h.height), unsigned(h.x), unsigned(h.y), GFX_PAGE_W, GFX_PAGE_H);
    } else if (h.width > 640 || h.height > 480) {
        LINT_ERROR(path, 0, "a video of %ux%u is larger than the 640x480 screen", unsigned(h.width), unsigned(h.height));
    }
    // A file that ended inside its header part already has its own error, so it gets no second
    // message here.
    if (headerDone && pictures == 0)
        LINT_WARN(path, 0, "no picture frames");
}

} // namespace

void lint_RequireAaf(const std::string& path, bool backanim, const std::string& file, int line)
{
    if (Present(path, file, line, backanim ? "background animation" : "video"))
        lint_CheckAafFile(path, backanim);
}

// ---- The PDA.

void lint_CheckPdaPictures(const std::string& file, int line)
{
    // The pictures are the same for every caller, so missing ones are reported only at the file
    // and line of the first call.
    if (lint_mPdaChecked)
        return;
    lint_mPdaChecked = true;
    // The mask must stay at index 1, since the button check below picks it by position.
    static const char* const files[] = {"gamedata/misc/pda/pdaback.jpg", "gamedata/misc/pda/pdamask.jpg",
                                        "gamedata/misc/pda/pda.icon_new.jpg", "gamedata/misc/pda/pda.icon_load.jpg",
                                        "gamedata/misc/pda/pda.icon_save.jpg", "gamedata/misc/pda/pda.icon_config.jpg",
                                        "gamedata/misc/pda/pda.icon_exit.jpg"};
    for (const char* f : files)
        lint_RequirePicture(f, file, line, "PDA picture");
    // The PDA's buttons are the areas of the mask painted in these colours.
    lint_ClearLog();
    // Loaded a second time because the picture cache keeps sizes, not pixels. A missing or
    // undecodable mask was already reported by the loop above, so this returns quietly.
    GfxImg* mask = scan_Exists(files[1]) ? LoadJPEG(files[1]) : nullptr;
    if (!mask)
        return;
    static const struct {
        B16 colour;
        const char* button;
    } buttons[] = {{0x6000, "items"}, {0x9000, "notebook"}, {0xC800, "mailbox"}, {0xF800, "game control"}, {0x001F, "close"}};
    const size_t n = size_t(mask->width) * mask->height;
    // One pixel anywhere in the mask is enough, but it must match exactly: 0xF801 does not count
    // for 0xF800. The test uses decoded values because JPEG compression can shift a painted
    // colour.
    for (const auto& b : buttons)
        if (std::find(mask->pixels, mask->pixels + n, b.colour) == mask->pixels + n)
            LINT_WARN(files[1], 0, "no pixel decodes to the colour 0x%04X of the PDA's %s button", unsigned(b.colour),
                      b.button);
    gfx_FreeImg(mask);
}
