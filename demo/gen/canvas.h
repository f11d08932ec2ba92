// Drawing toolkit of the demo's picture generator: a float RGB canvas with
// antialiased polygons, gradients, glows and value noise, written out as JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};
inline Rgb rgb(float r, float g, float b) { return Rgb{r, g, b}; }
inline Rgb hex(uint32_t v)
{
    return Rgb{((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb a, float k);
Rgb add(Rgb a, Rgb b);

struct Pt {
    float x, y;
};

struct Canvas {
    int w = 0, h = 0;
    std::vector<Rgb> px;

    Canvas() = default;
    Canvas(int width, int height, Rgb fill = Rgb{});
    Rgb& at(int x, int y) { return px[size_t(y) * w + x]; }
    Rgb get(int x, int y) const;
    void blend(int x, int y, Rgb c, float a);
    void addLight(int x, int y, Rgb c, float a);
};

// Colour of a shape at a pixel centre; shapes call it only where they cover.
using Shader = Rgb (*)(float x, float y, const void* ctx);

// Solid or shaded fills, antialiased by exact horizontal coverage over
// 5 sub-rows per pixel.
void FillPoly(Canvas& c, const std::vector<Pt>& pts, Rgb col, float alpha = 1.0f);
void FillPolyShaded(Canvas& c, const std::vector<Pt>& pts, Shader sh, const void* ctx,
                    float alpha = 1.0f);
// A polygon shaded from colour a at y0 to b at y1.
void VGradPoly(Canvas& c, const std::vector<Pt>& p, float y0, float y1, Rgb a, Rgb b, float alpha = 1.0f);
void FillRect(Canvas& c, float x0, float y0, float x1, float y1, Rgb col, float alpha = 1.0f);
void FillEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgb col, float alpha = 1.0f);
void Line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgb col,
          float alpha = 1.0f);
std::vector<Pt> EllipsePts(float cx, float cy, float rx, float ry, int n = 64);
// A rectangle with rounded corners (radius r) as a polygon.
std::vector<Pt> RoundRectPts(float x0, float y0, float x1, float y1, float r);

// Vertical gradient through stops (t in 0..1 over y0..y1), written opaque.
struct Stop {
    float t;
    Rgb c;
};
void VGradient(Canvas& c, int x0, int y0, int x1, int y1, const std::vector<Stop>& stops);
Rgb GradientAt(const std::vector<Stop>& stops, float t);

// Additive light: a soft round glow, falling off as exp(-(d/r)^2).
void Glow(Canvas& c, float cx, float cy, float r, Rgb col, float strength);
// Light cone from an apex downwards, additive, fading with distance.
void LightCone(Canvas& c, float ax, float ay, float halfAngleTop, float len, float spread,
               Rgb col, float strength);

// Value noise in 0..1, fractal sum of octaves.
float Noise2(float x, float y, uint32_t seed);
float Fbm(float x, float y, int octaves, uint32_t seed);
uint32_t Hash(uint32_t x);
float Rand01(uint32_t& state);

// Multiplies every pixel of the rectangle by (1 + amount * (noise - 0.5)).
void Grain(Canvas& c, int x0, int y0, int x1, int y1, float amount, float freq, uint32_t seed);
// Darkens towards the edges of the canvas.
void Vignette(Canvas& c, float strength);

// Text in the built-in 5x7 face, each font pixel a square of `px` pixels.
void Text(Canvas& c, float x, float y, float px, const char* text, Rgb col, float alpha = 1.0f);
float TextWidth(const char* text, float px);

// JPEG I/O through libjpeg. `fine` writes 4:4:4 at quality 100 (masks and
// sprites whose exact colours matter).
bool WriteJpeg(const Canvas& c, const std::string& path, int quality = 92, bool fine = false);
bool ReadJpeg(const std::string& path, Canvas& out);
// Binary PPM (P6), lossless, for pictures that a tool encodes further.
bool WritePpm(const Canvas& c, const std::string& path);
// Canvas pixel packed as the engine packs decoded pictures (RGB 5-6-5).
uint16_t PackB16(Rgb c);
uint16_t PackB16Bytes(int r, int g, int b);
int ToByte(float v);
bool MakeDirs(const std::string& path);  // mkdir -p of the path's directory
