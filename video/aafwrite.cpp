/*
 * Builds AAF files in memory by appending little-endian fields and payload bytes to one growing
 * vector, which reaches the disk only when it is written out at the end. The free functions
 * prepare payloads that are then passed to the writer as frames.
 */
#include "video/aafwrite.h"

#include <cstdio>

#include "base/endian.h"
#include "video/aaf.h"

AafWriter::AafWriter(std::array<uint8_t, 4> rest) : bytes{'Z', 'A', 'A', 'F', rest[0], rest[1], rest[2], rest[3]} {}

AafWriter& AafWriter::Frame(int id, const std::vector<uint8_t>& payload, long length, uint16_t spare)
{
    le_Append16(bytes, uint32_t(id));
    le_Append16(bytes, spare);
    // A length of 0 or more is stored as given, even where it differs from the payload appended
    // below.
    le_Append32(bytes, uint32_t(length < 0 ? long(payload.size()) : length));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
}

bool AafWriter::Write(const std::string& path) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. Closing comes first in the condition so that the file is closed even after a short
    // write.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> aaf_HeaderPayload(int width, int height, int x, int y, int fps)
{
    std::vector<uint8_t> b;
    le_Append16(b, uint32_t(width));
    le_Append16(b, uint32_t(height));
    le_Append16(b, uint32_t(x));
    le_Append16(b, uint32_t(y));
    b.push_back(0);
    b.push_back(uint8_t(fps));
    // Ten bytes are filled by now, and the resize adds ten zeros to reach 20.
    b.resize(AAF_HEADER_SIZE, 0);
    return b;
}

std::vector<uint8_t> aaf_SoundPayload(int slot, const std::string& name, uint8_t filler)
{
    std::vector<uint8_t> b;
    le_Append16(b, uint32_t(slot));
    // The slot takes two bytes, so six filler bytes bring the name to offset 8.
    b.resize(AAF_SOUND_NAME_AT, filler);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    return b;
}

std::vector<uint8_t> aaf_Words(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> b;
    b.reserve(words.size() * 2);
    for (uint16_t w : words)
        le_Append16(b, w);
    return b;
}
