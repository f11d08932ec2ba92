// The program: the command line, the banner, then the game.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/flowdata.h"
#include "base/log.h"
#include "base/place.h"
#include "base/safefile.h"
#include "data/savegame.h"
#include "engine/console.h"
#include "engine/debug.h"
#include "engine/debug_overlay.h"
#include "engine/banner.h"
#include "engine/game.h"
#include "engine/replay.h"
#include "engine/trace.h"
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

// --- The author's options -----------------------------------------------------

static const char* main_mPlace = nullptr;
static std::vector<std::pair<int, int>> main_mSets;
static std::string main_mCoverage;

static void main_DebugUsage(FILE* f)
{
    std::fprintf(f,
                 "For authors:\n"
                 "  --debug         F12 shows the hot spots; standard input is a console (help lists it)\n"
                 "  --place PATH    start a new game in the place PATH (no title, no banner)\n"
                 "  --set N=V       set flow variable N (decimal or 0x-hex) to V before the first place\n"
                 "  --trace         one line per firing and per place entered, to the log and standard error\n"
                 "  --coverage FILE at the end, write how often each record of the scripts loaded fired\n");
}

// One of the author's options at argv[*i] (its argument taken too): 1 when
// it was one, 0 when not, -1 after a message when it is wrong.
static int main_DebugOption(int argc, char** argv, int* i, const char* startDir)
{
    const char* a = argv[*i];
    if (std::strcmp(a, "--debug") == 0) {
        debug_mEnabled = 1;
        return 1;
    }
    if (std::strcmp(a, "--trace") == 0) {
        trace_mOn = 1;
        return 1;
    }
    if (std::strcmp(a, "--place") != 0 && std::strcmp(a, "--set") != 0 && std::strcmp(a, "--coverage") != 0)
        return 0;
    if (*i + 1 >= argc) {
        std::fprintf(stderr, "tarvel: %s needs an argument\n", a);
        return -1;
    }
    const char* arg = argv[++*i];
    std::string err;
    if (std::strcmp(a, "--place") == 0) {
        std::string path;
        if (!debug_PlacePath(arg, &path, &err)) {
            std::fprintf(stderr, "tarvel: --place: %s\n", err.c_str());
            return -1;
        }
        main_mPlace = arg;
        return 1;
    }
    if (std::strcmp(a, "--set") == 0) {
        const char* eq = std::strchr(arg, '=');
        int n = 0, v = 0;
        if (!eq) {
            std::fprintf(stderr, "tarvel: --set '%s': write N=V\n", arg);
            return -1;
        }
        if (!debug_ParseVar(std::string(arg, size_t(eq - arg)).c_str(), &n, &err) ||
            !debug_ParseValue(eq + 1, &v, &err)) {
            std::fprintf(stderr, "tarvel: --set '%s': %s\n", arg, err.c_str());
            return -1;
        }
        main_mSets.emplace_back(n, v);
        return 1;
    }
    // The coverage file may lie anywhere the author likes, but never
    // behind a link or in place of something that is no file.
    main_mCoverage = main_Absolute(arg, startDir);
    const int what = safe_Check(main_mCoverage.c_str());
    const std::string dir = main_mCoverage.substr(0, main_mCoverage.rfind('/') + 1);
    struct stat st{};
    if (what != SAFE_OK || !arg[0] || stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "tarvel: --coverage '%s': %s\n", arg,
                     what == SAFE_LINK ? "is a symbolic link; not written"
                     : what != SAFE_OK ? "is not a plain file; not written"
                                       : "its folder does not exist");
        return -1;
    }
    return 1;
}

// After start-up, before the first place: where the game starts, the
// variables set, the overlay and the console. 0 after a message when the
// place is no place of the game.
static int main_DebugStart()
{
    if (main_mPlace) {
        std::string path, err;
        if (!debug_GamePlace(main_mPlace, &path, &err)) {
            std::fprintf(stderr, "tarvel: --place: %s\n", err.c_str());
            return 0;
        }
        NewGame();
        std::snprintf(CurrentPlace, sizeof CurrentPlace, "%s", path.c_str());
        std::snprintf(PreviousPlace, sizeof PreviousPlace, "%s", path.c_str());
        GLogging(LOG_MSG, "GFL! Init: a new game in %s (--place).\n", CurrentPlace);
    }
    for (const auto& [n, v] : main_mSets) {
        FlowData[uint16_t(n)] = int16_t(v);
        GLogging(LOG_MSG, "GFL! Init: var %d = %d (--set).\n", n, v);
    }
    if (!main_mCoverage.empty())
        trace_SetCoverage(main_mCoverage.c_str());
    // A replay may ask for the overlay ("overlay on") without --debug.
    if (debug_mEnabled || replay_Active())
        overlay_Start();
    if (debug_mEnabled)
        console_Start(STDIN_FILENO);
    return 1;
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
    char startDir[PATH_MAX] = "";
    if (!getcwd(startDir, sizeof startDir))
        startDir[0] = '\0';
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (const int d = main_DebugOption(argc, argv, &i, startDir)) {
            if (d < 0)
                return 2;
            continue;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            main_Usage(stdout);
            main_DebugUsage(stdout);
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

    // Starting in a place of the author's choice skips the banner and its wait.
    if (!main_mPlace) {
        std::printf("INT! tarvel - a first-person point-and-click adventure engine\n");
        std::printf("INT! %s\n", VersionString);
        std::printf("CPY! Copyright (c) the tarvel developers. All rights reserved.\n");
        std::printf("CPY! Game data belongs to its authors; see the game's licence.\n");
        std::fflush(stdout);
#ifndef __EMSCRIPTEN__
        // Waited in the window once it is open (a click or a key ends it).
        game_mBannerMs = 3000;
#endif
    }
#ifdef __EMSCRIPTEN__
    // A page has no terminal to read the banner on: the title comes at once.
    web_Start();
#endif

    if (InitGame())
        return main_End(game_Shutdown(main_DebugStart() ? PlayGame() : 2));
    // Nothing was set up past the failing step: nothing to shut down.
    const int result = replay_Status(1);
    GLogging(LOG_MSG, "main(): returning %d...\n", result);
    return main_End(result);
}
