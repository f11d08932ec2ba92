// tarvelkit save info: what a saved game holds, read with the engine's own
// saved-game reader so that a file the engine refuses is refused here with
// the engine's words.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "data/savegame.h"
#include "engine/flow.h"
#include "base/log.h"
#include "tools/kit.h"

namespace {

// Reads one saved game through save_Read and prints its header, its two companion files and its
// nonzero flow variables. During the read the log hook points at a function that gathers the
// engine's messages in save_mLog, so that a refusal can be printed in the engine's words. The old
// hook and log file name come back right after the read, before either outcome is reported. Only
// then is the buffer decoded, byte by byte. kit_Save turns the arguments into a call of SaveInfo
// or a usage text.
std::string save_mLog;
void save_LogHook(const char* text) { save_mLog += text; }

void SaveUsage(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit save info FILE.sav\n\n"
                      "Prints the header of a saved game (time, description, the place it continues\n"
                      "in), the size of its notebook (.nb) and mailbox (.smb) beside it, and every\n"
                      "flow variable that is not zero. A file the engine would refuse to load is\n"
                      "refused with the engine's own message (exit status 1).\n");
}

// Gives nullptr for a slot without a fixed name; SaveInfo then prints the number alone.
const char* SlotName(unsigned slot)
{
    switch (slot) {
    case FLOW_ZERO: return "always 0";
    case FLOW_GAMETIME: return "game time";
    case FLOW_PLACETIME: return "place time";
    case FLOW_PDA: return "PDA outcome";
    case FLOW_SCROLLSET: return "picture shown";
    case FLOW_LASTKEY: return "last key";
    default: return nullptr;
    }
}

// A companion file: its size and the number of entries (lines that start
// with header), or that it is missing.
std::string Companion(const std::string& path, const char* header, const char* what, const char* missing)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return path + ": missing (" + missing + ")";
    long bytes = 0;
    int entries = 0;
    char line[512];
    bool atStart = true;
    // A 600-character line comes in two pieces, as fgets stores at most 511 characters here. Only
    // a piece that follows a newline may count as an entry, even if a later piece begins with
    // header.
    while (std::fgets(line, sizeof line, f)) {
        const size_t n = std::strlen(line);
        bytes += long(n);
        if (atStart && std::strncmp(line, header, std::strlen(header)) == 0)
            ++entries;
        atStart = n > 0 && line[n - 1] == '\n';
    }
    std::fclose(f);
    return path + ": " + std::to_string(bytes) + " bytes, " + std::to_string(entries) + " " + what +
           (entries == 1 ? "" : "s");
}

int SaveInfo(const char* path)
{
    char oldLog[sizeof GLogFilename];
    // The name and the hook are shared with the engine, so both are kept before they change.
    std::memcpy(oldLog, GLogFilename, sizeof oldLog);
    InitGLog("");
    void (*oldHook)(const char*) = GLogHook;
    GLogHook = save_LogHook;
    save_mLog.clear();
    std::unique_ptr<uint8_t[]> buf(new uint8_t[SAVE_SIZE]());
    const int ok = save_Read(path, buf.get());
    GLogHook = oldHook;
    std::memcpy(GLogFilename, oldLog, sizeof oldLog);
    if (!ok) {
        std::fprintf(stderr, "tarvelkit save: %s", save_mLog.empty() ? "the file cannot be read\n" : save_mLog.c_str());
        return 1;
    }
    const uint8_t* h = buf.get();
    // A field may fill its whole size without a NUL, so the length is bounded by size.
    auto text = [&](int at, int size) {
        return std::string(reinterpret_cast<const char*>(h + at), strnlen(reinterpret_cast<const char*>(h + at), size_t(size)));
    };
    // Joined from single bytes, low byte first, so the host's byte order does not matter: 80 51 01
    // 00 is 86400, printed as 1970-01-02 00:00:00 UTC. A set top bit gives a time before 1970.
    const int32_t when = int32_t(uint32_t(h[SAVE_OFS_TIME]) | uint32_t(h[SAVE_OFS_TIME + 1]) << 8 |
                                 uint32_t(h[SAVE_OFS_TIME + 2]) << 16 | uint32_t(h[SAVE_OFS_TIME + 3]) << 24);
    const std::time_t t = std::time_t(when);
    std::tm tm{};
    char date[64] = "?";
    if (gmtime_r(&t, &tm))
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &tm);
    const std::string place = text(SAVE_OFS_PLACE, SAVE_PLACE_SIZE);
    char nb[512], smb[512];
    save_Companion(path, ".nb", nb, sizeof nb);
    save_Companion(path, ".smb", smb, sizeof smb);

    std::printf("%s: a saved game\n", path);
    std::printf("  saved:          %s\n", date);
    std::printf("  description:    \"%s\"\n", text(SAVE_OFS_DESC, SAVE_DESC_MAX + 1).c_str());
    std::printf("  place:          %s\n", place.c_str());
    std::printf("  previous place: %s (loading sets both to the saved place)\n", place.c_str());
    std::printf("  notebook:       %s\n", Companion(nb, "[NBENTRY]", "note", "the notebook starts empty").c_str());
    std::printf("  mailbox:        %s\n", Companion(smb, "[MBENTRY]", "mail", "the mailbox starts empty").c_str());
    // Counted in a pass of its own because the total is printed ahead of the list.
    int nonzero = 0;
    for (int i = 0; i < 65536; ++i)
        nonzero += (h[SAVE_HEADER + 2 * i] | h[SAVE_HEADER + 2 * i + 1]) != 0;
    std::printf("  flow variables: %d not zero%s\n", nonzero, nonzero ? ":" : "");
    for (unsigned i = 0; i < 65536; ++i) {
        // Low byte first and signed: FF FF is printed as -1.
        const int16_t v = int16_t(uint16_t(h[SAVE_HEADER + 2 * i] | h[SAVE_HEADER + 2 * i + 1] << 8));
        if (v == 0)
            continue;
        if (const char* name = SlotName(i))
            std::printf("    %u (%s) = %d\n", i, name, int(v));
        else
            std::printf("    %u = %d\n", i, int(v));
    }
    return 0;
}

} // namespace

int kit_Save(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            SaveUsage(stdout);
            return 0;
        }
    // argv[0] is the command's own name, so "save info FILE.sav" makes three.
    if (argc != 3 || std::strcmp(argv[1], "info") != 0) {
        SaveUsage(stderr);
        return 1;
    }
    return SaveInfo(argv[2]);
}
