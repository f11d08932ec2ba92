/*
 * Builds a throwaway game directory from literal text and generated pictures, then plays replays
 * through the real binary in a shell. MakeFixtureGame has to come first when a run needs a working
 * game, since RunReplay writes only the replay file and adds nothing to the game itself. A test
 * can damage or replace single files between the two calls. What a run leaves behind comes back as
 * one Run: exit status, both output streams and the engine's log.
 */
#include "fixture_game.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/core_support.h"

namespace e2e {

using core_test::WriteBytes;
using core_test::WriteFile;
using core_test::WriteJpeg;

std::string Binary() { return std::string(TARVEL_BINARY_DIR) + "/tarvel"; }
bool HaveBinary() { return access(Binary().c_str(), X_OK) == 0; }

std::string ReadText(const std::string& path) { return core_test::ReadFile(path); }

// Files already in dir that are not rewritten here stay, so a test that reuses a directory removes
// it first.
void MakeFixtureGame(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    auto at = [&](const std::string& p) { return dir + "/" + p; };
    WriteFile(at("thetarvel.rc"),
              "# fixture settings\n"
              "DisplayDriver = sdl\n"
              "DisplayArg = auto\n"
              "sound = no\n"
              "speech = 1\n"
              "animations = no\n"
              "backanims = no\n");
    WriteFile(at("keymap.default"),
              "# set-1 scan codes\n"
              "1 @ESCAPE\n"
              "16 q Q\n"
              "30 a A\n"
              "42 #\n"
              "57 @SPACE\n"
              "28 @ENTER\n");
    WriteBytes(at("default.fnt"), core_test::BoxFont("DEFAULT", 6, 8));
    const char* pointers[] = {"mouse", "mousep", "mouseq", "mousesl", "mousesr", "mousesu", "mousesd"};
    for (const char* p : pointers)
        WriteJpeg(at(std::string("gamedata/misc/mousepointer/") + p + ".jpg"), 16, 16, 255, 255, 255);
    WriteJpeg(at("gamedata/misc/loading/loading.jpg"), 64, 32, 0, 0, 255);
    WriteJpeg(at("gamedata/pics/room.jpg"), 640, 480, 0, 128, 0);
    WriteJpeg(at("gamedata/pics/hall.jpg"), 640, 480, 128, 0, 0);
    WriteJpeg(at("gamedata/pics/key1.jpg"), 640, 480, 255, 255, 0);
    WriteFile(at("gamedata/items.dat"),
              "[key] 500 501 1 300 300 320 320 (Brass key) gamedata/pics/key1.jpg gamedata/pics/key1.jpg\n"
              "A brass key.\n");
    // The rectangles are click targets for replays: 150 150 falls inside the door's 100..200
    // square and leads to hall.plc. The key's square, 300..320, repeats the numbers in items.dat,
    // so change both together.
    WriteFile(at("gamedata/misc/licence/licence.plc"),
              "# the first place: a room with a door and a key\n"
              "!gamedata/pics/room.jpg:PIC_ROOM\n"
              "*key:items\n"
              "65531:0:0:0:0:0:0:display_tga:PIC_ROOM:0:0::0::\n"
              "0:0:100:100:200:200:4:switch_place:gamedata/hall.plc:0:0:Door:1::\n"
              "500:0:300:300:320:320:4:display_tga:PIC_ROOM:500:1:Key:1::\n"
              "65534:113:0:0:639:479:0:::610,65534:+1,0::0::\n"
              "65534:27:0:0:639:479:0:switch_place:exit:0:0::0::\n");
    WriteFile(at("gamedata/hall.plc"),
              "!gamedata/pics/hall.jpg:PIC_HALL\n"
              "65531:0:0:0:0:0:0:display_tga:PIC_HALL:0:0::0::\n"
              "0:0:250:250:350:350:4:start_dialogue:gamedata/talk.dlg:0:0:Guard:1::\n"
              "0:0:0:0:50:50:4:return_place::0:0:Back:1::\n"
              "65534:27:0:0:639:479:0:switch_place:exit:0:0::0::\n");
    WriteFile(at("gamedata/talk.dlg"),
              "601:0:602:choose:Hello=Hi there|Bye=Goodbye:601:1:\n"
              "601:1:0:exit_dialogue::0:0:\n");
}

// The replay and captured output sit beside dir, not in it, so they outlive its removal. Paths are
// single-quoted and must not contain a quote themselves; extra is left bare so that it can carry
// several arguments.
Run RunReplay(const std::string& dir, const std::string& replay, const std::string& extra, const std::string& audio)
{
    Run r;
    std::string rp = dir + ".replay";
    WriteFile(rp, replay);
    std::string out = dir + ".out", err = dir + ".err";
    // A hung engine gets SIGTERM after 120 seconds and SIGKILL 5 seconds later; a run ended by the
    // SIGTERM gives status 124.
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER='" + audio + "' timeout -k 5 120 '" + Binary() + "' --game '" + dir +
                      "' --replay '" + rp + "' " + extra + " >'" + out + "' 2>'" + err + "'";
    int st = std::system(cmd.c_str());
    // Death by a signal is folded into the shell's convention, so signal 11 reads as 139 and
    // cannot pass for a normal 0 or 1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = ReadText(out);
    r.err = ReadText(err);
    r.log = ReadText(dir + "/tarvel.log");
    return r;
}

} // namespace e2e
