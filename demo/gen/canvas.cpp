/*
 * Paints pictures in software on a canvas of float colours and moves them to and from image files.
 * Filled shapes are first reduced to a list of points, which Rasterize turns into per-pixel
 * coverage, and blend then mixes the colour in by that coverage; glows and light cones skip the
 * polygon step and add light pixel by pixel. Noise and random numbers come from one integer hash,
 * so equal seeds give equal pictures. Channel values may leave 0..1 while drawing, and ToByte
 * brings them back into range on output.
 */
#include "canvas.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <jpeglib.h>

#include "font5x7.h"

Rgb mix(Rgb a, Rgb b, float t) { return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float k) { return Rgb{a.r * k, a.g * k, a.b * k}; }
Rgb add(Rgb a, Rgb b) { return Rgb{a.r + b.r, a.g + b.g, a.b + b.b}; }

Canvas::Canvas(int width, int height, Rgb fill) : w(width), h(height), px(size_t(width) * height, fill) {}

// Coordinates outside the canvas are pulled to the nearest edge pixel, so sampling past a border
// repeats it. The canvas must not be empty, as the clamp needs an upper bound of at least 0.
Rgb Canvas::get(int x, int y) const
{
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return px[size_t(y) * w + x];
}

// Points off the canvas and alphas of zero or less are dropped, which lets callers draw over the
// border without clipping first.
void Canvas::blend(int x, int y, Rgb c, float a)
{
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    a = std::min(a, 1.0f);
    Rgb& d = at(x, y);
    d = mix(d, c, a);
}

// Unlike blend, a is not capped as a whole: a value above 1 strengthens a dim colour until each
// channel's light reaches 1. A channel at 0.5 lit by 0.5 becomes 1 - 0.5 * 0.5 = 0.75.
void Canvas::addLight(int x, int y, Rgb c, float a)
{
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    Rgb& d = at(x, y);
    // Screen blend keeps strong lights from clipping to flat white.
    d.r = 1 - (1 - d.r) * (1 - std::min(1.0f, c.r * a));
    d.g = 1 - (1 - d.g) * (1 - std::min(1.0f, c.g * a));
    d.b = 1 - (1 - d.b) * (1 - std::min(1.0f, c.b * a));
}

namespace {

// Sample rows per pixel row. Only the vertical direction is sampled; horizontal overlap is
// computed exactly.
constexpr int kSub = 5;

// Coverage of the polygon over its bounding box (even-odd rule).
struct Coverage {
    // Top left corner and size of the covered box in canvas pixels, already clipped. A size of 0
    // makes the callers' loops do nothing.
    int x0 = 0, y0 = 0, cw = 0, ch = 0;
    std::vector<float> cov;
};

// Scanline fill: each sample row is cut with all edges, the cuts are sorted, and the spans between
// pairs of cuts add their overlap to the pixels. Fewer than three points, or a box wholly off the
// canvas, gives an empty result. The outline closes itself, so the first point need not be
// repeated.
Coverage Rasterize(const Canvas& c, const std::vector<Pt>& pts)
{
    Coverage cv;
    if (pts.size() < 3) return cv;
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
    for (const Pt& p : pts) {
        minx = std::min(minx, p.x);
        miny = std::min(miny, p.y);
        maxx = std::max(maxx, p.x);
        maxy = std::max(maxy, p.y);
    }
    int x0 = std::max(0, int(std::floor(minx)));
    int y0 = std::max(0, int(std::floor(miny)));
    int x1 = std::min(c.w - 1, int(std::ceil(maxx)));
    int y1 = std::min(c.h - 1, int(std::ceil(maxy)));
    if (x1 < x0 || y1 < y0) return cv;
    cv.x0 = x0;
    cv.y0 = y0;
    cv.cw = x1 - x0 + 1;
    cv.ch = y1 - y0 + 1;
    cv.cov.assign(size_t(cv.cw) * cv.ch, 0.0f);
    std::vector<float> xs;
    size_t n = pts.size();
    for (int py = y0; py <= y1; ++py) {
        for (int s = 0; s < kSub; ++s) {
            // Samples sit in the middle of their fifths: 0.1, 0.3, 0.5, 0.7 and 0.9 below the top
            // of the pixel.
            float y = py + (s + 0.5f) / kSub;
            xs.clear();
            for (size_t i = 0; i < n; ++i) {
                Pt a = pts[i], b = pts[(i + 1) % n];
                // One end is inclusive and the other exclusive, so a vertex lying exactly on the
                // sample row is not counted twice where the outline passes through it. Horizontal
                // edges never match, which also keeps the division below away from zero.
                if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) {
                    xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
                }
            }
            std::sort(xs.begin(), xs.end());
            float* row = &cv.cov[size_t(py - y0) * cv.cw];
            // Even-odd rule: the inside lies between cuts 0 and 1, 2 and 3, and so on. Where an
            // outline overlaps itself twice, a hole appears.
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                float xa = std::max(xs[k], float(x0));
                // The right limit is x1 + 1, the far edge of the last pixel. A span ending there
                // has a floor one past the row, hence the extra test against x1 in the loop.
                float xb = std::min(xs[k + 1], float(x1 + 1));
                if (xb <= xa) continue;
                int ia = int(std::floor(xa)), ib = int(std::floor(xb));
                for (int ix = ia; ix <= ib && ix <= x1; ++ix) {
                    // A span from 2.25 to 4.5 covers 0.75 of pixel 2, all of pixel 3 and half of
                    // pixel 4; each share counts for a fifth of the final coverage.
                    float ov = std::min(xb, float(ix + 1)) - std::max(xa, float(ix));
                    if (ov > 0) row[ix - x0] += ov / kSub;
                }
            }
        }
    }
    return cv;
}

}  // namespace

