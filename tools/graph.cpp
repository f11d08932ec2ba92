// tarvelkit graph: the game as a graph of places and dialogues. Every
// "switch_place", "return_place", "start_dialogue", "PDA2000" and "exit" of
// a record is an edge labelled with its line, its hot spot's label and its
// condition; places and dialogues no one can reach are marked. Written as
// DOT text, or through Graphviz's dot as SVG (or any format dot writes).
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/game_scan.h"
#include "tools/kit.h"

// POSIX leaves this declaration to the program; posix_spawnp below takes it so that dot runs with
// the tool's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// These two node names stand beside script paths in Edge::to, so the search for missing targets
// has to leave both out.
constexpr const char* GRAPH_EXIT = "exit";
constexpr const char* GRAPH_PDA = "PDA2000";

void GraphUsage(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit graph GAMEDIR [-o FILE.svg|FILE.dot]\n\n"
                      "Draws the places (boxes) and dialogues (ellipses) of the game in GAMEDIR with\n"
                      "an edge for every switch_place, return_place (dashed, back to the places that\n"
                      "lead there), start_dialogue, PDA2000 and exit, labelled with the record's line,\n"
                      "its hot spot's label and its condition. Places and dialogues that no one can\n"
                      "reach from the first place or the new-game place are drawn red and dashed.\n"
                      "Without -o the DOT text goes to standard output; -o FILE.dot writes it to FILE;\n"
                      "any other FILE.EXT (svg, png, pdf) is made by Graphviz's dot, and when dot is\n"
                      "not installed the DOT text goes to FILE.dot instead.\n");
}

// Makes a DOT quoted string. Labels are built with real line breaks, which become the two
// characters \n here; a backslash in the input is doubled, so an escape already spelled out in a
// label would show as plain text.
std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// "100=0, 65521>9": the condition as the engine reads it (values modulo 256,
// "+" and "-" both greater than); empty when it always holds.
std::string Condition(const uint16_t* vars, const int32_t* values)
{
    std::string out;
    // vars[255] holds the number of terms, and the second test keeps the loop off that slot.
    for (int i = 0; i < int(vars[255]) && i < 255; ++i) {
        // The low 16 bits of a value are the number, the high 16 bits the mark for greater than.
        // With variable 100, the value 65545 is mark 1 and number 9 and gives "100>9"; 300 has no
        // mark and gives "100=44", since 300 & 255 is 44.
        const uint32_t v = uint32_t(values[i]);
        const unsigned number = v & 0xFFFF, mark = v >> 16;
        // Left out are the terms of variable 65535, an unmarked 65535, and variable 0 compared for
        // equality with 0 modulo 256.
        if (vars[i] == 0xFFFF || (mark == 0 && number == 65535) || (vars[i] == 0 && mark == 0 && (number & 255) == 0))
            continue;
        out += (out.empty() ? "" : ", ") + std::to_string(vars[i]) + (mark ? ">" : "=") + std::to_string(number & 255);
    }
    return out;
}

// from and to are unquoted node names, quoted only when the text is written; dashed marks the
// return edges.
struct Edge {
    std::string from, to;
    std::string label;
    bool dashed;
};

std::string EdgeLabel(const ScanScript& s, const ScanRecord& r)
{
    const bool place = s.kind == ScanKind::Place;
    std::string label = "L" + std::to_string(r.line);
    if (place && r.d.label[0])
        label += ": " + std::string(r.d.label);
    else if (place && r.d.button == 0)
        label += ": (event)";
    const std::string cond = place ? Condition(r.d.condVar, r.d.condValue) : Condition(r.e.condVar, r.e.condValue);
    if (!cond.empty())
        label += "\n[" + cond + "]";
    return label;
}

// gamedata/scenes/spaceport/ramp/ramp.plc becomes "ramp.plc" over "scenes/spaceport/ramp". rfind
// from position 0 matches only a prefix, and 9 is the length of "gamedata/".
std::string NodeLabel(const std::string& path)
{
    fs::path p(path);
    std::string dir = p.parent_path().generic_string();
    if (dir.rfind("gamedata/", 0) == 0)
        dir.erase(0, 9);
    return p.filename().string() + (dir.empty() ? "" : "\n" + dir);
}

// Lets kit_Graph choose the DOT text fallback before it tries to run dot. Empty parts of PATH are
// skipped.
bool HaveProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string d = dirs.substr(start, end - start);
        if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs dot on the DOT text; false after a message.
