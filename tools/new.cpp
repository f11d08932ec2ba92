// tarvelkit new: a new game that plays at once. Every file the engine needs
// at start-up (settings, key map, a font built from a system TrueType font,
// pointers, loading picture, PDA pictures and mask, an empty item list), a
// title place with "New game", "Load game" and "Quit", the new-game place
// that passes on to a first room, the room, and the place that opens the
// PDA. The pictures are drawn here, their text with the game's own font.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/font.h"
#include "tools/image_io.h"
#include "tools/kit.h"
#include "tools/lint.h"

namespace fs = std::filesystem;

namespace {

// The demo's key map (US layout), built into the tool.
const char* const kit_mKeymap =
#include "kit_keymap.inc"
    ;

constexpr int NEW_FONT_SIZE = 8;  // pixels per em: a 10-row DEFAULT font, which the PDA's fields hold

// Tried in this order when --font is not given; the first file that exists is used.
const char* const kit_mFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};

void NewUsage(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit new DIR [--title TEXT] [--font FILE.ttf]\n\n"
                      "Makes DIR (which must not exist, or be empty) a new game that plays at once:\n"
                      "settings, key map, a DEFAULT font built from FILE.ttf (default: DejaVu Sans\n"
                      "or another font found on the system), pointers, loading picture, the PDA's\n"
                      "pictures, an empty item list, a title screen showing TEXT (default \"My Game\")\n"
                      "with New game, Load game and Quit, the new-game place, a first room and the\n"
                      "place that opens the PDA. Then: tarvelkit lint DIR; tarvel --game DIR.\n");
}

struct Rgb {
    uint8_t r, g, b;
};

// Drawing on an 8-bit RGB picture. Black is the transparent colour of the
// sprites (pointers, loading picture, PDA), so drawn pixels are never black.
struct Pic {
    // Three bytes a pixel, rows from top to bottom with no padding between them; Set relies on
    // this layout.
    KitImage img;
    // The default black fill makes a sprite start out fully transparent. The buffer has to be
    // sized before Fill, because Set writes straight into it.
    Pic(int w, int h, Rgb fill = {0, 0, 0})
    {
        img.width = w;
        img.height = h;
        img.rgb.resize(size_t(w) * size_t(h) * 3);
        Fill(0, 0, w, h, fill);
    }
    // Every shape below ends up here, so shapes may hang over the edges and are simply cut off.
    void Set(int x, int y, Rgb c)
    {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return;
        uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    // The excluded end differs from Button, whose corners are included; callers that draw a Button
    // add 1 to x2 and y2.
    void Fill(int x0, int y0, int x1, int y1, Rgb c)  // x1, y1 excluded
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }
    void Gradient(int x0, int y0, int x1, int y1, Rgb top, Rgb bottom)
    {
        for (int y = y0; y < y1; ++y) {
            // t runs from 0 on the first row to exactly 1 on the last: for rows 75 to 374 the last
            // one gives 299 / 299. A single row would divide by zero, so it takes the top colour.
            const float t = y1 - 1 > y0 ? float(y - y0) / float(y1 - 1 - y0) : 0;
            const Rgb c = {uint8_t(top.r + (bottom.r - top.r) * t), uint8_t(top.g + (bottom.g - top.g) * t),
                           uint8_t(top.b + (bottom.b - top.b) * t)};
            Fill(x0, y, x1, y + 1, c);
        }
    }
    void RoundRect(int x0, int y0, int x1, int y1, int radius, Rgb c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // dx and dy tell how far the pixel lies inside a corner zone and are 0 between the
                // zones, so only the corners are tested against the radius. With x0 = 0, x1 = 220
                // and radius 10, x = 0 and x = 219 both give 10, x = 9 and x = 210 both give 1.
                // The corner pixel itself has 100 + 100 > 100 and stays unpainted.
                const int dx = x < x0 + radius ? x0 + radius - x : x >= x1 - radius ? x - (x1 - radius - 1) : 0;
                const int dy = y < y0 + radius ? y0 + radius - y : y >= y1 - radius ? y - (y1 - radius - 1) : 0;
                if (dx * dx + dy * dy <= radius * radius)
                    Set(x, y, c);
            }
    }
    void Circle(float cx, float cy, float radius, Rgb c)
    {
        // The box is one pixel larger on each side, because converting to int cuts off fractions
        // and could lose an edge pixel.
        for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
            for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
                // The distance is measured to the middle of the pixel, hence the half. A circle
                // around a whole number is therefore symmetric about a pixel border, not about a
                // pixel.
                const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
                if (dx * dx + dy * dy <= radius * radius)
                    Set(x, y, c);
            }
    }
    // Paints each pixel whose middle lies within half the width of the segment. This works for any
    // slope and gives round ends, which lets the strokes of an arrow head join without gaps.
    void Line(float x0, float y0, float x1, float y1, float width, Rgb c)
    {
        const float len = std::hypot(x1 - x0, y1 - y0);
        for (int y = int(std::min(y0, y1) - width); y <= int(std::max(y0, y1) + width); ++y)
            for (int x = int(std::min(x0, x1) - width); x <= int(std::max(x0, x1) + width); ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                // t is the place along the segment nearest to the pixel, 0 at the start and 1 at
                // the end. Clamping it on the next line keeps the stroke from running on past its
                // ends. A segment of no length uses t = 0 and becomes a dot.
                float t = len > 0 ? ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len) : 0;
                t = std::fmax(0.0f, std::fmin(1.0f, t));
                if (std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0))) <= width / 2)
                    Set(x, y, c);
            }
    }
    // Text in the current font, each font pixel drawn scale x scale, with
    // its top left corner at (x, y); centred on x when centre is set.
    void Text(int x, int y, const std::string& text, Rgb c, int scale = 1, bool centre = false)
    {
        // Without a current font the picture is still made, only without its text, so kit_New
        // loads the font before it draws anything.
        if (!CurFontInfo)
            return;
        const int w = GetStringWidth(text.c_str(), -1), h = GetFontHeight();
        if (w <= 0 || h <= 0)
            return;
        // font_Draw writes 5-6-5 pixels and cannot draw into an RGB picture. The text is drawn
        // once at its plain size into a mask, where any value but 0 is ink, and each ink pixel
        // becomes a block of scale by scale.
        std::vector<B16> mask(size_t(w) * size_t(h), 0);
        font_Draw(0, 0, 1, text.c_str(), mask.data(), w, w, h);
        // Half of the scaled width: a text 60 pixels wide at scale 2 covers 120, so it starts 60
        // to the left of x.
        if (centre)
            x -= w * scale / 2;
        for (int r = 0; r < h; ++r)
            for (int k = 0; k < w; ++k)
                if (mask[size_t(r) * size_t(w) + size_t(k)])
                    Fill(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, c);
    }
    // JPEG changes colours slightly, so full asks for quality 100. The sprites need it because
    // their black background is transparent, and the PDA's mask because its colours stand for
    // buttons. The title and the room do without it.
    bool Save(const fs::path& path, bool full = false) const
    {
        std::string error;
        if (!kit_WriteJPEG(path.string(), img, full ? 100 : 92, full, &error)) {
            std::fprintf(stderr, "tarvelkit new: %s\n", error.c_str());
            return false;
        }
        return true;
    }
};

