// tarvelkit pack / list / unpack: build, show and extract the package index
// "gamedata.idx" and its package files.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fnmatch.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/endian.h"
#include "tools/kit.h"

namespace fs = std::filesystem;

namespace {

// Longer names are refused before anything is written: kit_Name would cut them to 56 bytes without
// a word, and then no closing zero would be left in the field.
constexpr size_t kit_mNameMax = 55;  // the index's name field holds 56 bytes with the zero
// The largest value of a signed 32-bit number, since the index keeps offset and size as int32_t.
// It bounds each file and also each package as a whole, so the narrowing casts in kit_Pack cannot
// turn a value negative and make it look like a package marker.
constexpr uint64_t kit_mOffsetMax = 2147483647;

// One 64-byte index record in memory. kit_Pack also uses it for the marker that opens a package:
// there name repeats the package name and both numbers are -1. kit_ReadIndex consumes such markers
// and hands out file entries only. The package member is never written itself; a reader recovers
// it from the marker that came before.
struct KitEntry {
    std::string package;  // package file, relative to the game directory
    std::string name;     // as the engine asks for it
    // Byte position inside the package file, counted from that file's start and not from the
    // index.
    int32_t offset;
    int32_t size;
};

// Appends exactly 56 bytes, padded with zeros. The fixed width is what lets readers find the two
// numbers at bytes 56 and 60 of a record.
void kit_Name(std::string& out, const std::string& name)
{
    std::string field = name;
    field.resize(56, '\0');
    out += field;
}

// A relative path with no "..", "." or empty components.
bool kit_SafeRelative(const std::string& name)
{
    // A leading '/' must be refused because joining an absolute path to a directory with
    // fs::path's "/" drops the directory, so the result would land outside it.
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // The "<=" gives a trailing slash one more round. For "a/b/" start goes 0, 2, 4; at 4, the
    // length, the component is empty and the name is refused. With "<" it would pass.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Writes bytes to path through a temporary file renamed over it.
bool kit_WriteFileAtomic(const fs::path& path, const std::string& bytes, const std::vector<fs::path>& parts)
{
    // The suffix is appended, not swapped for the extension, so "gamedata.idx" and "gamedata.pak"
    // get different temporary names. The temporary file lies in the same directory as the target,
    // which keeps the rename within one file system. One left behind under ROOT is skipped by the
    // next pack through the "*.tmp" rule.
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "tarvelkit pack: cannot write '%s': %s\n", tmp.c_str(), std::strerror(errno));
            return false;
        }
        // The output is bytes followed by the contents of parts in their order, with nothing in
        // between. Callers pass one or the other: the index comes as bytes, while packages and the
        // settings come as parts.
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Parts are copied in pieces of 65536 bytes, so memory use does not grow with the size of
        // the package.
        std::vector<char> buf(1 << 16);
        for (const fs::path& part : parts) {
            std::ifstream in(part, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "tarvelkit pack: cannot read '%s'\n", part.c_str());
                out.close();
                fs::remove(tmp);
                return false;
            }
            // The last read usually comes up short and sets the end-of-file state, but gcount()
            // still tells how many bytes arrived, so they are written before the loop ends. An
            // empty part writes nothing. A 70000-byte part takes two rounds: 65536 and 4464 bytes.
            while (in) {
                in.read(buf.data(), std::streamsize(buf.size()));
                out.write(buf.data(), in.gcount());
            }
        }
        // Buffered data may fail only when it reaches the disk. Flushing first lets the single
        // check below cover every write above, and an existing target is still untouched at that
        // point.
        out.flush();
        if (!out) {
            std::fprintf(stderr, "tarvelkit pack: error writing '%s'\n", tmp.c_str());
            out.close();
            fs::remove(tmp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::fprintf(stderr, "tarvelkit pack: cannot rename '%s' to '%s': %s\n", tmp.c_str(), path.c_str(),
                     ec.message().c_str());
        fs::remove(tmp);
        return false;
    }
    return true;
}

