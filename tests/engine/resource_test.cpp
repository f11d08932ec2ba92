/*
 * Checks the resource table: slot choice, replacement, levels, held entries and lookup by type.
 * AddResource files an object under a name, a type and the current level, and from then on the
 * table owns it; release goes through the function set for the type. The test objects carry an id
 * that their release function notes in "freed", so a test can tell which objects went and in what
 * order. The table is global, so the fixture empties it before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/resource.h"
#include "support/core_support.h"

namespace {

std::vector<int> freed;  // ids of objects released through the type's function

struct Obj {
    int id;
};

void FreeObj(void* p)
{
    freed.push_back(static_cast<Obj*>(p)->id);
    // Paired with the malloc in NewObj; the id has to be noted before the memory goes.
    std::free(p);
}

Obj* NewObj(int id)
{
    auto* o = static_cast<Obj*>(std::malloc(sizeof(Obj)));
    o->id = id;
    return o;
}

class Registry : public ::testing::Test {
protected:
    core_test::LogCapture log;
    // Refers to the capture's own lines, so log must be declared before it and messages show up
    // here as they are logged.
    const std::vector<std::string>& errors = log.Lines();
    void SetUp() override
    {
        InitGLog("resource_test.log");
        // Left-over objects are released while their types' functions are still set; the loop
        // after this one takes the functions away.
        for (int l = 0; l < 10; ++l)
            FreeResourceLevel(l);
        for (int t = 0; t < 10; ++t)
            ResourceType(t, nullptr);
        ResourceType(RES_PICTURE, FreeObj);
        ResourceLevel(0);
        // Comes last, because releasing left-overs above may itself have noted ids.
        freed.clear();
    }
    void TearDown() override
    {
        for (int l = 0; l < 10; ++l)
            FreeResourceLevel(l);
        ResourceLevel(0);
    }
};

TEST_F(Registry, ReplacementReleasesOldObjectWithItsTypeFunction)
{
    Obj* a = NewObj(1);
    Obj* b = NewObj(2);
    AddResource("PIC_DOOR", a, RES_PICTURE);
    EXPECT_EQ(GetResource("PIC_DOOR"), a);
    AddResource("PIC_DOOR", b, RES_PICTURE);
    // The old object is released within the AddResource call, not when its level is freed.
    EXPECT_EQ(freed, std::vector<int>{1});
    EXPECT_EQ(GetResource("PIC_DOOR"), b);
}

TEST_F(Registry, NewEntriesTakeHighestFreeSlotReplacementTakesLastFreeBeforeMatch)
{
    EXPECT_EQ(AddResource("A", NewObj(1), RES_PICTURE), 99);
    EXPECT_EQ(AddResource("B", NewObj(2), RES_PICTURE), 98);
    // Slots 0..97 are free before "A" (99)... the match for "B" is 98; the
    // last free slot seen before it is 97.
    EXPECT_EQ(AddResource("B", NewObj(3), RES_PICTURE), 97);
    // The replacement moves to another slot, so a slot number is no lasting handle for a name.
    EXPECT_EQ(freed, std::vector<int>{2});
}

TEST_F(Registry, NamesSignificantToNineteenCharacters)
{
    Obj* a = NewObj(1);
    // The letters A to S are the 19 that count; "_one" and "_two" are cut off and both names mean
    // the same entry, while 18 letters are a different name.
    AddResource("ABCDEFGHIJKLMNOPQRS_one", a, RES_PICTURE);
    EXPECT_EQ(GetResource("ABCDEFGHIJKLMNOPQRS"), a);
    EXPECT_EQ(GetResource("ABCDEFGHIJKLMNOPQRS_two"), a);
    EXPECT_EQ(GetResource("ABCDEFGHIJKLMNOPQR"), nullptr);
    AddResource("ABCDEFGHIJKLMNOPQRS_two", NewObj(2), RES_PICTURE);
    EXPECT_EQ(freed, std::vector<int>{1});
}

TEST_F(Registry, NullObjectIsNotRegistered)
{
    // A failed load can be passed straight on: null gives 0 and no message.
    EXPECT_EQ(AddResource("X", nullptr, RES_PICTURE), 0);
    EXPECT_EQ(GetResource("X"), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Registry, FullTableRefusedWithMessageAndObjectKept)
{
    // Slots fill from the top: R0 gets 99 and R99 gets 0.
    for (int i = 0; i < RES_MAX; ++i)
        ASSERT_EQ(AddResource(("R" + std::to_string(i)).c_str(), NewObj(i), RES_PICTURE), RES_MAX - 1 - i);
    Obj* extra = NewObj(1000);
    EXPECT_EQ(AddResource("EXTRA", extra, RES_PICTURE), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "RES! Cannot add Resource [max: 100]\n");
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(GetResource("EXTRA"), nullptr);
    // A refused object still belongs to the caller, which has to free it.
    std::free(extra);
    // Replacing a name still works when the table is full.
    EXPECT_EQ(AddResource("R5", NewObj(2000), RES_PICTURE), RES_MAX - 1 - 5);
}

TEST_F(Registry, LevelsAreReleasedSeparately)
{
    ResourceLevel(0);
    AddResource("GLOBAL", NewObj(0), RES_PICTURE);
    ResourceLevel(2);
    AddResource("GSOUND", NewObj(2), RES_PICTURE);
    ResourceLevel(1);
    AddResource("PLACE1", NewObj(10), RES_PICTURE);
    AddResource("PLACE2", NewObj(11), RES_PICTURE);
    // Only entries of exactly this level go; level 2 is higher and stays as well as level 0.
    FreeResourceLevel(1);
    EXPECT_EQ(freed, (std::vector<int>{11, 10}));  // slot order: PLACE2 has the lower slot
    EXPECT_EQ(GetResource("PLACE1"), nullptr);
    EXPECT_NE(GetResource("GLOBAL"), nullptr);
    EXPECT_NE(GetResource("GSOUND"), nullptr);
}

TEST_F(Registry, PlaceReplacesGlobalEntryForGood)
{
    ResourceLevel(0);
    AddResource("PIC_LOADING", NewObj(0), RES_PICTURE);
    ResourceLevel(1);
    Obj* mine = NewObj(1);
    AddResource("PIC_LOADING", mine, RES_PICTURE);
    EXPECT_EQ(freed, std::vector<int>{0});
    FreeResourceLevel(1);
    // The place's entry did not hide the global one but took its place, so nothing comes back when
    // the place is left.
    EXPECT_EQ(GetResource("PIC_LOADING"), nullptr);
}

TEST_F(Registry, TypeWithoutFunctionReleasedWithFree)
{
    // Type 7 has no function: the C library's free releases it (ASan checks).
    AddResource("RAW", std::malloc(16), 7);
    // Replacing the entry and freeing the level take separate paths to the release, and both must
    // cope with a type without a function.
    AddResource("RAW", std::malloc(16), 7);
    FreeResourceLevel(0);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(GetResource("RAW"), nullptr);
}

TEST_F(Registry, LookupReturnsLowestSlotAndEntryRecordsLevelAndType)
{
    ResourceLevel(1);
    int slot = AddResource("SND", NewObj(5), RES_PICTURE);
    ASSERT_GT(slot, 0);
    ASSERT_NE(aResource[slot], nullptr);
    EXPECT_STREQ(aResource[slot]->name, "SND");
    EXPECT_EQ(aResource[slot]->level, 1);
    EXPECT_EQ(aResource[slot]->type, RES_PICTURE);
}

TEST_F(Registry, HeldEntryIsNeverReplacedAndTheNewObjectIsReleased)
{
    Obj* held = NewObj(1);
    AddResource("MOUSEP_UP", held, RES_PICTURE);
    EXPECT_EQ(ResourceHold("MOUSEP_UP"), 1);
    EXPECT_EQ(ResourceHold("NOT_THERE"), 0);

    // A place script naming a picture like the pointer: the pointer stays.
    ResourceLevel(1);
    // Unlike the refusal of a full table, this one releases the new object, so the caller must not
    // use or free it afterwards.
    EXPECT_EQ(AddResource("MOUSEP_UP", NewObj(2), RES_PICTURE), 0);
    EXPECT_EQ(freed, std::vector<int>{2});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "RES! MOUSEP_UP is held by the engine; not replaced.\n");
    EXPECT_EQ(GetResource("MOUSEP_UP"), held);
    FreeResourceLevel(1);
    EXPECT_EQ(GetResource("MOUSEP_UP"), held);

    // Shutdown still releases it.
    FreeResourceLevel(0);
    // Holding guards against replacement only. Object 2 was released when it was refused, object 1
    // when its level was freed.
    EXPECT_EQ(freed, (std::vector<int>{2, 1}));
    EXPECT_EQ(GetResource("MOUSEP_UP"), nullptr);
}

TEST_F(Registry, TypedLookupFindsOnlyTheRightKind)
{
    Obj* sound = NewObj(1);
    Obj* picture = NewObj(2);
    AddResource("door", sound, RES_SOUND);
    AddResource("BG", picture, RES_PICTURE);
    struct Case {
        const char* name;
        int type;
        void* object;
        // Is 1 when the name exists under a different type, which tells a wrong kind from a
        // missing name: "items" and "bg" give 0, the latter because case counts.
        int other;
    } cases[] = {
        {"door", RES_SOUND, sound, 0},   {"door", RES_PICTURE, nullptr, 1}, {"BG", RES_PICTURE, picture, 0},
        {"BG", RES_ITEMS, nullptr, 1},   {"items", RES_ITEMS, nullptr, 0},  {"bg", RES_PICTURE, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.type));
        EXPECT_EQ(GetResourceOfType(c.name, c.type), c.object);
        EXPECT_EQ(ResourceHasOtherType(c.name, c.type), c.other);
    }
    EXPECT_EQ(GetResourceOfType(nullptr, RES_SOUND), nullptr);
}

}  // namespace
