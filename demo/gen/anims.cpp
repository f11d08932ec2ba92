// Background animations (AAF files of delta and bitmask frames) and the
// frames of the take-off cut-scene.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/endian.h"
#include "gen.h"
#include "video/aaf.h"
#include "video/aafwrite.h"

using namespace layout;

namespace {

// A background animation: the header and the data marker first, the end
// frame last.
struct Anim : AafWriter {
    Anim(int w, int h, int x, int y, int fps)
    {
        Frame(AAF_ID_HEADER_ZAAF, aaf_HeaderPayload(w, h, x, y, fps));
        Frame(AAF_ID_HEADER_DATA);
    }
    bool Write(const std::string& path)
    {
        Frame(AAF_ID_END);
        return MakeDirs(path) && AafWriter::Write(path);
    }
};

using Pixels = std::vector<uint16_t>;

// Rows of skips and runs: only the pixels that change are stored.
std::vector<uint8_t> EncodeDelta(const Pixels& from, const Pixels& to, int w, int h)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        const uint16_t* a = &from[size_t(y) * w];
        const uint16_t* b = &to[size_t(y) * w];
        int col = 0;
        while (col < w) {
            int skip = 0;
            while (col + skip < w && a[col + skip] == b[col + skip]) ++skip;
            if (col + skip == w) {
                le_Append16(out, 0x8000);  // end of row, then one ignored word
                le_Append16(out, 0);
                break;
            }
            if (skip > 0) {
                skip = std::min(skip, 0x7fff);
                le_Append16(out, uint32_t(skip));
                le_Append16(out, b[col + skip]);
                col += skip + 1;
                continue;
            }
            int run = 0;
            while (col + run < w && run < 0x7ffe && a[col + run] != b[col + run]) ++run;
            le_Append16(out, 0x8000u + uint32_t(run));
            for (int k = 0; k < run; ++k) le_Append16(out, b[col + k]);
            col += run;
        }
    }
    return out;
}

// One bit per pixel marks the changed ones; their values follow in order.
std::vector<uint8_t> EncodeBitmask(const Pixels& from, const Pixels& to, int w, int h)
{
    size_t n = size_t(w) * h;  // a multiple of 16 by construction
    std::vector<uint16_t> mask(n / 16, 0);
    std::vector<uint16_t> values;
    for (size_t p = 0; p < n; ++p)
        if (from[p] != to[p]) {
            mask[p / 16] |= uint16_t(1u << (p % 16));
            values.push_back(to[p]);
        }
    std::vector<uint8_t> out;
    for (uint16_t m : mask) le_Append16(out, m);
    for (uint16_t v : values) le_Append16(out, v);
    return out;
}

Pixels Region(const Canvas& c, int x0, int y0, int w, int h)
{
    Pixels p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = PackB16(c.get(x0 + x, y0 + y));
    return p;
}

// Frame target: the rendered pixel where the animation changes the picture,
// the decoded still elsewhere, so the animation blends into the JPEG.
Pixels Target(const Canvas& frame, const Canvas& still, const Pixels& decoded, int x0, int y0, int w, int h)
{
    Pixels p = decoded;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb a = frame.get(x0 + x, y0 + y), b = still.get(x0 + x, y0 + y);
            float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
            if (d > 3.0f / 255) p[size_t(y) * w + x] = PackB16(a);
        }
    return p;
}

bool DecodedRegion(const std::string& jpg, int x0, int y0, int w, int h, Pixels& out)
{
    Canvas back;
    if (!ReadJpeg(jpg, back)) {
        std::fprintf(stderr, "demo_gen: cannot read %s (generate the pictures first)\n", jpg.c_str());
        return false;
    }
    out = Region(back, x0, y0, w, h);
    return true;
}

bool Beacon(const std::string& root)
{
    // Three turns of the tower beacon at 12 frames a second, played once.
    const std::string dir = root + "/gamedata/scenes/spaceport/ramp/";
    Pixels state;
    if (!DecodedRegion(dir + "ramp.jpg", kBeaconX, kBeaconY, kBeaconW, kBeaconH, state)) return false;
    Canvas base;
    DrawRamp(base);
    Canvas still = base;
    DrawBeacon(still, 0.0f);
    Anim aaf(kBeaconW, kBeaconH, kBeaconX, kBeaconY, 12);
    const Pixels decoded = state;
    const int frames = 48;
    for (int k = 1; k <= frames; ++k) {
        Canvas f = base;
        DrawBeacon(f, float(k % 16) / 16.0f);
        Pixels t = (k == frames) ? decoded : Target(f, still, decoded, kBeaconX, kBeaconY, kBeaconW, kBeaconH);
        aaf.Frame(AAF_FRAME_DELTA, EncodeDelta(state, t, kBeaconW, kBeaconH));
        state = t;
    }
    return aaf.Write(dir + "beacon.aaf");
}