// Dark, yet well away from black, since a black outline would be transparent.
constexpr Rgb NEW_OUTLINE = {40, 40, 48};

// A pointer from rows of characters: 'X' its outline, 'W' its fill, '.'
// transparent. turn rotates it by quarter turns clockwise.
bool Pointer(const fs::path& path, const char* const* rows, Rgb fill, int turn)
{
    // The pointer is square and its side comes from the first row, so rows must hold as many
    // strings as the first one has characters, each of that same length.
    const int n = int(std::strlen(rows[0]));
    Pic p(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Works backwards, from the pixel to be painted to the character it comes from, so
            // every target pixel is visited once and none is left open. One turn takes (x, y) from
            // column y, row n - 1 - x: with n = 16, pixel (8, 15) reads column 15 of row 7, the
            // tip of the right arrow, which now points down.
            int sx = x, sy = y;
            for (int t = 0; t < turn; ++t) {
                const int ox = sx;
                sx = sy;
                sy = n - 1 - ox;
            }
            const char c = rows[sy][sx];
            // Any other character leaves the pixel black and therefore transparent.
            if (c == 'X')
                p.Set(x, y, NEW_OUTLINE);
            else if (c == 'W')
                p.Set(x, y, fill);
        }
    return p.Save(path, true);
}

// Seven pointers come from two drawings: the plain arrow in three fills, and the right arrow
// turned 0, 1, 2 and 3 times for right, down, left and up. The first one that cannot be saved ends
// the chain, and the result is false.
bool Pointers(const fs::path& dir)
{
    static const char* const arrow[] = {
        "X...............", "XX..............", "XWX.............", "XWWX............", "XWWWX...........",
        "XWWWWX..........", "XWWWWWX.........", "XWWWWWWX........", "XWWWWWWWX.......", "XWWWWWWWWX......",
        "XWWWWWXXXXX.....", "XWWXWWX.........", "XWX.XWWX........", "XX..XWWX........", "X....XWWX.......",
        ".....XXXX.......",
    };
    static const char* const right[] = {
        "................", ".........X......", ".........XX.....", ".........XWX....", "XXXXXXXXXXWWX...",
        "XWWWWWWWWWWWWX..", "XWWWWWWWWWWWWWX.", "XWWWWWWWWWWWWWWX", "XWWWWWWWWWWWWWX.", "XWWWWWWWWWWWWX..",
        "XXXXXXXXXXWWX...", ".........XWX....", ".........XX.....", ".........X......", "................",
        "................",
    };
    const Rgb white = {244, 246, 255}, gold = {255, 208, 64}, blue = {96, 208, 255}, amber = {255, 192, 64};
    return Pointer(dir / "mouse.jpg", arrow, white, 0) && Pointer(dir / "mousep.jpg", arrow, gold, 0) &&
           Pointer(dir / "mouseq.jpg", arrow, blue, 0) && Pointer(dir / "mousesr.jpg", right, amber, 0) &&
           Pointer(dir / "mousesd.jpg", right, amber, 1) && Pointer(dir / "mousesl.jpg", right, amber, 2) &&
           Pointer(dir / "mousesu.jpg", right, amber, 3);
}

