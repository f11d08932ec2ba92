// tarvelkit map: a picture of one place as the player meets it: its first
// background over the whole scroll area, every hot-spot rectangle outlined
// and labelled with its record's line and label, the items that lie there,
// and the frame of the first view. Records whose rectangle covers the whole
// place (events) are listed below the picture.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/items.h"
#include "gui/gfx.h"
#include "text/font.h"
#include "tools/game_scan.h"
#include "tools/image_io.h"
#include "tools/kit.h"
#include "video/picture.h"

namespace fs = std::filesystem;

namespace {

// Outline colours (5-6-5) by what fires the record.
constexpr B16 MAP_LEFT = 0xFFE0;    // yellow: left click
constexpr B16 MAP_RIGHT = 0x07FF;   // cyan: right click
constexpr B16 MAP_MIDDLE = 0xF81F;  // magenta: middle click
constexpr B16 MAP_EVENT = 0x07E0;   // green: no button, a region of the place
constexpr B16 MAP_ITEM = 0xFC00;    // orange: an item
constexpr B16 MAP_VIEW = 0xFFFF;    // white: the first view
constexpr B16 MAP_DARK = 0x0841;    // the dark edge that keeps lines and text readable
constexpr B16 MAP_PANEL = 0x2104;   // the legend's background

void MapUsage(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit map GAMEDIR PLACE [-o FILE.png]\n\n"
                      "Draws the place script PLACE of the game in GAMEDIR (a path as scripts name\n"
                      "it, e.g. gamedata/scenes/spaceport/ramp/ramp.plc) as a PNG picture: its first\n"
                      "background over the whole scroll area, every hot-spot rectangle outlined and\n"
                      "labelled \"LINE label\" (yellow: left click, cyan: right, magenta: middle,\n"
                      "green: no button), the items that lie there (orange) and the first view\n"
                      "(white, dashed). Records whose rectangle covers the whole place are listed\n"
                      "below the picture. FILE defaults to the place's name with .png.\n");
}

