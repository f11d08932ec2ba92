// tarvelkit aaf: build AAF videos and background animations from pictures,
// show what a file holds, decode its frames with the engine's own player and
// animation code, and time the frame decoders.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/endian.h"
#include "base/log.h"
#include "data/config.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/nulldisplay.h"
#include "tools/image_io.h"
#include "tools/kit.h"
#include "video/aaf.h"
#include "video/aaf_jpeg.h"
#include "video/aafwrite.h"
#include "video/backanim.h"
#include "video/codecs.h"
#include "video/jpeg.h"
#include "video/picture.h"

namespace fs = std::filesystem;

namespace {

// The player's frame buffer: one 320 x 200 picture in 4:2:0 (start-up's size).
constexpr size_t KIT_PLAYER_BUFFER = 320 * 200 * 3 / 2;

// ---------------------------------------------------------------------------
// Small helpers

bool kit_Int(const char* s, long lo, long hi, long* out)
{
    // An empty string is refused here because strtol would return 0 for it with end already on the
    // terminator, and the test below would then take it as a valid 0.
    if (!s || !*s)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left over from an
    // earlier call would make a good number fail.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // The whole string has to be the number: "12x" leaves end on the 'x' and fails. *out is
    // written after this test, so a refused value leaves the caller's variable as it was.
    if (errno || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// "A<sep>B" with both halves integers.
bool kit_Pair(const std::string& s, char sep, long loA, long hiA, long loB, long hiB, long* a, long* b)
{
    // The split is at the first separator. "3@10" gives 3 and 10, while "3@10@2" fails because
    // kit_Int stops at the second '@'.
    const size_t at = s.find(sep);
    if (at == std::string::npos)
        return false;
    // The halves are parsed in order, so *a may already hold the new value when the second half
    // fails. Callers must not use either output after false.
    return kit_Int(s.substr(0, at).c_str(), loA, hiA, a) && kit_Int(s.substr(at + 1).c_str(), loB, hiB, b);
}

// Reads the file in binary mode and replaces what *out held before. The return value tells whether
// the file could be opened; an empty file gives true and an empty vector.
bool kit_ReadAll(const std::string& path, std::vector<uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Gives the printable name for reports and error messages. The result is a string literal, so
// callers may keep the pointer, and an id without a case still yields a printable word.
const char* kit_FrameName(int id)
{
    switch (id) {
    case AAF_ID_END: return "end frame";
    case AAF_ID_HEADER_ZAAF: return "AAF_ID_HEADER_ZAAF";
    case AAF_ID_HEADER_JFIF: return "AAF_ID_HEADER_JFIF";
    case AAF_ID_HEADER_DATA: return "AAF_ID_HEADER_DATA";
    case AAF_FRAME_B16RAW: return "AAF_FRAME_B16RAW";
    case AAF_FRAME_JPEG: return "AAF_FRAME_JPEG";
    case AAF_FRAME_DELTA: return "AAF_FRAME_DELTA";
    case AAF_FRAME_MBITMASK: return "AAF_FRAME_MBITMASK";
    case AAF_ID_SOUND_PLAY: return "AAF_ID_SOUND_PLAY";
    case AAF_ID_SOUND_MIXER: return "AAF_ID_SOUND_MIXER";
    case AAF_SOUND_MIXER_ADD: return "AAF_SOUND_MIXER_ADD";
    case AAF_SOUND_MIXER_STOP: return "AAF_SOUND_MIXER_STOP";
    case AAF_SOUND_MIXER_QUEUE: return "AAF_SOUND_MIXER_QUEUE";
    default: return "unlisted";
    }
}

// Separates picture frames from sound commands and other ids. kit_FramesBlit, the animation loop
// and kit_AafBench use it to decide which data frames yield a picture.
bool kit_IsPicture(int id)
{
    return id == AAF_FRAME_B16RAW || id == AAF_FRAME_JPEG || id == AAF_FRAME_DELTA || id == AAF_FRAME_MBITMASK;
}

// ---------------------------------------------------------------------------
// Frame encoders. prev null: every pixel counts as changed (a complete frame).

std::vector<uint16_t> kit_EncodeDelta(const uint16_t* prev, const uint16_t* cur, int w, int h)
{
    // Each row is coded by itself as 16-bit words: a skip count with the one pixel behind the gap,
    // or CODEC_DELTA_RUN plus a count with that many pixels. In a row of 6 with pixels 2 and 3
    // changed, the words are 2, c[2], CODEC_DELTA_RUN + 1, c[3], 0x8000, 0.
    std::vector<uint16_t> out;
    for (int row = 0; row < h; ++row) {
        const uint16_t* p = prev ? prev + size_t(row) * size_t(w) : nullptr;
        const uint16_t* c = cur + size_t(row) * size_t(w);
        // Without a previous picture every pixel counts as changed, so no gap is found and the row
        // becomes runs that reach its end.
        auto changed = [&](int i) { return !p || p[i] != c[i]; };
        int col = 0;
        // The row is finished either by the end code below or by col reaching w. A row whose last
        // pixel is written therefore gets no end code.
        while (col < w) {
            int f = col;
            while (f < w && !changed(f))
                ++f;
            // This also holds for a row without any change, which costs just these two words.
            if (f == w) {
                out.push_back(0x8000);  // the rest of the row stays
                out.push_back(0);
                break;
            }
            // A gap longer than one skip code: the pixel each long skip lands
            // on is written again with its own value.
            while (f - col > CODEC_DELTA_MAX_SKIP) {
                out.push_back(uint16_t(CODEC_DELTA_MAX_SKIP));
                out.push_back(c[col + CODEC_DELTA_MAX_SKIP]);
                col += CODEC_DELTA_MAX_SKIP + 1;
            }
            // The gap now fits one code. A skip carries the changed pixel behind it, so the run
            // that follows starts at f + 1 and not at f.
            if (f > col) {
                out.push_back(uint16_t(f - col));
                out.push_back(c[f]);
                col = f + 1;
            }
            // A run of changed pixels; gaps of up to two unchanged pixels cost
            // less inside the run than a new code.
            int end = col;
            // The run grows from col until it is full, the row ends, or three unchanged pixels
            // follow one another. Directly after a skip it may turn out empty.
            while (end < w && end - col < CODEC_DELTA_MAX_RUN) {
                if (changed(end)) {
                    ++end;
                    continue;
                }
                int g = end;
                // g looks ahead over at most three unchanged pixels. Two between changed ones join
                // the run: changed, same, same, changed gives a run of 4. With three, g stops 3
                // past end and the run closes.
                while (g < w && !changed(g) && g - end < 3)
                    ++g;
                // The changed pixel at g must itself fit in the run. Without the g - col test a
                // run could reach its limit on the unchanged pixels before it and gain nothing
                // from them.
                if (g < w && changed(g) && g - end <= 2 && g - col < CODEC_DELTA_MAX_RUN) {
                    end = g;
                    continue;
                }
                break;
            }
            // An empty run writes no code. The outer loop still advances: either a skip moved col,
            // or the pixel at col was changed and the run holds at least that one.
            if (end > col) {
                out.push_back(uint16_t(CODEC_DELTA_RUN + (end - col)));
                out.insert(out.end(), c + col, c + end);
                col = end;
            }
        }
    }
    return out;
}

// false when no bitmask coding reproduces the picture (only possible when
// width x height is not a multiple of 16; see below).
bool kit_EncodeBitmask(const uint16_t* prev, const uint16_t* cur, int w, int h, std::vector<uint16_t>* out)
{
    // The mask has one bit per pixel but is stored in whole words. For 20 pixels there is one mask
    // word for pixels 0 to 15, tailStart is 16 and tail is 4.
    const size_t total = size_t(w) * size_t(h);
    const size_t maskWords = total / 16;
    const size_t tailStart = maskWords * 16;
    const int tail = int(total % 16);
    // set marks the pixels that will be stored, which can become more than the changed ones below.
    // first is the index of the first changed pixel, or total when nothing changed.
    std::vector<bool> set(total);
    size_t first = total;
    for (size_t i = 0; i < total; ++i) {
        set[i] = !prev || prev[i] != cur[i];
        if (set[i] && first == total)
            first = i;
    }
    // When the count is not a multiple of 16 the last mask bits live in the
    // first stored pixel's word: that value decides which tail pixels are
    // written. Pick a first written pixel whose value covers the changed
    // tail pixels (writing an unchanged pixel again is harmless).
    uint16_t tailBits = 0;
    if (tail) {
        // low keeps the bits that stand for tail pixels, 0x000F for a tail of 4. need has the bits
        // of the changed ones: if the second and third tail pixels changed, need is 0x0006.
        const uint16_t low = uint16_t((1u << tail) - 1);
        uint16_t need = 0;
        for (int t = 0; t < tail; ++t)
            if (set[tailStart + size_t(t)])
                need |= uint16_t(1u << t);
        if (first == total) {
            tailBits = 0;  // nothing changed: one zero word closes the mask
        } else {
            bool found = false;
            if (first < tailStart) {
                // The search runs from the first changed pixel back to pixel 0. A later pixel
                // cannot serve, since the one at first is stored anyway and would come before it.
                // Choosing q before first makes q the first stored pixel, as nothing between them
                // is set.
                for (size_t q = first + 1; q-- > 0;) {
                    // With need 0x0006, a pixel of value 0x1236 fits because its low bits contain
                    // 6. When need is 0 the pixel at first is accepted at once.
                    if ((cur[q] & need) == need) {
                        set[q] = true;
                        tailBits = uint16_t(cur[q] & low);
                        found = true;
                        break;
                    }
                }
            } else {
                // Here the first change lies in the tail and tail pixels are tried as the first
                // stored one. Pixel t must have its own bit set, or it would not be stored, and no
                // lower bit, or an earlier tail pixel would be stored before it. With need 0x0006,
                // value 0x0006 at t = 1 meets all three conditions.
                for (int t = 0; t < tail && !found; ++t) {
                    const uint16_t v = cur[tailStart + size_t(t)];
                    const uint16_t below = uint16_t((1u << t) - 1);
                    if ((v >> t & 1) && !(v & below) && (v & need) == need) {
                        tailBits = uint16_t(v & low);
                        found = true;
                    }
                }
            }
            // *out has not been touched yet, so the caller can fill the same vector with a delta
            // coding instead.
            if (!found)
                return false;
        }
        // The tail marks are replaced by what the chosen value says. Extra bits in it select
        // unchanged tail pixels too, and these must be stored, or the number of pixels would not
        // match the mask.
        for (int t = 0; t < tail; ++t)
            set[tailStart + size_t(t)] = tailBits >> t & 1;
    }
    out->assign(maskWords, 0);
    // Bits are filled from the lowest upwards: pixel 18 is bit 2 of word 1. Tail pixels get no
    // word here, as their bits come from the first stored pixel.
    for (size_t i = 0; i < tailStart; ++i)
        if (set[i])
            (*out)[i / 16] |= uint16_t(1u << (i % 16));
    // The stored pixels follow the mask in rising order. That order puts the pixel chosen above
    // directly behind the mask words, where its value is read as the tail's mask.
    for (size_t i = 0; i < total; ++i)
        if (set[i])
            out->push_back(cur[i]);
    // With no stored pixel there is no word to hold the tail bits. The zero supplies them and
    // selects no tail pixel.
    if (tail && first == total)
        out->push_back(0);
    return true;
}

// A mixer command from --add, --stop or --queue, held back until the pictures are encoded because
// it has to be written between their frames.
struct KitSoundCmd {
    int id;
    int slot;
    long frame;  // before this picture, counted from 1
};

// The two buffer sizes near the end are filled in from the constants that kit_AafBuild tests, so
// the text follows when a limit changes.
void kit_BuildHelp(FILE* out)
{
    std::fprintf(out,
                 "usage: tarvelkit aaf build -o OUT.aaf [OPTIONS] PICTURE...\n"
                 "\n"
                 "Writes an AAF video (or, with --backanim, a background animation) with one\n"
                 "picture frame per PICTURE, in the order given. Pictures are PPM/PGM (P2, P3,\n"
                 "P5, P6), JPEG (colour, greyscale or CMYK), BMP or PNG files, all of the same\n"
                 "size; PNG transparency becomes black.\n"
                 "\n"
                 "options:\n"
                 "  -o, --output FILE   the AAF file to write (required)\n"
                 "  --kind KIND         picture frames: raw, delta, bitmask or jpeg (default delta).\n"
                 "                      delta and bitmask frames store only the pixels that differ\n"
                 "                      from the previous picture; a video's first picture is\n"
                 "                      compared with the black page the player starts on, an\n"
                 "                      animation's first picture is stored whole. jpeg needs\n"
                 "                      pictures 320 wide and 1 to 208 high; videos only.\n"
                 "  --fps N             frames per second, 1 to 255 (default 12)\n"
                 "  --at X,Y            page position of the picture's top-left corner, stored in\n"
                 "                      the header (background animations draw there; the player\n"
                 "                      centres videos itself). Default 0,0\n"
                 "  --quality Q         JPEG quality, 1 to 100 (default 85)\n"
                 "  --backanim          write a background animation: header, data marker, the\n"
                 "                      picture frames and an end frame; raw, delta or bitmask\n"
                 "                      frames only, no sound\n"
                 "  --sound FILE        opening sound (game-data path of a WAV file), played\n"
                 "                      looping from the first frame\n"
                 "  --mixer SLOT=FILE   load FILE into mixer slot SLOT (0 to 127); repeatable\n"
                 "  --add SLOT@N        play the slot's sound once, before picture N (from 1;\n"
                 "                      N = pictures + 1 means after the last)\n"
                 "  --stop SLOT@N       silence the slot's sound before picture N\n"
                 "  --queue SLOT@N      queue the slot's sound (looping) before picture N\n"
                 "  --no-end            leave out the end frame\n"
                 "\n"
                 "Every frame takes one frame interval when played, sound commands included.\n"
                 "A video's frames must fit the player's %u-byte frame buffer (a 320 x 200 raw\n"
                 "frame does not: use delta, bitmask or jpeg, or a smaller picture); an\n"
                 "animation's frames must fit %d bytes and its rectangle the 1024 x 768 page.\n",
                 unsigned(KIT_PLAYER_BUFFER), BACKANIM_BUFFER);
}

// Works in stages: parse the options, check them against each other, read the pictures, encode
// them, check the frame sizes, and assemble the file in memory. The disk is first written after
// that, so a bad option or picture leaves an existing output alone. Returns 0 on success or help,
// and 1 on failure.
int kit_AafBuild(int argc, char** argv)
{
    std::string output, kind = "delta", soundPlay;
    long fps = 12, x = 0, y = 0, quality = 85;
    bool backanim = false, end = true;
    std::vector<std::pair<int, std::string>> mixers;
    std::vector<KitSoundCmd> commands;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Fetches the argument behind the current option and moves i past it, so the loop does not
        // see it as a picture. The argument is taken even if it begins with a dash. Null means
        // that the line ended, and the message is already printed.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvelkit aaf build: %s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            kit_BuildHelp(stdout);
            return 0;
        } else if (a == "-o" || a == "--output") {
            const char* v = value("a file name");
            if (!v)
                return 1;
            output = v;
        } else if (a == "--kind") {
            const char* v = value("raw, delta, bitmask or jpeg");
            if (!v)
                return 1;
            kind = v;
            if (kind != "raw" && kind != "delta" && kind != "bitmask" && kind != "jpeg") {
                std::fprintf(stderr, "tarvelkit aaf build: unknown kind '%s' (raw, delta, bitmask or jpeg)\n", v);
                return 1;
            }
        } else if (a == "--fps") {
            const char* v = value("a number");
            if (!v || !kit_Int(v, 1, 255, &fps)) {
                std::fprintf(stderr, "tarvelkit aaf build: --fps takes 1 to 255\n");
                return 1;
            }
        } else if (a == "--quality") {
            const char* v = value("a number");
            if (!v || !kit_Int(v, 1, 100, &quality)) {
                std::fprintf(stderr, "tarvelkit aaf build: --quality takes 1 to 100\n");
                return 1;
            }
        } else if (a == "--at") {
            const char* v = value("X,Y");
            if (!v || !kit_Pair(v, ',', 0, 65535, 0, 65535, &x, &y)) {
                std::fprintf(stderr, "tarvelkit aaf build: --at takes X,Y (0 to 65535 each)\n");
                return 1;
            }
        } else if (a == "--backanim") {
            backanim = true;
        } else if (a == "--no-end") {
            end = false;
        } else if (a == "--sound") {
            const char* v = value("a sound file");
            if (!v)
                return 1;
            soundPlay = v;
        } else if (a == "--mixer") {
            const char* v = value("SLOT=FILE");
            if (!v)
                return 1;
            const std::string s = v;
            const size_t at = s.find('=');
            long slot = 0;
            // The first '=' splits the text, so a file name may contain another one: "5=a=b.wav"
            // loads "a=b.wav" into slot 5. The last test refuses an empty file name.
            if (at == std::string::npos || !kit_Int(s.substr(0, at).c_str(), 0, AAF_MIXER_SLOTS - 1, &slot) ||
                at + 1 == s.size()) {
                std::fprintf(stderr, "tarvelkit aaf build: --mixer takes SLOT=FILE with SLOT 0 to 127\n");
                return 1;
            }
            mixers.push_back({int(slot), s.substr(at + 1)});
        } else if (a == "--add" || a == "--stop" || a == "--queue") {
            const char* v = value("SLOT@N");
            long slot = 0, frame = 0;
            if (!v || !kit_Pair(v, '@', 0, AAF_MIXER_SLOTS - 1, 1, 0x7FFFFFFF, &slot, &frame)) {
                std::fprintf(stderr, "tarvelkit aaf build: %s takes SLOT@N (slot 0 to 127, picture from 1)\n",
                             a.c_str());
                return 1;
            }
            const int id = a == "--add" ? AAF_SOUND_MIXER_ADD : a == "--stop" ? AAF_SOUND_MIXER_STOP : AAF_SOUND_MIXER_QUEUE;
            commands.push_back({id, int(slot), frame});
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "tarvelkit aaf build: unknown option '%s' (see --help)\n", a.c_str());
            return 1;
        } else {
            inputs.push_back(a);
        }
    }
    if (output.empty() || inputs.empty()) {
        std::fprintf(stderr, "tarvelkit aaf build: needs -o OUT.aaf and at least one picture (see --help)\n");
        return 1;
    }
    // kit_BackAnimProblem wants the data marker directly behind the header frame. A JPEG header or
    // an opening or mixer sound would be written between the two and move the marker.
    if (backanim && (kind == "jpeg" || !soundPlay.empty() || !mixers.empty() || !commands.empty())) {
        std::fprintf(stderr, "tarvelkit aaf build: background animations hold raw, delta or bitmask frames only,"
                             " and no sound\n");
        return 1;
    }
    for (const KitSoundCmd& c : commands) {
        // Checked after parsing because options may stand before the pictures on the command line.
        // With 3 pictures, 4 is accepted and means after the last one, while 5 is refused.
        if (c.frame > long(inputs.size()) + 1) {
            std::fprintf(stderr, "tarvelkit aaf build: sound command at picture %ld, but there are %zu pictures\n",
                         c.frame, inputs.size());
            return 1;
        }
        bool loaded = false;
        for (const auto& m : mixers)
            loaded |= m.first == c.slot;
        // A warning and not an error: the command is still written and the build goes on.
        if (!loaded)
            std::fprintf(stderr, "tarvelkit aaf build: warning: mixer slot %d is never loaded (--mixer)\n", c.slot);
    }

    std::vector<KitImage> pictures(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string err;
        if (!kit_ReadImage(inputs[i], &pictures[i], &err)) {
            std::fprintf(stderr, "tarvelkit aaf build: %s\n", err.c_str());
            return 1;
        }
        // The header has a single width and height, and the delta and bitmask coders compare
        // pictures pixel by pixel at the same index, so sizes may not differ.
        if (pictures[i].width != pictures[0].width || pictures[i].height != pictures[0].height) {
            std::fprintf(stderr, "tarvelkit aaf build: '%s' is %dx%d, the first picture %dx%d\n", inputs[i].c_str(),
                         pictures[i].width, pictures[i].height, pictures[0].width, pictures[0].height);
            return 1;
        }
    }
    const int w = pictures[0].width, h = pictures[0].height;
    // An animation is drawn at its stored position, so position and size are tested together: 320
    // wide at x 800 reaches 1120 and does not fit a page 1024 wide.
    if (backanim && (x + w > GFX_PAGE_W || y + h > GFX_PAGE_H)) {
        std::fprintf(stderr, "tarvelkit aaf build: a %dx%d animation at %ld,%ld does not fit the %dx%d page\n", w, h,
                     x, y, GFX_PAGE_W, GFX_PAGE_H);
        return 1;
    }
    if (!backanim && (w > GFX_SCREEN_W || h > GFX_SCREEN_H))
        std::fprintf(stderr, "tarvelkit aaf build: warning: %dx%d is larger than the %dx%d screen; the player clips it\n",
                     w, h, GFX_SCREEN_W, GFX_SCREEN_H);

    // Picture frames, in order.
    std::vector<std::pair<int, std::vector<uint8_t>>> frames;
    // Stays empty for the other kinds, and the assembly below uses that to leave out the JPEG
    // header frame.
    std::vector<uint8_t> jfif;
    // The JPEG pictures are encoded in one call, since they share the one header that is stored in
    // the header part.
    if (kind == "jpeg") {
        std::vector<const uint8_t*> rgb;
        for (const KitImage& p : pictures)
            rgb.push_back(p.rgb.data());
        AafJpegVideo video;
        std::string err;
        if (!aaf_EncodeJpegVideo(rgb, w, h, int(quality), &video, &err)) {
            std::fprintf(stderr, "tarvelkit aaf build: %s\n", err.c_str());
            return 1;
        }
        jfif = video.header;
        for (auto& f : video.frames)
            frames.push_back({AAF_FRAME_JPEG, std::move(f)});
    } else {
        // prev is what the page holds before the next frame is drawn. It stays empty for an
        // animation, so before is null at the first picture and the coders store that one whole.
        std::vector<uint16_t> prev;
        if (!backanim)
            prev.assign(size_t(w) * size_t(h), 0);  // the player starts on a black page
        for (size_t i = 0; i < pictures.size(); ++i) {
            const std::vector<uint16_t> cur = kit_ImageTo565(pictures[i]);
            const uint16_t* before = prev.empty() ? nullptr : prev.data();
            std::vector<uint16_t> words;
            int id = AAF_FRAME_DELTA;
            if (kind == "raw") {
                id = AAF_FRAME_B16RAW;
                words = cur;
            } else if (kind == "bitmask" && kit_EncodeBitmask(before, cur.data(), w, h, &words)) {
                id = AAF_FRAME_MBITMASK;
            } else {
                if (kind == "bitmask")
                    std::fprintf(stderr,
                                 "tarvelkit aaf build: note: picture %zu cannot be a bitmask frame at %dx%d"
                                 " (not a multiple of 16 pixels); written as a delta frame\n",
                                 i + 1, w, h);
                words = kit_EncodeDelta(before, cur.data(), w, h);
            }
            frames.push_back({id, aaf_Words(words)});
            // The next picture is compared with this one, which is exact because the frame just
            // stored rebuilds cur in full.
            prev = cur;
        }
    }
    // The limit applies to the coded size of a frame. A raw 320 x 200 picture takes 128000 bytes
    // and exceeds the player's 96000, while a delta frame of the same picture fits if enough
    // pixels stay unchanged.
    const size_t limit = backanim ? size_t(BACKANIM_BUFFER) : KIT_PLAYER_BUFFER;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].second.size() > limit) {
            std::fprintf(stderr,
                         "tarvelkit aaf build: picture %zu needs %zu bytes as %s, more than the %s's frame buffer of"
                         " %zu bytes\n",
                         i + 1, frames[i].second.size(), kit_FrameName(frames[i].first),
                         backanim ? "animation" : "player", limit);
            return 1;
        }
    }

    AafWriter out;
    // The order of the frames matters from here on. The header comes first, then what has to be
    // loaded before playing, then the data marker; kit_LoadAaf counts what follows the marker as
    // data.
    out.Frame(AAF_ID_HEADER_ZAAF, aaf_HeaderPayload(int(w), int(h), int(x), int(y), int(fps)));
    if (!jfif.empty())
        out.Frame(AAF_ID_HEADER_JFIF, jfif);
    if (!soundPlay.empty())
        out.Frame(AAF_ID_SOUND_PLAY, aaf_SoundPayload(0, soundPlay));
    for (const auto& m : mixers)
        out.Frame(AAF_ID_SOUND_MIXER, aaf_SoundPayload(m.first, m.second));
    out.Frame(AAF_ID_HEADER_DATA, {});
    // Writes the commands given for picture n, in command line order. Each becomes a frame of its
    // own with the slot as a 16-bit value, and so delays the following picture by one frame
    // interval.
    auto soundAt = [&](long n) {
        for (const KitSoundCmd& c : commands) {
            if (c.frame != n)
                continue;
            std::vector<uint8_t> p;
            le_Append16(p, uint32_t(c.slot));
            out.Frame(c.id, p);
        }
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        soundAt(long(i) + 1);
        out.Frame(frames[i].first, frames[i].second);
    }
    // The loop covers commands before pictures 1 to the last. Commands numbered one higher, which
    // the check above allows, are written here.
    soundAt(long(frames.size()) + 1);
    if (end)
        out.Frame(AAF_ID_END, {});

    // The temporary file lies in the same folder as the output, so the rename stays within one
    // file system. An existing output is replaced when the new file has been written, not while it
    // is being written.
    const std::string tmp = output + ".tmp";
    {
        // The folder of a place's animation is made when it is not there yet.
        std::error_code made;
        // A bare file name has no parent path and needs no folder. A failure in made is not
        // reported here; it shows when the temporary file cannot be opened.
        if (fs::path(output).has_parent_path())
            fs::create_directories(fs::path(output).parent_path(), made);
        // The stream lives inside this block so that it is flushed and closed before the file is
        // renamed.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f || !f.write(reinterpret_cast<const char*>(out.bytes.data()), std::streamsize(out.bytes.size()))) {
            std::fprintf(stderr, "tarvelkit aaf build: cannot write '%s': %s\n", tmp.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(tmp, output, ec);
    if (ec) {
        // The message has to be taken from ec before the removal below, which overwrites ec with
        // its own result.
        std::fprintf(stderr, "tarvelkit aaf build: cannot write '%s': %s\n", output.c_str(), ec.message().c_str());
        fs::remove(tmp, ec);
        return 1;
    }
    std::printf("%s: %zu %s frames of %dx%d at %ld frames/s, %zu bytes\n", output.c_str(), frames.size(),
                kind.c_str(), w, h, fps, out.bytes.size());
    return 0;
}

// ---------------------------------------------------------------------------
// Reading a file the way the player and the animation loader do

struct KitFrame {
    size_t offset;     // of the frame header
    int id;
    uint32_t length;   // as the header says
    // Smaller than length when the file ends inside the payload. Code that reads the payload must
    // use this count and not length.
    size_t available;  // payload bytes the file holds
    // Points into KitFile::bytes and is valid as long as that vector keeps its storage.
    const uint8_t* payload;
    // The data marker itself still counts as header part; the frames behind it are data.
    bool dataPart;
};

// The frames point into bytes, so bytes must not change after loading. A copy of this struct would
// have frames that still point into the original's bytes.
struct KitFile {
    std::vector<uint8_t> bytes;
    std::vector<KitFrame> frames;  // up to the player's end (an end frame in the data part, or the file's end)
    bool magic = false;
    bool endFrame = false;  // the data part ended at an end frame
    // Tells whether h was read from the file. When false, h holds zeros.
    bool header = false;
    AAFHeader h{};
};

// Walks the file frame by frame and records where each one lies, without decoding anything. True
// means that the id was right, not that a header or any frame was found, so callers check
// f->header themselves. cmd is the subcommand named in error messages.
bool kit_LoadAaf(const std::string& path, KitFile* f, const char* cmd)
{
    if (!kit_ReadAll(path, &f->bytes)) {
        std::fprintf(stderr, "tarvelkit aaf %s: cannot open '%s'\n", cmd, path.c_str());
        return false;
    }
    const std::vector<uint8_t>& b = f->bytes;
    // The size test comes first so that the comparison does not read past the end of a very short
    // file.
    f->magic = b.size() >= 4 && std::memcmp(b.data(), "ZAAF", 4) == 0;
    if (!f->magic) {
        std::fprintf(stderr, "tarvelkit aaf %s: '%s' is not an AAF file (no \"ZAAF\")\n", cmd, path.c_str());
        return false;
    }
    size_t pos = AAF_ID_SIZE;
    bool data = false;
    // The loop needs a full frame header. Fewer bytes than that at the end of the file are
    // ignored.
    while (pos + AAF_FRAME_SIZE <= b.size()) {
        const AAFFrame fr = aaf_ParseFrame(&b[pos]);
        const size_t at = pos + AAF_FRAME_SIZE;
        // at is at most b.size() here, so the subtraction cannot wrap. If the header says 500
        // bytes and 100 are left, avail is 100 and pos moves to the end of the file.
        const size_t avail = std::min<size_t>(fr.length, b.size() - at);
        // The frame is recorded before data can change, which keeps the marker in the header part.
        // b.data() + at is used because at may equal the size for an empty last payload, where
        // indexing would be out of range.
        f->frames.push_back({pos, fr.id, fr.length, avail, b.data() + at, data});
        pos = at + avail;
        // If the header part holds several such frames, the last one counts.
        if (!data && fr.id == AAF_ID_HEADER_ZAAF) {
            f->header = true;
            f->h = aaf_ParseHeader(b.data() + at, avail);
        }
        // An end frame in the header part also opens the data part. It takes a second end frame,
        // or one behind a data marker, to stop the walk.
        if (!data && (fr.id == AAF_ID_HEADER_DATA || fr.id == AAF_ID_END)) {
            data = true;
        } else if (data && fr.id == AAF_ID_END) {
            f->endFrame = true;
            break;
        }
    }
    return true;
}

// Why a background animation cannot load the file; empty when it can.
std::string kit_BackAnimProblem(const KitFile& f)
{
    const std::vector<uint8_t>& b = f.bytes;
    // The file id takes 8 bytes, the header frame 8 + 20 and the data marker 8, which makes 44.
    // This test has to come before the two parses, since the second one reads the frame header at
    // byte 36.
    if (b.size() < 44)
        return "too short";
    if (aaf_ParseFrame(&b[8]).id != AAF_ID_HEADER_ZAAF)
        return "its first frame is not AAF_ID_HEADER_ZAAF";
    if (aaf_ParseFrame(&b[36]).id != AAF_ID_HEADER_DATA)
        return "its second frame is not AAF_ID_HEADER_DATA right behind a 20-byte header";
    return {};
}

void kit_InfoHelp(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit aaf info [--list] FILE\n"
                      "\n"
                      "Prints the header of an AAF file and its frames by kind and size: the header\n"
                      "part (picture size, position, rate, JPEG header, sounds), then the data part\n"
                      "as the player reads it, with frames that would not fit the player's or a\n"
                      "background animation's frame buffer.\n"
                      "  --list   also list every frame with its offset, id and size\n");
}

