// tarvelkit web: a game directory as a web site, ready to publish: the
// page (index.html), the engine built for the browser (tarvel.js,
// tarvel.wasm) and the game's files in one data file (game.data); or all
// of it in one zip archive.
//
// The data file: "TARVELWEB1\n", the number of files (u32), then for each
// file the length of its path (u16), the path (relative, "/" between
// folders), its size (u32) and its bytes; numbers little-endian. The page
// unpacks it into the game directory before the engine starts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/endian.h"
#include "tools/kit.h"

namespace fs = std::filesystem;

namespace {

// Checks the game directory, finds the web engine, then gathers the game's files and packs them
// into one string in memory. The engine's page gets its placeholders filled in, and page, script,
// wasm and data become four named parts. These are either joined in one stored zip or written one
// by one into the output folder, so both forms hold the same files. A helper that fails returns
// false and kit_Web ends with status 1. Output begins only after the game and the engine have been
// read completely.
constexpr const char* WEB_MAGIC = "TARVELWEB1\n";
constexpr const char* WEB_DATA = "game.data";
constexpr const char* WEB_ENGINE_FILES[] = {"tarvel.js", "tarvel.wasm", "index.html"};
constexpr uint64_t WEB_FILE_MAX = 0xFFFFFFFFu;  // sizes are 32-bit, in the data file and the zip
constexpr size_t WEB_PATH_MAX = 1024;           // longer paths are not a game's

void WebUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: tarvelkit web GAMEDIR OUTDIR [--zip] [--title TEXT] [--id NAME] [--engine DIR]\n\n"
                 "Makes OUTDIR a web site that plays the game in GAMEDIR (loose or packed):\n"
                 "index.html, the engine (tarvel.js, tarvel.wasm) and the game's files in\n"
                 "game.data. Serve the folder over HTTP (browsers do not run it from file:).\n"
                 "The files the engine writes (logs, saves, notes, mail, screenshots) and\n"
                 "hidden files are left out; so are links that lead out of GAMEDIR.\n\n"
                 "  --zip          one archive OUTDIR.zip with those files at its top instead\n"
                 "  --title TEXT   the page's title (default: the game folder's name)\n"
                 "  --id NAME      the name the player's saves are kept under in the browser\n"
                 "                 (default: the game folder's name); keep it between versions\n"
                 "  --engine DIR   the web engine's folder (tarvel.js, tarvel.wasm, index.html);\n"
                 "                 by default the installed one or the source tree's build-web\n");
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The size test comes first because size() - n would wrap round for a string shorter than the
    // tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Files the engine writes into a game directory while it plays, which a