bool RunDot(const std::string& dotText, const std::string& format, const std::string& out)
{
    // mkstemp writes the final name into tmpl, so it has to be a writable array; the same name
    // then serves as dot's input and for unlink.
    char tmpl[] = "/tmp/tarvelkit-graph-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) {
        std::fprintf(stderr, "tarvelkit graph: cannot make a temporary file\n");
        return false;
    }
    const bool written = write(fd, dotText.data(), dotText.size()) == ssize_t(dotText.size());
    close(fd);
    bool ok = false;
    if (written) {
        // argv holds plain pointers into t, out and tmpl, so these must outlive the spawn call.
        const std::string t = "-T" + format;
        // No shell: the file names go to dot as they are.
        std::vector<char*> argv = {const_cast<char*>("dot"), const_cast<char*>(t.c_str()), const_cast<char*>("-o"),
                                   const_cast<char*>(out.c_str()), tmpl, nullptr};
        pid_t pid;
        if (posix_spawnp(&pid, "dot", nullptr, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            // A signal can interrupt the wait before dot has ended. Stopping there would leave
            // status at its initial 0, which reads as success.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (!ok)
            std::fprintf(stderr, "tarvelkit graph: dot could not write '%s'\n", out.c_str());
    }
    unlink(tmpl);
    return ok;
}

} // namespace