// Loads the file once and prints from the recorded frames: first the header part, then totals by
// kind, then warnings. Warnings do not change the result, which is 0 once the file could be read.
int kit_AafInfo(int argc, char** argv)
{
    bool list = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            kit_InfoHelp(stdout);
            return 0;
        } else if (a == "--list") {
            list = true;
        } else if (a[0] == '-' || !path.empty()) {
            kit_InfoHelp(stderr);
            return 1;
        } else {
            path = a;
        }
    }
    if (path.empty()) {
        kit_InfoHelp(stderr);
        return 1;
    }
    KitFile f;
    if (!kit_LoadAaf(path, &f, "info"))
        return 1;
    std::printf("%s: %zu bytes\n", path.c_str(), f.bytes.size());
    std::printf("header part:\n");
    if (!f.header)
        std::printf("  no AAF_ID_HEADER_ZAAF: the player draws no raw, delta or bitmask frame\n");
    else
        std::printf("  %s: %ux%u at %u,%u, %u frames/s (%d ms a frame)\n", kit_FrameName(AAF_ID_HEADER_ZAAF),
                    unsigned(f.h.width), unsigned(f.h.height), unsigned(f.h.x), unsigned(f.h.y), unsigned(f.h.fps),
                    aaf_Interval(f.h.fps));
    for (const KitFrame& fr : f.frames) {
        // Header frames come before data frames in the list, so the first data frame ends this
        // part.
        if (fr.dataPart)
            break;
        if (fr.id == AAF_ID_HEADER_JFIF)
            std::printf("  %s: %zu bytes\n", kit_FrameName(fr.id), fr.available);
        if (fr.id == AAF_ID_SOUND_PLAY || fr.id == AAF_ID_SOUND_MIXER) {
            std::string name;
            // The name may lack a terminating zero, so strnlen stops at the end of the payload. A
            // payload too short to hold a name prints as an empty one.
            if (fr.available > size_t(AAF_SOUND_NAME_AT)) {
                const char* s = reinterpret_cast<const char*>(fr.payload + AAF_SOUND_NAME_AT);
                name.assign(s, strnlen(s, fr.available - AAF_SOUND_NAME_AT));
            }
            // The mixer slot is two bytes, low byte first: 5 and 1 mean 261. A payload shorter
            // than that prints slot 0.
            if (fr.id == AAF_ID_SOUND_PLAY)
                std::printf("  %s: '%s'\n", kit_FrameName(fr.id), name.c_str());
            else
                std::printf("  %s: slot %u '%s'\n", kit_FrameName(fr.id),
                            fr.available >= 2 ? unsigned(fr.payload[0] | fr.payload[1] << 8) : 0u, name.c_str());
        }
    }
    struct Kind {
        int id;
        long count = 0;
        // min starts at the largest value so that the first frame of a kind replaces it.
        size_t bytes = 0, min = SIZE_MAX, max = 0;
    };
    std::vector<Kind> kinds;
    long played = 0, tooBigPlayer = 0, tooBigAnim = 0, cut = 0;
    for (const KitFrame& fr : f.frames) {
        // The end frame is neither counted nor timed.
        if (!fr.dataPart || fr.id == AAF_ID_END)
            continue;
        ++played;
        auto it = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.id == fr.id; });
        if (it == kinds.end()) {
            kinds.push_back(Kind{fr.id});
            // push_back may move the vector's storage, so the iterator is taken anew.
            it = kinds.end() - 1;
        }
        it->count++;
        // The sums use the length from the frame header. For a frame that is cut short they can
        // exceed what the file holds.
        it->bytes += fr.length;
        it->min = std::min<size_t>(it->min, fr.length);
        it->max = std::max<size_t>(it->max, fr.length);
        tooBigPlayer += fr.length > KIT_PLAYER_BUFFER;
        tooBigAnim += fr.length > uint32_t(BACKANIM_BUFFER);
        cut += fr.available < fr.length;
    }
    std::printf("data part: %ld frames, %s\n", played,
                f.endFrame ? "ended by an end frame" : "ended by the end of the file");
    for (const Kind& k : kinds)
        std::printf("  %-22s %6ld frames %10zu bytes (%zu to %zu each)\n", kit_FrameName(k.id), k.count, k.bytes,
                    k.min, k.max);
    // Sound frames are in the count, since they take an interval as well. With 40 ms a frame, 50
    // data frames give 2.000 s.
    std::printf("playing time: %.3f s\n", double(played) * aaf_Interval(f.h.fps) / 1000.0);
    if (tooBigPlayer)
        std::printf("warning: %ld frames exceed the player's %u-byte frame buffer and are skipped when played\n",
                    tooBigPlayer, unsigned(KIT_PLAYER_BUFFER));
    if (tooBigAnim)
        std::printf("warning: %ld frames exceed a background animation's %d-byte frame buffer\n", tooBigAnim,
                    BACKANIM_BUFFER);
    if (cut)
        std::printf("warning: the file ends inside a frame's payload\n");
    const std::string problem = kit_BackAnimProblem(f);
    if (problem.empty())
        std::printf("background animation: can be loaded as one\n");
    else
        std::printf("background animation: cannot be loaded as one (%s)\n", problem.c_str());
    if (list) {
        std::printf("frames:\n");
        // Goes over the header part and the end frame too, so these numbers are positions in the
        // file and not picture numbers.
        for (size_t i = 0; i < f.frames.size(); ++i) {
            const KitFrame& fr = f.frames[i];
            std::printf("  %5zu  offset %-9zu %-4s [%3d] %-22s %u bytes%s\n", i, fr.offset, fr.dataPart ? "data" : "head",
                        fr.id, kit_FrameName(fr.id), unsigned(fr.length),
                        fr.available < fr.length ? " (cut short)" : "");
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Decoding with the engine: a display without a window on the virtual clock

struct KitDisplay : NullDisplay {
    bool Open()
    {
        // On the virtual clock the player's waits take no real time, and the animation loop
        // decides itself how far time moves. kit_AafBench does not open this display, since it has
        // to measure real time.
        clock_UseVirtual(0);
        InitColor(65536);
        evt_mSource = nullptr;  // no button is ever down
        NullDisplay::Open();
        // The page is what the decoders draw into. kit_AafFrames reports a missing one as out of
        // memory.
        return page != nullptr;
    }
    // Closes the display on each way out of kit_AafFrames, the early error returns included.
    ~KitDisplay() { Close(); }
};

// Carries the progress of one decoding run. For videos it is shared between kit_AafFrames and
// kit_FramesBlit, which the player calls with nothing but the page.
struct KitFramesRun {
    std::vector<int> dataIds;  // ids of the data frames in reading order
    // Advances on each blit, also for sound frames, so that it stays in step with dataIds.
    // pictures counts the files instead.
    size_t next = 0;           // data frame of the next blit
    int pictures = 0;
    std::string dir;
    // Set when a picture could not be written. It stops further writing and makes the command
    // return 1.
    bool failed = false;
};
// Points to a local variable of kit_AafFrames, so it may be used only while that function runs.
KitFramesRun* kit_mRun = nullptr;

// Writes the next numbered picture and records a failure in run. stride is the distance between
// rows in pixels, which differs from w because the picture is part of a wider page.
bool kit_WriteNumbered(KitFramesRun& run, const uint16_t* px, int w, int h, int stride)
{
    char name[32];
    // The number goes up before it is used, so the first file is frame_0001.bmp. Beyond 9999 the
    // name simply gets longer and still fits the buffer.
    std::snprintf(name, sizeof name, "frame_%04d.bmp", ++run.pictures);
    std::string err;
    if (!kit_WriteBMP((fs::path(run.dir) / name).string(), px, w, h, stride, &err)) {
        std::fprintf(stderr, "tarvelkit aaf frames: %s\n", err.c_str());
        run.failed = true;
        return false;
    }
    return true;
}

// The player shows the page once per data frame: a picture frame's blit is
// the picture as the player drew it.
void kit_FramesBlit(GfxPage* page)
{
    KitFramesRun& run = *kit_mRun;
    // The index moves on even when nothing is written. With a sound frame and two delta frames,
    // blit 0 writes nothing, and blits 1 and 2 write frame_0001 and frame_0002. Blits beyond the
    // last data frame are ignored.
    const size_t k = run.next++;
    if (k < run.dataIds.size() && kit_IsPicture(run.dataIds[k]) && !run.failed)
        kit_WriteNumbered(run, page, GFX_SCREEN_W, GFX_SCREEN_H, GFX_PAGE_W);
}

void kit_FramesHelp(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit aaf frames [--mode N] [--backanim [--over PICTURE]] FILE OUTDIR\n"
                      "\n"
                      "Decodes every picture frame of FILE with the engine's own code and writes each\n"
                      "as OUTDIR/frame_NNNN.bmp (24-bit, numbered from 1).\n"
                      "  --mode N     video mode 1 to 4 (Normal, Double, Interlaced, Interpolated;\n"
                      "               default 1): the video is played by the player, silently and\n"
                      "               at once, and each picture is the 640 x 480 screen it showed\n"
                      "  --backanim   run FILE as a background animation over a black page and\n"
                      "               write the animation's rectangle after each frame\n"
                      "  --over PICTURE  with --backanim: the place's background picture, drawn at\n"
                      "               0,0 of the page before the animation starts\n");
}

// Takes one of two routes. A video goes through PlayAAF, with kit_FramesBlit saving the screen; an
// animation is stepped by hand, with its rectangle saved after each step. Both need the frame ids
// in file order to tell pictures from other frames.
int kit_AafFrames(int argc, char** argv)
{
    long mode = 1;
    bool backanim = false;
    std::string over;
    std::vector<std::string> pos;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            kit_FramesHelp(stdout);
            return 0;
        } else if (a == "--mode") {
            if (i + 1 >= argc || !kit_Int(argv[++i], 1, 4, &mode)) {
                std::fprintf(stderr, "tarvelkit aaf frames: --mode takes 1 to 4\n");
                return 1;
            }
        } else if (a == "--backanim") {
            backanim = true;
        } else if (a == "--over") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvelkit aaf frames: --over needs a picture\n");
                return 1;
            }
            over = argv[++i];
        } else if (a[0] == '-') {
            kit_FramesHelp(stderr);
            return 1;
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 2 || (!over.empty() && !backanim)) {
        kit_FramesHelp(stderr);
        return 1;
    }
    KitFile f;
    if (!kit_LoadAaf(pos[0], &f, "frames"))
        return 1;
    KitImage background;
    std::string imageError;
    // The background is read before the output folder is made, so a bad picture stops the command
    // without leaving a new folder behind.
    if (!over.empty() && !kit_ReadImage(over, &background, &imageError)) {
        std::fprintf(stderr, "tarvelkit aaf frames: %s\n", imageError.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(pos[1], ec);
    // The test is whether the folder exists now, not what ec says, so one that was there before is
    // fine.
    if (!fs::is_directory(pos[1])) {
        std::fprintf(stderr, "tarvelkit aaf frames: cannot make directory '%s'\n", pos[1].c_str());
        return 1;
    }
    KitDisplay display;
    if (!display.Open()) {
        std::fprintf(stderr, "tarvelkit aaf frames: out of memory\n");
        return 1;
    }
    KitFramesRun run;
    run.dir = pos[1];
    kit_mRun = &run;

    if (!backanim) {
        // Sound frames stay in this list because the player shows the page for them too. Leaving
        // them out would pair the later pictures with the wrong blits.
        for (const KitFrame& fr : f.frames)
            if (fr.dataPart && fr.id != AAF_ID_END)
                run.dataIds.push_back(fr.id);
        Videomode = int(mode);
        // The hook has to be in place, and kit_mRun set, before PlayAAF starts, since the pictures
        // are saved from inside that call.
        gfx_BlitP = kit_FramesBlit;
        if (!VideoInit(320, 200)) {
            std::fprintf(stderr, "tarvelkit aaf frames: out of memory\n");
            return 1;
        }
        const int ok = PlayAAF(pos[0].c_str(), 0);
        // The video is shut down before the result is looked at, so this happens on success and on
        // failure.
        VideoExit();
        kit_mRun = nullptr;
        if (!ok) {
            std::fprintf(stderr, "tarvelkit aaf frames: the player cannot start '%s'\n", pos[0].c_str());
            return 1;
        }
    } else {
        const std::string problem = kit_BackAnimProblem(f);
        if (!problem.empty()) {
            std::fprintf(stderr, "tarvelkit aaf frames: '%s' is no background animation: %s\n", pos[0].c_str(),
                         problem.c_str());
            return 1;
        }
        BackAnim* anim = LoadBackAnim(pos[0].c_str());
        GfxImg* image = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
        if (!anim || !image) {
            std::fprintf(stderr, "tarvelkit aaf frames: cannot load '%s' as a background animation\n", pos[0].c_str());
            CloseBackAnim(anim);
            gfx_FreeImg(image);
            return 1;
        }
        // The page starts black, so areas the animation does not paint have a known colour in the
        // written pictures.
        std::fill(image->pixels, image->pixels + size_t(GFX_PAGE_W) * GFX_PAGE_H, B16(0));
        if (!over.empty()) {
            const std::vector<uint16_t> px = kit_ImageTo565(background);
            // A background larger than the page is cropped at the right and bottom: of a row 2000
            // pixels wide, the first 1024 are copied. The source still advances by its full width
            // per row.
            for (int r = 0; r < std::min(background.height, int(GFX_PAGE_H)); ++r)
                std::copy_n(px.begin() + long(r) * background.width, std::min(background.width, int(GFX_PAGE_W)),
                            image->pixels + size_t(r) * GFX_PAGE_W);
        }
        // The animation reads its data frames from byte 44 on, one per step.
        std::vector<int> ids;
        size_t p = 44;
        while (p + AAF_FRAME_SIZE <= f.bytes.size()) {
            const AAFFrame fr = aaf_ParseFrame(&f.bytes[p]);
            if (fr.id == AAF_ID_END)
                break;
            ids.push_back(fr.id);
            // The length is clamped to what the file holds, so p ends at the file's end at most,
            // and the subtraction in the loop condition's range cannot wrap.
            p += AAF_FRAME_SIZE + std::min<size_t>(fr.length, f.bytes.size() - p - AAF_FRAME_SIZE);
        }
        const AAFHeader h = anim->header;
        // Clips the rectangle to the page. At x 900 with width 320, 124 columns remain; an x
        // beyond the page gives 0, and the loop below then writes no picture.
        const int w = std::min<int>(h.width, GFX_PAGE_W - std::min<int>(h.x, GFX_PAGE_W));
        const int rows = std::min<int>(h.height, GFX_PAGE_H - std::min<int>(h.y, GFX_PAGE_H));
        StartBackAnim(anim, 0);
        for (size_t k = 0; anim->active && !run.failed; ++k) {
            // Time moves by exactly one interval before each call, so that the next frame falls
            // due and k stays in step with ids. The virtual clock does not move on by itself.
            clock_Advance(uint64_t(anim->interval));
            PutBackAnim(image);
            // A step with a sound or JPEG frame writes no file but still counts in k. The size
            // test also keeps the pixel address from being formed for a rectangle outside the
            // page.
            if (k < ids.size() && kit_IsPicture(ids[k]) && ids[k] != AAF_FRAME_JPEG && w > 0 && rows > 0)
                kit_WriteNumbered(run, image->pixels + size_t(h.y) * GFX_PAGE_W + h.x, w, rows, GFX_PAGE_W);
        }
        CloseBackAnim(anim);
        gfx_FreeImg(image);
        kit_mRun = nullptr;
    }
    // The reason was already printed by kit_WriteNumbered.
    if (run.failed)
        return 1;
    std::printf("%s: %d pictures written to %s\n", pos[0].c_str(), run.pictures, pos[1].c_str());
    return 0;
}

// ---------------------------------------------------------------------------
// Decoder timing

void kit_BenchHelp(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit aaf bench [--mode N] [--repeat K] [--backanim] FILE\n"
                      "\n"
                      "Decodes every picture frame of FILE K times (default 10) into a page without\n"
                      "showing it and prints \"F frames in S s: N frames/s\". Frames are read into\n"
                      "memory first, so only decoding is timed.\n"
                      "  --mode N     video mode 1 to 4 (default 1): placement and JPEG converter\n"
                      "  --backanim   draw at the header's own position, as an animation does\n");
}