void kit_PackUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: tarvelkit pack [-o DIR] [--package NAME=FOLDER]... [--exclude GLOB]... ROOT\n"
                 "\n"
                 "Packs the files under ROOT into package files and writes the index\n"
                 "'gamedata.idx' listing them, both into DIR (default: the current directory;\n"
                 "made when it does not exist). Entries are named by their path relative to\n"
                 "ROOT (e.g. gamedata/items.dat). Files under ROOT/FOLDER go to the package\n"
                 "file NAME; all others go to 'gamedata.pak'. Names longer than %zu characters\n"
                 "are refused.\n"
                 "\n"
                 "Left out, and listed on standard error: what the engine writes while it runs\n"
                 "(tarvel.log, saved games *.sav *.nb *.smb, notebook.tmp, sysmail.tmp and other\n"
                 "*.tmp files), screenshots (*.bmp), the output of an earlier pack, and every\n"
                 "file whose path or name matches a --exclude GLOB (as in --exclude '*.xcf' or\n"
                 "--exclude 'drafts/*'). thetarvel.rc is not packed: the engine reads it as a\n"
                 "plain file, so it is copied next to the index.\n",
                 kit_mNameMax);
}

// Why a file of the game directory does not belong in a package, or null.
const char* kit_LeftOut(const std::string& name, const std::vector<std::string>& earlier,
                        const std::vector<std::string>& globs, std::string* glob)
{
    // Most rules look at the file name alone and so apply in every folder. The settings, the index
    // and earlier packages are compared by their full path below ROOT: "sub/thetarvel.rc" is
    // packed like any other file.
    const std::string base = fs::path(name).filename().string();
    auto matches = [&](const char* pattern) { return fnmatch(pattern, base.c_str(), 0) == 0; };
    if (name == "thetarvel.rc")
        return "the settings, read as a plain file: copied next to the index";
    if (name == "gamedata.idx" || std::find(earlier.begin(), earlier.end(), name) != earlier.end())
        return "the output of an earlier pack";
    if (base == "tarvel.log")
        return "the engine's log";
    if (matches("*.sav") || matches("*.nb") || matches("*.smb"))
        return "a saved game";
    // Must come before the general "*.tmp" rule, which would match these two as well and give a
    // vaguer reason.
    if (base == "notebook.tmp" || base == "sysmail.tmp")
        return "the notebook or mail of a running game";
    if (matches("*.tmp") || matches(".tarvel-save-*"))
        return "a temporary file";
    if (matches("*.bmp"))
        return "a screenshot (the engine reads JPEG pictures only)";
    for (const std::string& g : globs) {
        if (fnmatch(g.c_str(), name.c_str(), 0) == 0 || fnmatch(g.c_str(), base.c_str(), 0) == 0) {
            *glob = "--exclude " + g;
            return glob->c_str();
        }
    }
    return nullptr;
}

// The package files an index in dir names (an earlier pack's output).
std::vector<std::string> kit_IndexPackages(const fs::path& dir)
{
    std::vector<std::string> out;
    std::ifstream in(dir / "gamedata.idx", std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12) || std::memcmp(header, "ZPKG", 4) != 0)
        return out;
    const uint32_t table = le_Get32(header + 4), count = le_Get32(header + 8);
    in.seekg(table);
    for (uint32_t i = 0; i < count && i < 100000; ++i) {
        unsigned char e[64];
        if (!in.read(reinterpret_cast<char*>(e), 64))
            break;
        // Both numbers at -1 mark a package record; its name field then holds the package file's
        // name. strnlen stops at 56 because the field may be filled without a zero.
        if (le_Get32(e + 56) == 0xFFFFFFFFu && le_Get32(e + 60) == 0xFFFFFFFFu)
            out.emplace_back(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 56));
    }
    return out;
}

