// Subcommands of tarvelkit. Each returns the process exit status
// (0 success, 1 failure) and prints its messages on stderr.
#pragma once

struct KitCommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);  // argv[0] is the command name
};

// Table ended by a {nullptr} entry.
const KitCommand* kit_Commands();

int kit_Pack(int argc, char** argv);
int kit_List(int argc, char** argv);
int kit_Unpack(int argc, char** argv);
int kit_Font(int argc, char** argv);
int kit_Aaf(int argc, char** argv);
int kit_Lint(int argc, char** argv);
int kit_New(int argc, char** argv);
int kit_Map(int argc, char** argv);
int kit_Graph(int argc, char** argv);
int kit_Save(int argc, char** argv);
int kit_Cover(int argc, char** argv);
int kit_Web(int argc, char** argv);