bool ConsoleLights(const std::string& root)
{
    // Console LEDs blinking in a 16-step pattern at 4 frames a second, looped.
    const std::string dir = root + "/gamedata/scenes/spaceport/control/";
    Pixels state;
    if (!DecodedRegion(dir + "control.jpg", kLedsX, kLedsY, kLedsW, kLedsH, state)) return false;
    Canvas still;
    DrawControl(still);
    const Pixels decoded = state;
    Anim aaf(kLedsW, kLedsH, kLedsX, kLedsY, 4);
    uint32_t seed = 2024;
    const int frames = 16;
    for (int k = 0; k < frames; ++k) {
        unsigned pattern = 0;
        for (int i = 0; i < kLedCols * kLedRows; ++i)
            if (Rand01(seed) > 0.45f) pattern |= 1u << i;
        pattern |= (1u << (k % kLedCols));  // a running light along the top row
        if (k == frames - 1) pattern = 0x5a5a5a;  // ends as the still shows it
        Canvas f;
        f = still;
        // Redraw only the LED panel over the still.
        FillRect(f, float(kLedsX), float(kLedsY), float(kLedsX + kLedsW), float(kLedsY + kLedsH), hex(0x10161c));
        DrawConsoleLeds(f, pattern);
        Pixels t = (k == frames - 1) ? decoded : Target(f, still, decoded, kLedsX, kLedsY, kLedsW, kLedsH);
        aaf.Frame(AAF_FRAME_MBITMASK, EncodeBitmask(state, t, kLedsW, kLedsH));
        state = t;
    }
    return aaf.Write(dir + "lights.aaf");
}

// ------------------------------------------------------- take-off frames