// published game must not carry; and build leftovers beside the demo.
bool WebWrittenByEngine(const std::string& name)
{
    static const char* const tails[] = {".log", ".tmp", ".sav", ".nb", ".smb"};
    for (const char* t : tails)
        if (EndsWith(name, t))
            return true;
    // Six letters, four digits and four characters of extension make 14: tarvel0012.bmp is left
    // out, tarvel12.bmp is published.
    if (name.size() == 14 && name.compare(0, 6, "tarvel") == 0 && EndsWith(name, ".bmp") &&
        std::all_of(name.begin() + 6, name.begin() + 10, [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return name == "CMakeFiles" || name == "Makefile" || name == "cmake_install.cmake";
}

struct WebFile {
    std::string rel;   // path in the game directory
    fs::path source;   // where to read it
    uint64_t size;
};

// Compares whole path components, so /games/demo2 is not inside /games/demo although the text
// begins the same. Both paths must be resolved beforehand, as a ".." would be compared like a
// plain name. The root counts as inside itself.
bool WebInside(const fs::path& root, const fs::path& p)
{
    auto r = root.begin(), e = root.end();
    for (auto it = p.begin(); r != e; ++r, ++it)
        if (it == p.end() || *it != *r)
            return false;
    return true;
}

// Every file to publish below dir (rel its path from the game's top), in
// name order. Links are followed while they stay inside the game; the
// folders on the way are remembered so a link cannot loop.
bool WebCollect(const fs::path& root, const fs::path& dir, const std::string& rel, std::set<fs::path>* seen,
                std::vector<WebFile>* out)
{
    std::error_code ec;
    std::vector<std::string> names;
    // An error ends the loop through ec instead of throwing, and is reported after it. The names
    // are collected first because a directory lists them in no fixed order; sorting makes the data
    // file's order repeatable.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) {
        std::fprintf(stderr, "tarvelkit web: cannot read '%s': %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string r = rel.empty() ? name : rel + "/" + name;
        // Judged by name before anything is known of the file, so a folder with such a name is
        // left out with all it holds.
        if (name[0] == '.' || WebWrittenByEngine(name))
            continue;
        const fs::path p = dir / name;
        // Resolving the links first means a link is judged by where it leads, not by where it
        // lies.
        const fs::path real = fs::weakly_canonical(p, ec);
        if (ec || !WebInside(root, real)) {
            std::fprintf(stderr, "tarvelkit web: '%s' leads out of the game; left out\n", r.c_str());
            continue;
        }
        struct stat st {};
        // stat follows links: a link to a folder is walked like a folder, and a link to a file is
        // published with the target's contents.
        if (::stat(p.c_str(), &st) != 0) {
            std::fprintf(stderr, "tarvelkit web: '%s': %s; left out\n", r.c_str(), std::strerror(errno));
            continue;
        }
        // Ends the whole run rather than leaving the file out. The limit also keeps the length
        // within the 16 bits that the data file has for it.
        if (r.size() > WEB_PATH_MAX) {
            std::fprintf(stderr, "tarvelkit web: the path '%s' is too long\n", r.c_str());
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            // seen holds the folders open above this one, the root included. A link back to one of
            // them is passed over silently, which ends the recursion.
            if (!seen->insert(real).second)
                continue;
            if (!WebCollect(root, p, r, seen, out))
                return false;
            // Taken out again so that only the current chain of folders counts: two links side by
            // side to the same folder are both published, each under its own path.
            seen->erase(real);
        } else if (S_ISREG(st.st_mode)) {
            if (uint64_t(st.st_size) > WEB_FILE_MAX) {
                std::fprintf(stderr, "tarvelkit web: '%s' is larger than 4 GiB\n", r.c_str());
                return false;
            }
            out->push_back({r, p, uint64_t(st.st_size)});
        } else {
            std::fprintf(stderr, "tarvelkit web: '%s' is not a plain file; left out\n", r.c_str());
        }
    }
    return true;
}

// An empty file gives an empty string and counts as success; the callers print the error when this
// fails.
bool WebRead(const fs::path& p, std::string* out)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Appends the low byte first, so 0x1234 becomes 34 12. The data file and the zip both need this
// order and share the two helpers.
void PutU16(std::string& s, uint16_t v)
{
    uint8_t b[2];
    le_Put16(b, v);
    s.append(reinterpret_cast<char*>(b), 2);
}

void PutU32(std::string& s, uint32_t v)
{
    uint8_t b[4];
    le_Put32(b, v);
    s.append(reinterpret_cast<char*>(b), 4);
}

bool WebDataFile(const std::vector<WebFile>& files, std::string* out)
{
    out->assign(WEB_MAGIC);
    PutU32(*out, uint32_t(files.size()));
    for (const WebFile& f : files) {
        // The file is read before its record is begun, so the size written is that of the bytes
        // really read, even if the file changed after WebCollect saw it.
        std::string bytes;
        if (!WebRead(f.source, &bytes)) {
            std::fprintf(stderr, "tarvelkit web: cannot read '%s': %s\n", f.source.c_str(), std::strerror(errno));
            return false;
        }
        // The 6 is the path length's two bytes and the size's four. A path of 5 characters with 10
        // bytes of content takes 21 bytes in all. The test comes before anything of this file is
        // appended.
        if (out->size() + bytes.size() + f.rel.size() + 6 > WEB_FILE_MAX) {
            std::fprintf(stderr, "tarvelkit web: the game is larger than 4 GiB\n");
            return false;
        }
        PutU16(*out, uint16_t(f.rel.size()));
        *out += f.rel;
        PutU32(*out, uint32_t(bytes.size()));
        *out += bytes;
    }
    return true;
}

// Text for HTML, and for a JavaScript string inside a <script> element.
std::string HtmlText(const std::string& s)
{
    std::string o;
    // Each character is looked at once, so the "&" of an inserted "&lt;" is not escaped again.
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        default: o += c;
        }
    }
    return o;
}

std::string JsText(const std::string& s)
{
    std::string o;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            o += u;
        } else {
            o += char(c);
        }
    }
    return o;
}