// The PDA: a handheld on the 640 x 480 picture, its screen the 320 x 300
// area at (160, 75) where the PDA draws its screens, and five round buttons
// that the mask paints in the colours of the buttons.
constexpr int PDA_BUTTON_Y = 419;
constexpr int PDA_BUTTON_R = 21;
// The centres lie 68 pixels apart. With the dark rim each button is 2 * 23 = 46 wide, which leaves
// 22 pixels between neighbours.
constexpr int PDA_BUTTON_X[5] = {184, 252, 320, 388, 456};

// Draws the visible handheld and its mask side by side from the same button positions, so a
// painted button and its coloured spot in the mask cannot drift apart. Outside the five spots the
// mask stays black.
bool Pda(const fs::path& dir)
{
    Pic back(640, 480), mask(640, 480);
    back.RoundRect(112, 22, 528, 462, 34, {30, 33, 40});
    back.RoundRect(116, 26, 524, 458, 30, {64, 70, 84});
    back.Text(320, 36, "PDA2000", {200, 208, 224}, 2, true);
    back.RoundRect(148, 63, 492, 387, 10, {16, 18, 22});
    back.Gradient(160, 75, 480, 375, {28, 58, 68}, {14, 32, 40});
    static const char* const names[5] = {"Items", "Notes", "Mail", "Game", "Close"};
    // In the middle of the 5-6-5 bins of 0x6000, 0x9000, 0xC800, 0xF800 and 0x001F.
    static const Rgb colours[5] = {{100, 0, 0}, {148, 0, 0}, {204, 0, 0}, {255, 0, 0}, {0, 0, 255}};
    // Names, colours and positions share the index i, so their order must change together. The red
    // of the first colour is 100, and 100 >> 3 = 12, which is 0x6000 in the top five bits.
    // Everything from 96 to 103 gives the same 12, so a small shift from the JPEG step does no
    // harm.
    for (int i = 0; i < 5; ++i) {
        const float x = float(PDA_BUTTON_X[i]);
        // The dark disc is 2 pixels larger and 2 lower than the button over it, which leaves a rim
        // that is thickest at the bottom, like a shadow.
        back.Circle(x, PDA_BUTTON_Y + 2, PDA_BUTTON_R + 2, {16, 18, 22});
        back.Circle(x, PDA_BUTTON_Y, PDA_BUTTON_R, i == 4 ? Rgb{138, 58, 58} : Rgb{90, 98, 118});
        back.Text(PDA_BUTTON_X[i], PDA_BUTTON_Y - 7, names[i], {232, 236, 248}, 1, true);
        // A little inside the rim, so that no stray colour rings the edge.
        mask.Circle(x, PDA_BUTTON_Y, PDA_BUTTON_R - 1, colours[i]);
    }
    if (!back.Save(dir / "pdaback.jpg", true) || !mask.Save(dir / "pdamask.jpg", true))
        return false;
    // The game control screen's icons, 48 x 48.
    static const char* const icons[5] = {"new", "load", "save", "config", "exit"};
    // The case numbers below follow the order of icons, and the name picked there becomes part of
    // the file name, such as pda.icon_load.jpg for 1.
    for (int i = 0; i < 5; ++i) {
        Pic ic(48, 48);
        // The tile leaves a 3 pixel margin and its rounded corners black, so the icon's
        // surroundings are transparent.
        ic.RoundRect(3, 3, 45, 45, 8, {40, 72, 120});
        const Rgb fg = {232, 240, 255};
        switch (i) {
        case 0:  // a sheet
            ic.Fill(15, 9, 33, 39, fg);
            ic.Fill(27, 9, 33, 15, {128, 144, 176});
            break;
        case 1:  // an arrow up, out of a tray
            ic.Line(24, 34, 24, 14, 4, fg);
            ic.Line(24, 12, 16, 21, 4, fg);
            ic.Line(24, 12, 32, 21, 4, fg);
            ic.Fill(12, 36, 36, 39, fg);
            break;
        case 2:  // an arrow down, into a tray
            ic.Line(24, 10, 24, 30, 4, fg);
            ic.Line(24, 32, 16, 23, 4, fg);
            ic.Line(24, 32, 32, 23, 4, fg);
            ic.Fill(12, 36, 36, 39, fg);
            break;
        case 3:  // a gear
            // Eight thick strokes from the centre, 0.7854 radians or 45 degrees apart, stick out
            // as teeth. The large disc then hides where they meet, and the small one in the tile's
            // colour makes the hole, so this order matters.
            for (int k = 0; k < 8; ++k) {
                const float a = float(k) * 0.7854f;
                ic.Line(24, 24, 24 + 15 * std::cos(a), 24 + 15 * std::sin(a), 6, fg);
            }
            ic.Circle(24, 24, 10, fg);
            ic.Circle(24, 24, 4, {40, 72, 120});
            break;
        default:  // a cross
            ic.Line(14, 14, 34, 34, 5, {255, 128, 112});
            ic.Line(34, 14, 14, 34, 5, {255, 128, 112});
            break;
        }
        if (!ic.Save(dir / ("pda.icon_" + std::string(icons[i]) + ".jpg"), true))
            return false;
    }
    return true;
}

