// Temporary entry until the place loop lands.
#include <cstdio>
int TarvelMain(int, char**)
{
    std::puts("tarvel: engine not built yet");
    return 0;
}
