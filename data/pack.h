// Game data files, plain or inside package files listed by "gamedata.idx".
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct PackFile {
    FILE* file;      // open "rb", positioned at offset when returned
    int32_t offset;  // first byte of the data in the stream
    int32_t size;    // bytes of data; 2147483647 for a plain file
};

PackFile* PackFileOpen(const char* index, const char* path);
char* PackFileGets(char* buffer, int limit, PackFile* pf);
void PackFileRewind(PackFile* pf);
void PackFileClose(PackFile* pf);
PackFile* TryNonPackFile(const char* path, PackFile* pf);

// Bytes of the entry left after the stream's current position (never
// negative); loaders use it to refuse headers that claim more than exists.
long PackFileRemaining(PackFile* pf);
// Reads at most n bytes, never past the entry's end. Returns bytes read.
size_t PackFileRead(void* dst, size_t n, PackFile* pf);
// Reads the rest of the entry into out, never past its end. 0 (out cut
// short) when it holds more than max bytes, so a loader refuses the file.
int PackFileReadAll(PackFile* pf, std::vector<uint8_t>* out, size_t max);
// Forgets every cached index (after a game directory changes under us).
void PackFileFlushCache();
