// JPEG frames for AAF videos: encodes a sequence of RGB pictures with
// libjpeg as baseline 4:2:0 with one set of tables for the whole video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AafJpegVideo {
    // AAF_ID_HEADER_JFIF payload: start of image up to and including the
    // start-of-scan segment; the same for every frame.
    std::vector<uint8_t> header;
    // AAF_FRAME_JPEG payloads: the entropy-coded data that follows the
    // start-of-scan segment, up to and including the end-of-image marker.
    std::vector<std::vector<uint8_t>> frames;
};

// Each picture is width * height * 3 bytes (red, green, blue), rows top to
// bottom. The frame decoder plays 320-pixel-wide pictures of 1 to 208 rows.
// quality 1..100 (fixed for the video); standard Huffman tables, no
// optimised coding, so every frame shares the header. On failure returns
// false with a message in *error.
bool aaf_EncodeJpegVideo(const std::vector<const uint8_t*>& pictures, int width, int height, int quality,
                         AafJpegVideo* out, std::string* error);

// One picture as a complete JPEG file with the same settings (header and
// scan data back to back).
bool aaf_EncodeJpegPicture(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>* out,
                           std::string* error);
