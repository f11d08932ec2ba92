// The places of the demo: a spaceport at dusk.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gen.h"

using namespace layout;

namespace {

const std::string kScenes = "/gamedata/scenes/spaceport/";

// ---------------------------------------------------------------- helpers

struct HGrad {
    float x0, x1;
    Rgb a, b;
};
Rgb HGradShader(float x, float, const void* ctx)
{
    const HGrad* g = static_cast<const HGrad*>(ctx);
    float t = std::clamp((x - g->x0) / std::max(1.0f, g->x1 - g->x0), 0.0f, 1.0f);
    return mix(g->a, g->b, t);
}

void HGradPoly(Canvas& c, const std::vector<Pt>& p, float x0, float x1, Rgb a, Rgb b, float alpha = 1)
{
    HGrad g{x0, x1, a, b};
    FillPolyShaded(c, p, HGradShader, &g, alpha);
}

void Stars(Canvas& c, int x0, int x1, int y0, int y1, int count, uint32_t seed, float fadeY)
{
    uint32_t s = seed;
    for (int i = 0; i < count; ++i) {
        float x = x0 + Rand01(s) * (x1 - x0);
        float y = y0 + Rand01(s) * (y1 - y0);
        float m = Rand01(s);
        float fade = std::clamp(1 - (y - y0) / std::max(1.0f, fadeY - y0), 0.0f, 1.0f);
        Rgb tint = mix(rgb(0.8f, 0.85f, 1), rgb(1, 0.9f, 0.75f), Rand01(s));
        float b = (0.25f + 0.75f * m * m) * fade;
        c.addLight(int(x), int(y), tint, b);
        if (m > 0.93f) Glow(c, x + 0.5f, y + 0.5f, 2.2f, tint, 0.5f * fade);
    }
}

// A lit window pane with a faint inner gradient.
void Window(Canvas& c, float x0, float y0, float x1, float y1, Rgb lit, float on)
{
    VGradPoly(c, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, y0, y1, scale(lit, 0.7f * on + 0.1f),
              scale(lit, 1.0f * on + 0.1f));
}

// ------------------------------------------------------------------- ramp

Rgb TarmacShader(float x, float y, const void*)
{
    float d = (y - kHorizon) / float(kRampH - kHorizon);  // 0 far .. 1 near
    Rgb far = hex(0x4a3448), near = hex(0x17161f);
    Rgb base = mix(far, near, std::pow(std::clamp(d, 0.0f, 1.0f), 0.55f));
    // Concrete texture stretched by perspective.
    float z = 1.0f / std::max(0.02f, d);
    float n = Fbm((x - 512) / (40.0f * z) * 4 + 100, z * 3.0f, 4, 77);
    return scale(base, 0.85f + 0.3f * n);
}

void DrawShip(Canvas& c)
{
    // Hull of the Kestrel: a lifting body, nose to the left.
    std::vector<Pt> hull = {{405, 372}, {430, 330}, {480, 292}, {560, 258}, {660, 240}, {760, 236},
                            {830, 244}, {868, 262}, {880, 300}, {874, 360}, {850, 402}, {780, 424},
                            {660, 432}, {540, 426}, {460, 408}};
    VGradPoly(c, hull, 236, 432, hex(0xa7aec0), hex(0x262833));
    // Sunset rim light along the lower left of the hull.
    std::vector<Pt> rim = {{405, 372}, {460, 408}, {540, 426}, {660, 432}, {660, 424}, {545, 416},
                           {468, 398}, {418, 366}};
    FillPoly(c, rim, hex(0xff9a5a), 0.55f);
    // Upper hull highlight.
    std::vector<Pt> top = {{480, 292}, {560, 258}, {660, 240}, {760, 236}, {830, 244}, {760, 250},
                           {660, 256}, {565, 274}};
    FillPoly(c, top, hex(0xdfe6f5), 0.35f);
    // Tail fin.
    std::vector<Pt> fin = {{760, 240}, {800, 170}, {830, 160}, {842, 168}, {835, 250}};
    VGradPoly(c, fin, 160, 250, hex(0x8a91a3), hex(0x3a3d4a));
    Text(c, 803, 190, 2.0f, "K7", hex(0xe0c050), 0.85f);
    // Panel lines.
    for (int i = 0; i < 7; ++i) {
        // From just below the upper hull line down to the belly.
        float x = 500 + i * 55;
        float top = x < 560 ? 292 - (x - 480) * 34 / 80 : (x < 660 ? 258 - (x - 560) * 18 / 100 : 240 - (x - 660) * 4 / 100);
        Line(c, x, top + 6, x - 12, 420, 1.2f, hex(0x1a1b22), 0.45f);
    }
    Line(c, 430, 340, 870, 320, 1.2f, hex(0x1a1b22), 0.4f);
    Text(c, 600, 330, 3.0f, "KESTREL", hex(0xd8d0b8), 0.75f);
    // Cockpit canopy, warm glow inside.
    std::vector<Pt> canopy = {{432, 330}, {470, 300}, {530, 282}, {548, 300}, {520, 320}, {470, 336}};
    VGradPoly(c, canopy, 282, 336, hex(0x6fd6ff), hex(0x1a4a6a));
    Glow(c, 500, 312, 30, hex(0x58c8ff), 0.35f);
    // Engines at the stern.
    for (int i = 0; i < 2; ++i) {
        float cy = 300 + i * 46;
        FillEllipse(c, 878, cy, 12, 19, hex(0x30323c));
        FillEllipse(c, 881, cy, 7, 13, hex(0x7ab8ff));
        Glow(c, 884, cy, 16, hex(0x5aa0ff), 0.6f);
    }
    // Landing legs.
    for (float lx : {520.0f, 820.0f}) {
        Line(c, lx, 410, lx - 18, 482, 7, hex(0x3b3e48));
        Line(c, lx, 410, lx + 14, 482, 5, hex(0x2c2e36));
        FillEllipse(c, lx - 2, 484, 26, 6, hex(0x202128));
    }
    // Hatch, open and lit.
    std::vector<Pt> hatch = {{636, 400}, {704, 400}, {708, 440}, {632, 440}};
    VGradPoly(c, hatch, 400, 440, hex(0xfff0c0), hex(0xffb060));
    Glow(c, 670, 430, 45, hex(0xffc070), 0.55f);
    // Navigation lights.
    Glow(c, 410, 372, 6, hex(0xff3030), 0.9f);
    Glow(c, 836, 160, 6, hex(0x40ff60), 0.9f);
}

void DrawRampWalk(Canvas& c)
{
    // The boarding ramp, from the hatch down towards the viewer.
    std::vector<Pt> deck = {{632, 440}, {708, 440}, {800, 768}, {520, 768}};
    VGradPoly(c, deck, 440, 768, hex(0x6a6470), hex(0x2a2830));
    // Tread lines, closer together far away.
    for (int i = 1; i < 24; ++i) {
        float t = std::pow(i / 24.0f, 1.6f);
        float y = 440 + t * 328;
        float xl = 632 + (520 - 632) * t, xr = 708 + (800 - 708) * t;
        Line(c, xl, y, xr, y, 0.6f + 1.8f * t, hex(0x1c1b22), 0.6f);
    }
    // Hazard stripes along both edges.
    for (int side = 0; side < 2; ++side) {
        float xa0 = side ? 708 : 632, xb0 = side ? 800 : 520;
        float wdir = side ? -1 : 1;
        for (int i = 0; i < 16; ++i) {
            float t0 = std::pow(i / 16.0f, 1.5f), t1 = std::pow((i + 0.5f) / 16.0f, 1.5f);
            float y0 = 440 + t0 * 328, y1 = 440 + t1 * 328;
            float x0 = xa0 + (xb0 - xa0) * t0, x1 = xa0 + (xb0 - xa0) * t1;
            float w0 = (4 + 18 * t0) * wdir, w1 = (4 + 18 * t1) * wdir;
            FillPoly(c, {{x0, y0}, {x0 + w0, y0}, {x1 + w1, y1}, {x1, y1}}, hex(0xe0b020), 0.85f);
        }
        // Hand rail on posts.
        for (int i = 0; i <= 6; ++i) {
            float t = std::pow(i / 6.0f, 1.3f);
            float x = xa0 + (xb0 - xa0) * t - wdir * 2, y = 440 + t * 328;
            float h = 10 + 70 * t;
            Line(c, x, y, x, y - h, 1 + 3 * t, hex(0x9a9aa8), 0.9f);
            // Edge lights.
            Glow(c, x, y - 1, 3 + 6 * t, side ? hex(0x60c0ff) : hex(0xffd070), 0.8f);
        }
        float xe = xb0 - wdir * 2;
        Line(c, xa0 - wdir * 2, 430, xe, 768 - 80, 2.5f, hex(0xb0b0c0), 0.8f);
    }
}

void DrawTower(Canvas& c)
{
    // Shaft with a gentle taper and a rim of sunset light on the right.
    std::vector<Pt> shaft = {{78, 470}, {152, 470}, {140, 150}, {90, 150}};
    HGradPoly(c, shaft, 78, 152, hex(0x2a2638), hex(0x6a4a5a));
    for (int i = 0; i < 9; ++i) {
        float y = 180 + i * 32;
        Window(c, 104, y, 126, y + 14, hex(0xffd890), (i % 3 == 1) ? 0.2f : 1.0f);
    }
    // Cab with wide windows.
    std::vector<Pt> cab = {{40, 150}, {190, 150}, {206, 112}, {24, 112}};
    VGradPoly(c, cab, 112, 150, hex(0x4a4660), hex(0x221f2e));
    for (int i = 0; i < 6; ++i) {
        float x = 34 + i * 27;
        Window(c, x, 118, x + 21, 140, hex(0x7fe8ff), 1.0f);
    }
    Glow(c, 115, 130, 70, hex(0x50d0ff), 0.25f);
    FillPoly(c, {{20, 112}, {210, 112}, {196, 102}, {34, 102}}, hex(0x1c1a26));
    // Antenna mast; the beacon sits on the cab roof (drawn separately).
    Line(c, 115, 100, 115, 30, 2.5f, hex(0x2a2834));
    Line(c, 100, 50, 130, 50, 1.5f, hex(0x2a2834));
    Glow(c, 115, 30, 5, hex(0xff3030), 0.9f);
    // Door at the foot.
    FillPoly(c, {{93, 410}, {137, 410}, {137, 470}, {93, 470}}, hex(0x151420));
    Window(c, 97, 414, 133, 468, hex(0xffe0a8), 0.9f);
    Glow(c, 115, 460, 40, hex(0xffc880), 0.4f);
    Text(c, 92, 396, 1.5f, "OPS", hex(0xd0f0ff), 0.9f);
}

void DrawHangar(Canvas& c)
{
    std::vector<Pt> body;
    for (int i = 0; i <= 20; ++i) {
        float a = 3.14159265f * i / 20;
        body.push_back({340 - 105 * std::cos(a), 345 - 90 * std::sin(a)});
    }
    body.push_back({445, 382});
    body.push_back({235, 382});
    VGradPoly(c, body, 255, 382, hex(0x574a5e), hex(0x23202c));
    for (int i = 1; i < 10; ++i) {
        float x = 235 + i * 21;
        Line(c, x, 300 - std::sin(3.14159f * i / 10) * 40, x, 382, 1, hex(0x1c1a24), 0.5f);
    }
    // Big door, half open, the lit bay behind it.
    FillPoly(c, {{300, 310}, {390, 310}, {390, 382}, {300, 382}}, hex(0x141219));
    Window(c, 318, 318, 384, 382, hex(0xffb060), 0.8f);
    Glow(c, 350, 372, 50, hex(0xffa050), 0.35f);
    Text(c, 305, 292, 1.6f, "CARGO 3", hex(0xf0d080), 0.9f);
}

void DrawBarHut(Canvas& c)
{
    std::vector<Pt> hut = {{880, 420}, {1020, 420}, {1020, 570}, {880, 570}};
    VGradPoly(c, hut, 420, 570, hex(0x4a3040), hex(0x1e1620));
    FillPoly(c, {{870, 420}, {1024, 420}, {1024, 408}, {880, 404}}, hex(0x2a2030));
    Window(c, 985, 470, 1015, 520, hex(0xff9060), 0.9f);
    FillPoly(c, {{925, 490}, {975, 490}, {975, 570}, {925, 570}}, hex(0x120c12));
    Window(c, 929, 494, 971, 568, hex(0xff8050), 0.8f);
    // Neon sign.
    Glow(c, 950, 448, 45, hex(0xff40c0), 0.45f);
    Text(c, 912, 434, 4.0f, "BAR", hex(0xffb0f0));
    Glow(c, 950, 448, 18, hex(0xff60d0), 0.35f);
    Glow(c, 950, 565, 40, hex(0xff8050), 0.35f);
}

void DrawCrateWithPda(Canvas& c)
{
    // Supply crate by the tower door with the player's handheld on it.
    FillPoly(c, {{175, 440}, {232, 440}, {232, 472}, {175, 472}}, hex(0x5a4630));
    FillPoly(c, {{175, 440}, {232, 440}, {240, 432}, {183, 432}}, hex(0x7a6040));
    FillPoly(c, {{232, 440}, {240, 432}, {240, 464}, {232, 472}}, hex(0x3a2c20));
    Line(c, 175, 456, 232, 456, 1.5f, hex(0x2a2014), 0.7f);
    DrawPdaIcon(c, 190, 418);
}

}  // namespace

