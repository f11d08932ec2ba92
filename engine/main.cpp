// The program: the command line, the banner, then the game.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/clock.h"
#include "base/log.h"
#include "engine/game.h"
#include "engine/replay.h"
#include "gui/display.h"
#include "gui/gfx.h"
#include "gui/sdl/sdl_backend.h"
#include "sound/sdl/sound_sdl.h"
#include "sound/sound.h"
#ifdef __EMSCRIPTEN__
#include "web/web_main.h"
#endif

// The device back ends this program offers: SDL for the display and the sound.
static const GuiBackend* const main_kDisplays[] = {&sdl_mGuiBackend, nullptr};
static const SoundDriver* const main_kSoundDrivers[] = {&sdl_mSoundDriver, nullptr};

static void main_Usage(FILE* f)
{
    std::fprintf(f,
                 "usage: tarvel [--game DIR] [--replay FILE] [--record FILE] [--help] [--version]\n"
                 "  --game DIR      run the game in DIR (thetarvel.rc and tarvel.log are found there)\n"
                 "  --replay FILE   play the input commands of FILE on a virtual clock\n"
                 "  --record FILE   write the player's input to FILE in the replay format\n"
                 "  --help          show this help and exit\n"
                 "  --version       show the engine version and exit\n"
                 "Without options the game in the current directory is played.\n");
}

// A path given on the command line, taken from the directory tarvel was
// started in even after --game changes directory.
static std::string main_Absolute(const char* path, const char* base)
{
    if (path[0] == '/' || !base[0])
        return path;
    return std::string(base) + "/" + path;
}

// The program's exit status. In a web page main returned to the browser at
// its first sleep, so the end of the game must be an exit() for the page to
// hear of it (its end page).
static int main_End(int status)
{
#ifdef __EMSCRIPTEN__
    std::exit(status);
#endif
    return status;
}

int main(int argc, char** argv)
{
    gui_mBackends = main_kDisplays;
    sound_mDrivers = main_kSoundDrivers;
    const char* gameDir = nullptr;
    const char* replayFile = nullptr;
    const char* recordFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            main_Usage(stdout);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            std::printf("tarvel %s\n", VersionString);
            return 0;
        }
        const char** target = std::strcmp(a, "--game") == 0     ? &gameDir
                              : std::strcmp(a, "--replay") == 0 ? &replayFile
                              : std::strcmp(a, "--record") == 0 ? &recordFile
                                                                : nullptr;
        if (!target) {
            std::fprintf(stderr, "tarvel: unknown option '%s'\n", a);
            main_Usage(stderr);
            return 2;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tarvel: %s needs an argument\n", a);
            return 2;
        }
        *target = argv[++i];
    }

    char startDir[PATH_MAX] = "";
    if (!getcwd(startDir, sizeof startDir))
        startDir[0] = '\0';
    if (replayFile) {
        if (!replay_Load(main_Absolute(replayFile, startDir).c_str(), startDir))
            return 2;
        replay_UseClock();
    }
    if (recordFile && !record_Open(main_Absolute(recordFile, startDir).c_str()))
        return 2;
    if (gameDir && chdir(gameDir) != 0) {
        std::fprintf(stderr, "tarvel: cannot change into '%s': %s\n", gameDir, std::strerror(errno));
        return 1;
    }

    std::printf("INT! tarvel - a first-person point-and-click adventure engine\n");
    std::printf("INT! %s\n", VersionString);
    std::printf("CPY! Copyright (c) the tarvel developers. All rights reserved.\n");
    std::printf("CPY! Game data belongs to its authors; see the game's licence.\n");
    std::fflush(stdout);
#ifdef __EMSCRIPTEN__
    // A page has no terminal to read the banner on: the title comes at once.
    web_Start();
#else
    clock_SleepMs(3000);
#endif

    if (InitGame())
        return main_End(game_Shutdown(PlayGame()));
    // Nothing was set up past the failing step: nothing to shut down.
    const int result = replay_Status(1);
    GLogging(LOG_MSG, "main(): returning %d...\n", result);
    return main_End(result);
}
