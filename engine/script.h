// Place and dialogue scripts: records and the record parser.
#pragma once

#include <cstddef>
#include <cstdint>

using VarList = uint16_t[256];    // entries 0..254, count in slot 255
using ValueList = int32_t[256];   // low 16 bits value, high 16 bits mark

constexpr int SCRIPT_MAX_RECORDS = 255;

struct FieldSpec {
    int type;           // 1 text, 2 integer, 3 VarList, 4 ValueList
    size_t offset;      // position of the field in the record
    size_t size;        // bytes of a text field (bounded copies)
};

struct Descriptor {
    VarList condVar;
    ValueList condValue;
    int32_t x1, y1, x2, y2;
    int32_t button;
    char action[256];
    char argument[256];
    VarList setVar;
    ValueList setValue;
    char label[256];
    int32_t showLabel;
    char sound[256];
    int32_t popped;
};

struct DialogueEntry {
    VarList condVar;
    ValueList condValue;
    int32_t choiceVar;
    char action[1024];
    char argument[1024];
    VarList setVar;
    ValueList setValue;
};

// Field tables end with a {0} entry after their 14 and 7 fields.
extern const FieldSpec plcField[15];
extern const FieldSpec dlgField[8];

int ParseScript(const char* path, void* table, size_t recordSize, const FieldSpec* fieldTable);
// The same, and lineOf (when given, room for SCRIPT_MAX_RECORDS) receives the
// file line (from 1) each record starts on: a record's place in the script
// for the trace and the coverage. The rest of a line longer than a line
// buffer, read as a record of its own, keeps the line it is on.
int ParseScriptLines(const char* path, void* table, size_t recordSize, const FieldSpec* fieldTable, int* lineOf);
void PutValue(const char* text, int fieldIndex, int recordIndex, void* table, size_t recordSize,
              const FieldSpec* fieldTable);
const char* NextToken(const char* text);
char* GetResourceLine(char* text);

// Loaders the parser calls for "!", "$"/"&", "%" and "*" lines (LoadJPEG,
// LoadWave, LoadBackAnim, ItemLoad by default). A null result registers
// nothing. Tests point them at stand-ins.
extern void* (*script_mLoadPicture)(const char* path);
extern void* (*script_mLoadSound)(const char* path);
extern void* (*script_mLoadBackAnim)(const char* path);
extern void* (*script_mLoadItems)(const char* path);