// A row-major picture of w by h 5-6-5 pixels. The owner sets w and h and sizes px to w * h before
// the first drawing call, because Set and Fill test coordinates against w and h and never against
// px itself.
struct Canvas {
    int w = 0, h = 0;
    std::vector<B16> px;
    void Set(int x, int y, B16 c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    // Both corners are included. The ranges are clamped before the loops start, so the inner loop
    // can write without Set's test, and a rectangle outside the canvas or with x2 below x1 fills
    // nothing.
    void Fill(int x1, int y1, int x2, int y2, B16 c)
    {
        for (int y = std::max(y1, 0); y <= std::min(y2, h - 1); ++y)
            for (int x = std::max(x1, 0); x <= std::min(x2, w - 1); ++x)
                px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    // The rectangle's edges in c (inclusive, as the engine's rectangles),
    // a dark line just inside them; dashed draws every other run of 6.
    void Frame(int x1, int y1, int x2, int y2, B16 c, bool dashed = false)
    {
        // Dashes are counted from the rectangle's own corner, not from the canvas: offsets 0 to 5
        // are drawn, 6 to 11 skipped, 12 to 17 drawn again.
        auto on = [&](int i) { return !dashed || (i / 6) % 2 == 0; };
        for (int x = x1; x <= x2; ++x) {
            if (!on(x - x1))
                continue;
            Set(x, y1, c), Set(x, y2, c);
            // The dark line leaves out the end columns, which belong to the vertical edges and
            // must keep the outline colour.
            if (x > x1 && x < x2)
                Set(x, y1 + 1, MAP_DARK), Set(x, y2 - 1, MAP_DARK);
        }
        for (int y = y1; y <= y2; ++y) {
            if (!on(y - y1))
                continue;
            Set(x1, y, c), Set(x2, y, c);
            if (y > y1 && y < y2)
                Set(x1 + 1, y, MAP_DARK), Set(x2 - 1, y, MAP_DARK);
        }
    }
    // Does nothing without a current font, so kit_Map can call it for every label even when the
    // game's font failed to load.
    void Text(int x, int y, const std::string& text, B16 c)
    {
        if (!CurFontInfo)
            return;
        // Eight dark copies shifted by one pixel make the edge around the letters. They must come
        // before the coloured copy, which would otherwise be partly painted over.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    font_Draw(x + dx, y + dy, MAP_DARK, text.c_str(), px.data(), w, w, h);
        font_Draw(x, y, c, text.c_str(), px.data(), w, w, h);
    }
    // Copies sw by sh pixels from (sx, sy) of img to (x, y). Source positions past the image's
    // right or bottom edge are skipped and leave the canvas as it was, and Set clips the target
    // side.
    void Draw(int x, int y, const GfxImg* img, int sx, int sy, int sw, int sh)
    {
        for (int r = 0; r < sh; ++r)
            for (int k = 0; k < sw; ++k)
                if (sx + k < img->width && sy + r < img->height)
                    Set(x + k, y + r, img->pixels[size_t(sy + r) * img->width + size_t(sx + k)]);
    }
};

// Takes the button field of a record: 4, 1 and 2 are the three mouse buttons, and 0 or any other
// value counts as a region without a button.
B16 ButtonColour(int button)
{
    switch (button) {
    case 4: return MAP_LEFT;
    case 1: return MAP_RIGHT;
    case 2: return MAP_MIDDLE;
    default: return MAP_EVENT;
    }
}

// Gives the record's conditions as a suffix for a label, such as " [100=1,7>3]", or an empty
// string when there is nothing to show, so callers can append it without a test.
std::string Condition(const Descriptor& d)
{
    std::string out;
    // Slot 255 of condVar holds the number of conditions, not a variable. The second limit keeps
    // the loop off that slot whatever the count says.
    for (int i = 0; i < int(d.condVar[255]) && i < 255; ++i) {
        // The low 16 bits are the number to compare with and the high 16 bits a mark that turns
        // "=" into ">". A value of 0x00010003 for variable 7 has mark 1 and number 3 and prints as
        // "7>3".
        const uint32_t v = uint32_t(d.condValue[i]);
        const unsigned number = v & 0xFFFF, mark = v >> 16;
        // Pairs that would only clutter the label are left out: variable 0xFFFF, an unmarked
        // 65535, and the 0:0 that records without a condition carry.
        if (d.condVar[i] == 0xFFFF || (mark == 0 && number == 65535) || (d.condVar[i] == 0 && mark == 0 && number == 0))
            continue;
        out += (out.empty() ? "" : ",") + std::to_string(d.condVar[i]) + (mark ? ">" : "=") + std::to_string(number & 255);
    }
    return out.empty() ? "" : " [" + out + "]";
}

// The item's rectangle and the state picture shown at the start of a game.
struct MapItem {
    Item item;
    int line;
};

// Reads the headers of the game's item list. A list that cannot be read gives an empty vector, and
// the map is then drawn without items rather than failing.
std::vector<MapItem> ReadItems()
{
    std::vector<MapItem> out;
    std::string data;
    if (!scan_ReadEntry(ITEM_FILE, &data))
        return out;
    for (const ScanLine& l : scan_SplitLines(data)) {
        // A fresh, zeroed item for each line, so a header that fails to parse leaves nothing
        // behind for the next one.
        MapItem m{};
        m.line = l.no;
        if (!l.text.empty() && l.text[0] == '[' && ItemParseHeader(l.text.c_str(), &m.item, l.no))
            out.push_back(m);
    }
    return out;
}

// True only when the font file was read, loaded and selected as the current font. Fonts loaded
// earlier are dropped first, and kit_Map frees the new ones when the last label is drawn.
bool LoadGameFont()
{
    std::string data;
    if (!scan_ReadEntry("default.fnt", &data))
        return false;
    FreeFonts();
    return font_LoadMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size(), "default.fnt") &&
           SetFont("DEFAULT");
}

} // namespace

