// The items file of a game directory: any bytes as "gamedata/items.dat",
// read at start-up, listed by a place (names from the file's first line),
// drawn, walked and described, then released.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/flow.h"
#include "engine/itemlist.h"
#include "fuzz/fuzz_support.h"
#include "gui/gfx.h"
#include "gui/nulldisplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullDisplay display;
    fuzz_InDir back;  // runs inside the fuzzer's own directory
    if (fuzz_EnterScratch("items")) {
        std::filesystem::create_directories("gamedata");
        display.Open();
    }
    fuzz_Write(ITEM_FILE, data, size);
    if (ItemInit()) {
        // The first line names the items a place would list.
        std::string names(reinterpret_cast<const char*>(data), size);
        names = names.substr(0, names.find('\n'));
        names.resize(std::strlen(names.c_str()));
        Item** list = ItemLoad(names.c_str());
        ItemDisplay(list);
        for (int i = 0; aItem[i]; ++i)
            FlowData[uint16_t(aItem[i]->stateVar)] = int16_t(i % 4);
        ItemDisplay(list);
        ItemGetReset();
        char picture[256], title[32];
        int n = 0;
        while (ItemGetNext(picture))
            ++n;
        for (int i = 0; i <= n; ++i)
            if (TextFile t = ItemGetDesc(i, picture, title))
                FreeTextFile(t);
        ItemFreeData(list);
    }
    ItemFree();
    return 0;
}
