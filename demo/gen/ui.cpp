// Pictures of the interface: mouse pointers, the PDA2000 handheld with its
// button mask, the game-control icons and the item icons. Black is the
// transparent colour of sprites, so every drawn pixel keeps some brightness.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gen.h"

namespace {

// Pixels that a sprite should show must not pack to 0; lift near-black ones.
void KeepOpaque(Canvas& c, const Canvas& coverage)
{
    for (size_t i = 0; i < c.px.size(); ++i)
        if (coverage.px[i].r > 0.5f) {
            Rgb& p = c.px[i];
            if (p.r < 0.09f && p.g < 0.09f && p.b < 0.09f) p = rgb(0.1f, 0.1f, 0.11f);
        } else {
            c.px[i] = Rgb{};
        }
}

// A pointer: the shape, outlined dark grey, on black.
bool Pointer(const std::string& path, const std::vector<Pt>& shape, Rgb fill)
{
    Canvas c(24, 24), mask(24, 24);
    FillPoly(mask, shape, rgb(1, 1, 1));
    // Outline by drawing the shape grown: every neighbour offset.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            std::vector<Pt> s = shape;
            for (Pt& p : s) p = {p.x + dx, p.y + dy};
            FillPoly(c, s, hex(0x282830));
            FillPoly(mask, s, rgb(1, 1, 1));
        }
    // Hard mask edge: a pixel is either pointer or transparent.
    for (Rgb& p : mask.px) p = p.r > 0.45f ? rgb(1, 1, 1) : Rgb{};
    VGradPoly(c, shape, 0, 24, scale(fill, 1.1f), scale(fill, 0.8f));
    KeepOpaque(c, mask);
    return WriteJpeg(c, path, 100, true);
}

std::vector<Pt> Arrow(float ang)
{
    // A scroll arrow pointing at angle `ang` (0 = right), centred.
    std::vector<Pt> base = {{20, 12}, {11, 3}, {11, 8}, {3, 8}, {3, 16}, {11, 16}, {11, 21}};
    float ca = std::cos(ang), sa = std::sin(ang);
    for (Pt& p : base) {
        float x = p.x - 12, y = p.y - 12;
        p = {12 + x * ca - y * sa, 12 + x * sa + y * ca};
    }
    return base;
}

}  // namespace

bool GenPointers(const std::string& root)
{
    const std::string d = root + "/gamedata/misc/mousepointer/";
    const std::vector<Pt> arrow = {{2, 2}, {2, 19}, {6.5f, 15}, {10, 22}, {13, 20.5f}, {9.5f, 14}, {15.5f, 14}};
    const float pi = 3.14159265f;
    bool ok = Pointer(d + "mouse.jpg", arrow, hex(0xf4f6ff));
    ok = Pointer(d + "mousep.jpg", arrow, hex(0xffd040)) && ok;
    ok = Pointer(d + "mouseq.jpg", arrow, hex(0x60d0ff)) && ok;
    ok = Pointer(d + "mousesl.jpg", Arrow(pi), hex(0xffc040)) && ok;
    ok = Pointer(d + "mousesr.jpg", Arrow(0), hex(0xffc040)) && ok;
    ok = Pointer(d + "mousesu.jpg", Arrow(-pi / 2), hex(0xffc040)) && ok;
    ok = Pointer(d + "mousesd.jpg", Arrow(pi / 2), hex(0xffc040)) && ok;
    return ok;
}

