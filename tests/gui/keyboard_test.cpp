/*
 * Drives the keyboard state functions directly, with no window or event source. keyboard_SetKey
 * marks a key as pressed (1) or released (0); keyboard_GetAscii and keyboard_GetKey then scan from
 * the lowest code and take what they report, so a held key is reported once. After
 * keyboard_GetAscii the state of that key reads 2 until it is released and pressed again. State
 * and key map are global to the process, so the fixture resets both before each case.
 */
#include <gtest/gtest.h>

#include "gui/mouse.h"

namespace {

constexpr int K_A = 30, K_S = 31, K_1 = 2, K_LSHIFT = 42, K_RSHIFT = 54, K_LCTRL = 29, K_RCTRL = 97, K_LALT = 56,
              K_RALT = 100;

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyboard_ClearBuffer();
        keyboard_ClearKeymapK(keyboard_mKeymap);
        // The entries differ in what they leave out: K_S has no shift character and K_A no
        // control-alt one, so the cases can show the fallback to the plain character.
        keyboard_SetKeymapEntry(K_A, 'a', 'A', 0);
        keyboard_SetKeymapEntry(K_S, 's', 0, 0);
        keyboard_SetKeymapEntry(K_1, '1', '!', '|');
    }
    void TearDown() override { keyboard_ClearBuffer(); }
};

struct AsciiCase {
    const char* name;
    std::initializer_list<int> held;  // modifiers down
    int key;
    int want;
};

TEST_F(Keyboard, ModifierRules)
{
    const AsciiCase cases[] = {
        {"plain", {}, K_A, 'a'},
        {"left shift", {K_LSHIFT}, K_A, 'A'},
        {"right shift", {K_RSHIFT}, K_A, 'A'},
        {"shift without a shift character gives the plain one", {K_LSHIFT}, K_S, 's'},
        {"control and alt", {K_LCTRL, K_LALT}, K_1, '|'},
        {"right control and right alt", {K_RCTRL, K_RALT}, K_1, '|'},
        {"control alone", {K_LCTRL}, K_1, '1'},
        {"alt alone", {K_RALT}, K_1, '1'},
        {"control-alt without a character gives the plain one", {K_LCTRL, K_LALT}, K_A, 'a'},
        {"shift wins over control-alt", {K_LSHIFT, K_LCTRL, K_LALT}, K_1, '!'},
    };
    for (const AsciiCase& c : cases) {
        // Releases the previous row's modifiers as well; a shift still held would change this
        // row's result.
        keyboard_ClearBuffer();
        for (int m : c.held)
            keyboard_SetKey(m, 1);
        keyboard_SetKey(c.key, 1);
        EXPECT_EQ(keyboard_GetAscii(), c.want) << c.name;
    }
}

TEST_F(Keyboard, LowestCodeFirstAndOncePerPress)
{
    keyboard_SetKey(K_S, 1);
    keyboard_SetKey(K_A, 1);
    EXPECT_EQ(keyboard_GetAscii(), 'a');
    EXPECT_EQ(keyboard_GetAscii(), 's');
    EXPECT_EQ(keyboard_GetAscii(), 0);  // both still held, both taken
    EXPECT_EQ(keyboard_GetState(K_A), 2);
    keyboard_SetKey(K_A, 0);
    EXPECT_EQ(keyboard_GetState(K_A), 0);
    keyboard_SetKey(K_A, 1);
    EXPECT_EQ(keyboard_GetAscii(), 'a');
}

TEST_F(Keyboard, NothingPressedAndKeysWithoutPlainCharacter)
{
    EXPECT_EQ(keyboard_GetAscii(), 0);
    keyboard_SetKeymapEntry(40, 0, '"', 0);
    keyboard_SetKey(40, 1);
    keyboard_SetKey(K_LSHIFT, 1);
    EXPECT_EQ(keyboard_GetAscii(), 0);
    EXPECT_EQ(keyboard_GetState(40), 1);  // never reported, so never taken
}

TEST_F(Keyboard, AKeyMapEntryForKeyZeroTypesNothingByItself)
{
    keyboard_SetKeymapEntry(0, 'x', 'X', 0);
    EXPECT_EQ(keyboard_GetAscii(), 0);
    keyboard_SetKey(K_LSHIFT, 1);
    EXPECT_EQ(keyboard_GetAscii(), 0);
}

TEST_F(Keyboard, HighCharactersComeBackNegative)
{
    keyboard_SetKeymapEntry(K_A, 0x1E4, 0, 0);  // only the low 8 bits count
    keyboard_SetKey(K_A, 1);
    // 0x1E4 & 0xFF is 0xE4, or 228; read as a signed char that is 228 - 256 = -28.
    EXPECT_EQ(keyboard_GetAscii(), int(static_cast<signed char>(0xE4)));
}

TEST_F(Keyboard, GetKeyTakesTheLowestPressedCode)
{
    keyboard_SetKey(50, 1);
    keyboard_SetKey(K_LSHIFT, 1);
    EXPECT_EQ(keyboard_GetKey(), K_LSHIFT);
    EXPECT_EQ(keyboard_GetKey(), 50);
    EXPECT_EQ(keyboard_GetKey(), 0);
}

TEST_F(Keyboard, CodesOutsideTheTableAreIgnored)
{
    const int bad[] = {128, 255, 1000, -1};
    for (int code : bad) {
        keyboard_SetKey(code, 1);
        EXPECT_EQ(keyboard_GetState(code), 0) << code;
        keyboard_SetKeymapEntry(code, 'x', 'y', 'z');
    }
    EXPECT_EQ(keyboard_GetKey(), 0);
    // Entries 0 and 127 are where a code cut to 7 bits would land: 128 & 127 is 0, while 255 & 127
    // and -1 & 127 are both 127.
    EXPECT_EQ(keyboard_mKeymap[127].plain, 0);
    EXPECT_EQ(keyboard_mKeymap[0].plain, 0);
}

TEST_F(Keyboard, ClearBufferReleasesEverything)
{
    keyboard_SetKey(K_A, 1);
    EXPECT_EQ(keyboard_ClearBuffer(), 1);
    EXPECT_EQ(keyboard_GetState(K_A), 0);
    EXPECT_EQ(keyboard_GetAscii(), 0);
}

}  // namespace