void FillPoly(Canvas& c, const std::vector<Pt>& pts, Rgb col, float alpha)
{
    Coverage cv = Rasterize(c, pts);
    for (int y = 0; y < cv.ch; ++y)
        for (int x = 0; x < cv.cw; ++x) {
            // Five additions of a fifth can round to slightly over 1, so the sum is capped before
            // alpha is applied.
            float a = std::min(1.0f, cv.cov[size_t(y) * cv.cw + x]);
            if (a > 0) c.blend(cv.x0 + x, cv.y0 + y, col, a * alpha);
        }
}

// As FillPoly, but sh is asked for the colour of each covered pixel at its centre. ctx is handed
// through untouched and only has to live until this call returns.
void FillPolyShaded(Canvas& c, const std::vector<Pt>& pts, Shader sh, const void* ctx, float alpha)
{
    Coverage cv = Rasterize(c, pts);
    for (int y = 0; y < cv.ch; ++y)
        for (int x = 0; x < cv.cw; ++x) {
            float a = std::min(1.0f, cv.cov[size_t(y) * cv.cw + x]);
            if (a > 0) {
                int px = cv.x0 + x, py = cv.y0 + y;
                c.blend(px, py, sh(px + 0.5f, py + 0.5f, ctx), a * alpha);
            }
        }
}

// The coordinates are edges, not pixel indices: 20 to 54 fills pixels 20 to 53, and a fractional
// edge gives a partly covered pixel.
void FillRect(Canvas& c, float x0, float y0, float x1, float y1, Rgb col, float alpha)
{
    FillPoly(c, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, col, alpha);
}

