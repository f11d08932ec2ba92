// tarvelkit cover: sums the coverage files that "tarvel --coverage FILE"
// writes (one "SCRIPT:LINE: N" line for every record of every place and
// dialogue that was loaded, N the times it fired) and lists, per script of
// the game, the records that never fired and the scripts never loaded.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/game_scan.h"
#include "tools/kit.h"

namespace {

void CoverUsage(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit cover GAMEDIR COVERAGE...\n\n"
                      "Adds up the coverage files written by 'tarvel --coverage FILE' (lines\n"
                      "\"SCRIPT:LINE: N\": the record at SCRIPT:LINE fired N times) and prints, for\n"
                      "every place and dialogue of the game in GAMEDIR:\n"
                      "  SCRIPT:LINE: never fired: RECORD      each record that never fired\n"
                      "  SCRIPT: F of N records fired (P%%)     the total of a script that was loaded\n"
                      "  SCRIPT:0: never entered (...)         a place no run entered (a dialogue: started)\n"
                      "and the total over the game. Exit status 1 when a coverage file cannot be read.\n");
}

using Counts = std::map<std::string, std::map<int, unsigned long>>;  // script, line, times fired

// One coverage file added to counts; false (after a message) when it cannot be read.
bool ReadCoverage(const char* path, Counts* counts)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "tarvelkit cover: cannot read '%s': %s\n", path, std::strerror(errno));
        return false;
    }
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        // getline removes only the newline, so a file with CRLF endings would keep a '\r' after
        // the count and fail the end-of-number test below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty line already meets the first test, so line[0] is read only when there is a
        // character.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#')
            continue;
        // "SCRIPT:LINE: N", read from the right.
        const size_t countAt = line.rfind(':');
        // Reading from the right lets a script path hold colons itself: "a:b.txt:12: 3" splits
        // into "a:b.txt", 12 and 3. A colon at position 0 is excluded because countAt - 1 would
        // wrap around and search the whole line again.
        const size_t lineAt = countAt == std::string::npos || countAt == 0 ? std::string::npos : line.rfind(':', countAt - 1);
        char* end = nullptr;
        const std::string countText = countAt == std::string::npos ? "" : line.substr(countAt + 1);
        const unsigned long n = std::strtoul(countText.c_str(), &end, 10);
        // strtoul accepts a minus sign and wraps the value to a huge one, so '-' is looked for
        // separately. The test on end turns down trailing text such as "3x".
        const bool countOk = !countText.empty() && end && *end == '\0' && countText.find('-') == std::string::npos;
        long at = 0;
        if (lineAt != std::string::npos) {
            const std::string lineText = line.substr(lineAt + 1, countAt - lineAt - 1);
            at = std::strtol(lineText.c_str(), &end, 10);
            // Zero marks a bad line number, because real ones start at 1; the test on at below
            // then rejects it.
            if (lineText.empty() || *end != '\0')
                at = 0;
        }
        // A malformed line is reported and skipped without failing the file; only a file that
        // cannot be opened makes the result false. Accepted counts are added, so several runs and
        // repeated lines sum up.
        if (!countOk || lineAt == std::string::npos || lineAt == 0 || at <= 0) {
            std::fprintf(stderr, "tarvelkit cover: %s:%d: not a coverage line (SCRIPT:LINE: N): %s\n", path, no,
                         line.c_str());
            continue;
        }
        (*counts)[line.substr(0, lineAt)][int(at)] += n;
    }
    return true;
}

// Keeps listed records to 90 bytes: a longer text is cut to 87 and the three dots fill the rest.
std::string Short(const std::string& text)
{
    return text.size() <= 90 ? text : text.substr(0, 87) + "...";
}

} // namespace

int kit_Cover(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            CoverUsage(stdout);
            return 0;
        }
    if (argc < 3) {
        CoverUsage(stderr);
        return 1;
    }
    // The coverage files are named from here, before the game directory is entered.
    Counts counts;
    bool ok = true;
    // ReadCoverage stands left of &&, so each file is still tried after one has failed and one run
    // names all the unreadable ones.
    for (int i = 2; i < argc; ++i)
        ok = ReadCoverage(argv[i], &counts) && ok;
    if (!ok)
        return 1;

    ScanGameDir dir(argv[1], "cover");
    if (!dir.ok)
        return 1;
    ScanGame game;
    scan_WalkAll(&game);
    // Paths are matched as exact strings, so the coverage must spell them as the scan does. A
    // mismatch only warns and changes neither totals nor exit status.
    for (const auto& [path, lines] : counts)
        if (!game.scripts.count(path))
            std::fprintf(stderr, "tarvelkit cover: %s is in the coverage but is no script of the game\n", path.c_str());

    size_t fired = 0, records = 0;
    int places = 0, placesIn = 0, dialogues = 0, dialoguesIn = 0;
    for (const auto& [path, s] : game.scripts) {
        const bool dialogue = s.kind == ScanKind::Dialogue;
        (dialogue ? dialogues : places) += 1;
        // Added before the coverage lookup, so the records of scripts that were never loaded still
        // weigh in the game's total.
        records += s.records.size();
        // Having an entry means the script was loaded, even if its counts are all 0; only a script
        // without one is reported as never entered or started.
        auto it = counts.find(path);
        if (it == counts.end()) {
            std::printf("%s:0: never %s (0 of %zu records fired)\n", path.c_str(), dialogue ? "started" : "entered",
                        s.records.size());
            continue;
        }
        (dialogue ? dialoguesIn : placesIn) += 1;
        size_t here = 0;
        for (const ScanRecord& r : s.records) {
            auto c = it->second.find(r.line);
            // A record whose line is missing from the coverage is treated like one with count 0.
            if (c != it->second.end() && c->second > 0) {
                ++here;
                continue;
            }
            std::printf("%s:%d: never fired: %s\n", path.c_str(), r.line, Short(s.lines[size_t(r.line - 1)].text).c_str());
        }
        // The check in the other direction finds coverage lines that match no record. They add
        // nothing to here, which counts records only, so a percentage cannot pass 100.
        for (const auto& [line, n] : it->second) {
            bool isRecord = false;
            for (const ScanRecord& r : s.records)
                isRecord = isRecord || r.line == line;
            if (!isRecord)
                std::fprintf(stderr, "tarvelkit cover: %s:%d is in the coverage but is no record of the script "
                             "(was it changed since?)\n", path.c_str(), line);
        }
        fired += here;
        // The division rounds down, so 199 of 200 shows 99% and 100% means that each record fired.
        // A script without records shows 100% instead of dividing by zero.
        std::printf("%s: %zu of %zu records fired (%zu%%)\n", path.c_str(), here, s.records.size(),
                    s.records.empty() ? size_t(100) : here * 100 / s.records.size());
    }
    std::printf("total: %zu of %zu records fired (%zu%%); %d of %d places entered, %d of %d dialogues started\n",
                fired, records, records ? fired * 100 / records : size_t(100), placesIn, places, dialoguesIn,
                dialogues);
    // Records that never fired do not make the command fail.
    return 0;
}
