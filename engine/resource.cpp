/*
 * Keeps up to RES_MAX loaded objects in a table and finds them by name. AddResource stores the
 * object pointer itself, tagged with its type and the level last set by ResourceLevel. Replacing a
 * name or freeing a level hands the object to the release function registered for its type.
 * Lookups scan from slot 0, and names stay unique because AddResource replaces a match.
 */
#include "engine/resource.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"

Resource* aResource[RES_MAX] = {};
ResFreeFunc ResFuncs[10] = {};
int RLevel = 0;

// Names are significant to 19 characters, like the stored copy.
constexpr size_t RES_NAME_LEN = 19;

// Two names that agree in their first 19 characters mean the same entry, whatever follows. Shorter
// names must match in full: "door" is not "door2".
static bool res_NameIs(const Resource* r, const char* name)
{
    return std::strncmp(r->name, name, RES_NAME_LEN) == 0;
}

static void res_Release(int slot)
{
    Resource* r = aResource[slot];
    ResFreeFunc f = (r->type >= 0 && r->type < 10) ? ResFuncs[r->type] : nullptr;
    if (r->object) {
        if (f)
            f(r->object);
        else
            std::free(r->object);
    }
    std::free(r);
    aResource[slot] = nullptr;
}

int AddResource(const char* name, void* object, int type)
{
    if (!object)
        return 0;
    if (!name)
        name = "";

    int lastEmpty = -1;
    int match = -1;
    for (int i = 0; i < RES_MAX; ++i) {
        if (!aResource[i]) {
            // Ends up as the highest empty slot seen, so an empty table hands out slot 99 first,
            // then 98.
            lastEmpty = i;
            continue;
        }
        if (res_NameIs(aResource[i], name)) {
            match = i;
            break;
        }
    }
    if (match >= 0 && aResource[match]->held) {
        // Freeing it would leave its holder drawing freed memory.
        GLogging(LOG_ERR, "RES! %s is held by the engine; not replaced.\n", aResource[match]->name);
        // The refused object is released by its own type, which may differ from that of the held
        // entry.
        ResFreeFunc f = (type >= 0 && type < 10) ? ResFuncs[type] : nullptr;
        if (f)
            f(object);
        else
            std::free(object);
        return 0;
    }
    int slot;
    if (match >= 0) {
        slot = lastEmpty >= 0 ? lastEmpty : match;
    } else if (lastEmpty >= 0) {
        slot = lastEmpty;
    } else {
        GLogging(LOG_ERR, "RES! Cannot add Resource [max: %i]\n", RES_MAX);
        return 0;
    }

    // Allocate before releasing the old entry so a failure changes nothing.
    auto* r = static_cast<Resource*>(std::calloc(1, sizeof(Resource)));
    if (!r) {
        GLogging(LOG_ERR, "RES! Cannot allocate memory for resource\n");
        return 0;
    }
    // The old entry must go before the slot is written: when no empty slot was found, the new
    // entry takes the same slot, and a later release would free it instead.
    if (match >= 0)
        res_Release(match);

    std::strncpy(r->name, name, RES_NAME_LEN);
    r->name[RES_NAME_LEN] = '\0';
    r->object = object;
    r->type = type;
    r->level = RLevel;
    aResource[slot] = r;
    GLogging(LOG_TRACE, "RES! %s added. [number: %i level: %i type: %i]\n", r->name, slot, r->level, r->type);
    return slot;
}

void* GetResource(const char* name)
{
    if (!name)
        return nullptr;
    for (Resource* r : aResource)
        if (r && res_NameIs(r, name))
            return r->object;
    return nullptr;
}

static Resource* res_Find(const char* name)
{
    if (!name)
        return nullptr;
    for (Resource* r : aResource)
        if (r && res_NameIs(r, name))
            return r;
    return nullptr;
}

void* GetResourceOfType(const char* name, int type)
{
    Resource* r = res_Find(name);
    return r && r->type == type ? r->object : nullptr;
}

int ResourceHasOtherType(const char* name, int type)
{
    Resource* r = res_Find(name);
    return r && r->type != type;
}

int ResourceHold(const char* name)
{
    Resource* r = res_Find(name);
    if (!r)
        return 0;
    r->held = 1;
    return 1;
}

void FreeResourceLevel(int level)
{
    for (int i = 0; i < RES_MAX; ++i) {
        Resource* r = aResource[i];
        if (!r || r->level != level)
            continue;
        // Logged before the release, which frees r and its name.
        GLogging(LOG_TRACE, "RES! Resource %i[%s, Type = %i, Level %i] ", i, r->name, r->type, r->level);
        res_Release(i);
        GLogging(LOG_TRACE, "removed.\n");
    }
}

// The function is looked up at release time, so it also applies to entries added earlier.
void ResourceType(int type, ResFreeFunc function)
{
    if (type >= 0 && type < 10)
        ResFuncs[type] = function;
}

void ResourceLevel(int level) { RLevel = level; }