std::vector<Pt> EllipsePts(float cx, float cy, float rx, float ry, int n)
{
    std::vector<Pt> p;
    p.reserve(n);
    for (int i = 0; i < n; ++i) {
        float a = 6.2831853f * i / n;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

namespace {
struct VGrad {
    float y0, y1;
    Rgb a, b;
};
Rgb VGradShader(float, float y, const void* ctx)
{
    const VGrad* g = static_cast<const VGrad*>(ctx);
    // The divisor is at least 1, so a gradient of no height does not divide by zero. Rows beyond
    // y0 or y1 keep the end colours.
    float t = std::clamp((y - g->y0) / std::max(1.0f, g->y1 - g->y0), 0.0f, 1.0f);
    return mix(g->a, g->b, t);
}
} // namespace

// y0 and y1 place the gradient independently of the polygon's own height, so several shapes can
// share one ramp.
void VGradPoly(Canvas& c, const std::vector<Pt>& p, float y0, float y1, Rgb a, Rgb b, float alpha)
{
    VGrad g{y0, y1, a, b};
    FillPolyShaded(c, p, VGradShader, &g, alpha);
}

// Corner centres run top right, bottom right, bottom left, top left, each with nine points over a
// quarter turn. The order keeps the outline from crossing itself, provided r is at most half the
// shorter side.
std::vector<Pt> RoundRectPts(float x0, float y0, float x1, float y1, float r)
{
    std::vector<Pt> p;
    const float cx[4] = {x1 - r, x1 - r, x0 + r, x0 + r};
    const float cy[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 8; ++i) {
            // With y pointing down, -90 degrees is straight up: corner 0 sweeps from -90 to 0,
            // corner 1 from 0 to 90, in steps of 11.25.
            float a = (k * 90 - 90 + i * 90.0f / 8) * 3.14159265f / 180;
            p.push_back({cx[k] + r * std::cos(a), cy[k] + r * std::sin(a)});
        }
    return p;
}

void FillEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgb col, float alpha)
{
    // Larger ellipses get more corners to stay round: radii of 20 and 10 give 45 points.
    int n = std::clamp(int((rx + ry) * 1.5f), 16, 160);
    FillPoly(c, EllipsePts(cx, cy, rx, ry, n), col, alpha);
}

void Line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgb col, float alpha)
{
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-4f) return;
    // Half the width along the normal. A horizontal line of width 2 gives (0, 1), so the quad
    // reaches one pixel to either side; the ends are cut square.
    float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    FillPoly(c, {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, col, alpha);
}

// Stops must be in ascending order of t, since the first one at or beyond t ends the search.
// Values outside the stops take the nearest end colour.
Rgb GradientAt(const std::vector<Stop>& stops, float t)
{
    if (stops.empty()) return Rgb{};
    if (t <= stops.front().t) return stops.front().c;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            // Between stops at 0 and 0.5, t = 0.125 gives u = 0.25, which the smoothing turns into
            // about 0.156.
            float u = (t - stops[i - 1].t) / std::max(1e-6f, stops[i].t - stops[i - 1].t);
            // Smoothstep between stops hides the banding of linear ramps.
            u = u * u * (3 - 2 * u);
            return mix(stops[i - 1].c, stops[i].c, u);
        }
    }
    return stops.back().c;
}

// Overwrites pixels without blending, and both end rows and columns are included. The ramp is
// measured from the unclipped y0, so a start above the canvas does not shift the colours.
void VGradient(Canvas& c, int x0, int y0, int x1, int y1, const std::vector<Stop>& stops)
{
    for (int y = std::max(0, y0); y <= std::min(c.h - 1, y1); ++y) {
        Rgb col = GradientAt(stops, float(y - y0) / std::max(1, y1 - y0));
        for (int x = std::max(0, x0); x <= std::min(c.w - 1, x1); ++x) c.at(x, y) = col;
    }
}

void Glow(Canvas& c, float cx, float cy, float r, Rgb col, float strength)
{
    // At 2.6 radii the falloff is about 0.0012, below the cut-off used in the loop for strengths
    // up to 1, so the square shows no edge.
    int ext = int(r * 2.6f) + 1;
    for (int y = int(cy) - ext; y <= int(cy) + ext; ++y) {
        if (y < 0 || y >= c.h) continue;
        for (int x = int(cx) - ext; x <= int(cx) + ext; ++x) {
            if (x < 0 || x >= c.w) continue;
            float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
            float a = strength * std::exp(-(dx * dx + dy * dy));
            if (a > 0.002f) c.addLight(x, y, col, a);
        }
    }
}

