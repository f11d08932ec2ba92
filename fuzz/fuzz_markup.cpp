// Spoken-line markup and line splitting of text files from a game directory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "text/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Refusals log; keep them out of the working directory.
    static const bool quiet = (InitGLog(""), true);
    (void)quiet;
    TextFile t = text_FromBytes(reinterpret_cast<const char*>(data), size);
    if (t) {
        char out[TEXT_LINE], voice[TEXT_LINE];
        for (size_t i = 0; t[i]; i++)
            text_Markup(t[i], out, voice);
        FreeTextFile(t);
    }
    // Callers may also hand in strings longer than a line buffer.
    std::vector<char> whole(data, data + size);
    whole.push_back(0);
    char out[TEXT_LINE], voice[TEXT_LINE];
    text_Markup(whole.data(), out, voice);
    return 0;
}