void DrawPdaIcon(Canvas& c, float x, float y)
{
    // A 26 x 20 handheld: graphite body, glowing screen, button row.
    FillPoly(c, RoundRectPts(x, y, x + 26, y + 20, 3), hex(0x30343e));
    FillPoly(c, RoundRectPts(x + 1, y + 1, x + 25, y + 4, 1.5f), hex(0x5a606e), 0.8f);
    VGradPoly(c, {{x + 4, y + 3}, {x + 22, y + 3}, {x + 22, y + 13}, {x + 4, y + 13}}, y + 3, y + 13,
              hex(0x60f0d0), hex(0x208070));
    for (int i = 0; i < 4; ++i) FillEllipse(c, x + 6 + i * 4.7f, y + 16.5f, 1.4f, 1.4f, hex(0xd0d4e0));
    Glow(c, x + 13, y + 8, 10, hex(0x40ffd0), 0.35f);
}

void DrawBeacon(Canvas& c, float phase)
{
    // Rotating amber beacon: a dome whose bright side turns, casting a beam.
    float cx = kBeaconX + kBeaconW / 2.0f, cy = kBeaconY + 38;
    FillPoly(c, {{cx - 10, cy + 8}, {cx + 10, cy + 8}, {cx + 8, cy + 2}, {cx - 8, cy + 2}}, hex(0x2a2834));
    FillEllipse(c, cx, cy - 2, 8, 7, hex(0x7a4a10));
    float a = phase * 6.2831853f;
    float front = std::cos(a);  // 1 = facing the viewer
    float side = std::sin(a);
    FillEllipse(c, cx + side * 4, cy - 2, 4 + 3 * std::fabs(front), 5, hex(0xffc040), 0.5f + 0.5f * std::max(0.0f, front));
    // The beam: a long thin wedge sideways, strongest when it crosses the view.
    float len = 26 * std::fabs(side);
    if (len > 2) {
        float dir = side > 0 ? 1 : -1;
        for (int i = 0; i < 10; ++i) {
            float t = i / 10.0f;
            Glow(c, cx + dir * (6 + t * len), cy - 2 - t * 3, 3 + t * 4, hex(0xffb030), 0.45f * (1 - t));
        }
    }
    Glow(c, cx, cy - 2, 10, hex(0xffa020), 0.3f + 0.6f * std::max(0.0f, front));
}