namespace {

// Geometry of the handheld on its 640 x 480 picture. The screen area where
// the PDA draws its widgets is 320 x 300 at (160, 75).
constexpr float kBodyX0 = 112, kBodyY0 = 22, kBodyX1 = 528, kBodyY1 = 462;
constexpr float kScrX0 = 160, kScrY0 = 75, kScrX1 = 480, kScrY1 = 375;
constexpr float kBtnY = 419, kBtnR = 21;
constexpr float kBtnX[5] = {184, 252, 320, 388, 456};
// Mask colours of the five buttons as 8-bit RGB, in the middle of the
// 5-6-5 bins of 0x6000, 0x9000, 0xC800, 0xF800 and 0x001F.
const Rgb kMask[5] = {rgb(100 / 255.0f, 0, 0), rgb(148 / 255.0f, 0, 0), rgb(204 / 255.0f, 0, 0), rgb(1, 0, 0),
                      rgb(0, 0, 1)};
const uint16_t kMaskB16[5] = {0x6000, 0x9000, 0xC800, 0xF800, 0x001F};

void ButtonGlyph(Canvas& c, int i, float cx, float cy, Rgb col)
{
    switch (i) {
    case 0:  // items: a box
        FillPoly(c, {{cx - 9, cy - 3}, {cx, cy - 8}, {cx + 9, cy - 3}, {cx, cy + 2}}, scale(col, 1.2f));
        FillPoly(c, {{cx - 9, cy - 3}, {cx, cy + 2}, {cx, cy + 10}, {cx - 9, cy + 5}}, col);
        FillPoly(c, {{cx + 9, cy - 3}, {cx, cy + 2}, {cx, cy + 10}, {cx + 9, cy + 5}}, scale(col, 0.75f));
        break;
    case 1:  // notebook: a page with lines
        FillRect(c, cx - 7, cy - 9, cx + 7, cy + 9, col);
        for (int k = 0; k < 4; ++k) Line(c, cx - 4, cy - 5 + k * 4.0f, cx + 4, cy - 5 + k * 4.0f, 1.2f, hex(0x303848));
        break;
    case 2:  // mail: an envelope
        FillRect(c, cx - 10, cy - 7, cx + 10, cy + 7, col);
        Line(c, cx - 10, cy - 7, cx, cy + 1, 1.6f, hex(0x303848));
        Line(c, cx + 10, cy - 7, cx, cy + 1, 1.6f, hex(0x303848));
        break;
    case 3:  // game control: a gear
        for (int k = 0; k < 8; ++k) {
            float a = k * 3.14159265f / 4;
            Line(c, cx, cy, cx + 10 * std::cos(a), cy + 10 * std::sin(a), 4, col);
        }
        FillEllipse(c, cx, cy, 7, 7, col);
        FillEllipse(c, cx, cy, 3, 3, hex(0x303848));
        break;
    default:  // close: a cross
        Line(c, cx - 7, cy - 7, cx + 7, cy + 7, 3.5f, col);
        Line(c, cx + 7, cy - 7, cx - 7, cy + 7, 3.5f, col);
        break;
    }
}

}  // namespace

