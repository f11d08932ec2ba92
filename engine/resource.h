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
    int held;  // another module keeps a pointer to object: never replaced
};

using ResFreeFunc = void (*)(void* object);

extern Resource* aResource[RES_MAX];
extern ResFreeFunc ResFuncs[10];
extern int RLevel;

int AddResource(const char* name, void* object, int type);
void* GetResource(const char* name);
// The object of name only when its entry has the given type (a script may
// give any name to any kind of resource); none otherwise.
void* GetResourceOfType(const char* name, int type);
// 1 when name is registered with another type than type.
int ResourceHasOtherType(const char* name, int type);
// Marks the entry of name as held by another module (the mouse pointer
// pictures): a later registration under its name is refused and released
// instead of freeing an object still in use. 0 when name is not registered.
int ResourceHold(const char* name);
void FreeResourceLevel(int level);
void ResourceType(int type, ResFreeFunc function);
void ResourceLevel(int level);
