// A small game directory made on the fly for end-to-end runs of the real
// tarvel binary, and a runner that plays a replay through it.
#pragma once

#include <string>

namespace e2e {

// Writes the fixture game into dir (created): settings, key map, font,
// pointers, loading picture, items, two places and a dialogue.
void MakeFixtureGame(const std::string& dir);

struct Run {
    int status = -1;
    std::string out, err, log;
};

// Runs tarvel --game dir --replay (a file holding replay) with the dummy
// video and audio drivers; extra is added to the command line.
Run RunReplay(const std::string& dir, const std::string& replay, const std::string& extra = "");
std::string ReadText(const std::string& path);
bool HaveBinary();
std::string Binary();

} // namespace e2e