void DrawRamp(Canvas& c)
{
    c = Canvas(kRampW, kRampH);
    // Sky: deep indigo to a burning horizon.
    VGradient(c, 0, 0, kRampW - 1, kHorizon, {{0, hex(0x070818)}, {0.35f, hex(0x1b1640)}, {0.62f, hex(0x4a2355)},
                                              {0.82f, hex(0x9a3e55)}, {0.94f, hex(0xe07a45)}, {1.0f, hex(0xf8c070)}});
    Stars(c, 0, kRampW, 0, kHorizon - 40, 900, 1234, kHorizon - 60);
    // Thin clouds lit from below.
    for (int y = 150; y < kHorizon - 10; ++y)
        for (int x = 0; x < kRampW; ++x) {
            float n = Fbm(x / 160.0f, y / 18.0f, 4, 99);
            float band = std::exp(-std::pow((y - 255) / 45.0f, 2));
            float a = std::clamp((n - 0.55f) * 3.0f, 0.0f, 1.0f) * band;
            if (a > 0) c.blend(x, y, mix(hex(0x5a2a50), hex(0xff9a70), (y - 150) / 180.0f), a * 0.6f);
        }
    // A crescent moon.
    FillEllipse(c, 470, 70, 16, 16, hex(0xf0ead8));
    FillEllipse(c, 477, 66, 15, 15, hex(0x0b0b20));
    Glow(c, 468, 72, 30, hex(0x8090c0), 0.18f);
    // Setting sun behind the mountains.
    Glow(c, 640, kHorizon + 5, 140, hex(0xff8040), 0.5f);
    Glow(c, 640, kHorizon + 5, 40, hex(0xffe0a0), 0.7f);
    // Mountain ridges.
    for (int layer = 0; layer < 2; ++layer) {
        std::vector<Pt> ridge;
        ridge.push_back({0, float(kHorizon + 2)});
        for (int x = 0; x <= kRampW; x += 8) {
            float n = Fbm(x / (layer ? 90.0f : 200.0f), 3.0f + layer, 5, 500 + layer);
            ridge.push_back({float(x), kHorizon - (layer ? 8 : 20) - n * (layer ? 26 : 48)});
        }
        ridge.push_back({float(kRampW), float(kHorizon + 2)});
        VGradPoly(c, ridge, kHorizon - 70, kHorizon, layer ? hex(0x3a2038) : hex(0x4a2a48),
                  layer ? hex(0x24162a) : hex(0x3a2240));
    }
    // Far city skyline with lit windows.
    uint32_t s = 42;
    for (int x = 440; x < kRampW; x += 6 + int(Rand01(s) * 10)) {
        float h = 6 + Rand01(s) * 26, w = 5 + Rand01(s) * 12;
        FillRect(c, float(x), kHorizon - h, x + w, float(kHorizon + 1), hex(0x1a1222));
        for (int k = 0; k < int(h / 4); ++k)
            if (Rand01(s) > 0.5f) c.addLight(int(x + 1 + Rand01(s) * (w - 2)), int(kHorizon - h + 2 + k * 4), hex(0xffd080), 0.8f);
    }
    // Tarmac in perspective.
    FillPolyShaded(c, {{0, float(kHorizon)}, {float(kRampW), float(kHorizon)}, {float(kRampW), float(kRampH)}, {0, float(kRampH)}},
                   TarmacShader, nullptr);
    // Sky reflected in the wet concrete near the horizon.
    for (int y = kHorizon; y < kHorizon + 60; ++y)
        for (int x = 0; x < kRampW; ++x) {
            float a = 0.35f * (1 - (y - kHorizon) / 60.0f);
            c.blend(x, y, c.get(x, 2 * kHorizon - y), a);
        }
    // Field markings converging on the vanishing point.
    const float vx = 560, vy = kHorizon;
    for (int i = -6; i <= 6; ++i) {
        float bx = vx + i * 260;
        Line(c, vx + i * 8, vy + 6, bx, float(kRampH), 1 + std::abs(i) * 0.1f, hex(0x8a7a90), 0.22f);
    }
    for (int k = 1; k < 12; ++k) {
        float y = vy + 4 + std::pow(k / 12.0f, 2.0f) * (kRampH - vy);
        Line(c, 0, y, float(kRampW), y, 0.6f + k * 0.15f, hex(0x8a7a90), 0.12f);
    }
    // Yellow taxi line sweeping to the ship.
    for (int i = 0; i < 26; ++i) {
        float t0 = i / 26.0f, t1 = (i + 0.55f) / 26.0f;
        auto P = [](float t) { return Pt{60 + t * 560 + std::sin(t * 3) * 40, 720 - t * 230}; };
        Pt a = P(t0), b = P(t1);
        Line(c, a.x, a.y, b.x, b.y, 2 + 4 * (1 - t0), hex(0xe8c030), 0.7f);
    }
    DrawHangar(c);
    DrawTower(c);
    // Floodlight pole with its cone of light.
    Line(c, 262, 600, 262, 190, 4, hex(0x1a1820));
    FillPoly(c, {{246, 186}, {278, 186}, {274, 196}, {250, 196}}, hex(0x2a2830));
    LightCone(c, 262, 196, 6, 420, 0.45f, hex(0xfff0d0), 0.22f);
    Glow(c, 262, 194, 14, hex(0xfff4e0), 0.9f);
    FillEllipse(c, 262, 602, 80, 14, hex(0xfff0d0), 0.08f);
    // A small neon sign on the pole pointing the way to the bar.
    FillPoly(c, RoundRectPts(190, 288, 256, 312, 4), hex(0x1a1020));
    Line(c, 256, 300, 262, 300, 3, hex(0x1a1820));
    Text(c, 196, 294, 2.0f, "BAR", hex(0xffa0e8));
    FillPoly(c, {{236, 293}, {250, 300}, {236, 307}}, hex(0xffa0e8));
    Glow(c, 223, 300, 26, hex(0xff40c0), 0.3f);
    DrawShip(c);
    // Ground light pools and the ship's shadow.
    FillEllipse(c, 650, 488, 250, 22, hex(0x0a0a10), 0.45f);
    FillEllipse(c, 670, 470, 90, 20, hex(0xffc070), 0.12f);
    DrawRampWalk(c);
    DrawBarHut(c);
    DrawCrateWithPda(c);
    // Foreground cargo containers at the lower left.
    VGradPoly(c, {{0, 600}, {210, 600}, {230, 620}, {230, 768}, {0, 768}}, 600, 768, hex(0x35506a), hex(0x101820));
    for (int i = 0; i < 11; ++i) Line(c, 8.0f + i * 20, 612, 8.0f + i * 20, 768, 2, hex(0x0c1218), 0.6f);
    FillPoly(c, {{0, 600}, {210, 600}, {230, 620}, {20, 620}}, hex(0x4a6a86));
    Text(c, 30, 650, 4, "TPS-07", hex(0xd8dde8), 0.7f);
    Grain(c, 0, kHorizon, kRampW - 1, kRampH - 1, 0.06f, 0.7f, 5);
    Vignette(c, 0.35f);
}