// The title screen's buttons: rectangles of the title place's records.
struct Button {
    int x1, y1, x2, y2;
    const char* text;
};
// TitlePlace picks these by index to attach the actions, 0 for a new game, 1 for loading and 2 for
// quitting, so a new order here needs the same change there.
constexpr Button NEW_BUTTONS[] = {
    {220, 250, 420, 282, "New game"}, {220, 294, 420, 326, "Load game"}, {220, 338, 420, 370, "Quit"}};

bool Title(const fs::path& path, const std::string& title)
{
    Pic p(640, 480);
    p.Gradient(0, 0, 640, 480, {18, 24, 64}, {64, 28, 72});
    // Multiplying and taking the remainder scatters the stars without a random generator, so the
    // picture is the same on every run. Star 1 lands at (110, 60). The limit of 220 rows keeps
    // them above the buttons, which begin at 250.
    for (int i = 0; i < 60; ++i)  // stars
        p.Set((i * 97 + 13) % 640, (i * 53 + 7) % 220, {220, 220, 255});
    // The dark copy, 2 pixels to the right and down, is the shadow and has to be drawn before the
    // title itself.
    p.Text(322, 102, title, {16, 16, 24}, 3, true);
    p.Text(320, 100, title, {255, 236, 180}, 3, true);
    for (const Button& b : NEW_BUTTONS) {
        // The gold shape fills the whole rectangle of the record. The darker one inside starts 2
        // pixels in on every side, so a gold border 2 pixels wide remains.
        p.RoundRect(b.x1, b.y1, b.x2 + 1, b.y2 + 1, 8, {200, 170, 90});
        p.RoundRect(b.x1 + 2, b.y1 + 2, b.x2 - 1, b.y2 - 1, 6, {48, 40, 72});
        p.Text((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2 - 7, b.text, {255, 240, 200}, 1, true);
    }
    return p.Save(path);
}

// The first room: a wall with a door on the left, a desk with the PDA.
constexpr Button NEW_DOOR = {80, 150, 200, 400, "Door"};
// The clickable area, larger than the device that Room draws: the rectangle is 470 to 570 across,
// the handheld only 490 to 549, which makes a small object easier to hit.
constexpr Button NEW_PDA = {470, 360, 570, 420, "PDA2000"};

// Paints from back to front: wall, floor, door frame, door, knob, desk, device. The door and the
// device take their places from NEW_DOOR and NEW_PDA, which RoomPlace also uses, so moving one
// moves its hot spot too.
bool Room(const fs::path& path)
{
    Pic p(640, 480);
    p.Gradient(0, 0, 640, 400, {92, 84, 110}, {60, 54, 74});
    p.Gradient(0, 400, 640, 480, {70, 56, 44}, {40, 32, 26});
    // The frame is a larger dark rectangle under the door. It sticks out 6 pixels at the top and
    // the sides but ends level with the door at the bottom, where the floor begins.
    p.Fill(NEW_DOOR.x1 - 6, NEW_DOOR.y1 - 6, NEW_DOOR.x2 + 7, NEW_DOOR.y2 + 1, {36, 30, 26});
    p.Gradient(NEW_DOOR.x1, NEW_DOOR.y1, NEW_DOOR.x2 + 1, NEW_DOOR.y2 + 1, {150, 104, 64}, {110, 74, 44});
    p.Circle(NEW_DOOR.x2 - 18, 280, 6, {230, 200, 110});
    p.Fill(420, 420, 620, 436, {96, 70, 48});   // the desk
    p.Fill(436, 436, 452, 480, {72, 52, 36});
    p.Fill(588, 436, 604, 480, {72, 52, 36});
    // The lower end is excluded, so the last row of the device is 419 and it stands on the desk
    // top, which starts at row 420.
    p.RoundRect(NEW_PDA.x1 + 20, NEW_PDA.y1 + 20, NEW_PDA.x2 - 20, NEW_PDA.y2, 6, {40, 44, 54});
    p.Fill(NEW_PDA.x1 + 28, NEW_PDA.y1 + 28, NEW_PDA.x2 - 28, NEW_PDA.y2 - 14, {40, 110, 120});
    p.Text(320, 30, "Your first room", {240, 236, 255}, 2, true);
    return p.Save(path);
}

bool Loading(const fs::path& path)
{
    // Only the corners outside the rounded panel stay black and so transparent; the panel's own
    // colour is dark but not black.
    Pic p(220, 56);
    p.RoundRect(0, 0, 220, 56, 10, {36, 40, 52});
    p.Text(110, 21, "Loading ...", {240, 240, 250}, 1, true);
    return p.Save(path, true);
}

// A short click: 8-bit unsigned stereo at 22050 Hz, the output stream's layout.
bool Click(const fs::path& path)
{
    // 1100 samples at 22050 Hz last about 50 milliseconds.
    const int n = 1100;
    std::string data;
    for (int i = 0; i < n; ++i) {
        // A 1200 Hz tone that falls to about a third every 180 samples. By the last sample only
        // about 0.2 percent is left, so the sound ends without a second click.
        const double v = std::sin(i * 2 * M_PI * 1200 / 22050.0) * std::exp(-i / 180.0);
        // Unsigned samples rest at 128, not at 0. With a swing of at most 90 the values stay
        // between 38 and 218 and cannot wrap around. The same byte is added twice, once for the
        // left and once for the right channel.
        const char s = char(128 + int(v * 90));
        data += s;
        data += s;
    }
    // WAV numbers are stored with the lowest byte first. Writing them byte by byte gives the same
    // file on any processor.
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    };
    std::string w = "RIFF";
    // The size counts everything behind this field: 36 bytes of remaining header plus the samples.
    // Here that is 36 + 2200 = 2236, for a file of 2244 bytes.
    le(w, uint32_t(36 + data.size()), 4);
    w += "WAVEfmt ";
    // The format block is 16 bytes long: 1 for plain PCM, 2 channels, the rate, the bytes a
    // second, the bytes of one stereo sample and the bits of one channel. These depend on each
    // other: 22050 * 2 channels * 1 byte = 44100, so a change to one of them needs the others
    // changed as well.
    le(w, 16, 4);
    le(w, 1, 2);
    le(w, 2, 2);
    le(w, 22050, 4);
    le(w, 44100, 4);
    le(w, 2, 2);
    le(w, 8, 2);
    w += "data";
    le(w, uint32_t(data.size()), 4);
    w += data;
    std::ofstream f(path, std::ios::binary);
    return bool(f.write(w.data(), std::streamsize(w.size())));
}