bool GenPda(const std::string& root)
{
    const std::string d = root + "/gamedata/misc/pda/";
    Canvas c(640, 480), cover(640, 480);
    std::vector<Pt> body = RoundRectPts(kBodyX0, kBodyY0, kBodyX1, kBodyY1, 34);
    FillPoly(cover, body, rgb(1, 1, 1));
    // Body: graphite with a soft top light and bevelled rim.
    VGradPoly(c, body, kBodyY0, kBodyY1, hex(0x5a6070), hex(0x1e2128));
    FillPoly(c, RoundRectPts(kBodyX0 + 6, kBodyY0 + 6, kBodyX1 - 6, kBodyY1 - 6, 30), hex(0x2c3038), 0.85f);
    for (int y = int(kBodyY0); y < int(kBodyY1); ++y)
        for (int x = int(kBodyX0); x < int(kBodyX1); ++x) {
            if (cover.at(x, y).r < 0.5f) continue;
            float n = Fbm(x / 3.0f, y / 40.0f, 2, 4);  // brushed metal
            c.at(x, y) = scale(c.at(x, y), 0.92f + 0.16f * n);
        }
    FillPoly(c, RoundRectPts(kBodyX0 + 3, kBodyY0 + 3, kBodyX1 - 3, kBodyY0 + 60, 30), hex(0xffffff), 0.06f);
    // Brand and status LEDs.
    Text(c, 320 - TextWidth("PDA2000", 2.2f) / 2, 40, 2.2f, "PDA2000", hex(0xc8d0e0));
    Glow(c, 150, 48, 4, hex(0x40ff80), 0.9f);
    Glow(c, 490, 48, 4, hex(0xffa020), 0.7f);
    // Screen bezel and the screen itself.
    FillPoly(c, RoundRectPts(kScrX0 - 12, kScrY0 - 12, kScrX1 + 12, kScrY1 + 12, 10), hex(0x101216));
    FillPoly(c, RoundRectPts(kScrX0 - 10, kScrY0 - 10, kScrX1 + 10, kScrY1 + 10, 8), hex(0x1a1d24));
    VGradPoly(c, {{kScrX0, kScrY0}, {kScrX1, kScrY0}, {kScrX1, kScrY1}, {kScrX0, kScrY1}}, kScrY0, kScrY1,
           hex(0x1c3a44), hex(0x0e2028));
    for (int y = int(kScrY0); y < int(kScrY1); y += 2)
        for (int x = int(kScrX0); x < int(kScrX1); ++x) c.at(x, y) = scale(c.at(x, y), 0.93f);
    FillPoly(c, {{kScrX0, kScrY0}, {kScrX0 + 140, kScrY0}, {kScrX0 + 60, kScrY1}, {kScrX0, kScrY1}}, hex(0xffffff), 0.03f);
    // Speaker grille.
    for (int i = 0; i < 6; ++i) Line(c, 290.0f + i * 12, 392, 290.0f + i * 12, 398, 2, hex(0x101216));
    // The five buttons.
    Canvas mask(640, 480);
    for (int i = 0; i < 5; ++i) {
        float cx = kBtnX[i];
        FillEllipse(c, cx, kBtnY + 2, kBtnR + 2, kBtnR + 2, hex(0x101216));
        VGradPoly(c, EllipsePts(cx, kBtnY, kBtnR, kBtnR, 48), kBtnY - kBtnR, kBtnY + kBtnR, i == 4 ? hex(0x8a3a3a) : hex(0x6a7284),
               i == 4 ? hex(0x4a1a1a) : hex(0x2e323c));
        FillEllipse(c, cx, kBtnY - 8, kBtnR - 7, 8, hex(0xffffff), 0.08f);
        ButtonGlyph(c, i, cx, kBtnY, i == 4 ? hex(0xffd0d0) : hex(0xd8e0f0));
        // The mask paints the whole button disc, a little inside its rim so
        // that JPEG ringing at the edge never yields a stray colour.
        FillEllipse(mask, cx, kBtnY, kBtnR - 1, kBtnR - 1, kMask[i]);
    }
    for (Rgb& p : mask.px) {
        // Hard edges: each pixel is exactly one mask colour or black.
        float m = std::max(p.r, p.b);
        if (m < 0.3f) p = Rgb{};
    }
    for (int i = 0; i < 5; ++i)
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                float dx = x + 0.5f - kBtnX[i], dy = y + 0.5f - kBtnY;
                if (dx * dx + dy * dy <= (kBtnR - 1) * (kBtnR - 1)) mask.at(x, y) = kMask[i];
            }
    KeepOpaque(c, cover);
    bool ok = WriteJpeg(c, d + "pdaback.jpg", 95) && WriteJpeg(mask, d + "pdamask.jpg", 100, true);
    // Check the mask after a round trip through the decoder: the centre of
    // each button must pack to its mask colour exactly.
    Canvas back;
    if (ok && ReadJpeg(d + "pdamask.jpg", back)) {
        for (int i = 0; i < 5; ++i) {
            int bad = 0, all = 0;
            for (int y = int(kBtnY - 14); y <= int(kBtnY + 14); ++y)
                for (int x = int(kBtnX[i] - 14); x <= int(kBtnX[i] + 14); ++x) {
                    float dx = x + 0.5f - kBtnX[i], dy = y + 0.5f - kBtnY;
                    if (dx * dx + dy * dy > 14 * 14) continue;
                    ++all;
                    if (PackB16(back.at(x, y)) != kMaskB16[i]) ++bad;
                }
            if (bad) {
                std::fprintf(stderr, "demo_gen: mask button %d: %d of %d pixels off colour\n", i, bad, all);
                ok = false;
            }
        }
    }
    // Game control icons, 48 x 48 on black.
    struct IconDef {
        const char* file;
        int kind;
    } icons[] = {{"pda.icon_new.jpg", 0}, {"pda.icon_load.jpg", 1}, {"pda.icon_save.jpg", 2}, {"pda.icon_config.jpg", 3},
                 {"pda.icon_exit.jpg", 4}};
    for (const IconDef& def : icons) {
        Canvas ic(48, 48), cov(48, 48);
        std::vector<Pt> plate = RoundRectPts(3, 3, 45, 45, 9);
        FillPoly(cov, plate, rgb(1, 1, 1));
        for (Rgb& p : cov.px) p = p.r > 0.5f ? rgb(1, 1, 1) : Rgb{};
        VGradPoly(ic, plate, 3, 45, hex(0x3a5a8a), hex(0x162238));
        FillPoly(ic, RoundRectPts(5, 5, 43, 22, 7), hex(0xffffff), 0.12f);
        Rgb fg = hex(0xe8f0ff);
        switch (def.kind) {
        case 0:  // new: a sheet with a star
            FillPoly(ic, {{14, 9}, {30, 9}, {36, 15}, {36, 39}, {14, 39}}, fg);
            FillPoly(ic, {{30, 9}, {36, 15}, {30, 15}}, hex(0x8090b0));
            for (int k = 0; k < 5; ++k) {
                float a = -1.5708f + k * 1.2566f;
                Line(ic, 25, 27, 25 + 7 * std::cos(a), 27 + 7 * std::sin(a), 2.5f, hex(0xe0a020));
            }
            break;
        case 1:  // load: a folder with an arrow out
            FillPoly(ic, {{8, 16}, {20, 16}, {23, 19}, {40, 19}, {40, 38}, {8, 38}}, hex(0xe8c060));
            Line(ic, 24, 34, 24, 22, 3.5f, hex(0x203050));
            FillPoly(ic, {{17, 24}, {24, 15}, {31, 24}}, hex(0x203050));
            break;
        case 2:  // save: a disk
            FillPoly(ic, RoundRectPts(10, 10, 38, 38, 3), fg);
            FillRect(ic, 16, 10, 32, 20, hex(0x203050));
            FillRect(ic, 26, 12, 30, 18, fg);
            FillRect(ic, 15, 26, 33, 36, hex(0x8aa0c8));
            break;
        case 3:  // config: a gear
            for (int k = 0; k < 8; ++k) {
                float a = k * 0.7854f;
                Line(ic, 24, 24, 24 + 15 * std::cos(a), 24 + 15 * std::sin(a), 6, fg);
            }
            FillEllipse(ic, 24, 24, 11, 11, fg);
            FillEllipse(ic, 24, 24, 5, 5, hex(0x203050));
            break;
        default:  // exit: a power symbol
            for (int k = 0; k < 40; ++k) {
                float a0 = -1.1f + k * (5.3f / 40), a1 = a0 + 5.3f / 40;
                Line(ic, 24 + 12 * std::sin(a0), 26 - 12 * std::cos(a0), 24 + 12 * std::sin(a1), 26 - 12 * std::cos(a1), 3.5f,
                     hex(0xff8070));
            }
            Line(ic, 24, 9, 24, 25, 4, hex(0xff8070));
            break;
        }
        KeepOpaque(ic, cov);
        ok = WriteJpeg(ic, d + def.file, 100, true) && ok;
    }
    return ok;
}