// ---------------------------------------------------------- control room

void DrawConsoleLeds(Canvas& c, unsigned pattern)
{
    // A grid of small LEDs on the console panel; bit i lights LED i.
    const Rgb colours[4] = {hex(0x40ff80), hex(0xffb030), hex(0xff4040), hex(0x40c0ff)};
    for (int r = 0; r < kLedRows; ++r)
        for (int k = 0; k < kLedCols; ++k) {
            int i = r * kLedCols + k;
            float x = kLedsX + 10 + k * 19.5f, y = kLedsY + 9 + r * 14;
            Rgb col = colours[(i * 7 + r) % 4];
            bool on = pattern & (1u << i);
            FillEllipse(c, x, y, 3.2f, 3.2f, on ? col : scale(col, 0.18f));
            if (on) Glow(c, x, y, 5, col, 0.55f);
        }
}

void DrawControl(Canvas& c, bool cleared, bool fansOff)
{
    c = Canvas(640, 480);
    // Back wall of brushed panels.
    VGradient(c, 0, 0, 639, 479, {{0, hex(0x1a2630)}, {0.6f, hex(0x2a3a44)}, {1, hex(0x0e141a)}});
    Grain(c, 0, 0, 639, 479, 0.08f, 0.25f, 11);
    for (int x = 0; x < 640; x += 80) Line(c, float(x), 0, float(x), 480, 1.5f, hex(0x0c1218), 0.6f);
    // Ceiling light strips.
    for (int i = 0; i < 3; ++i) {
        float x = 150 + i * 170;
        FillRect(c, x, 8, x + 110, 14, hex(0xe8f4ff));
        LightCone(c, x + 55, 14, 55, 120, 0.3f, hex(0xc0e0ff), 0.12f);
    }
    // The big window onto the field.
    const float wx0 = 120, wy0 = 40, wx1 = 540, wy1 = 240;
    Canvas sky(640, 480);
    VGradient(sky, 0, 0, 639, 260, {{0, hex(0x141438)}, {0.55f, hex(0x5a2858)}, {0.85f, hex(0xd06848)}, {1, hex(0xf0b070)}});
    for (int y = int(wy0); y < int(wy1); ++y)
        for (int x = int(wx0); x < int(wx1); ++x) c.at(x, y) = sky.at(x, y);
    Stars(c, int(wx0), int(wx1), int(wy0), 150, 120, 77, 160);
    // Field seen through the glass: horizon, the Kestrel far away.
    FillRect(c, wx0, 200, wx1, wy1, hex(0x2a2030));
    std::vector<Pt> ship = {{300, 200}, {320, 186}, {360, 180}, {400, 182}, {412, 192}, {404, 202}, {310, 204}};
    FillPoly(c, ship, hex(0x1a1820));
    Glow(c, 356, 203, 10, hex(0xffc070), 0.6f);
    for (int i = 0; i < 8; ++i) Glow(c, 140.0f + i * 52, 212, 2.5f, i % 2 ? hex(0x60c0ff) : hex(0xffd070), 0.9f);
    // Reflections on the glass.
    FillPoly(c, {{160, 40}, {220, 40}, {150, 240}, {90, 240}}, hex(0xffffff), 0.05f);
    FillPoly(c, {{380, 40}, {400, 40}, {330, 240}, {310, 240}}, hex(0xffffff), 0.04f);
    // Window frame and mullions.
    for (float x : {wx0, 260.0f, 400.0f, wx1}) FillRect(c, x - 5, wy0 - 6, x + 5, wy1 + 6, hex(0x0c1016));
    FillRect(c, wx0 - 5, wy0 - 8, wx1 + 5, wy0, hex(0x0c1016));
    FillRect(c, wx0 - 5, wy1, wx1 + 5, wy1 + 8, hex(0x0c1016));
    // Door on the left wall, in perspective.
    VGradPoly(c, {{10, 110}, {92, 130}, {92, 420}, {10, 450}}, 110, 450, hex(0x3a4a56), hex(0x1a2228));
    FillPoly(c, {{22, 125}, {82, 140}, {82, 410}, {22, 435}}, hex(0x24303a));
    Line(c, 52, 133, 52, 423, 2, hex(0x0e1418), 0.8f);
    Glow(c, 74, 270, 4, hex(0x40ff80), 0.9f);
    Text(c, 24, 95, 1.6f, "EXIT", hex(0x60ff90), 0.9f);
    // Console desk across the room.
    VGradPoly(c, {{0, 330}, {640, 330}, {640, 480}, {0, 480}}, 330, 480, hex(0x3a4650), hex(0x12181e));
    VGradPoly(c, {{20, 300}, {620, 300}, {640, 336}, {0, 336}}, 300, 336, hex(0x5a6a78), hex(0x34404a));
    Line(c, 0, 336, 640, 336, 2, hex(0x8aa0b0), 0.5f);
    // LED panel (animated) and a switch bank.
    FillRect(c, float(kLedsX), float(kLedsY), float(kLedsX + kLedsW), float(kLedsY + kLedsH), hex(0x10161c));
    DrawConsoleLeds(c, 0x5a5a5a);
    // The fan switches on their plate: levers up and a green "ON" while the
    // fans run, levers down and a red "OFF" when they are off (the
    // Switches item draws the second over the first).
    FillPoly(c, RoundRectPts(58, 397, 280, 423, 4), hex(0x2c343c));
    Line(c, 60, 397.5f, 278, 397.5f, 1, hex(0x6a7884), 0.6f);
    for (int i = 0; i < 8; ++i) {
        float x = 64 + i * 22;
        FillRect(c, x, 400, x + 14, 420, hex(0x141a20));
        FillRect(c, x + 4, fansOff ? 410.0f : 402.0f, x + 10, fansOff ? 418.0f : 410.0f, hex(0xd0d8e0));
        FillRect(c, x + 4, fansOff ? 416.0f : 402.0f, x + 10, fansOff ? 418.0f : 404.0f, hex(0xffffff));
    }
    const Rgb lamp = fansOff ? hex(0xff4a3a) : hex(0x50ff80);
    const char* state = fansOff ? "OFF" : "ON";
    Text(c, 260 - TextWidth(state, 1.6f) / 2, 404, 1.6f, state, lamp);
    Glow(c, 260, 410, 8, lamp, 0.25f);
    // Terminal: a CRT with a green screen of text.
    VGradPoly(c, {{396, 246}, {564, 246}, {572, 362}, {388, 362}}, 246, 362, hex(0x4a5560), hex(0x262e36));
    VGradPoly(c, {{410, 258}, {550, 258}, {552, 348}, {408, 348}}, 258, 348, hex(0x0a3a20), hex(0x062010));
    // Its text reads the clearance once it is granted (the Terminal item).
    const char* lines[] = {"PORT OPS  V2.3", "> LOG", cleared ? "KESTREL  CLEARED" : "KESTREL  HOLD", "GATE 7   OPEN",
                           cleared ? "CLEARANCE: GRANTED" : "CLEARANCE: --", "> _"};
    for (int i = 0; i < 6; ++i) Text(c, 416, 264.0f + i * 13, 1.2f, lines[i], hex(0x70ff90), 0.95f);
    Glow(c, 480, 303, 70, hex(0x30ff70), 0.18f);
    FillPoly(c, {{440, 362}, {520, 362}, {530, 372}, {430, 372}}, hex(0x1a2026));
    // Keyboard.
    FillPoly(c, {{420, 380}, {548, 380}, {560, 410}, {408, 410}}, hex(0x2a323a));
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 12; ++k)
            FillRect(c, 416.0f + k * 11 + r * 2, 384.0f + r * 8, 424.0f + k * 11 + r * 2, 390.0f + r * 8, hex(0x5a646e));
    // A mug.
    FillRect(c, 320, 378, 338, 400, hex(0xa03028));
    FillEllipse(c, 329, 378, 9, 3, hex(0x301010));
    DrawPdaIcon(c, 592, 438);
    Vignette(c, 0.45f);
}