// Sorts out beforehand which frames can be decoded, so that the timed loop holds nothing but calls
// to aaf_DrawPicture.
int kit_AafBench(int argc, char** argv)
{
    long mode = 1, repeat = 10;
    bool backanim = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            kit_BenchHelp(stdout);
            return 0;
        } else if (a == "--mode") {
            if (i + 1 >= argc || !kit_Int(argv[++i], 1, 4, &mode)) {
                std::fprintf(stderr, "tarvelkit aaf bench: --mode takes 1 to 4\n");
                return 1;
            }
        } else if (a == "--repeat") {
            if (i + 1 >= argc || !kit_Int(argv[++i], 1, 1000000, &repeat)) {
                std::fprintf(stderr, "tarvelkit aaf bench: --repeat takes 1 to 1000000\n");
                return 1;
            }
        } else if (a == "--backanim") {
            backanim = true;
        } else if (a[0] == '-' || !path.empty()) {
            kit_BenchHelp(stderr);
            return 1;
        } else {
            path = a;
        }
    }
    if (path.empty()) {
        kit_BenchHelp(stderr);
        return 1;
    }
    KitFile f;
    if (!kit_LoadAaf(path, &f, "bench"))
        return 1;
    InitColor(65536);
    GfxPage* page = gfx_AllocNewPage();
    if (!page) {
        std::fprintf(stderr, "tarvelkit aaf bench: out of memory\n");
        return 1;
    }
    gfx_ClearCP(0, page);
    bool jpegReady = false;
    for (const KitFrame& fr : f.frames)
        if (!fr.dataPart && fr.id == AAF_ID_HEADER_JFIF) {
            // JPEG frames depend on this header frame. If it is absent or refused, jpegReady stays
            // false and they are left out below.
            jpegReady = InitJPEG(fr.payload, int32_t(fr.available)) == 1;
            JPEG_SetConverter(int(mode));
        }
    // The header's position is used as it stands for an animation. For a video, aaf_Placement
    // replaces it according to the mode.
    int x = f.h.x, y = f.h.y;
    if (!backanim)
        aaf_Placement(int(mode), f.h.width, f.h.height, &x, &y);
    // Holds pointers into f.frames, which must not grow from here on.
    std::vector<const KitFrame*> pictures;
    long skipped = 0;
    for (const KitFrame& fr : f.frames) {
        if (!fr.dataPart || !kit_IsPicture(fr.id))
            continue;
        // JPEG frames need the JPEG header, while the other kinds need the picture size from the
        // AAF header. Frames lacking theirs are counted and reported, not timed.
        if ((fr.id == AAF_FRAME_JPEG && !jpegReady) || (fr.id != AAF_FRAME_JPEG && !f.header))
            ++skipped;
        else
            pictures.push_back(&fr);
    }
    if (skipped)
        std::fprintf(stderr, "tarvelkit aaf bench: %ld picture frames cannot be decoded (no header) and are left out\n",
                     skipped);
    const uint64_t t0 = clock_Millis();
    // The frames run in file order in each round, and the page is not cleared in between, so a
    // round's first delta frame draws over the last picture of the round before.
    for (long r = 0; r < repeat; ++r)
        for (const KitFrame* fr : pictures)
            aaf_DrawPicture(page, fr->id, fr->payload, fr->available, f.h.width, f.h.height, x, y);
    const uint64_t t1 = clock_Millis();
    gfx_FreePage(page);
    const long n = long(pictures.size()) * repeat;
    const double s = double(t1 - t0) / 1000.0;
    // A run too short for the millisecond clock gives 0 s and is counted as one millisecond to
    // avoid dividing by zero: 50 frames then print as 50000 frames/s. Normally 200 frames in 0.400
    // s give 500.
    std::printf("%ld frames in %.3f s: %.0f frames/s\n", n, s, s > 0 ? double(n) / s : double(n) * 1000.0);
    return 0;
}

