// Pictures for the authoring tool: reading PPM/PGM, JPEG and BMP files as
// 8-bit RGB, writing B16 pixels as 24-bit BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KitImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3: red, green, blue; rows top to bottom
};

// Largest picture the tool reads (sides of at most 65535 pixels, as frames).
constexpr long long KIT_IMAGE_MAX_PIXELS = 8192LL * 8192LL;

// Reads a picture; the kind is told by its first bytes ("P2", "P3", "P5",
// "P6", JPEG's 0xFF 0xD8, "BM", PNG's signature). Greyscale, paletted and
// CMYK pictures come as RGB; PNG transparency on black. false with a message
// in *error.
bool kit_ReadImage(const std::string& path, KitImage* out, std::string* error);

// 8-bit RGB to a stored 5-6-5 pixel, the way the picture loader packs it.
inline uint16_t kit_Rgb565(int r, int g, int b)
{
    return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}
// The pixels of a picture as 5-6-5 values.
std::vector<uint16_t> kit_ImageTo565(const KitImage& image);

// Writes width x height pixels (rows `stride` pixels apart, 5-6-5 with 65536
// colours) as a 24-bit BMP file. false with a message in *error.
bool kit_WriteBMP(const std::string& path, const uint16_t* pixels, int width, int height, int stride,
                  std::string* error);
// The same as an 8-bit RGB PNG file (through libpng); false with a message
// in *error, also when this tarvelkit was built without libpng.
bool kit_WritePNG(const std::string& path, const uint16_t* pixels, int width, int height, int stride,
                  std::string* error);
// Writes a picture as a baseline JPEG file (through libjpeg); without
// subsampling when full is set, so that flat colours decode exactly.
bool kit_WriteJPEG(const std::string& path, const KitImage& image, int quality, bool full, std::string* error);