// Works in three steps: reads the arguments, builds the whole DOT text inside the game directory,
// then writes it from the starting one. Returns 0 on success and for --help, 1 otherwise.
int kit_Graph(int argc, char** argv)
{
    const char* gameDir = nullptr;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            GraphUsage(stdout);
            return 0;
        }
        // A last -o with no file after it fails this test and lands in the usage branch below.
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a[0] == '-' || gameDir) {
            GraphUsage(stderr);
            return 1;
        } else {
            gameDir = argv[i];
        }
    }
    if (!gameDir) {
        GraphUsage(stderr);
        return 1;
    }
    // The output is named from here, before the game directory is entered.
    if (!output.empty())
        output = fs::absolute(output).string();

    // Declared outside the block because dir's destructor returns to the starting directory at its
    // end, and the text is written after that.
    std::string dotText;
    {
        ScanGameDir dir(gameDir, "graph");
        if (!dir.ok)
            return 1;
        ScanGame game;
        std::set<std::string> unreachable;
        scan_WalkAll(&game, &unreachable);
        // Who leads where: the places a return_place goes back to.
        std::map<std::string, std::set<std::string>> comesFrom;
        // Filled completely before the edges are made, because a return_place may depend on
        // scripts that come later in the map. Targets such as exit or a missing file are no keys
        // of scripts and drop out.
        for (const auto& [path, s] : game.scripts)
            for (const ScanRecord& r : s.records)
                if (r.verb && r.verb->arg == ScanArg::Place && game.scripts.count(r.Argument(s.kind)))
                    comesFrom[r.Argument(s.kind)].insert(path);
        std::vector<Edge> edges;
        bool pda = false, exitUsed = false;
        for (const auto& [path, s] : game.scripts) {
            for (const ScanRecord& r : s.records) {
                if (!r.verb)
                    continue;
                const std::string& arg = r.Argument(s.kind);
                const std::string label = EdgeLabel(s, r);
                switch (r.verb->arg) {
                case ScanArg::Place:
                    if (strcasecmp(arg.c_str(), "exit") == 0) {
                        edges.push_back({path, GRAPH_EXIT, label, false});
                        exitUsed = true;
                    } else {
                        edges.push_back({path, arg, label, false});
                    }
                    break;
                case ScanArg::Dialogue:
                    edges.push_back({path, arg, label, false});
                    break;
                // Arguments other than new_game lead to the PDA node, which is drawn only when pda
                // is set.
                case ScanArg::Any:
                    if (strcasecmp(arg.c_str(), "new_game") == 0) {
                        edges.push_back({path, SCAN_NEWGAME_PLACE, label + "\nnew game", false});
                    } else {
                        edges.push_back({path, GRAPH_PDA, label + (arg == "load_game" ? "\nload_game" : ""), false});
                        pda = true;
                    }
                    break;
                case ScanArg::None:
                    if (strcasecmp(r.verb->name, "return_place") == 0) {
                        // A dialogue returns from the place that started it.
                        std::set<std::string> back;
                        // If places A and B lead to place P and P starts this dialogue, the edges
                        // go to A and B, not to P. starters is filled by scan_Walk alone, so an
                        // unreached dialogue gets no return edges.
                        if (s.kind == ScanKind::Dialogue) {
                            for (const std::string& starter : s.starters)
                                back.insert(comesFrom[starter].begin(), comesFrom[starter].end());
                        } else {
                            back = comesFrom[path];
                        }
                        for (const std::string& to : back)
                            edges.push_back({path, to, label + "\nreturn", true});
                    }
                    break;
                default:
                    break;
                }
            }
        }
        std::string& d = dotText;
        d += "digraph game {\n  rankdir=LR;\n  node [fontname=\"DejaVu Sans\", fontsize=10];\n"
             "  edge [fontname=\"DejaVu Sans\", fontsize=8];\n";
        // The map is sorted by path, so the nodes, and the edges gathered from it above, come out
        // in the same order on each run.
        for (const auto& [path, s] : game.scripts) {
            std::string label = NodeLabel(path);
            std::string attrs = s.kind == ScanKind::Dialogue ? "shape=ellipse" : "shape=box";
            if (path == SCAN_FIRST_PLACE)
                label += "\n(first place)", attrs += ", penwidth=2";
            if (path == SCAN_NEWGAME_PLACE)
                label += "\n(new game)", attrs += ", penwidth=2";
            if (unreachable.count(path))
                label += "\nUNREACHABLE", attrs += ", color=red, fontcolor=red, style=dashed";
            if (!s.found)
                label += "\n(missing)";
            d += "  " + Quote(path) + " [label=" + Quote(label) + ", " + attrs + "];\n";
        }
        // Targets that are no script of the game.
        std::set<std::string> missing;
        // insert comes last so that only targets without a node enter the set; its second is true
        // once per target, which gives one node however many edges lead there.
        for (const Edge& e : edges)
            if (!game.scripts.count(e.to) && e.to != GRAPH_EXIT && e.to != GRAPH_PDA && missing.insert(e.to).second)
                d += "  " + Quote(e.to) + " [label=" + Quote(NodeLabel(e.to) + "\n(missing)") +
                     ", shape=box, color=red, fontcolor=red];\n";
        if (exitUsed)
            d += "  " + Quote(GRAPH_EXIT) + " [label=\"exit\", shape=doublecircle];\n";
        if (pda) {
            // This label does not go through Quote, so it spells the \n escape itself.
            d += "  " + Quote(GRAPH_PDA) + " [label=\"PDA2000\\n(Load: the saved place)\", shape=box3d];\n";
            d += "  " + Quote(GRAPH_PDA) + " -> " + Quote(SCAN_NEWGAME_PLACE) + " [label=\"New\", style=dotted];\n";
        }
        for (const Edge& e : edges)
            d += "  " + Quote(e.from) + " -> " + Quote(e.to) + " [label=" + Quote(e.label) +
                 (e.dashed ? ", style=dashed" : "") + "];\n";
        d += "}\n";
    }

    // Progress and error messages go to stderr, so redirected output holds the DOT text alone.
    if (output.empty()) {
        std::fwrite(dotText.data(), 1, dotText.size(), stdout);
        return 0;
    }
    std::string ext = fs::path(output).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::string dotFile = output;
    if (ext != "dot" && ext != "gv") {
        if (HaveProgram("dot")) {
            // A name without an extension gives -Tsvg, and the file keeps its name as given.
            if (!RunDot(dotText, ext.empty() ? "svg" : ext, output))
                return 1;
            std::fprintf(stderr, "tarvelkit graph: wrote %s\n", output.c_str());
            return 0;
        }
        // map.svg becomes map.dot, and a name without an extension gets .dot added.
        dotFile = fs::path(output).replace_extension(".dot").string();
        std::fprintf(stderr, "tarvelkit graph: dot (Graphviz) is not installed: writing the DOT text to %s\n",
                     dotFile.c_str());
    }
    std::ofstream f(dotFile, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(dotText.data(), std::streamsize(dotText.size()))) {
        std::fprintf(stderr, "tarvelkit graph: cannot write '%s'\n", dotFile.c_str());
        return 1;
    }
    std::fprintf(stderr, "tarvelkit graph: wrote %s\n", dotFile.c_str());
    return 0;
}
