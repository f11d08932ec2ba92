// Writing AAF files: the ID header, then frames (an 8-byte frame header and
// its payload) appended one after another in memory. tarvelkit builds its
// videos and animations with it, the demo its animations, the tests their
// files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AafWriter {
    std::vector<uint8_t> bytes;

    // Starts the file: "ZAAF" and the four bytes after it, which no reader
    // examines.
    explicit AafWriter(std::array<uint8_t, 4> rest = {0, 0, 0, 0});
    // Appends one frame: id, the word after it (which no reader examines),
    // the length (the payload's own when length < 0) and the payload.
    AafWriter& Frame(int id, const std::vector<uint8_t>& payload = {}, long length = -1, uint16_t spare = 0);
    // Writes the bytes to path; false when it cannot be written whole.
    bool Write(const std::string& path) const;
};

// The payload of AAF_ID_HEADER_ZAAF: size, place and frames per second.
std::vector<uint8_t> aaf_HeaderPayload(int width, int height, int x, int y, int fps);
// The payload of a sound frame: the slot, filler up to the name, the name
// and its terminator.
std::vector<uint8_t> aaf_SoundPayload(int slot, const std::string& name, uint8_t filler = 0);
// 16-bit words as payload bytes.
std::vector<uint8_t> aaf_Words(const std::vector<uint16_t>& words);
