// JPEG frames for AAF videos, encoded with libjpeg.
#include "video/aaf_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// The first member has to stay first: libjpeg only knows the jpeg_error_mgr, and ErrorExit casts
// that pointer back to the whole struct to reach the jump buffer and the message.
struct ErrorJump {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the program. libjpeg does not expect this
// function to return, so it leaves by a long jump into Compress. The text is formatted first,
// while cinfo still describes the error.
void ErrorExit(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<ErrorJump*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

// Offset just past the start-of-scan segment, 0 if the file has none.
size_t ScanStart(const std::vector<uint8_t>& f)
{
    // Walks the marker segments: two marker bytes, then a big-endian length that counts itself but
    // not the marker. A segment at 2 with length 16 thus ends at 2 + 2 + 16 = 20, where the next
    // marker is expected. A segment that claims to run past the end of the file gives 0.
    size_t pos = 2;  // after the start of image
    while (pos + 4 <= f.size() && f[pos] == 0xFF) {
        const int code = f[pos + 1];
        const size_t length = size_t(f[pos + 2]) << 8 | f[pos + 3];
        if (pos + 2 + length > f.size())
            return 0;
        pos += 2 + length;
        if (code == 0xDA)
            return pos;
    }
    return 0;
}

// The libjpeg part alone, with no object that a long jump out of an error
// would skip: false with libjpeg's message in why (JMSG_LENGTH_MAX bytes).
bool Compress(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>* out, char* why)
{
    jpeg_compress_struct cinfo;
    ErrorJump err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&err.pub);
    // The handler and the jump target are both set before jpeg_create_compress, because that call
    // can already report an error.
    err.pub.error_exit = ErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        std::memcpy(why, err.message, sizeof err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed, so the
    // caller releases it with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before. They also fill in the sampling
    // factors and coding options, so the settings below must come after this call or they would be
    // overwritten.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Optimised coding would derive Huffman tables from each picture's content, and the headers of
    // two frames would then differ.
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress, so the copy waits
    // until then.
    out->assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

}  // namespace

bool aaf_EncodeJpegPicture(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>* out,
                           std::string* error)
{
    if (width != 320 || height < 1 || height > 208) {
        *error = "JPEG video frames must be 320 pixels wide and 1 to 208 high (got " + std::to_string(width) +
                 "x" + std::to_string(height) + ")";
        return false;
    }
    if (quality < 1 || quality > 100) {
        *error = "JPEG quality must be 1 to 100";
        return false;
    }
    char why[JMSG_LENGTH_MAX] = "";
    if (!Compress(rgb, width, height, quality, out, why)) {
        *error = std::string("libjpeg: ") + why;
        return false;
    }
    return true;
}

// Encodes every picture as a complete file and cuts it behind the start-of-scan segment: the first
// picture supplies the shared header, and later ones must match it byte for byte. A failure part
// way leaves the frames finished so far in out.
bool aaf_EncodeJpegVideo(const std::vector<const uint8_t*>& pictures, int width, int height, int quality,
                         AafJpegVideo* out, std::string* error)
{
    out->header.clear();
    out->frames.clear();
    std::vector<uint8_t> file;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!aaf_EncodeJpegPicture(pictures[i], width, height, quality, &file, error))
            return false;
        const size_t scan = ScanStart(file);
        // At least two bytes must follow the header, the room an end-of-image marker takes.
        if (scan == 0 || file.size() < scan + 2) {
            *error = "libjpeg wrote no start-of-scan segment";
            return false;
        }
        if (i == 0) {
            out->header.assign(file.begin(), file.begin() + long(scan));
        } else if (scan != out->header.size() || !std::equal(out->header.begin(), out->header.end(), file.begin())) {
            *error = "frame " + std::to_string(i) + " got other JPEG tables than the first";
            return false;
        }
        out->frames.emplace_back(file.begin() + long(scan), file.end());
    }
    return true;
}
