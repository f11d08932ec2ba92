#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/endian.h"

namespace {

TEST(Endian, LowByteFirstWhateverTheMachine)
{
    uint8_t b[6] = {};
    le_Put16(b, 0xBEEF);
    le_Put32(b + 2, 0x12345678u);
    const uint8_t want[6] = {0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], want[i]) << i;
    EXPECT_EQ(le_Get16(b), 0xBEEF);
    EXPECT_EQ(le_Get32(b + 2), 0x12345678u);
    // Only the low bits of a wider value are stored.
    le_Put16(b, 0x1ABCDu);
    EXPECT_EQ(le_Get16(b), 0xABCD);
    // Bytes above 127 in a char buffer are not taken as negative.
    const std::string s("\xff\xfe\xfd\xfc", 4);
    EXPECT_EQ(le_Get32(s.data()), 0xFCFDFEFFu);
    EXPECT_EQ(le_Get16(s.data() + 2), 0xFCFD);
}

TEST(Endian, AppendingToVectorsAndStrings)
{
    std::vector<uint8_t> v;
    le_Append16(v, 0x0102);
    le_Append32(v, 0xA0B0C0D0u);
    EXPECT_EQ(v, (std::vector<uint8_t>{0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0}));
    std::string s;
    le_Append32(s, 0xFFFFFFFFu);
    le_Append16(s, 7);
    EXPECT_EQ(s, std::string("\xff\xff\xff\xff\x07\x00", 6));
    EXPECT_EQ(le_Get32(v.data() + 2), 0xA0B0C0D0u);
}

} // namespace