// A package to be written, with the files assigned to it. The order of files is the order of their
// bytes in the package and of their records in the index.
struct KitPackage {
    std::string name;
    std::string folder;  // relative to ROOT, without a trailing "/"; empty: the default
    std::vector<std::pair<std::string, fs::path>> files;  // entry name, source
};

}  // namespace

// Works in stages: read the options, scan and sort the files, assign each to a package, write the
// packages, then the index, then copy the settings. Long names are all found before the first file
// is written. Returns 0 on success or after the help text, 1 on failure.
int kit_Pack(int argc, char** argv)
{
    fs::path outDir = ".";
    std::vector<KitPackage> packages;
    // The default package always sits at position 0, where the assignment below looks for it.
    // Being in the list from the start, its name is also caught by the "given twice" check.
    packages.push_back({"gamedata.pak", "", {}});
    const char* rootArg = nullptr;
    std::vector<std::string> globs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            kit_PackUsage(stdout);
            return 0;
        }
        // An option that lacks its value, such as a final "-o", fails the i + 1 test and falls
        // through to the unknown option message. The same holds for --exclude and --package.
        if (a == "-o" && i + 1 < argc) {
            outDir = argv[++i];
        } else if ((a == "--exclude" && i + 1 < argc) || a.rfind("--exclude=", 0) == 0) {
            // rfind with position 0 is a prefix test. "--exclude=" and "--package=" both have 10
            // characters, hence the substr(10) in either branch.
            globs.push_back(a == "--exclude" ? argv[++i] : a.substr(10));
        } else if ((a == "--package" && i + 1 < argc) || a.rfind("--package=", 0) == 0) {
            std::string spec = a == "--package" ? argv[++i] : a.substr(10);
            // Splits at the first '=', so "a=b=c" means package "a" and folder "b=c".
            size_t eq = spec.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == spec.size()) {
                std::fprintf(stderr, "tarvelkit pack: --package wants NAME=FOLDER, not '%s'\n", spec.c_str());
                return 1;
            }
            std::string name = spec.substr(0, eq);
            std::string folder = spec.substr(eq + 1);
            // "maps/" becomes "maps", because the matching below expects the '/' right after the
            // folder's last character. A lone "/" is kept so that the next check refuses it, not
            // turned into the empty folder that stands for the default.
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            if (!kit_SafeRelative(name) || name.size() > kit_mNameMax) {
                std::fprintf(stderr,
                             "tarvelkit pack: package name '%s' must be a relative path of at most %zu "
                             "characters without '..'\n",
                             name.c_str(), kit_mNameMax);
                return 1;
            }
            if (!kit_SafeRelative(folder)) {
                std::fprintf(stderr, "tarvelkit pack: folder '%s' must be relative to ROOT, without '..'\n",
                             folder.c_str());
                return 1;
            }
            for (const KitPackage& p : packages) {
                if (p.name == name) {
                    std::fprintf(stderr, "tarvelkit pack: package '%s' given twice\n", name.c_str());
                    return 1;
                }
            }
            packages.push_back({name, folder, {}});
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "tarvelkit pack: unknown option '%s'\n", a.c_str());
            kit_PackUsage(stderr);
            return 1;
        } else if (!rootArg) {
            rootArg = argv[i];
        } else {
            std::fprintf(stderr, "tarvelkit pack: only one ROOT may be given\n");
            return 1;
        }
    }
    if (!rootArg) {
        kit_PackUsage(stderr);
        return 1;
    }
    std::error_code ec;
    fs::path root = rootArg;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "tarvelkit pack: '%s' is not a directory\n", rootArg);
        return 1;
    }
    if (!fs::is_directory(outDir, ec)) {
        fs::create_directories(outDir, ec);
        if (ec || !fs::is_directory(outDir)) {
            std::fprintf(stderr, "tarvelkit pack: cannot make the output directory '%s': %s\n", outDir.c_str(),
                         ec ? ec.message().c_str() : "not a directory");
            return 1;
        }
    }

    // The files we are about to write must not pack themselves.
    std::vector<fs::path> outputs;
    // Canonical paths are compared because ROOT and DIR may spell the same place differently or go
    // through links. The weak form is needed since the outputs may not exist yet.
    outputs.push_back(fs::weakly_canonical(outDir / "gamedata.idx"));
    for (const KitPackage& p : packages)
        outputs.push_back(fs::weakly_canonical(outDir / p.name));

    std::vector<std::pair<std::string, fs::path>> files;
    std::vector<std::pair<std::string, std::string>> leftOut;  // name, why
    const std::vector<std::string> earlier = kit_IndexPackages(root);
    fs::path settings;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) {
        std::fprintf(stderr, "tarvelkit pack: cannot read '%s': %s\n", rootArg, ec.message().c_str());
        return 1;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            std::fprintf(stderr, "tarvelkit pack: cannot read '%s': %s\n", rootArg, ec.message().c_str());
            return 1;
        }
        if (!it->is_regular_file(ec))
            continue;
        fs::path canon = fs::weakly_canonical(it->path());
        if (std::find(outputs.begin(), outputs.end(), canon) != outputs.end())
            continue;
        // With ROOT "game", the file "game/gamedata/items.dat" is named "gamedata/items.dat".
        // generic_string() keeps "/" as the separator, on which the folder matching relies.
        std::string name = it->path().lexically_relative(root).generic_string();
        std::string glob;
        if (const char* why = kit_LeftOut(name, earlier, globs, &glob)) {
            // The settings are taken aside instead of being reported as left out; an empty
            // settings path later means there were none.
            if (name == "thetarvel.rc")
                settings = it->path();
            else
                leftOut.emplace_back(name, why);
            continue;
        }
        files.emplace_back(name, it->path());
    }
    // Directory order is unspecified. Sorting by name makes the package layout and the index the
    // same for the same set of files.
    std::sort(files.begin(), files.end());
    std::sort(leftOut.begin(), leftOut.end());
    for (const auto& [name, why] : leftOut)
        std::fprintf(stderr, "tarvelkit pack: left out %s (%s)\n", name.c_str(), why.c_str());

    bool ok = true;
    for (const auto& [name, path] : files) {
        if (name.size() > kit_mNameMax) {
            std::fprintf(stderr, "tarvelkit pack: name '%s' is longer than %zu characters\n", name.c_str(),
                         kit_mNameMax);
            // Goes on after a name that is too long, so one run reports them all before giving up.
            ok = false;
            continue;
        }
        // The longest matching folder decides the package.
        KitPackage* target = &packages[0];
        size_t best = 0;
        for (KitPackage& p : packages) {
            if (p.folder.empty())
                continue;
            // With folders "maps" and "maps/town", the file "maps/town/a.dat" matches both, and
            // length 9 beats 4. The test for '/' keeps "mapsold/x" out of "maps". Of two packages
            // with the same folder the first given wins, as only a longer match replaces it.
            if (name.size() > p.folder.size() && name.compare(0, p.folder.size(), p.folder) == 0 &&
                name[p.folder.size()] == '/' && p.folder.size() > best) {
                best = p.folder.size();
                target = &p;
            }
        }
        target->files.emplace_back(name, path);
    }
    if (!ok)
        return 1;
    for (const KitPackage& p : packages)
        if (!p.folder.empty() && p.files.empty())
            std::fprintf(stderr, "tarvelkit pack: warning: no files under '%s' for package '%s'\n", p.folder.c_str(),
                         p.name.c_str());

    std::string index;
    std::vector<KitEntry> entries;
    for (KitPackage& p : packages) {
        if (p.files.empty())
            continue;
        uint64_t offset = 0;
        std::vector<fs::path> parts;
        // The marker must precede its package's files: kit_ReadIndex assigns every entry to the
        // last marker it has seen. A package without files gets neither a marker nor a file.
        entries.push_back({p.name, p.name, -1, -1});
        for (const auto& [name, path] : p.files) {
            // Sizes are taken here but the bytes are copied only after this loop, so the source
            // files must not change meanwhile or the offsets would no longer fit.
            uint64_t size = fs::file_size(path, ec);
            if (ec || size > kit_mOffsetMax || offset + size > kit_mOffsetMax) {
                std::fprintf(stderr, "tarvelkit pack: '%s' does not fit into package '%s' (2 GiB limit)\n",
                             name.c_str(), p.name.c_str());
                return 1;
            }
            // Files of 100 and 50 bytes get offset 0 and 100, and offset ends at 150. Entries and
            // parts must grow in step, since the offsets hold only if the bytes are written in
            // this same order.
            entries.push_back({p.name, name, int32_t(offset), int32_t(size)});
            parts.push_back(path);
            offset += size;
        }
        fs::path out = outDir / p.name;
        // A package name may contain folders, as in "data/maps.pak", which may not exist under DIR
        // yet.
        fs::create_directories(out.parent_path(), ec);
        if (!kit_WriteFileAtomic(out, "", parts))
            return 1;
    }
    index = "ZPKG";
    // The record table starts at byte 12, right after the tag, this number and the count. The
    // count includes the markers: one package with two files gives 3 records and an index of 12 +
    // 3 * 64 = 204 bytes.
    le_Append32(index, 12);
    le_Append32(index, uint32_t(entries.size()));
    for (const KitEntry& e : entries) {
        kit_Name(index, e.name);
        le_Append32(index, uint32_t(e.offset));
        le_Append32(index, uint32_t(e.size));
    }
    // Written only once all packages are in place, so a failure above leaves an existing index as
    // it was.
    if (!kit_WriteFileAtomic(outDir / "gamedata.idx", index, {}))
        return 1;
    // When DIR is ROOT itself, source and target are the same file and there is nothing to copy.
    if (!settings.empty() && fs::weakly_canonical(settings) != fs::weakly_canonical(outDir / "thetarvel.rc")) {
        if (!kit_WriteFileAtomic(outDir / "thetarvel.rc", "", {settings}))
            return 1;
        std::fprintf(stderr, "tarvelkit pack: copied thetarvel.rc next to the index\n");
    }
    std::fprintf(stderr, "tarvelkit pack: %zu files in %s\n", files.size(), (outDir / "gamedata.idx").c_str());
    return 0;
}