// Sorts the records into drawn ones and legend ones before the canvas exists, because the length
// of the legend decides its height. Painting then goes from back to front: background, items,
// first view, hot spots, legend. Returns 0 for a written picture or a request for help, 1
// otherwise; a missing font or background only costs a message.
int kit_Map(int argc, char** argv)
{
    std::vector<const char*> args;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            MapUsage(stdout);
            return 0;
        }
        // A -o with no name behind it fails this test, falls to the next branch and ends in the
        // usage text.
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (a[0] == '-') {
            MapUsage(stderr);
            return 1;
        } else
            args.push_back(argv[i]);
    }
    if (args.size() != 2) {
        MapUsage(stderr);
        return 1;
    }
    const std::string placePath = args[1];
    // The default name keeps only the last part of the place:
    // gamedata/scenes/spaceport/ramp/ramp.plc gives ramp.png.
    if (output.empty())
        output = fs::path(placePath).stem().string() + ".png";
    // Named from here, before the game directory is entered.
    output = fs::absolute(output).string();

    ScanGameDir dir(args[0], "map");
    if (!dir.ok)
        return 1;
    ScanScript s;
    s.path = placePath;
    scan_ReadScript(s);
    if (!s.found) {
        std::fprintf(stderr, "tarvelkit map: there is no place '%s' in '%s'\n", placePath.c_str(), args[0]);
        return 1;
    }
    const bool font = LoadGameFont();
    if (!font)
        std::fprintf(stderr, "tarvelkit map: the game's DEFAULT font does not load: the map has no labels\n");
    // Three rows more than the font's height leave room for the dark edge of neighbouring lines.
    // Without a font the height is 0, and no space is set aside for text.
    const int lineH = font ? GetFontHeight() + 3 : 0;

    const std::string picturePath = scan_PlacePicture(s);
    GfxImg* picture = picturePath.empty() ? nullptr : LoadJPEG(picturePath.c_str());
    if (!picture)
        std::fprintf(stderr, "tarvelkit map: %s shows no picture that loads; drawing on black\n", placePath.c_str());
    // The screen's size stands in when there is no picture to work the scroll area out from.
    int scrollW = GFX_SCREEN_W, scrollH = GFX_SCREEN_H;
    if (picture)
        scan_ScrollArea(picture->width, picture->height, &scrollW, &scrollH);

    // Records that cover the whole place, or none of it, go to the legend.
    std::vector<std::string> legend;
    std::vector<const ScanRecord*> drawn;
    for (const ScanRecord& r : s.records) {
        const Descriptor& d = r.d;
        const std::string what = r.Verb(s.kind) + (r.Argument(s.kind).empty() ? "" : " " + r.Argument(s.kind));
        // A reversed rectangle has no area to outline, so it is tested first and only listed. The
        // next test takes rectangles that reach every edge: in a scroll area of 640x480,
        // 0:0:1023:767 passes because 1023 >= 639 and 767 >= 479.
        if (d.x2 < d.x1 || d.y2 < d.y1)
            legend.push_back("L" + std::to_string(r.line) + " (reversed rectangle) " + what + Condition(d));
        else if (d.x1 <= 0 && d.y1 <= 0 && d.x2 >= scrollW - 1 && d.y2 >= scrollH - 1)
            legend.push_back("L" + std::to_string(r.line) + (d.button ? " (whole place) " : " (event) ") + what +
                             Condition(d));
        else
            drawn.push_back(&r);
    }
    std::string title = placePath + ": " +
                        (picture ? fs::path(picturePath).filename().string() + " " + std::to_string(picture->width) + "x" +
                                       std::to_string(picture->height)
                                 : std::string("no picture")) +
                        ", scroll area " + std::to_string(scrollW) + "x" + std::to_string(scrollH);
    Canvas c;
    c.w = scrollW;
    // One line for the title, one for each legend entry and 8 rows of margin. With 3 entries and
    // lines of 13 rows that adds 4 * 13 + 8 = 60 rows below the place.
    c.h = scrollH + (font ? int(legend.size() + 1) * lineH + 8 : 0);
    // Zero is black, which is also what shows where the background is missing or smaller than the
    // scroll area.
    c.px.assign(size_t(c.w) * size_t(c.h), 0);
    if (picture)
        c.Draw(0, 0, picture, 0, 0, std::min<int>(picture->width, scrollW), std::min<int>(picture->height, scrollH));

    // The items that lie here at the start of a game, in their state.
    int items = 0;
    std::vector<MapItem> all = ReadItems();
    for (const ScanResource& res : s.resources) {
        // Only resources marked '*' name items. Their path field is a list of item names separated
        // by commas, not a file.
        if (res.marker != '*')
            continue;
        for (const std::string& name : scan_Split(res.path, ',')) {
            // Names are matched exactly and the first header wins. A name without a header in the
            // item list is passed over.
            auto it = std::find_if(all.begin(), all.end(), [&](const MapItem& m) { return name == m.item.name; });
            if (it == all.end())
                continue;
            const Item& item = it->item;
            const int state = item.initial;
            // The state is an index into the item's files, so it must stay below fileCount. State
            // 0 and the negative state of a carried item have no picture drawn here.
            if (state > 0 && state < item.fileCount) {
                if (GfxImg* pic = LoadJPEG(item.files[state])) {
                    // The source corner equals the target corner, since an item's picture uses the
                    // coordinates of the place. The copy ends one pixel before x2 and y2, and the
                    // frame drawn next covers that last row and column.
                    c.Draw(item.x1, item.y1, pic, item.x1, item.y1, item.x2 - item.x1, item.y2 - item.y1);
                    gfx_FreeImg(pic);
                }
            }
            c.Frame(item.x1, item.y1, item.x2, item.y2, MAP_ITEM);
            // Item labels sit at the bottom of their rectangle, away from the hot spots' labels,
            // which start at the top.
            c.Text(item.x1 + 3, item.y2 - lineH, "item " + name + (state < 0 ? " (carried)" : ""), MAP_ITEM);
            ++items;
        }
    }
    // When the place fits on the screen the first view is the whole picture and needs no frame.
    if (scrollW > GFX_SCREEN_W || scrollH > GFX_SCREEN_H) {
        c.Frame(0, 0, GFX_SCREEN_W - 1, GFX_SCREEN_H - 1, MAP_VIEW, true);
        const std::string v = "first view";
        c.Text(GFX_SCREEN_W - 6 - (font ? GetStringWidth(v.c_str(), -1) : 0), GFX_SCREEN_H - lineH - 2, v, MAP_VIEW);
    }
    // Records of one rectangle (told apart by their conditions) stack their labels.
    std::vector<std::pair<int, int>> corners;
    for (const ScanRecord* r : drawn) {
        const Descriptor& d = r->d;
        const B16 colour = ButtonColour(d.button);
        c.Frame(d.x1, d.y1, d.x2, d.y2, colour);
        // Counts the records already drawn with the same top left corner. The third of them gets
        // 2, so its label moves down by two line heights and leaves the first two readable.
        const int above = int(std::count(corners.begin(), corners.end(), std::make_pair(int(d.x1), int(d.y1))));
        corners.emplace_back(d.x1, d.y1);
        const std::string label = d.label[0] ? d.label : r->Verb(s.kind);
        const std::string text = "L" + std::to_string(r->line) + " " + label + Condition(d);
        // A label that would run off the right edge moves left.
        const int width = font ? GetStringWidth(text.c_str(), -1) : 0;
        // On a canvas 640 wide, a label 100 wide at x1 = 600 starts at 538 instead of 604. One
        // wider than the canvas starts at 0 and loses its end.
        c.Text(std::max(0, std::min(d.x1 + 4, c.w - width - 2)), d.y1 + 4 + above * lineH, text, colour);
    }
    if (font) {
        // The panel must be filled before its lines are written. The title takes the first line,
        // which is why entry i goes on line i + 1.
        c.Fill(0, scrollH, c.w - 1, c.h - 1, MAP_PANEL);
        c.Text(4, scrollH + 4, title, MAP_VIEW);
        for (size_t i = 0; i < legend.size(); ++i)
            c.Text(4, scrollH + 4 + int(i + 1) * lineH, legend[i], MAP_EVENT);
    }
    if (picture)
        gfx_FreeImg(picture);
    FreeFonts();

    std::string error;
    if (!kit_WritePNG(output, c.px.data(), c.w, c.h, c.w, &error)) {
        std::fprintf(stderr, "tarvelkit map: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "tarvelkit map: wrote %s (%dx%d): %zu hot spots, %d items, %zu whole-place records\n",
                 output.c_str(), c.w, c.h, drawn.size(), items, legend.size());
    return 0;
}