void LightCone(Canvas& c, float ax, float ay, float halfTop, float len, float spread, Rgb col, float strength)
{
    for (int y = std::max(0, int(ay)); y < std::min(c.h, int(ay + len)); ++y) {
        float d = y - ay;
        // With halfTop 2 and spread 0.5, the cone is 7 pixels to either side 10 rows down.
        float half = halfTop + d * spread;
        float fade = 1.0f - d / len;
        for (int x = std::max(0, int(ax - half - 2)); x <= std::min(c.w - 1, int(ax + half + 2)); ++x) {
            float u = std::fabs(x + 0.5f - ax) / std::max(1.0f, half);
            if (u >= 1) continue;
            // Light falls with the square of the remaining length and to zero at the sides;
            // halfway down, the axis has about a quarter of the strength.
            float a = strength * fade * fade * (1 - u * u);
            c.addLight(x, y, col, a);
        }
    }
}

// Each step can be undone, so different inputs give different results. Zero maps to zero.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Advances the caller's state and returns a value from 0 up to but not including 1. The added
// constant keeps a zero seed from sticking at zero, and 24 bits fit a float exactly.
float Rand01(uint32_t& state)
{
    state = Hash(state + 0x9e3779b9U);
    return (state & 0xffffff) / float(0x1000000);
}

static float Lattice(int x, int y, uint32_t seed)
{
    return (Hash(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U ^ seed) & 0xffff) / 65535.0f;
}