// -------------------------------------------------------------- cargo bay

namespace {

Rgb FloorShader(float x, float y, const void*)
{
    float d = (y - 240) / 240.0f;
    float z = 1.0f / std::max(0.05f, d);
    float u = (x - 320) / 320.0f * z;
    float seam = (std::fabs(std::fmod(u * 2 + 100.5f, 1.0f) - 0.5f) < 0.02f * z ||
                  std::fabs(std::fmod(z * 1.2f, 1.0f) - 0.5f) < 0.03f * z) ? 0.7f : 1.0f;
    float n = Fbm(u * 3 + 40, z * 3, 4, 31);
    Rgb base = mix(hex(0x3a3430), hex(0x5a5048), n);
    return scale(base, seam * (0.45f + 0.55f * std::min(1.0f, d * 1.4f)));
}

void Crate(Canvas& c, float x, float y, float w, float h, float depth, Rgb tone)
{
    FillRect(c, x, y, x + w, y + h, tone);
    FillPoly(c, {{x, y}, {x + w, y}, {x + w + depth, y - depth * 0.6f}, {x + depth, y - depth * 0.6f}}, scale(tone, 1.3f));
    FillPoly(c, {{x + w, y}, {x + w + depth, y - depth * 0.6f}, {x + w + depth, y + h - depth * 0.6f}, {x + w, y + h}}, scale(tone, 0.6f));
    Line(c, x, y, x + w, y + h, 2, scale(tone, 0.7f), 0.6f);
    Line(c, x + w, y, x, y + h, 2, scale(tone, 0.7f), 0.6f);
    FillRect(c, x, y, x + w, y + 3, scale(tone, 0.75f));
    FillRect(c, x, y + h - 3, x + w, y + h, scale(tone, 0.75f));
}

// The small crate that holds the keycard: lid closed, open and empty, or open with the card.
void ItemCrate(Canvas& c, int state)
{
    // Everything that differs between the states (the open lid reaches
    // x + w + d + 4) must lie inside the item's rectangle, 400,286-520,430:
    // what sticks out comes from the background and stays in every state.
    const float x = 402, y = 352, w = 96, h = 70, d = 16;
    Rgb tone = hex(0x4a6a8a);
    FillEllipse(c, x + w / 2 + 8, y + h + 2, 70, 10, hex(0x000000), 0.45f);
    FillRect(c, x, y, x + w, y + h, tone);
    FillPoly(c, {{x + w, y}, {x + w + d, y - d * 0.6f}, {x + w + d, y + h - d * 0.6f}, {x + w, y + h}}, scale(tone, 0.55f));
    for (int i = 0; i < 4; ++i) Line(c, x + 12 + i * 24, y + 8, x + 12 + i * 24, y + h - 6, 3, scale(tone, 0.7f), 0.7f);
    Text(c, x + 10, y + 28, 1.6f, "AUTH", hex(0xf0f0f0), 0.8f);
    if (state == 0) {
        // Closed lid.
        FillPoly(c, {{x, y}, {x + w, y}, {x + w + d, y - d * 0.6f}, {x + d, y - d * 0.6f}}, scale(tone, 1.35f));
        Glow(c, x + w - 8, y + 12, 3, hex(0xff3030), 0.9f);
        return;
    }
    // Open: dark inside, lid tilted back.
    FillPoly(c, {{x + 3, y}, {x + w - 3, y}, {x + w + d - 4, y - d * 0.6f + 2}, {x + d + 2, y - d * 0.6f + 2}}, hex(0x0e1014));
    VGradPoly(c, {{x + d, y - d * 0.6f}, {x + w + d, y - d * 0.6f}, {x + w + d + 4, y - 60}, {x + d + 4, y - 60}}, y - 60,
              y - d * 0.6f, scale(tone, 1.5f), scale(tone, 1.0f));
    Glow(c, x + w - 8, y + 12, 3, hex(0x30ff60), 0.9f);
    if (state == 2) {
        // The keycard, tilted in the straw, catching the lamp light.
        std::vector<Pt> card = {{x + 30, y - 14}, {x + 66, y - 20}, {x + 70, y - 2}, {x + 34, y + 4}};
        VGradPoly(c, card, y - 20, y + 4, hex(0xf0f4ff), hex(0x8aa0c0));
        FillPoly(c, {{x + 36, y - 12}, {x + 48, y - 14}, {x + 50, y - 6}, {x + 38, y - 4}}, hex(0xd0a030));
        FillRect(c, x + 54, y - 12, x + 66, y - 10, hex(0x304060));
        Glow(c, x + 50, y - 8, 26, hex(0x80c0ff), 0.35f);
    }
}

void DrawCargoBase(Canvas& c)
{
    c = Canvas(640, 480);
    // Corrugated walls.
    VGradient(c, 0, 0, 639, 260, {{0, hex(0x141418)}, {0.5f, hex(0x2a2a30)}, {1, hex(0x3a3634)}});
    for (int x = 0; x < 640; x += 7) {
        float k = 0.85f + 0.3f * std::sin(x * 0.9f);
        for (int y = 30; y < 260; ++y) c.at(x, y) = scale(c.at(x, y), k);
    }
    Grain(c, 0, 0, 639, 260, 0.1f, 0.15f, 17);
    // Roof trusses.
    for (int i = 0; i < 6; ++i) {
        float y = 20 + i * 10;
        Line(c, 0, y * 1.0f, 640, y * 1.0f, 3 - i * 0.3f, hex(0x0c0c10), 0.8f);
        for (int k = 0; k < 12; ++k) Line(c, k * 56.0f, y, k * 56.0f + 28, y + 10, 1.5f, hex(0x0c0c10), 0.6f);
    }
    // Floor in perspective.
    FillPolyShaded(c, {{0, 240}, {640, 240}, {640, 480}, {0, 480}}, FloorShader, nullptr);
    // Back door open to the dusk outside.
    VGradPoly(c, {{250, 140}, {390, 140}, {390, 262}, {250, 262}}, 140, 262, hex(0x5a2a50), hex(0xf09050));
    FillRect(c, 250, 240, 390, 262, hex(0x2a2030));
    FillPoly(c, {{300, 238}, {330, 230}, {352, 238}}, hex(0x1a1820));
    FillRect(c, 244, 134, 396, 140, hex(0x1a1a20));
    FillRect(c, 244, 134, 250, 262, hex(0x1a1a20));
    FillRect(c, 390, 134, 396, 262, hex(0x1a1a20));
    FillPoly(c, {{250, 262}, {390, 262}, {520, 480}, {120, 480}}, hex(0xff9050), 0.08f);
    // Crate stacks.
    Crate(c, 30, 300, 120, 110, 30, hex(0x6a5232));
    Crate(c, 40, 200, 100, 100, 26, hex(0x7a6040));
    Crate(c, 170, 330, 80, 70, 20, hex(0x5a4a30));
    Crate(c, 540, 260, 100, 150, 10, hex(0x355a40));
    Crate(c, 470, 220, 60, 60, 14, hex(0x6a5232));
    Text(c, 550, 300, 2, "FRAGILE", hex(0xe0e0d0), 0.6f);
    // Hanging lamps.
    for (float lx : {160.0f, 470.0f}) {
        Line(c, lx, 60, lx, 110, 1.5f, hex(0x101014));
        FillPoly(c, {{lx - 16, 122}, {lx + 16, 122}, {lx + 8, 108}, {lx - 8, 108}}, hex(0x3a3a40));
        LightCone(c, lx, 122, 16, 360, 0.55f, hex(0xffe0b0), 0.2f);
        Glow(c, lx, 122, 10, hex(0xfff0d0), 0.9f);
    }
    // Yellow safety line.
    Line(c, 60, 470, 250, 262, 4, hex(0xd0b020), 0.5f);
    DrawPdaIcon(c, 592, 438);
    Vignette(c, 0.45f);
}

// ---------------------------------------------------------------- the bar

void DrawBartender(Canvas& c)
{
    const float cx = 320;
    // Torso: white shirt, dark waistcoat.
    VGradPoly(c, {{cx - 52, 210}, {cx + 52, 210}, {cx + 60, 310}, {cx - 60, 310}}, 210, 310, hex(0xe8e4dc), hex(0xa8a49c));
    FillPoly(c, {{cx - 52, 212}, {cx - 14, 212}, {cx - 4, 310}, {cx - 60, 310}}, hex(0x2a1a20));
    FillPoly(c, {{cx + 52, 212}, {cx + 14, 212}, {cx + 4, 310}, {cx + 60, 310}}, hex(0x2a1a20));
    for (int i = 0; i < 3; ++i) FillEllipse(c, cx - 9, 240.0f + i * 18, 2, 2, hex(0xd0b060));
    // Arms resting on the counter, one holding a glass; rounded shoulders
    // and a shaded underside give the sleeves some volume.
    Line(c, cx - 50, 222, cx - 78, 296, 22, hex(0xd8d4cc));
    Line(c, cx + 50, 222, cx + 80, 280, 22, hex(0xd8d4cc));
    Line(c, cx - 58, 228, cx - 86, 294, 6, hex(0x9a968e), 0.6f);
    Line(c, cx + 58, 228, cx + 88, 276, 6, hex(0x9a968e), 0.6f);
    FillEllipse(c, cx - 47, 222, 14, 13, hex(0xdcd8d0));
    FillEllipse(c, cx + 47, 222, 14, 13, hex(0xd0ccc4));
    FillPoly(c, {{cx - 52, 212}, {cx - 14, 212}, {cx - 24, 246}, {cx - 50, 236}}, hex(0x2a1a20));
    FillPoly(c, {{cx + 52, 212}, {cx + 14, 212}, {cx + 24, 246}, {cx + 50, 236}}, hex(0x2a1a20));
    // Collar.
    FillPoly(c, {{cx - 12, 204}, {cx, 214}, {cx - 16, 216}}, hex(0xf4f0e8));
    FillPoly(c, {{cx + 12, 204}, {cx, 214}, {cx + 16, 216}}, hex(0xf4f0e8));
    // Bow tie.
    FillPoly(c, {{cx - 12, 206}, {cx, 212}, {cx - 12, 218}}, hex(0x8a1020));
    FillPoly(c, {{cx + 12, 206}, {cx, 212}, {cx + 12, 218}}, hex(0x8a1020));
    FillEllipse(c, cx - 80, 300, 12, 9, hex(0xc89a7a));
    FillEllipse(c, cx + 84, 284, 12, 10, hex(0xc89a7a));
    VGradPoly(c, {{cx + 76, 250}, {cx + 96, 250}, {cx + 93, 282}, {cx + 79, 282}}, 250, 282, hex(0xc0e8ff), hex(0x6090b0), 0.7f);
    FillRect(c, cx + 86, 252, cx + 90, 280, hex(0xffffff), 0.5f);
    // Neck and head.
    FillRect(c, cx - 11, 184, cx + 11, 210, hex(0xb8866a));
    FillEllipse(c, cx, 208, 14, 5, hex(0x9a6a52), 0.6f);
    FillEllipse(c, cx, 160, 30, 36, hex(0xd0a080));
    FillEllipse(c, cx + 8, 166, 18, 26, hex(0xb08060), 0.35f);  // shading, lit from the left
    // Hair and ears.
    FillPoly(c, {{cx - 31, 150}, {cx - 28, 126}, {cx - 10, 116}, {cx + 14, 117}, {cx + 30, 130}, {cx + 31, 150},
                 {cx + 24, 136}, {cx - 22, 134}},
             hex(0x3a2418));
    FillEllipse(c, cx - 30, 162, 5, 9, hex(0xc09070));
    FillEllipse(c, cx + 30, 162, 5, 9, hex(0xb08060));
    // Eyes, brows, nose, moustache.
    FillEllipse(c, cx - 11, 157, 4, 2.5f, hex(0xffffff));
    FillEllipse(c, cx + 11, 157, 4, 2.5f, hex(0xffffff));
    FillEllipse(c, cx - 10, 157, 2, 2, hex(0x203040));
    FillEllipse(c, cx + 12, 157, 2, 2, hex(0x203040));
    Line(c, cx - 17, 149, cx - 5, 148, 2.5f, hex(0x3a2418));
    Line(c, cx + 5, 148, cx + 17, 149, 2.5f, hex(0x3a2418));
    FillPoly(c, {{cx - 2, 158}, {cx + 3, 172}, {cx - 4, 173}}, hex(0xa07050));
    FillPoly(c, {{cx - 18, 182}, {cx - 6, 176}, {cx, 179}, {cx + 6, 176}, {cx + 18, 182}, {cx + 6, 181}, {cx, 183},
                 {cx - 6, 181}},
             hex(0x3a2418));
    Line(c, cx - 6, 188, cx + 6, 188, 1.5f, hex(0x7a3a30));
    // Warm key light from the lamps above.
    Glow(c, cx - 20, 130, 60, hex(0xffa060), 0.12f);
}

void DrawBarScene(Canvas& c, int record)
{
    c = Canvas(640, 480);
    VGradient(c, 0, 0, 639, 479, {{0, hex(0x1a0a10)}, {0.45f, hex(0x3a1a1c)}, {1, hex(0x0a0608)}});
    Grain(c, 0, 0, 639, 300, 0.12f, 0.08f, 23);
    // Wood panelling.
    for (int x = 0; x < 640; x += 46) Line(c, float(x), 60, float(x), 300, 2, hex(0x120608), 0.6f);
    // Neon sign.
    Glow(c, 320, 50, 120, hex(0xff3090), 0.25f);
    Text(c, 200, 34, 3.5f, "RUSTY THRUSTER", hex(0xffb0e0));
    Glow(c, 320, 47, 40, hex(0xff60c0), 0.3f);
    // Shelves with bottles behind the bartender.
    uint32_t s = 9;
    for (int shelf = 0; shelf < 2; ++shelf) {
        float y = 110 + shelf * 60;
        FillRect(c, 120, y, 520, y + 5, hex(0x5a3420));
        for (float x = 128; x < 510; x += 14 + Rand01(s) * 8) {
            if (x > 262 && x < 378 && shelf == 1) continue;
            float h = 24 + Rand01(s) * 22, w = 7 + Rand01(s) * 5;
            Rgb glass = mix(hex(0x40a060), hex(0xd07020), Rand01(s));
            if (Rand01(s) > 0.7f) glass = hex(0x3060c0);
            VGradPoly(c, {{x, y - h + 10}, {x + w, y - h + 10}, {x + w, y}, {x, y}}, y - h, y, scale(glass, 1.4f), scale(glass, 0.6f), 0.9f);
            FillRect(c, x + w / 2 - 1.5f, y - h, x + w / 2 + 1.5f, y - h + 10, scale(glass, 0.8f), 0.9f);
            FillRect(c, x + 1, y - h + 12, x + 2.5f, y - 4, hex(0xffffff), 0.35f);
        }
        Glow(c, 320, y - 20, 160, hex(0xffa050), 0.06f);
    }
    // Hanging lamps.
    for (float lx : {180.0f, 460.0f}) {
        Line(c, lx, 0, lx, 78, 1.5f, hex(0x0a0406));
        FillEllipse(c, lx, 84, 18, 9, hex(0xd08030));
        Glow(c, lx, 90, 60, hex(0xffa050), 0.4f);
        LightCone(c, lx, 92, 18, 260, 0.35f, hex(0xffb060), 0.1f);
    }
    DrawBartender(c);
    // Counter with a polished top.
    VGradPoly(c, {{40, 300}, {600, 300}, {630, 322}, {10, 322}}, 300, 322, hex(0xb07040), hex(0x6a3a1c));
    VGradPoly(c, {{10, 322}, {630, 322}, {630, 420}, {10, 420}}, 322, 420, hex(0x4a2412), hex(0x1e0c06));
    for (int x = 30; x < 630; x += 60) Line(c, float(x), 326, float(x), 418, 2, hex(0x150804), 0.6f);
    Line(c, 40, 301, 600, 301, 1.5f, hex(0xffd0a0), 0.6f);
    // Glasses on the counter.
    for (float gx : {150.0f, 470.0f}) {
        VGradPoly(c, {{gx, 284}, {gx + 16, 284}, {gx + 13, 306}, {gx + 3, 306}}, 284, 306, hex(0xffe080), hex(0xa06010), 0.8f);
        Glow(c, gx + 8, 296, 12, hex(0xffc060), 0.3f);
    }
    // Stools.
    for (float sx : {120.0f, 320.0f, 520.0f}) {
        FillEllipse(c, sx, 432, 40, 10, hex(0x8a1a1a));
        FillRect(c, sx - 4, 440, sx + 4, 480, hex(0x6a6a70));
    }
    // Jukebox on the right.
    std::vector<Pt> jb = RoundRectPts(530, 170, 610, 380, 30);
    VGradPoly(c, jb, 170, 380, hex(0x8a2a7a), hex(0x2a0a28));
    VGradPoly(c, RoundRectPts(542, 186, 598, 260, 24), 186, 260, hex(0xffd060), hex(0xff6020));
    for (int i = 0; i < 5; ++i)
        FillRect(c, 546, 274.0f + i * 14, 594, 282.0f + i * 14, (i + record) % 2 ? hex(0x40e0ff) : hex(0xff60d0));
    Glow(c, 570, 230, 60, hex(0xff8040), 0.3f);
    // The display shows the chosen record: A1 the theme, B2 the bar tune
    // (the Jukebox item draws B2 over the background's A1).
    const char* side = record ? "B2" : "A1";
    const char* tune = record ? "BAR TUNE" : "THEME";
    Text(c, 570 - TextWidth(side, 3.5f) / 2, 204, 3.5f, side, hex(0x3a0a20), 0.9f);
    Text(c, 570 - TextWidth(tune, 1.0f) / 2, 240, 1.0f, tune, hex(0x3a0a20), 0.9f);
    // Door back to the field, on the left.
    VGradPoly(c, {{20, 140}, {96, 150}, {96, 300}, {20, 300}}, 140, 300, hex(0x5a3a3a), hex(0x2a1a1a));
    VGradPoly(c, {{30, 156}, {86, 164}, {86, 298}, {30, 298}}, 156, 298, hex(0x5a2a50), hex(0xe08050));
    Text(c, 30, 126, 1.6f, "EXIT", hex(0x60ff90), 0.9f);
    Glow(c, 58, 130, 20, hex(0x40ff80), 0.2f);
    DrawPdaIcon(c, 592, 438);
    Vignette(c, 0.5f);
}

}  // namespace