void TakeoffFrame(Canvas& c, const Canvas& sky, int k, int frames)
{
    c = sky;
    float t = float(k) / (frames - 1);  // 0..1
    // Ignition for the first third, then lift and climb away.
    float ignite = std::clamp(t / 0.3f, 0.0f, 1.0f);
    float climb = std::clamp((t - 0.3f) / 0.7f, 0.0f, 1.0f);
    float ease = climb * climb;
    float shake = (t < 0.45f) ? std::sin(k * 2.7f) * 1.5f * ignite : 0;
    float s = 1.0f - 0.8f * ease;  // shrinks as it climbs away
    float cx = 160 + 60 * ease + shake, cy = 150 - 150 * ease;
    float tilt = -0.35f * ease;
    auto P = [&](float x, float y) {
        float ca = std::cos(tilt), sa = std::sin(tilt);
        return Pt{cx + s * (x * ca - y * sa), cy + s * (x * sa + y * ca)};
    };
    // Pad lights.
    for (int i = 0; i < 7; ++i) Glow(c, 40.0f + i * 40, 176, 2, i % 2 ? hex(0x60c0ff) : hex(0xffd070), 0.9f);
    // Exhaust: a growing cone of blue-white fire below the stern.
    float flame = ignite * (1 + 0.15f * std::sin(k * 1.9f));
    for (int i = 0; i < 14; ++i) {
        float u = i / 14.0f;
        Pt p = P(30 + u * 10, 22 + u * (40 + 60 * climb) * flame);
        Glow(c, p.x, p.y, s * (6 + 14 * u) * flame + 1, mix(hex(0xd0e8ff), hex(0xff8030), u), 0.55f * (1 - u) * flame);
    }
    // Dust rolling over the pad while the engines push.
    if (t < 0.7f) {
        float d = std::min(1.0f, ignite) * (1 - std::clamp((t - 0.45f) / 0.25f, 0.0f, 1.0f));
        for (int y = 150; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                float n = Fbm(x / 22.0f + k * 0.15f, y / 10.0f, 4, 66);
                float spread = std::exp(-std::pow((x - 160) / (40 + 140 * ignite), 2));
                float a = std::clamp((n - 0.45f) * 2.5f, 0.0f, 1.0f) * spread * d * std::clamp((y - 150) / 20.0f, 0.0f, 1.0f);
                c.blend(x, y, mix(hex(0x8a7a80), hex(0xffc090), 0.4f), a * 0.9f);
            }
    }
    // Hull.
    std::vector<Pt> hull;
    const float hx[] = {-60, -52, -35, -5, 25, 48, 58, 60, 52, 30, -10, -45};
    const float hy[] = {12, 0, -10, -16, -17, -12, -2, 10, 18, 22, 22, 18};
    for (int i = 0; i < 12; ++i) hull.push_back(P(hx[i], hy[i]));
    FillPoly(c, hull, hex(0x6a7080));
    std::vector<Pt> belly;
    for (int i : {0, 11, 10, 9, 8, 7}) belly.push_back(P(hx[i], hy[i]));
    belly.push_back(P(58, 8));
    belly.push_back(P(-55, 8));
    FillPoly(c, belly, hex(0x2a2c36));
    FillPoly(c, {P(-5, -16), P(25, -17), P(40, -32), P(34, -15)}, hex(0x5a6070));
    FillPoly(c, {P(-52, 0), P(-38, -9), P(-22, -10), P(-34, 2)}, hex(0x70d0ff));
    FillPoly(c, {P(-60, 12), P(-45, 18), P(-10, 22), P(-10, 19), P(-44, 15)}, hex(0xff9a5a), 0.6f);
    // Engine glow and nav lights.
    Pt e = P(60, 6);
    Glow(c, e.x, e.y, 6 * s + 2, hex(0x80c0ff), 0.5f + 0.5f * ignite);
    Pt n1 = P(-60, 12), n2 = P(40, -32);
    Glow(c, n1.x, n1.y, 2.5f, hex(0xff3030), (k / 3) % 2 ? 0.9f : 0.3f);
    Glow(c, n2.x, n2.y, 2.5f, hex(0x40ff60), (k / 3) % 2 ? 0.3f : 0.9f);
    // Pad lit by the flame.
    FillEllipse(c, 160 + shake, 182, 120 * ignite * (1 - climb) + 1, 10, hex(0xffb070), 0.25f * ignite * (1 - climb));
    // A last flash of light as it vanishes into the sky.
    if (t > 0.92f) Glow(c, cx, cy, 20, hex(0xffffff), (t - 0.92f) * 8);
}

}  // namespace

bool GenBackAnims(const std::string& root)
{
    bool ok = Beacon(root);
    return ConsoleLights(root) && ok;
}

bool GenTakeoffFrames(const std::string& workdir)
{
    Canvas sky(320, 200);
    VGradient(sky, 0, 0, 319, 170, {{0, hex(0x0a0a20)}, {0.5f, hex(0x3a1c4a)}, {0.8f, hex(0xa04a50)}, {1, hex(0xf0a060)}});
    uint32_t s = 7;
    for (int i = 0; i < 160; ++i) {
        float x = Rand01(s) * 320, y = Rand01(s) * 110;
        sky.addLight(int(x), int(y), hex(0xe0e8ff), 0.3f + 0.7f * Rand01(s) * (1 - y / 120));
    }
    std::vector<Pt> ridge = {{0, 172}};
    for (int x = 0; x <= 320; x += 4) ridge.push_back({float(x), 160 - Fbm(x / 50.0f, 1, 4, 5) * 22});
    ridge.push_back({320, 172});
    FillPoly(sky, ridge, hex(0x2a1a30));
    VGradient(sky, 0, 170, 319, 199, {{0, hex(0x3a2a3a)}, {1, hex(0x121018)}});
    // The tower on the left, the hangar on the right.
    FillRect(sky, 30, 80, 44, 172, hex(0x1e1a26));
    FillRect(sky, 20, 72, 54, 84, hex(0x2a2636));
    for (int i = 0; i < 4; ++i) sky.addLight(24 + i * 8, 78, hex(0x80e8ff), 0.9f);
    FillRect(sky, 240, 140, 310, 172, hex(0x241e2c));
    FillRect(sky, 262, 152, 290, 172, hex(0xffa050), 0.6f);
    const int frames = 48;
    bool ok = true;
    for (int k = 0; k < frames; ++k) {
        Canvas c;
        TakeoffFrame(c, sky, k, frames);
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%03d.ppm", k);
        ok = WritePpm(c, workdir + name) && ok;
    }
    return ok;
}