// Makes the folders above the file if needed. The result of that step is not tested on its own,
// since a missing folder shows up when the file does not open. Binary mode keeps the line ends as
// they are in the text.
bool WriteText(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    if (!f || !f.write(text.data(), std::streamsize(text.size()))) {
        std::fprintf(stderr, "tarvelkit new: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

// Text for a spoken line or a label: what a record field cannot hold is
// written the engine's way (a colon as "@.", an at sign as "@@").
std::string ForRecord(const std::string& text)
{
    std::string out;
    // A bare colon would end the field early and shift all later ones, and a "|" would split a
    // spoken text, so the latter is dropped together with line breaks. "A:B@C" becomes "A@.B@@C".
    for (char c : text) {
        if (c == ':')
            out += "@.";
        else if (c == '@')
            out += "@@";
        else if (c != '|' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

// The demo's key map without its opening comment, under one of our own.
std::string Keymap()
{
    std::string out = "# Key map: key number (a Linux input event code), then the character the key\n"
                      "# gives alone, with Shift and with the third modifier; \"#\" ends a line. A\n"
                      "# first field @NAME gives a special key (@ESCAPE, @F1, @UP, ...). US layout.\n";
    std::string map = kit_mKeymap;
    size_t at = 0;
    // Steps from line to line while a line starts with "#" and stops at the first that does not.
    // Comments further down in the map are kept.
    while (at < map.size() && map[at] == '#')
        at = map.find('\n', at) + 1;
    return out + map.substr(at);
}

// The keymap line has to name the file that kit_New writes with Keymap's text. The title appears
// only in the opening comment and has no effect on the settings.
std::string Settings(const std::string& title)
{
    return "# Settings of " + title + ". One \"key = value\" a line; \"#\" starts a comment.\n"
           "# The engine reads this file as a plain file (never from a package). The PDA's\n"
           "# settings screen rewrites the lines of animations, backanims, videomode, sound\n"
           "# and speech (and drops comments written behind their values).\n"
           "#\n"
           "# The display: \"sdl\" is the only driver; DisplayArg full for full screen,\n"
           "# anything else for a window; scale 0 chooses the window size, 1 to 4 fix it.\n"
           "DisplayDriver = sdl\n"
           "DisplayArg = auto\n"
           "scale = 0\n"
           "# Sound: \"sdl\" is the only driver (any other is silence).\n"
           "SoundDriver = sdl\n"
           "SoundDevice = default\n"
           "# Switches take yes or no.\n"
           "sound = yes\n"
           "animations = yes\n"
           "backanims = yes\n"
           "# speech: 1 subtitles, 2 voices, 3 both, 0 neither.\n"
           "speech = 3\n"
           "# videomode: 1 Normal, 2 Double, 3 Interlaced, 4 Interpolated.\n"
           "videomode = 1\n"
           "keymap = keymap.default\n"
           "TarvelDir = .\n";
}

// Written at the top of both the title place and the room, to show the field order their records
// follow.
constexpr const char* NEW_FIELDS =
    "# Fields: condVar:condValue:x1:y1:x2:y2:button:action:argument:setVar:setValue:label:showLabel:sound:\n";

// Gives the four fields x1 to y2 of a record without a colon at either end; the first title button
// becomes "220:250:420:282".
std::string Rect(const Button& b)
{
    return std::to_string(b.x1) + ":" + std::to_string(b.y1) + ":" + std::to_string(b.x2) + ":" + std::to_string(b.y2);
}

// The resource lines come first and give the files short names, PIC_TITLE and SND_CLICK, which the
// records then use. The picture's path must match the one kit_New hands to Title.
std::string TitlePlace()
{
    std::string s = "# The title screen: the first place the engine visits.\n";
    s += NEW_FIELDS;
    s += "!gamedata/misc/licence/title.jpg:PIC_TITLE\n"
         "# The click of the buttons and doors; \"&\" keeps it for the whole game.\n"
         "&gamedata/sound/click.wav:SND_CLICK\n"
         "# On entering: the picture.\n"
         "65531:0:0:0:1023:767:0:display_tga:PIC_TITLE:0:0::0::\n"
         "# The buttons are part of the picture, so their labels do not pop up.\n";
    // Condition 0:0 asks for nothing, the rectangle follows, 4 is the left button, and the action
    // PDA2000 with new_game starts a game. The 0 behind the label is showLabel, off because the
    // words are already in the picture.
    s += "0:0:" + Rect(NEW_BUTTONS[0]) + ":4:PDA2000:new_game:0:0:New game:0:SND_CLICK:\n";
    s += "0:0:" + Rect(NEW_BUTTONS[1]) + ":4:PDA2000:load_game:0:0:Load game:0:SND_CLICK:\n";
    s += "0:0:" + Rect(NEW_BUTTONS[2]) + ":4:switch_place:exit:0:0:Quit:0:SND_CLICK:\n";
    return s;
}

// The pictures' hot spots come from NEW_DOOR and NEW_PDA through Rect. The title is the only part
// that varies, and it passes through ForRecord because it lands inside a record field.
std::string RoomPlace(const std::string& title)
{
    std::string s = "# The first room. A new game begins in the new-game place\n"
                    "# (gamedata/scenes/spaceport/ramp/ramp.plc), which passes on to here.\n";
    s += NEW_FIELDS;
    s += "!gamedata/scenes/room/room.jpg:PIC_ROOM\n"
         "# On entering: the picture.\n"
         "65531:0:0:0:1023:767:0:display_tga:PIC_ROOM:0:0::0::\n"
         "# The first visit: a word of welcome. Variable 100 keeps where the story stands.\n";
    // The record asks for variable 100 to be 0 and sets it to 1 itself, so the welcome is spoken
    // once and not on later visits. The "|" put in here on purpose splits the speech into two
    // parts.
    s += "100:0:0:0:1023:767:0:say:Welcome to " + ForRecord(title) +
         ".|Edit gamedata/scenes/room/room.plc to make this room yours.:100:1::0::\n";
    s += "# Hot spots: the door leads back to the title screen, the PDA opens the PDA.\n";
    // The door leads to the file that holds TitlePlace's text, and the next record to the one with
    // NEW_PDA_PLACE; the paths must agree with those in kit_New.
    s += "0:0:" + Rect(NEW_DOOR) + ":4:switch_place:gamedata/misc/licence/licence.plc:0:0:Door:1:SND_CLICK:\n";
    s += "0:0:" + Rect(NEW_PDA) + ":4:switch_place:gamedata/misc/pda/pda.plc:0:0:PDA2000:1::\n";
    s += "# Keys: h, H or F1.\n";
    // One record for each key, all with the same answer: 104 and 72 are the character codes of h
    // and H. The key is tested through variable 65534, and the record sets that back to 0 so one
    // press is answered once. The text writes its colon as "@." because it does not go through
    // ForRecord.
    for (int key : {104, 72, 15})
        s += "65534:" + std::to_string(key) +
             ":0:0:1023:767:0:say:Click the door to leave@. click the PDA to save or load. Hold the right button to "
             "see what you can use.:65534:0::0::\n";
    return s;
}

const char* const NEW_NEWGAME_PLACE =
    "# The new-game place. The engine begins every new game (\"New game\" on the\n"
    "# title screen, \"New\" in the PDA) in gamedata/scenes/spaceport/ramp/ramp.plc,\n"
    "# whatever the game; this place only passes the player on to the first room.\n"
    "# Keep it, and make the line below lead to the room where your story starts.\n"
    "0:0:0:0:1023:767:0:switch_place:gamedata/scenes/room/room.plc:0:0::0::\n";

// Variable 65531 tells the two halves of the visit apart. At 0 the first record opens the menu and
// sets it to 1; after that the other two apply. The exit record also asks for 65530 to be 1 and
// stands ahead of the return record, whose single condition would hold in that case as well.
const char* const NEW_PDA_PLACE =
    "# The PDA place. Every place opens the PDA by switching here: the PDA then\n"
    "# opens over the picture of that place, and a saved game stores that place as\n"
    "# the one to continue in. Closing the PDA returns to it; \"Exit\" ends the game.\n"
    "65531:0:0:0:1023:767:0:PDA2000:menu:65531:1::0::\n"
    "65531,65530:1,1:0:0:1023:767:0:switch_place:exit:0:0::0::\n"
    "65531:1:0:0:1023:767:0:return_place::0:0::0::\n";

// Comment lines only, so the new game starts with no items; a real header has to begin with "[" in
// the first column.
const char* const NEW_ITEMS =
    "# The items of the game: a header line for each, then its description (shown\n"
    "# in the PDA). Header:\n"
    "# [name] heldVar stateVar initial x1 y1 x2 y2 (title) icon state1 state2\n";

} // namespace

// Checks everything it can before it touches the disk: arguments, the target directory, a usable
// font. Then come the folders, the font, the pictures drawn with that font, the texts and a final
// check of the whole game. Returns 1 at the first step that fails and leaves what was already
// written in place.
int kit_New(int argc, char** argv)
{
    std::string dir, title = "My Game", font;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            NewUsage(stdout);
            return 0;
        }
        if (a == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (a == "--font" && i + 1 < argc) {
            // An option without its value falls through to the next test and brings up the usage
            // text, as does a second directory name.
            font = argv[++i];
        } else if (a[0] == '-' || !dir.empty()) {
            NewUsage(stderr);
            return 1;
        } else {
            dir = a;
        }
    }
    if (dir.empty()) {
        NewUsage(stderr);
        return 1;
    }
    std::error_code ec;
    // An empty directory is accepted, anything else that exists is refused, so no file of an
    // existing game is overwritten. A run that failed halfway leaves files behind, and the
    // directory must then be emptied before the next try.
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        std::fprintf(stderr, "tarvelkit new: '%s' already exists and is not an empty directory\n", dir.c_str());
        return 1;
    }
    if (font.empty()) {
        for (const char* f : kit_mFonts)
            if (fs::exists(f, ec)) {
                font = f;
                break;
            }
        if (font.empty()) {
            std::fprintf(stderr, "tarvelkit new: no TrueType font found (DejaVu Sans is in Debian's fonts-dejavu-core); "
                                 "name one with --font FILE.ttf\n");
            return 1;
        }
    }
    // Read as unsigned, the bytes of an accented letter in UTF-8 lie above 126 and are caught; as
    // plain char they could be negative. One message is enough, and the work goes on.
    for (unsigned char c : title)
        if (c < 32 || c > 126) {
            std::fprintf(stderr, "tarvelkit new: the fonts draw only plain ASCII; the title's other characters are left out\n");
            break;
        }
    const fs::path root = dir;
    fs::create_directories(root, ec);
    for (const char* sub : {"gamedata/misc/licence", "gamedata/misc/loading", "gamedata/misc/mousepointer",
                            "gamedata/misc/pda", "gamedata/scenes/spaceport/ramp", "gamedata/scenes/room",
                            "gamedata/sound"})
        fs::create_directories(root / sub, ec);
    if (ec) {
        std::fprintf(stderr, "tarvelkit new: cannot make '%s': %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }

    // The font first: the pictures' text is drawn with it.
    const std::string fontFile = (root / "default.fnt").string();
    // fontArgs keeps only pointers into font, size and fontFile, so these strings must stay alive
    // and unchanged until kit_Font returns.
    const std::string size = std::to_string(NEW_FONT_SIZE);
    // The same words as on the command line, with "font" in the first place, where the tools
    // expect the name of the command and start reading behind it.
    const char* fontArgs[] = {"font", "build", font.c_str(), "--name", "DEFAULT", "--size", size.c_str(), "-o",
                              fontFile.c_str()};
    if (kit_Font(int(std::size(fontArgs)), const_cast<char**>(fontArgs)) != 0)
        return 1;
    // The finished file is read back and loaded from memory, so the pictures are drawn with the
    // very font the game will use, and a font that does not load is noticed here.
    std::ifstream in(fontFile, std::ios::binary);
    const std::string fontBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FreeFonts();
    if (!font_LoadMemory(reinterpret_cast<const uint8_t*>(fontBytes.data()), fontBytes.size(), "default.fnt") ||
        !SetFont("DEFAULT")) {
        std::fprintf(stderr, "tarvelkit new: the font just built does not load\n");
        return 1;
    }
    // The chain stops at the first part that fails, and the later parts are not attempted.
    bool ok = Pointers(root / "gamedata/misc/mousepointer") && Pda(root / "gamedata/misc/pda") &&
              Title(root / "gamedata/misc/licence/title.jpg", title) && Room(root / "gamedata/scenes/room/room.jpg") &&
              Loading(root / "gamedata/misc/loading/loading.jpg") && Click(root / "gamedata/sound/click.wav");
    // Runs after success and failure alike. Everything written from here on is plain text and
    // needs no font.
    FreeFonts();
    // Each path here is referred to elsewhere: keymap.default in the settings, the places in the
    // switch_place records of the others. Renaming one means changing those texts too.
    ok = ok && WriteText(root / "thetarvel.rc", Settings(title)) && WriteText(root / "keymap.default", Keymap()) &&
         WriteText(root / "gamedata/items.dat", NEW_ITEMS) &&
         WriteText(root / "gamedata/misc/licence/licence.plc", TitlePlace()) &&
         WriteText(root / "gamedata/scenes/spaceport/ramp/ramp.plc", NEW_NEWGAME_PLACE) &&
         WriteText(root / "gamedata/scenes/room/room.plc", RoomPlace(title)) &&
         WriteText(root / "gamedata/misc/pda/pda.plc", NEW_PDA_PLACE);
    if (!ok)
        return 1;
    // What was just made must pass the checker.
    int warnings = 0;
    const int errors = lint_Game(dir.c_str(), stderr, &warnings);
    // Warnings count as failure as well, since these files come from the templates above and
    // should give none. The game stays on the disk, so the messages can be compared with it.
    if (errors || warnings) {
        std::fprintf(stderr, "tarvelkit new: the new game has %d errors and %d warnings\n", errors, warnings);
        return 1;
    }
    std::fprintf(stderr, "tarvelkit new: made the game '%s' in %s; play it with: tarvel --game %s\n", title.c_str(),
                 dir.c_str(), dir.c_str());
    return 0;
}