// ------------------------------------------------------------ the files

bool GenRamp(const std::string& root)
{
    Canvas c;
    DrawRamp(c);
    DrawBeacon(c, 0.0f);
    return WriteJpeg(c, root + kScenes + "ramp/ramp.jpg", 90);
}

bool GenControl(const std::string& root)
{
    // Background: no clearance, fans running; the items' pictures: the
    // terminal with the clearance, the switches off.
    const struct {
        bool cleared, fansOff;
        const char* name;
    } files[] = {{false, false, "control.jpg"}, {true, false, "terminal_1.jpg"}, {false, true, "switches_1.jpg"}};
    bool ok = true;
    for (const auto& f : files) {
        Canvas c;
        DrawControl(c, f.cleared, f.fansOff);
        ok = WriteJpeg(c, root + kScenes + "control/" + f.name, 90) && ok;
    }
    return ok;
}

bool GenCargo(const std::string& root)
{
    // Background: the crate open and empty; the item pictures add the
    // closed crate (state 1) and the open crate with the card (state 2).
    const struct {
        int crate;
        const char* name;
    } files[] = {{1, "cargo.jpg"}, {0, "keycard_1.jpg"}, {2, "keycard_2.jpg"}};
    bool ok = true;
    for (const auto& f : files) {
        Canvas c;
        DrawCargoBase(c);
        ItemCrate(c, f.crate);
        ok = WriteJpeg(c, root + kScenes + "cargo/" + f.name, 90) && ok;
    }
    return ok;
}