namespace {

// Reads an index; false (after a message) when it is unusable. A truncated
// table yields the entries before the cut and a message.
bool kit_ReadIndex(const char* cmd, const char* path, std::vector<KitEntry>& entries, bool& complete)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tarvelkit %s: cannot open '%s': %s\n", cmd, path, std::strerror(errno));
        return false;
    }
    unsigned char header[12];
    in.read(reinterpret_cast<char*>(header), 12);
    if (in.gcount() != 12 || std::memcmp(header, "ZPKG", 4) != 0) {
        std::fprintf(stderr, "tarvelkit %s: '%s' is not a package index\n", cmd, path);
        return false;
    }
    // The table's position comes from the header, not from an assumed 12. A position past the end
    // makes the first read come up short and is reported as a truncated table.
    uint32_t table = le_Get32(header + 4);
    uint32_t count = le_Get32(header + 8);
    in.seekg(table);
    // Stays empty until the first marker. Entries before it are still returned, with an empty
    // package name that kit_Unpack reports as a package it cannot open.
    std::string package;
    complete = true;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char e[64];
        in.read(reinterpret_cast<char*>(e), 64);
        if (in.gcount() != 64) {
            std::fprintf(stderr, "tarvelkit %s: '%s' ends after %u of %u entries\n", cmd, path, i, count);
            complete = false;
            break;
        }
        std::string name(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 56));
        int32_t offset = int32_t(le_Get32(e + 56));
        int32_t size = int32_t(le_Get32(e + 60));
        // Only both values at -1 make a marker. An entry with a single negative number is kept, so
        // that list can show it and unpack can refuse it.
        if (offset == -1 && size == -1) {
            package = name;
            continue;
        }
        entries.push_back({package, name, offset, size});
    }
    return true;
}

}  // namespace