// Blends the hashed values of the four surrounding grid points, with eased weights so that cell
// borders do not show. floor rather than truncation keeps cells below zero the same size as the
// others.
float Noise2(float x, float y, uint32_t seed)
{
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Lattice(xi, yi, seed), b = Lattice(xi + 1, yi, seed);
    float c = Lattice(xi, yi + 1, seed), d = Lattice(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Sums noise at rising frequency and halving weight, then divides by the total weight (0.875 for
// three octaves) to stay within 0..1. octaves must be at least 1, or this divides zero by zero.
float Fbm(float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Noise2(x, y, seed + i * 1013U);
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

void Grain(Canvas& c, int x0, int y0, int x1, int y1, float amount, float freq, uint32_t seed)
{
    for (int y = std::max(0, y0); y <= std::min(c.h - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(c.w - 1, x1); ++x) {
            float n = Fbm(x * freq, y * freq, 3, seed);
            // Noise of 0.5 leaves the pixel as it is; amount 0.1 with noise 0.75 brightens it by 5
            // percent.
            float k = 1 + amount * (n - 0.5f) * 2;
            Rgb& p = c.at(x, y);
            p = scale(p, k);
        }
}

void Vignette(Canvas& c, float strength)
{
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float dx = (x - c.w / 2.0f) / (c.w / 2.0f), dy = (y - c.h / 2.0f) / (c.h / 2.0f);
            // The squared distance is halved so that it is 1 in the corners. Strength 0.5 leaves a
            // corner at about half and the middle of an edge at about 0.8 of its brightness.
            float k = 1 - strength * std::pow((dx * dx + dy * dy) / 2, 1.3f);
            c.at(x, y) = scale(c.at(x, y), std::max(0.0f, k));
        }
}

float TextWidth(const char* text, float px)
{
    float w = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) w += Font5x7Advance(*p) * px;
    // Takes one font column off the end, so the spacing after the last character does not count
    // when text is centred or aligned.
    return w > 0 ? w - px : 0;
}

void Text(Canvas& c, float x, float y, float px, const char* text, Rgb col, float alpha)
{
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p >= 32 && *p < 127) {
            // A glyph is five column bytes, with bit 0 as the top row. Bytes outside 32..126 draw
            // nothing but still advance, in step with TextWidth.
            const uint8_t* g = kFont5x7[*p - 32];
            for (int cx = 0; cx < 5; ++cx)
                for (int r = 0; r < 8; ++r)
                    if (g[cx] & (1 << r)) {
                        float x0 = x + cx * px, y0 = y + r * px;
                        // Slightly overlapping squares join the strokes.
                        FillRect(c, x0 - 0.15f, y0 - 0.15f, x0 + px + 0.15f, y0 + px + 0.15f, col, alpha);
                    }
        }
        x += Font5x7Advance(*p) * px;
    }
}

int ToByte(float v)
{
    // Clamping after rounding also absorbs overbright values: 0.5 gives 128 and 1.2 gives 255.
    int i = int(std::lround(v * 255.0f));
    return std::clamp(i, 0, 255);
}

// Packs 5 bits of red, 6 of green and 5 of blue, red on top. Inputs must lie in 0..255; 255, 128,
// 0 becomes 0xFC00.
uint16_t PackB16Bytes(int r, int g, int b)
{
    return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

uint16_t PackB16(Rgb c) { return PackB16Bytes(ToByte(c.r), ToByte(c.g), ToByte(c.b)); }

// Creates each directory named before a slash, but not the last component: "a/b/c.jpg" makes "a"
// and "a/b". Starting at index 1 skips the root slash, and existing directories count as success.
bool MakeDirs(const std::string& path)
{
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            std::string d = path.substr(0, i);
            if (mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// With fine set, quality is ignored and both dithering and colour subsampling are off, to keep
// pixels as close to the canvas as JPEG allows.
bool WriteJpeg(const Canvas& c, const std::string& path, int quality, bool fine)
{
    if (!MakeDirs(path)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "demo_gen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(c.w);
    cinfo.image_height = JDIMENSION(c.h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, fine ? 100 : quality, TRUE);
    // Must follow jpeg_set_defaults, which fills in the component table, and precede the start of
    // compression.
    if (fine) {
        for (int i = 0; i < 3; ++i) {
            cinfo.comp_info[i].h_samp_factor = 1;
            cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(c.w) * 3);
    // Ordered dither before quantising to 8 bits keeps dusk gradients smooth.
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = int(cinfo.next_scanline);
        for (int x = 0; x < c.w; ++x) {
            Rgb p = c.px[size_t(y) * c.w + x];
            // The 2 by 2 pattern 0, 2 / 3, 1 becomes offsets of -0.375, 0.125, 0.375 and -0.125 of
            // a byte step, which sum to zero. A flat 100.3 thus comes out as 101 in one pixel of
            // four.
            float d = fine ? 0.0f : ((((x & 1) ^ (y & 1)) * 2 + (y & 1)) - 1.5f) / 4.0f / 255.0f;
            row[size_t(x) * 3 + 0] = (unsigned char)ToByte(p.r + d);
            row[size_t(x) * 3 + 1] = (unsigned char)ToByte(p.g + d);
            row[size_t(x) * 3 + 2] = (unsigned char)ToByte(p.b + d);
        }
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&cinfo, &rp, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered data may be written only on closing, so a full disk can first show here.
    bool ok = std::fclose(f) == 0;
    return ok;
}

bool ReadJpeg(const std::string& path, Canvas& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output size is valid only after jpeg_start_decompress.
    out = Canvas(int(cinfo.output_width), int(cinfo.output_height));
    std::vector<unsigned char> row(size_t(cinfo.output_width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = int(cinfo.output_scanline);
        JSAMPROW rp = row.data();
        jpeg_read_scanlines(&cinfo, &rp, 1);
        for (int x = 0; x < out.w; ++x) {
            const unsigned char* s = &row[size_t(x) * cinfo.output_components];
            // Greyscale files have one component, which is repeated for all three channels.
            if (cinfo.output_components >= 3)
                out.at(x, y) = Rgb{s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f};
            else
                out.at(x, y) = Rgb{s[0] / 255.0f, s[0] / 255.0f, s[0] / 255.0f};
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

bool WritePpm(const Canvas& c, const std::string& path)
{
    if (!MakeDirs(path)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", c.w, c.h);
    std::vector<unsigned char> row(size_t(c.w) * 3);
    bool ok = true;
    for (int y = 0; y < c.h && ok; ++y) {
        for (int x = 0; x < c.w; ++x) {
            Rgb p = c.px[size_t(y) * c.w + x];
            row[size_t(x) * 3 + 0] = (unsigned char)ToByte(p.r);
            row[size_t(x) * 3 + 1] = (unsigned char)ToByte(p.g);
            row[size_t(x) * 3 + 2] = (unsigned char)ToByte(p.b);
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // fclose comes first so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