bool GenBar(const std::string& root)
{
    // Background: the jukebox on record A1; the Jukebox item's picture: B2.
    bool ok = true;
    for (int record : {0, 1}) {
        Canvas c;
        DrawBarScene(c, record);
        ok = WriteJpeg(c, root + kScenes + (record ? "bar/jukebox_1.jpg" : "bar/bar.jpg"), 90) && ok;
    }
    return ok;
}

bool GenLicence(const std::string& root)
{
    Canvas c(640, 480);
    VGradient(c, 0, 0, 639, 479, {{0, hex(0x02030a)}, {0.7f, hex(0x0a0c24)}, {1, hex(0x1a1030)}});
    Stars(c, 0, 640, 0, 480, 500, 3, 520);
    // A planet rising at the bottom with an atmosphere rim.
    FillEllipse(c, 320, 880, 620, 480, hex(0x1a2a4a));
    for (int y = 380; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            float dx = (x - 320) / 620.0f, dy = (y - 880) / 480.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r < 1.0f) {
                float n = Fbm(x / 60.0f, y / 25.0f, 4, 8);
                c.at(x, y) = mix(hex(0x1a3050), hex(0x3a5a70), n * (1 - r) * 4);
            }
            float rim = std::exp(-std::pow((r - 1.0f) * 60, 2));
            c.addLight(x, y, hex(0x60a0ff), rim * 0.9f);
        }
    Glow(c, 320, 400, 200, hex(0x3060c0), 0.2f);
    {
        // The credits scroll over the same sky without the title, the
        // texts and the buttons, darkened, so that their lines stay legible.
        Canvas back = c;
        for (Rgb& p : back.px) p = scale(p, 0.6f);
        if (!WriteJpeg(back, root + "/gamedata/misc/licence/credits.jpg", 92))
            return false;
    }
    const char* title = "THE TARVEL";
    Glow(c, 320, 92, 160, hex(0x4070ff), 0.2f);
    Text(c, 320 - TextWidth(title, 7) / 2, 60, 7, title, hex(0xe8eeff));
    const char* sub = "a spaceport at dusk - engine demo";
    Text(c, 320 - TextWidth(sub, 2) / 2, 130, 2, sub, hex(0x9ab0d8));
    const char* lic[] = {"This demo game and its pictures, sounds and texts",
                         "are free to copy, change and share.",
                         "No warranty: fly at your own risk."};
    for (int i = 0; i < 3; ++i) Text(c, 320 - TextWidth(lic[i], 1.4f) / 2, 170.0f + i * 15, 1.4f, lic[i], hex(0x8090b0));
    const char* buttons[] = {"New game", "Load game", "Credits", "Quit"};
    for (int i = 0; i < 4; ++i) {
        float y = 250.0f + i * 44;
        FillPoly(c, RoundRectPts(220, y, 420, y + 32, 8), hex(0x1a2a50), 0.9f);
        FillPoly(c, RoundRectPts(222, y + 2, 418, y + 14, 6), hex(0x4060a0), 0.35f);
        Line(c, 226, y + 31, 414, y + 31, 1.2f, hex(0x6090ff), 0.6f);
        Text(c, 320 - TextWidth(buttons[i], 2.5f) / 2, y + 7, 2.5f, buttons[i], hex(0xe0e8ff));
    }
    return WriteJpeg(c, root + "/gamedata/misc/licence/licence.jpg", 92);
}

bool GenLoading(const std::string& root)
{
    // Shown centred while a place loads; smaller than the PDA so the PDA
    // place hides it completely.
    Canvas c(220, 56, hex(0x101828));
    FillPoly(c, RoundRectPts(2, 2, 218, 54, 10), hex(0x1a2a44));
    FillPoly(c, RoundRectPts(4, 4, 216, 22, 8), hex(0x3a5a8a), 0.4f);
    Text(c, 110 - TextWidth("LOADING", 3) / 2, 14, 3, "LOADING", hex(0xe0ecff));
    for (int i = 0; i < 5; ++i) FillEllipse(c, 86.0f + i * 12, 46, 3, 3, hex(0x60c0ff), 0.4f + i * 0.12f);
    return WriteJpeg(c, root + "/gamedata/misc/loading/loading.jpg", 95);
}
