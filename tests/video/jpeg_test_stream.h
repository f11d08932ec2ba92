// Hand-built JPEG headers and scan data for the frame decoder's tests.
#pragma once

#include <cstdint>
#include <vector>

namespace jt {

struct Huff {
    // The index is the length minus one, so bits[0] counts the 1-bit codes.
    uint8_t bits[16];  // codes of length 1..16
    // Ordered by code, shortest first; a valid table has as many values as the sum of bits.
    std::vector<uint8_t> values;
};

// The standard tables of ITU-T T.81, Annex K.
inline Huff StdDCLuma()
{
    return {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
}

struct HeaderSpec {
    int width = 320, height = 200;
    // Horizontal factor in the high nibble, vertical in the low one. 0x22 with two 0x11 gives an
    // MCU of four Y blocks, one Cb and one Cr.
    uint8_t sampling[3] = {0x22, 0x11, 0x11};
    int components = 3;
    int sofCode = 0xC0;
    uint8_t q[2][64];
    Huff dc[2], ac[2];
    int se = 63;
    HeaderSpec()
    {
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 64; ++k)
                q[t][k] = uint8_t(2 + t + k / 4);
        dc[0] = dc[1] = StdDCLuma();
        // A small AC table: 00 EOB, 01 0x01, 10 0xF0, 110 0x31, 1110 0xE1.
        ac[0] = ac[1] = Huff{{0, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x01, 0xF0, 0x31, 0xE1}};
    }
};

// JPEG stores markers and lengths high byte first.
inline void Put16(std::vector<uint8_t>& v, int x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

inline void PutDHT(std::vector<uint8_t>& v, int cls, int t, const Huff& h)
{
    Put16(v, 0xFFC4);
    // The length counts its own two bytes, the class and number byte, the 16 counts and the
    // values: 31 for the 12-value DC table.
    Put16(v, int(2 + 1 + 16 + h.values.size()));
    v.push_back(uint8_t(cls << 4 | t));
    v.insert(v.end(), h.bits, h.bits + 16);
    v.insert(v.end(), h.values.begin(), h.values.end());
}

inline std::vector<uint8_t> Header(const HeaderSpec& s)
{
    std::vector<uint8_t> v;
    Put16(v, 0xFFD8);
    for (int t = 0; t < 2; ++t) {
        Put16(v, 0xFFDB);
        // 2 length bytes, 1 table byte and 64 steps.
        Put16(v, 67);
        v.push_back(uint8_t(t));
        v.insert(v.end(), s.q[t], s.q[t] + 64);  // zig-zag order in the file
    }
    Put16(v, 0xFF00 | s.sofCode);
    Put16(v, 8 + 3 * s.components);
    v.push_back(8);
    Put16(v, s.height);
    Put16(v, s.width);
    v.push_back(uint8_t(s.components));
    // sampling has three entries, so components must not exceed 3.
    for (int c = 0; c < s.components; ++c) {
        v.push_back(uint8_t(c + 1));
        v.push_back(s.sampling[c]);
        v.push_back(c ? 1 : 0);
    }
    PutDHT(v, 0, 0, s.dc[0]);
    PutDHT(v, 1, 0, s.ac[0]);
    PutDHT(v, 0, 1, s.dc[1]);
    PutDHT(v, 1, 1, s.ac[1]);
    Put16(v, 0xFFDA);
    Put16(v, 6 + 2 * s.components);
    v.push_back(uint8_t(s.components));
    for (int c = 0; c < s.components; ++c) {
        v.push_back(uint8_t(c + 1));
        // The high nibble picks the DC table and the low one the AC table: 0 for the first
        // component, 1 for the others.
        v.push_back(c ? 0x11 : 0x00);
    }
    v.push_back(0);
    v.push_back(uint8_t(s.se));
    v.push_back(0);
    // The header stops right after the scan header, so scan data can follow directly.
    return v;
}

// Writes scan bits most significant first, stuffing 0x00 after 0xFF.
struct BitWriter {
    std::vector<uint8_t> out;
    // Holds the n bits not yet written, n staying below 8 between calls.
    uint32_t acc = 0;
    int n = 0;
    void Put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            acc = acc << 1 | ((bits >> i) & 1);
            if (++n == 8) {
                out.push_back(uint8_t(acc));
                if (uint8_t(acc) == 0xFF)
                    out.push_back(0);
                acc = 0;
                n = 0;
            }
        }
    }
    // Pads with one bits and appends the end-of-image marker.
    std::vector<uint8_t> Finish()
    {
        // Put resets n at a full byte, which ends the loop; pending bits 011 become 0x7F, and an
        // aligned stream gets no padding.
        while (n != 0)
            Put(1, 1);
        // The marker bypasses Put, which would stuff a zero after its 0xFF.
        out.push_back(0xFF);
        out.push_back(0xD9);
        return out;
    }
};

}  // namespace jt