int kit_List(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: tarvelkit list INDEX\n\nPrints package, name, offset and size of every entry.\n");
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvelkit list INDEX\n");
        return 1;
    }
    std::vector<KitEntry> entries;
    bool complete = true;
    if (!kit_ReadIndex("list", argv[1], entries, complete))
        return 1;
    for (const KitEntry& e : entries)
        std::printf("%s\t%s\t%d\t%d\n", e.package.c_str(), e.name.c_str(), int(e.offset), int(e.size));
    // Entries before a cut are printed all the same; only the exit code and the message tell that
    // the index was incomplete.
    return complete ? 0 : 1;
}

// Handles each entry on its own: a bad one is reported and skipped, the rest are still extracted,
// and the exit code is 1 if any failed or the index was truncated.
int kit_Unpack(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: tarvelkit unpack INDEX DEST\n\n"
                    "Extracts every entry of INDEX into DEST under its name. Package files\n"
                    "are found relative to the index's directory. Entry names that are\n"
                    "absolute or contain '..' are refused.\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvelkit unpack INDEX DEST\n");
        return 1;
    }
    std::vector<KitEntry> entries;
    bool complete = true;
    if (!kit_ReadIndex("unpack", argv[1], entries, complete))
        return 1;
    // Empty for a bare "gamedata.idx", in which case packages are looked up in the current
    // directory.
    fs::path base = fs::path(argv[1]).parent_path();
    fs::path dest = argv[2];
    bool ok = complete;
    std::vector<std::string> done;
    std::vector<char> buf;
    for (const KitEntry& e : entries) {
        if (!kit_SafeRelative(e.name)) {
            std::fprintf(stderr, "tarvelkit unpack: refusing entry name '%s'\n", e.name.c_str());
            ok = false;
            continue;
        }
        if (std::find(done.begin(), done.end(), e.name) != done.end())
            continue;  // the engine only ever sees the first entry of a name
        if (e.offset < 0 || e.size < 0) {
            std::fprintf(stderr, "tarvelkit unpack: entry '%s' has offset %d, size %d\n", e.name.c_str(),
                         int(e.offset), int(e.size));
            ok = false;
            continue;
        }
        fs::path pkg = e.package.empty() ? fs::path() : base / e.package;
        std::ifstream in(pkg, std::ios::binary);
        if (e.package.empty() || !in) {
            std::fprintf(stderr, "tarvelkit unpack: cannot open package '%s' of '%s'\n", e.package.c_str(),
                         e.name.c_str());
            ok = false;
            continue;
        }
        in.seekg(e.offset);
        // The whole entry is read into memory before the target is opened, so a package that ends
        // too early leaves an existing target file untouched. The buffer is reused between
        // entries.
        buf.resize(size_t(e.size));
        in.read(buf.data(), e.size);
        if (in.gcount() != e.size) {
            std::fprintf(stderr, "tarvelkit unpack: package '%s' ends inside '%s'\n", e.package.c_str(),
                         e.name.c_str());
            ok = false;
            continue;
        }
        fs::path out = dest / e.name;
        std::error_code ec;
        // The error is not examined here: if the directory is missing, opening the file fails, and
        // the check after close() reports it.
        fs::create_directories(out.parent_path(), ec);
        std::ofstream o(out, std::ios::binary | std::ios::trunc);
        o.write(buf.data(), e.size);
        // Closing before the test brings out errors from the final flush. The stream keeps its
        // failed state, so this one check also covers opening and writing.
        o.close();
        if (!o) {
            std::fprintf(stderr, "tarvelkit unpack: cannot write '%s'\n", out.c_str());
            ok = false;
            continue;
        }
        done.push_back(e.name);
    }
    return ok ? 0 : 1;
}