// Replaces byte for byte, so "My Game!" becomes "My_Game_". Different names can end up the same:
// "a b" and "a_b" both give "a_b". The cast is needed because isalnum is undefined for negative
// char values other than EOF.
std::string SafeId(const std::string& s)
{
    std::string o;
    for (char c : s)
        o += (std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.') ? c : '_';
    return o.empty() ? "game" : o;
}

std::string Replace(std::string s, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text does not loop. The searched text must not be empty.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

bool HasEngine(const fs::path& dir)
{
    // Taking ec keeps is_regular_file from throwing; a file that cannot be examined counts as
    // missing.
    std::error_code ec;
    for (const char* f : WEB_ENGINE_FILES)
        if (!fs::is_regular_file(dir / f, ec))
            return false;
    return true;
}

// The web engine: --engine, else beside an installed tarvelkit
// (../share/tarvel/web), the install prefix's, the source tree's build-web.
bool FindEngine(const char* given, fs::path* out)
{
    // A named folder is final: if it is incomplete the run fails, with no fall back to the places
    // below.
    if (given) {
        if (HasEngine(given)) {
            *out = given;
            return true;
        }
        std::fprintf(stderr, "tarvelkit web: '%s' does not hold tarvel.js, tarvel.wasm and index.html\n", given);
        return false;
    }
    std::vector<fs::path> tried;
    char self[PATH_MAX];
    // readlink writes no NUL, so one byte is held back for the terminator set below.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        // Up from the program to its folder, then to the prefix: /usr/bin/tarvelkit leads to
        // /usr/share/tarvel/web.
        tried.push_back(fs::path(self).parent_path().parent_path() / "share/tarvel/web");
    }
#ifdef TARVELKIT_WEB_INSTALLED
    tried.push_back(TARVELKIT_WEB_INSTALLED);
#endif
#ifdef TARVELKIT_WEB_BUILD
    tried.push_back(TARVELKIT_WEB_BUILD);
#endif
    // The first complete folder wins, so the order in which they were added is their priority.
    for (const fs::path& d : tried) {
        if (HasEngine(d)) {
            *out = d;
            return true;
        }
    }
    std::fprintf(stderr, "tarvelkit web: the engine for the browser is not built or installed; looked in:\n");
    for (const fs::path& d : tried)
        std::fprintf(stderr, "  %s\n", d.c_str());
    std::fprintf(stderr, "Build it with './run.sh web' or 'web/build.sh' in the source tree, or name it "
                         "with --engine DIR.\n");
    return false;
}

// Writes a neighbouring .tmp file and renames it over the target, so a failed write leaves an
// earlier file of that name as it was. Being in the same folder keeps the rename within one file
// system.
bool WriteWhole(const fs::path& path, const std::string& bytes)
{
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes what is still buffered, so the stream is tested only afterwards; a
        // failed open or write shows up in the same test.
        out.close();
        if (!out) {
            std::fprintf(stderr, "tarvelkit web: cannot write '%s': %s\n", tmp.c_str(), std::strerror(errno));
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "tarvelkit web: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
        std::error_code ec;
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// --- Zip (stored entries, no compression: pictures and sounds are packed
// already, and every unzip reads it). ---------------------------------------

uint32_t Crc32(const std::string& s)
{
    // Entry i holds the effect of eight single-bit steps on the byte i, so the loop over the data
    // needs one lookup per byte. Built on the first call and kept.
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    // The register starts as all ones and is inverted at the end, as zip expects; empty input
    // gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// One file of the finished site: its name at the top of the folder or archive, and its whole
// contents.
struct ZipPart {
    std::string name, bytes;
};

// Each part goes out as a local header, its name and its bytes, while a matching directory entry
// grows in central. The directory can only follow the last part, and the end record after it tells
// an unzip program where it starts.
bool Zip(const std::vector<ZipPart>& parts, std::string* out)
{
    std::string central;
    out->clear();
    // 1980-01-01 00:00: the archive is the same for the same game.
    const uint16_t time = 0, date = (0 << 9) | (1 << 5) | 1;
    for (const ZipPart& p : parts) {
        // Tested before the casts below, so that the part's size and offset fit their 32-bit
        // fields. The name counts twice because it stands in both headers.
        if (out->size() + p.bytes.size() + 2 * p.name.size() + 200 > WEB_FILE_MAX) {
            std::fprintf(stderr, "tarvelkit web: the archive would be larger than 4 GiB\n");
            return false;
        }
        // The offset must be taken before the local header is appended; the directory entry points
        // back to it.
        const uint32_t crc = Crc32(p.bytes), size = uint32_t(p.bytes.size()), at = uint32_t(out->size());
        PutU32(*out, 0x04034b50);
        PutU16(*out, 10);  // version needed
        PutU16(*out, 0);   // flags
        PutU16(*out, 0);   // stored
        PutU16(*out, time);
        PutU16(*out, date);
        PutU32(*out, crc);
        // Compressed and plain size are the same number, since the bytes are stored as they are.
        PutU32(*out, size);
        PutU32(*out, size);
        PutU16(*out, uint16_t(p.name.size()));
        PutU16(*out, 0);
        *out += p.name;
        *out += p.bytes;

        PutU32(central, 0x02014b50);
        PutU16(central, (3 << 8) | 10);  // made by: Unix
        PutU16(central, 10);
        PutU16(central, 0);
        PutU16(central, 0);
        PutU16(central, time);
        PutU16(central, date);
        PutU32(central, crc);
        PutU32(central, size);
        PutU32(central, size);
        PutU16(central, uint16_t(p.name.size()));
        PutU16(central, 0);
        PutU16(central, 0);
        PutU16(central, 0);
        PutU16(central, 0);
        // The file mode sits in the upper 16 bits, giving 0x81A40000; it is read as a Unix mode
        // because of the "made by" field above.
        PutU32(central, 0100644u << 16);  // a plain file, rw-r--r--
        PutU32(central, at);
        central += p.name;
    }
    // Taken before central is appended, while the archive's end is still the directory's start.
    const uint32_t centralAt = uint32_t(out->size());
    *out += central;
    PutU32(*out, 0x06054b50);
    PutU16(*out, 0);
    PutU16(*out, 0);
    // The entry count is written twice, once for this disk and once for the whole archive, which
    // are the same in a single-file zip.
    PutU16(*out, uint16_t(parts.size()));
    PutU16(*out, uint16_t(parts.size()));
    PutU32(*out, uint32_t(central.size()));
    PutU32(*out, centralAt);
    PutU16(*out, 0);
    return true;
}

}  // namespace

int kit_Web(int argc, char** argv)
{
    const char* gameDir = nullptr;
    const char* outDir = nullptr;
    const char* engineDir = nullptr;
    std::string title, id;
    bool zip = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            WebUsage(stdout);
            return 0;
        }
        if (a == "--zip") {
            zip = true;
        } else if (a == "--title" || a == "--id" || a == "--engine") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvelkit web: %s needs an argument\n", a.c_str());
                return 1;
            }
            // The next argument is taken whatever it looks like: "--title --zip" sets the title to
            // "--zip".
            const char* v = argv[++i];
            if (a == "--title")
                title = v;
            else if (a == "--id")
                id = v;
            else
                engineDir = v;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "tarvelkit web: unknown option '%s'\n", a.c_str());
            WebUsage(stderr);
            return 1;
        } else if (!gameDir) {
            gameDir = argv[i];
        } else if (!outDir) {
            outDir = argv[i];
        } else {
            WebUsage(stderr);
            return 1;
        }
    }
    if (!gameDir || !outDir) {
        WebUsage(stderr);
        return 1;
    }

    std::error_code ec;
    // Makes the root absolute and free of links, which WebInside relies on. It also gives "." a
    // real folder name for the default title and id.
    const fs::path root = fs::canonical(gameDir, ec);
    if (ec || !fs::is_directory(root)) {
        std::fprintf(stderr, "tarvelkit web: '%s' is not a directory\n", gameDir);
        return 1;
    }
    if (!fs::is_regular_file(root / "thetarvel.rc", ec)) {
        std::fprintf(stderr, "tarvelkit web: '%s' is not a game directory (no thetarvel.rc)\n", gameDir);
        return 1;
    }
    fs::path engine;
    // Looked for before the game is read, so a missing engine is reported without that work.
    if (!FindEngine(engineDir, &engine))
        return 1;

    std::vector<WebFile> files;
    // The root starts out as seen, so a link to the top of the game is not walked again.
    std::set<fs::path> seen{root};
    if (!WebCollect(root, root, "", &seen, &files))
        return 1;
    std::string data;
    if (!WebDataFile(files, &data))
        return 1;

    const std::string name = root.filename().string();
    if (title.empty())
        title = name;
    std::string page, js, wasm;
    if (!WebRead(engine / "index.html", &page) || !WebRead(engine / "tarvel.js", &js) ||
        !WebRead(engine / "tarvel.wasm", &wasm)) {
        std::fprintf(stderr, "tarvelkit web: cannot read the web engine in '%s'\n", engine.c_str());
        return 1;
    }
    // The title goes in twice, each time escaped for its surroundings: script string or HTML.
    page = Replace(page, "@TITLE_JS@", JsText(title));
    page = Replace(page, "@TITLE@", HtmlText(title));
    // The default id comes from the folder's name, not the title, so a new title alone does not
    // change where saves are kept.
    page = Replace(page, "@ID@", SafeId(id.empty() ? name : id));
    page = Replace(page, "@DATA@", WEB_DATA);

    const std::vector<ZipPart> parts = {
        {"index.html", page}, {"tarvel.js", js}, {"tarvel.wasm", wasm}, {WEB_DATA, data}};
    if (zip) {
        std::string archive;
        std::string path = outDir;
        // "site" and "site.zip" both make site.zip.
        if (!EndsWith(path, ".zip"))
            path += ".zip";
        if (!Zip(parts, &archive) || !WriteWhole(path, archive))
            return 1;
        std::printf("%s: %zu game files, %zu bytes\n", path.c_str(), files.size(), archive.size());
        return 0;
    }
    fs::create_directories(outDir, ec);
    // Decides by the result, so a folder that was already there is accepted.
    if (!fs::is_directory(outDir)) {
        std::fprintf(stderr, "tarvelkit web: cannot make the folder '%s'\n", outDir);
        return 1;
    }
    // Replaces the four files by name and leaves others in the folder alone. A failure part way
    // keeps the files already written.
    for (const ZipPart& p : parts)
        if (!WriteWhole(fs::path(outDir) / p.name, p.bytes))
            return 1;
    std::printf("%s: %zu game files in %s (%zu bytes); serve the folder over HTTP\n", outDir, files.size(), WEB_DATA,
                data.size());
    return 0;
}
