// Key map files from a game directory: any bytes, read line by line the way
// ReadKeyMap reads them (at most 254 characters a piece), each line parsed
// and stored. Key numbers must stay inside the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/keymap.h"
#include "gui/mouse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char line[256];
    size_t pos = 0;
    int lineNo = 0;
    while (pos < size) {
        size_t n = 0;
        while (pos < size && n < 254) {
            char c = char(data[pos++]);
            line[n++] = c;
            if (c == '\n')
                break;
        }
        line[n] = '\0';
        ++lineNo;
        int key = -1, f[3] = {0, 0, 0};
        if (input_ParseKeyMapLine(line, lineNo, &key, f)) {
            if (key < 0 || key > 127)
                std::abort();
            keyboard_SetKeymapEntry(key, f[0], f[1], f[2]);
        }
    }
    return 0;
}
