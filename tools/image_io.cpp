// Picture files for the tool. Every header field is checked against the
// file's real size before anything is allocated or read.
#include "tools/image_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#ifdef TARVELKIT_PNG
#include <png.h>
#endif

extern "C" {
#include <jpeglib.h>
}

namespace {

// Reads the whole file into memory and replaces what *out held, so the readers can test offsets
// against one known size. An empty file is no error here: it gives an empty vector, which
// kit_ReadImage then turns down for want of a signature.
bool kit_Slurp(const std::string& path, std::vector<uint8_t>* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open '" + path + "'";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool kit_SizeOk(long long w, long long h, const std::string& path, std::string* error)
{
    // The sides are tested before the product, and in 64 bits, so w * h cannot overflow. The limit
    // is 8192 * 8192 = 67108864 pixels whatever the shape: 65535x1024 (67107840) passes,
    // 65535x1025 (67173375) does not.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > KIT_IMAGE_MAX_PIXELS) {
        *error = "'" + path + "': unsupported picture size " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    return true;
}

// ---- PNM (P2, P3 text; P5, P6 binary)

struct PnmReader {
    // A reference, not a copy: the bytes must outlive the reader.
    const std::vector<uint8_t>& b;
    // Starts behind the two bytes that tell the kind. From then on pos is the next unread byte and
    // may reach b.size().
    size_t pos = 2;
    explicit PnmReader(const std::vector<uint8_t>& bytes) : b(bytes) {}
    void SkipSpace()
    {
        for (;;) {
            while (pos < b.size() && (b[pos] == ' ' || (b[pos] >= '\t' && b[pos] <= '\r')))
                ++pos;
            // A comment runs up to its line feed, which the next round skips as white space, so
            // comments and blanks may alternate freely.
            if (pos < b.size() && b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n')
                    ++pos;
                continue;
            }
            return;
        }
    }
    // Reads one unsigned decimal after blanks and comments and leaves pos on the first byte behind
    // its digits. It returns false at the end of the data or on a sign or letter, and *v then
    // keeps its old value.
    bool Number(long long* v)
    {
        SkipSpace();
        if (pos >= b.size() || b[pos] < '0' || b[pos] > '9')
            return false;
        long long n = 0;
        while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9') {
            n = n * 10 + (b[pos++] - '0');
            // Stops a long run of digits before n can overflow; such a number counts as unreadable
            // and is not clamped.
            if (n > 100000000)
                return false;
        }
        *v = n;
        return true;
    }
};

// The caller has already checked that b holds at least the two kind bytes. Samples are gathered in
// v at the file's own depth and scaled at the end; *out is not touched until they have all been
// read, so a failure leaves it as it was.
bool kit_ReadPnm(const std::string& path, const std::vector<uint8_t>& b, KitImage* out, std::string* error)
{
    const char kind = char(b[1]);
    const bool colour = kind == '3' || kind == '6';
    const bool binary = kind == '5' || kind == '6';
    PnmReader r(b);
    long long w = 0, h = 0, maxval = 0;
    if (!r.Number(&w) || !r.Number(&h) || !r.Number(&maxval)) {
        *error = "'" + path + "': bad PNM header";
        return false;
    }
    if (!kit_SizeOk(w, h, path, error))
        return false;
    if (maxval < 1 || maxval > 65535) {
        *error = "'" + path + "': bad PNM maximum value";
        return false;
    }
    const size_t channels = colour ? 3 : 1;
    const size_t samples = size_t(w) * size_t(h) * channels;
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    std::vector<long> v(samples);
    if (binary) {
        r.pos += 1;  // the one white-space byte after the maximum value
        // The first test guards the subtraction: a file that ends right after the maximum value
        // leaves pos at b.size() + 1, and the unsigned difference would wrap to a huge number.
        if (r.pos > b.size() || b.size() - r.pos < samples * sampleBytes) {
            *error = "'" + path + "': PNM pixel data is cut short";
            return false;
        }
        // Two-byte samples have the high byte first: 01 02 reads as 258.
        for (size_t i = 0; i < samples; ++i)
            v[i] = sampleBytes == 2 ? long(b[r.pos + 2 * i]) << 8 | b[r.pos + 2 * i + 1] : long(b[r.pos + i]);
    } else {
        for (size_t i = 0; i < samples; ++i) {
            long long n;
            if (!r.Number(&n)) {
                *error = "'" + path + "': PNM pixel data is cut short";
                return false;
            }
            // A text sample above the maximum counts as the maximum, so it scales to 255 instead
            // of wrapping in the 8-bit cast below.
            v[i] = long(n > maxval ? maxval : n);
        }
    }
    out->width = int(w);
    out->height = int(h);
    out->rgb.resize(size_t(w) * size_t(h) * 3);
    for (size_t p = 0; p < size_t(w) * size_t(h); ++p)
        for (size_t c = 0; c < 3; ++c) {
            // A grey picture repeats its one sample in red, green and blue.
            const long s = v[p * channels + (colour ? c : 0)];
            // Adding half the maximum rounds to the nearest value. With a maximum of 15, sample 7
            // gives (1785 + 7) / 15 = 119 and sample 15 gives 3832 / 15 = 255.
            out->rgb[p * 3 + c] = uint8_t((s * 255 + maxval / 2) / maxval);
        }
    return true;
}

// ---- BMP (uncompressed 24 and 32 bits, 8-bit paletted)

uint32_t kit_Le(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint32_t v = 0;
    // The lowest byte comes first in the file, so the value is built from the last byte down: 36
    // 00 00 00 (hex) gives 54. The caller must make sure that at + n lies within b and that n is
    // at most 4.
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

bool kit_ReadBmp(const std::string& path, const std::vector<uint8_t>& b, KitImage* out, std::string* error)
{
    // 14 bytes of file header and 40 of info header. This covers the fixed fields read below, the
    // last of which is the colour count at 46 to 49.
    if (b.size() < 54) {
        *error = "'" + path + "': BMP header is cut short";
        return false;
    }
    const uint32_t dataAt = kit_Le(b, 10, 4);
    const uint32_t infoSize = kit_Le(b, 14, 4);
    const long long w = int32_t(kit_Le(b, 18, 4));
    long long h = int32_t(kit_Le(b, 22, 4));
    const int bpp = int(kit_Le(b, 28, 2));
    const uint32_t compression = kit_Le(b, 30, 4);
    // A negative height means that the rows are stored top to bottom, so the sign is noted before
    // it is dropped. h has 64 bits, so even -2147483648 can be negated.
    const bool bottomUp = h > 0;
    if (h < 0)
        h = -h;
    if (!kit_SizeOk(w, h, path, error))
        return false;
    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
    if ((!paletted && bpp != 24 && bpp != 32) || (compression != 0 && !(compression == 3 && bpp == 32))) {
        *error = "'" + path + "': only uncompressed 1-, 4-, 8-, 24- and 32-bit BMP files are read";
        return false;
    }
    const size_t rowBytes = (size_t(w) * size_t(bpp) / 8 + 3) & ~size_t(3);
    if (dataAt > b.size() || (b.size() - dataAt) / rowBytes < size_t(h)) {
        *error = "'" + path + "': BMP pixel data is cut short";
        return false;
    }
    uint32_t colours = paletted ? kit_Le(b, 46, 4) : 0;
    // A count of 0 stands for the full palette: 2 colours at 1 bit, 256 at 8 bits.
    if (paletted && colours == 0)
        colours = 1u << bpp;
    const size_t paletteAt = 14 + size_t(infoSize);
    // The palette has to end before the pixel data starts. dataAt is already known to lie within
    // the file, so this also keeps the palette entries inside b.
    if (paletted && (colours > 256 || paletteAt + size_t(colours) * 4 > dataAt)) {
        *error = "'" + path + "': bad BMP palette";
        return false;
    }
    out->width = int(w);
    out->height = int(h);
    out->rgb.assign(size_t(w) * size_t(h) * 3, 0);
    for (long long y = 0; y < h; ++y) {
        // Output rows run top to bottom; in a bottom-up file output row 0 is therefore the last
        // stored row, h - 1.
        const size_t row = dataAt + size_t(bottomUp ? h - 1 - y : y) * rowBytes;
        for (long long x = 0; x < w; ++x) {
            uint8_t* o = &out->rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            if (paletted) {
                // Pixels of 1, 4 or 8 bits, the leftmost in the high bits.
                const size_t bit = size_t(x) * size_t(bpp);
                // With 4 bits, pixel 3 has bit = 12: byte 1 of the row, shifted by 8 - 4 - 4 = 0,
                // the low half. Pixel 2 has bit = 8 and shift 4, the high half.
                const uint32_t i = (b[row + bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index beyond the palette leaves the pixel black, as assign filled it.
                if (i >= colours)
                    continue;
                const size_t e = paletteAt + size_t(i) * 4;
                o[0] = b[e + 2], o[1] = b[e + 1], o[2] = b[e];
            } else {
                const size_t e = row + size_t(x) * size_t(bpp / 8);
                o[0] = b[e + 2], o[1] = b[e + 1], o[2] = b[e];
            }
        }
    }
    return true;
}

// ---- JPEG through libjpeg

struct KitJpegError {
    // Must stay the first member: libjpeg gets a pointer to pub, and kit_JpegErrorExit casts that
    // pointer back to the whole struct to find jump.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default one ends the process. This one
// goes back to the setjmp of the reader or writer, which has to be set before the library calls
// that can fail.
void kit_JpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<KitJpegError*>(cinfo->err)->jump, 1);
}

bool kit_ReadJpeg(const std::string& path, const std::vector<uint8_t>& b, KitImage* out, std::string* error)
{
    jpeg_decompress_struct cinfo;
    KitJpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    // Comes after jpeg_std_error, which fills the struct with the default handlers and would
    // overwrite this one.
    err.pub.error_exit = kit_JpegErrorExit;
    // volatile: its value must survive the long jump.
    volatile bool ok = false;
    if (setjmp(err.jump)) {
        char msg[JMSG_LENGTH_MAX] = {};
        (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), msg);
        jpeg_destroy_decompress(&cinfo);
        *error = "'" + path + "': " + msg;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, b.data(), static_cast<unsigned long>(b.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The library turns greyscale and Y Cb Cr into RGB, but not CMYK (or
    // YCCK): those come as CMYK and are converted below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // jpeg_read_header picks a default output space and jpeg_start_decompress acts on the choice,
    // so it has to be changed between the two.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // A refused size skips to the shared clean-up with ok still false; kit_SizeOk has set the
    // message.
    if (kit_SizeOk(cinfo.image_width, cinfo.image_height, path, error)) {
        jpeg_start_decompress(&cinfo);
        out->width = int(cinfo.output_width);
        out->height = int(cinfo.output_height);
        out->rgb.assign(size_t(out->width) * size_t(out->height) * 3, 0);
        std::vector<uint8_t> four(cmyk ? size_t(out->width) * 4 : 0);
        // Adobe's writers (Photoshop, ImageMagick) store CMYK inverted.
        const bool inverted = cinfo.saw_Adobe_marker;
        while (cinfo.output_scanline < cinfo.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the destination is worked out
            // before the call.
            uint8_t* dst = &out->rgb[size_t(cinfo.output_scanline) * size_t(out->width) * 3];
            // RGB rows are decoded straight into the picture; CMYK rows have four bytes a pixel
            // and go through the row buffer.
            JSAMPROW row = cmyk ? four.data() : dst;
            jpeg_read_scanlines(&cinfo, &row, 1);
            for (int x = 0; cmyk && x < out->width; ++x) {
                const uint8_t* p = &four[size_t(x) * 4];
                // Both forms are brought to 255 = no ink, then each colour is darkened by black:
                // colour 200 and black 128 give 200 * 128 / 255 = 100.
                const int k = inverted ? p[3] : 255 - p[3];
                for (int c = 0; c < 3; ++c)
                    dst[size_t(x) * 3 + size_t(c)] = uint8_t((inverted ? p[c] : 255 - p[c]) * k / 255);
            }
        }
        jpeg_finish_decompress(&cinfo);
        ok = true;
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

}  // namespace

#ifdef TARVELKIT_PNG
// PNG through libpng: every colour type and depth as 8-bit RGB, transparent
// parts on black (the transparent colour of sprites).
bool kit_ReadPng(const std::string& path, const std::vector<uint8_t>& b, KitImage* out, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) {
        *error = "'" + path + "': " + image.message;
        return false;
    }
    // From here until png_image_finish_read, libpng holds memory for the image, so leaving early
    // has to free it.
    if (!kit_SizeOk(image.width, image.height, path, error)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out->width = int(image.width);
    out->height = int(image.height);
    out->rgb.assign(size_t(out->width) * size_t(out->height) * 3, 0);
    png_color black{0, 0, 0};
    // Row stride 0 means rows without padding, which matches the width * 3 bytes per row of rgb.
    // The background colour is what transparent pixels are blended onto, as the chosen format has
    // no alpha.
    if (!png_image_finish_read(&image, &black, out->rgb.data(), 0, nullptr)) {
        *error = "'" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
#endif

bool kit_ReadImage(const std::string& path, KitImage* out, std::string* error)
{
    std::vector<uint8_t> b;
    if (!kit_Slurp(path, &b, error))
        return false;
    // The size is tested before the bytes, so a file of 0 or 1 bytes falls through to the message
    // at the end.
    if (b.size() >= 2 && b[0] == 'P' && (b[1] == '2' || b[1] == '3' || b[1] == '5' || b[1] == '6'))
        return kit_ReadPnm(path, b, out, error);
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8)
        return kit_ReadJpeg(path, b, out, error);
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        return kit_ReadBmp(path, b, out, error);
#ifdef TARVELKIT_PNG
    if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return kit_ReadPng(path, b, out, error);
#endif
    *error = "'" + path + "': not a PPM/PGM, JPEG, BMP or PNG picture";
    return false;
}

std::vector<uint16_t> kit_ImageTo565(const KitImage& image)
{
    // image.rgb must hold width * height * 3 bytes, as the readers leave it; a picture without
    // pixels gives an empty vector.
    std::vector<uint16_t> px(size_t(image.width) * size_t(image.height));
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = kit_Rgb565(image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]);
    return px;
}

namespace {

// A 5-6-5 pixel as 8-bit red, green, blue: each field spread over 8 bits so
// that white stays white.
void kit_Expand565(uint16_t v, uint8_t* rgb)
{
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    // The top bits are repeated in the low ones: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 =
    // 132. The field stays in the high bits, so kit_Rgb565 packs the result back to the same
    // pixel.
    rgb[0] = uint8_t((r << 3) | (r >> 2));
    rgb[1] = uint8_t((g << 2) | (g >> 4));
    rgb[2] = uint8_t((b << 3) | (b >> 2));
}

} // namespace

bool kit_WritePNG(const std::string& path, const uint16_t* pixels, int width, int height, int stride,
                  std::string* error)
{
#ifdef TARVELKIT_PNG
    if (width <= 0 || height <= 0) {
        *error = "nothing to write to '" + path + "'";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write '" + path + "'";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so a long jump does not cross its construction and it is freed on the
    // normal way out.
    std::vector<uint8_t> row(size_t(width) * 3);
    // volatile: it must survive the long jump of a libpng error.
    volatile bool ok = false;
    // A libpng error comes back here with a nonzero value and goes on below the block with ok
    // still false, to the same clean-up as a success.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                kit_Expand565(pixels[size_t(y) * size_t(stride) + size_t(x)], &row[size_t(x) * 3]);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose stands first so that it runs after a failure too. Its result counts because buffered
    // data may not reach the disk until then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(path.c_str());
        *error = "error writing '" + path + "'";
    }
    return ok;
#else
    (void)pixels, (void)width, (void)height, (void)stride;
    *error = "cannot write '" + path + "': this tarvelkit was built without libpng";
    return false;
#endif
}

bool kit_WriteJPEG(const std::string& path, const KitImage& image, int quality, bool full, std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write '" + path + "'";
        return false;
    }
    // Zeroed so that jpeg_destroy_compress finds no memory to free if the error comes before the
    // struct is set up.
    jpeg_compress_struct c{};
    KitJpegError err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = kit_JpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::fclose(f);
        std::remove(path.c_str());
        *error = "cannot encode '" + path + "'";
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(image.width);
    c.image_height = JDIMENSION(image.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before. Quality and sampling come
    // after, since this call would reset them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (full)
        for (int i = 0; i < 3; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // libjpeg's row type is not const, but the compressor just reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(&image.rgb[size_t(c.next_scanline) * size_t(image.width) * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    if (std::fclose(f) != 0) {
        *error = "error writing '" + path + "'";
        return false;
    }
    return true;
}

bool kit_WriteBMP(const std::string& path, const uint16_t* pixels, int width, int height, int stride,
                  std::string* error)
{
    if (width <= 0 || height <= 0) {
        *error = "nothing to write to '" + path + "'";
        return false;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t dataSize = rowBytes * size_t(height);
    // The zero fill supplies the row padding and the header fields not put below, among them
    // compression 0.
    std::vector<uint8_t> out(54 + dataSize, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, uint32_t(out.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, uint32_t(dataSize), 4);
    put(38, 2835, 4);
    put(42, 2835, 4);
    for (int y = 0; y < height; ++y) {
        // A positive height means bottom-up rows, so row 0 of the picture is stored last.
        uint8_t* row = &out[54 + size_t(height - 1 - y) * rowBytes];
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            kit_Expand565(pixels[size_t(y) * size_t(stride) + size_t(x)], rgb);
            row[3 * x] = rgb[2];
            row[3 * x + 1] = rgb[1];
            row[3 * x + 2] = rgb[0];
        }
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()))) {
        *error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}
