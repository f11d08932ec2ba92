// The built demo game copied into a scratch directory for end-to-end runs
// of saving, loading, mail and notes through the PDA (sound off, so that
// nothing depends on the audio device).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace save_e2e {

inline std::string DemoDir() { return std::string(TARVEL_BINARY_DIR) + "/demo"; }

inline bool HaveDemo()
{
    return std::filesystem::exists(DemoDir() + "/thetarvel.rc") &&
           std::filesystem::exists(DemoDir() + "/default.fnt") &&
           std::filesystem::exists(DemoDir() + "/gamedata/misc/pda/pdaback.jpg");
}

inline std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The first line of a text file, its line end removed.
inline std::string FirstLine(const std::string& path, std::string* rest = nullptr)
{
    std::string all = Slurp(path);
    size_t end = all.find('\n');
    if (rest)
        *rest = end == std::string::npos ? "" : all.substr(end + 1);
    return all.substr(0, end);
}

// Copies the demo's game files into dir (created) with sound switched off.
inline void CopyDemo(const std::string& dir)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    for (const char* p : {"gamedata", "thetarvel.rc", "keymap.default", "default.fnt"})
        fs::copy(DemoDir() + "/" + p, dir + "/" + p, fs::copy_options::recursive);
    std::string rc = Slurp(dir + "/thetarvel.rc");
    std::string out, line;
    std::istringstream in(rc);
    while (std::getline(in, line)) {
        if (line.rfind("sound", 0) == 0)
            line = "sound = no";
        else if (line.rfind("speech", 0) == 0)
            line = "speech = 1";
        out += line + "\n";
    }
    std::ofstream(dir + "/thetarvel.rc", std::ios::binary) << out;
}

// Screen positions in the demo (the PDA picture at the top left of the
// screen, its widgets 160, 75 further on).
constexpr const char* kStart =
    "wait 1500\n"
    "click left 320 266\n"       // licence: New game
    "wait 1500\n"
    "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
    "click left 320 240\n"       // the two spoken lines of the introduction
    "wait 500\n"
    "click left 320 240\n"
    "wait 500\n";
constexpr const char* kOpenPdaOnRamp = "click left 207 444\nwait 1500\n";
constexpr const char* kMailButton = "click left 320 419\nwait 500\n";
constexpr const char* kNoteButton = "click left 252 419\nwait 500\n";
constexpr const char* kGameControlButton = "click left 388 419\nwait 500\n";
constexpr const char* kCloseButton = "click left 456 419\nwait 1500\n";

} // namespace save_e2e
