/*
 * Keeps the state of 128 keys and turns presses into key codes or characters through the key map.
 * evt_Apply stores 1 for a key down and 0 for a key up; the taking functions change 1 to 2, so a
 * press is handed out once and a press taken by one is gone for the others. Both values count as
 * held.
 */
#include <cstring>

#include "gui/mouse.h"

void (*keyboard_Update)() = nullptr;
KeyboardInfo* keyboard_mInfo = nullptr;
int32_t keyboard_mBuffer[128] = {};
KeymapEntry keyboard_mKeymap[128] = {};

constexpr int KEY_CODES = 128;
// Modifier keys, in the engine's key codes.
constexpr int KEY_LSHIFT = 42, KEY_RSHIFT = 54;
constexpr int KEY_LCTRL = 29, KEY_RCTRL = 97;
constexpr int KEY_LALT = 56, KEY_RALT = 100;

static bool keyboard_ValidCode(int code) { return code >= 0 && code < KEY_CODES; }

// Codes outside the table have no state slot: such events are dropped.
void keyboard_SetKey(int code, int state)
{
    if (keyboard_ValidCode(code))
        keyboard_mBuffer[code] = state;
}

int keyboard_GetState(int code) { return keyboard_ValidCode(code) ? keyboard_mBuffer[code] : 0; }

// The lowest key code wins, not the earliest press. Keys without a plain character are skipped and
// stay at 1. Shift takes precedence over Ctrl+Alt, and a missing entry falls back to the plain
// character.
int keyboard_GetAscii()
{
    int code = -1;
    for (int i = 0; i < KEY_CODES; ++i) {
        if (keyboard_mBuffer[i] == 1 && keyboard_mKeymap[i].plain != 0) {
            code = i;
            keyboard_mBuffer[i] = 2;  // reported once per press
            break;
        }
    }
    // No key: nothing typed, even if a key map gave key number 0 a character.
    if (code < 0)
        return 0;
    const KeymapEntry& e = keyboard_mKeymap[code];
    int c = e.plain;
    if (keyboard_mBuffer[KEY_LSHIFT] || keyboard_mBuffer[KEY_RSHIFT]) {
        if (e.shift)
            c = e.shift;
    } else if ((keyboard_mBuffer[KEY_LCTRL] || keyboard_mBuffer[KEY_RCTRL]) &&
               (keyboard_mBuffer[KEY_LALT] || keyboard_mBuffer[KEY_RALT])) {
        if (e.ctrlAlt)
            c = e.ctrlAlt;
    }
    // Characters above 127 come back negative: 0xE4 gives -28.
    return int(static_cast<signed char>(c & 0xFF));
}

// Unlike keyboard_GetAscii, this also takes keys without a map entry, modifiers included.
int keyboard_GetKey()
{
    for (int i = 0; i < KEY_CODES; ++i) {
        if (keyboard_mBuffer[i] == 1) {
            keyboard_mBuffer[i] = 2;
            return i;
        }
    }
    return 0;
}

// Comparing low bytes lets ch be signed or unsigned: -28 and 228 match alike. Modifiers are
// ignored, and a press that does not match stays available.
int keyboard_TakeChar(int ch)
{
    for (int i = 0; i < KEY_CODES; ++i) {
        if (keyboard_mBuffer[i] == 1 && keyboard_mKeymap[i].plain != 0 && (keyboard_mKeymap[i].plain & 0xFF) == (ch & 0xFF)) {
            keyboard_mBuffer[i] = 2;
            return 1;
        }
    }
    return 0;
}

void keyboard_SetKeymapEntry(int code, int plain, int shift, int ctrlAlt)
{
    if (keyboard_ValidCode(code))
        keyboard_mKeymap[code] = KeymapEntry{plain, shift, ctrlAlt};
}

void keyboard_ClearKeymapK(KeymapEntry* keymap)
{
    if (keymap)
        std::memset(keymap, 0, sizeof(KeymapEntry) * KEY_CODES);
}

// A key still held reads as released until its next key-down event.
int keyboard_ClearBuffer()
{
    std::memset(keyboard_mBuffer, 0, sizeof keyboard_mBuffer);
    return 1;
}