void kit_AafHelp(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit aaf COMMAND [ARGS...]\n"
                      "\n"
                      "commands:\n"
                      "  build    write an AAF video or background animation from pictures\n"
                      "  info     print the header and the frames of an AAF file\n"
                      "  frames   decode every picture frame with the engine and write BMP files\n"
                      "  bench    time the frame decoders on a file\n"
                      "\n"
                      "Run 'tarvelkit aaf COMMAND --help' for a command's options.\n");
}

// Engine messages (a skipped frame, a refused header) go to standard error
// instead of a log file.
void kit_AafLogHook(const char* text)
{
    // One routine engine message is dropped. No line end is added, as the engine's messages bring
    // their own.
    if (!std::strstr(text, "Using serial reader"))
        std::fprintf(stderr, "tarvelkit aaf: engine: %s", text);
}

}  // namespace

int kit_Aaf(int argc, char** argv)
{
    // Logging is set up before any subcommand runs, so that engine messages from loading and
    // decoding reach the hook. They go to standard error and do not mix with the results on
    // standard output.
    InitGLog("");
    GLogHook = kit_AafLogHook;
    if (argc < 2) {
        kit_AafHelp(stderr);
        return 1;
    }
    const std::string sub = argv[1];
    if (sub == "--help" || sub == "-h") {
        kit_AafHelp(stdout);
        return 0;
    }
    // Each subcommand gets the arguments shifted by one. Its argv[0] is then its own name, which
    // is why the option loops start at 1.
    if (sub == "build")
        return kit_AafBuild(argc - 1, argv + 1);
    if (sub == "info")
        return kit_AafInfo(argc - 1, argv + 1);
    if (sub == "frames")
        return kit_AafFrames(argc - 1, argv + 1);
    if (sub == "bench")
        return kit_AafBench(argc - 1, argv + 1);
    std::fprintf(stderr, "tarvelkit aaf: unknown command '%s'\n", sub.c_str());
    kit_AafHelp(stderr);
    return 1;
}