bool GenItemIcons(const std::string& root)
{
    const std::string d = root + "/gamedata/items/";
    bool ok = true;
    {
        // The port authority keycard.
        Canvas ic(48, 48), cov(48, 48);
        std::vector<Pt> card = RoundRectPts(4, 11, 44, 37, 4);
        FillPoly(cov, card, rgb(1, 1, 1));
        for (Rgb& p : cov.px) p = p.r > 0.5f ? rgb(1, 1, 1) : Rgb{};
        VGradPoly(ic, card, 11, 37, hex(0xf0f4ff), hex(0x8aa0c0));
        FillRect(ic, 9, 17, 19, 27, hex(0xd0a030));
        Line(ic, 9, 22, 19, 22, 1, hex(0x806010));
        Line(ic, 14, 17, 14, 27, 1, hex(0x806010));
        FillRect(ic, 24, 17, 40, 20, hex(0x304060));
        FillRect(ic, 24, 24, 36, 26, hex(0x5070a0));
        FillRect(ic, 4, 31, 44, 34, hex(0x2050a0));
        KeepOpaque(ic, cov);
        ok = WriteJpeg(ic, d + "keycard_icon.jpg", 100, true) && ok;
    }
    {
        // The boarding pass the player starts with.
        Canvas ic(48, 48), cov(48, 48);
        std::vector<Pt> pass = {{6, 8}, {42, 8}, {42, 40}, {6, 40}};
        FillPoly(cov, pass, rgb(1, 1, 1));
        for (Rgb& p : cov.px) p = p.r > 0.5f ? rgb(1, 1, 1) : Rgb{};
        VGradPoly(ic, pass, 8, 40, hex(0xfff4d8), hex(0xd8c8a0));
        FillRect(ic, 6, 8, 42, 16, hex(0xc04030));
        // The band is 36 pixels wide: "KESTREL" (41) ran off the pass.
        Text(ic, 24 - TextWidth("PASS", 1) / 2, 10, 1, "PASS", hex(0xfff0e0));
        for (int k = 0; k < 14; ++k) FillRect(ic, 10.0f + k * 2.2f, 28, 11.0f + k * 2.2f + (k % 3 == 0), 37, hex(0x202020));
        Line(ic, 32, 18, 32, 40, 1, hex(0x907050));
        KeepOpaque(ic, cov);
        ok = WriteJpeg(ic, d + "pass_icon.jpg", 100, true) && ok;
    }
    return ok;
}
