// Little-endian numbers: every file the engine reads or writes (packages,
// saved games, fonts, sounds, videos, BMP screenshots) stores its numbers
// low byte first, whatever the machine's own order.
#pragma once

#include <cstdint>

// Reading from bytes (any byte type: p points at the lowest byte).
inline uint16_t le_Get16(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t le_Get32(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Writing into bytes.
inline void le_Put16(void* p, uint32_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void le_Put32(void* p, uint32_t v)
{
    le_Put16(p, v & 0xFFFF);
    le_Put16(static_cast<uint8_t*>(p) + 2, v >> 16);
}

// Appending to a growing byte string (std::vector<uint8_t>, std::string).
template <class Bytes>
void le_Append16(Bytes& out, uint32_t v)
{
    using T = typename Bytes::value_type;
    out.push_back(T(uint8_t(v)));
    out.push_back(T(uint8_t(v >> 8)));
}
template <class Bytes>
void le_Append32(Bytes& out, uint32_t v)
{
    le_Append16(out, v & 0xFFFF);
    le_Append16(out, v >> 16);
}
