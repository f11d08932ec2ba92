// Named, typed, levelled resources loaded by scripts.
#pragma once

constexpr int RES_MAX = 100;
constexpr int RES_SOUND = 1;
constexpr int RES_PICTURE = 2;
constexpr int RES_BACKANIM = 3;
constexpr int RES_ITEMS = 4;

struct Resource {
    char name[20];
    void* object;
    int type;
    int level;
};

using ResFreeFunc = void (*)(void* object);

extern Resource* aResource[RES_MAX];
extern ResFreeFunc ResFuncs[10];
extern int RLevel;

int AddResource(const char* name, void* object, int type);
void* GetResource(const char* name);
void FreeResourceLevel(int level);
void ResourceType(int type, ResFreeFunc function);
void ResourceLevel(int level);
