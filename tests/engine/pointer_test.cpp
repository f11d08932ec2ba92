/*
 * Checks that InitInput fails on a missing pointer picture and that the pictures it registers
 * survive scripts using the same names. The mouse layer keeps bare pointers in mouse_mPointer to
 * objects the resource table releases, so table and array must agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/config.h"
#include "engine/pointer.h"
#include "engine/resource.h"
#include "../data/keymap_fixture.h"
#include "gui/mouse.h"
#include "support/core_support.h"

using namespace core_test;

namespace {

// The pointer pictures are read after the key map, from the same directory.
class PointerPictures : public keymap_test::KeyMapFile {};

TEST_F(PointerPictures, MissingPointerPictureStopsInitInput)
{
    WriteFile("keymap.default", "30 a A\n");
    // Only the first picture is written: InitInput gets past mouse.jpg and must stop at
    // mousep.jpg.
    WriteJpeg("gamedata/misc/mousepointer/mouse.jpg", 16, 16, 255, 255, 255);
    LogCapture log;
    EXPECT_EQ(InitInput(), 0);
    EXPECT_TRUE(log.Has("INP! Error loading gamedata/misc/mousepointer/mousep.jpg."));
}

// The mouse layer keeps the pointer pictures: a place picture of the same
// name must not free them under it.
TEST_F(PointerPictures, PointerPicturesOutliveScriptPicturesOfTheSameName)
{
    WriteFile("keymap.default", "30 a A\n");
    for (const char* f : {"mouse", "mousep", "mouseq", "mousesl", "mousesr", "mousesu", "mousesd"})
        WriteJpeg(std::string("gamedata/misc/mousepointer/") + f + ".jpg", 16, 16, 255, 255, 255);
    FreeResourceLevel(0);
    // The release function has to be set before pictures are registered, so that they are released
    // as images.
    ResourceType(RES_PICTURE, gfx_FreeImgResource);
    ResourceLevel(0);
    ASSERT_EQ(InitInput(), 1);
    GfxImg* up = mouse_mPointer[0];
    GfxImg* save = mouse_mPointer[8];
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(GetResource("MOUSEP_UP"), up);
    EXPECT_EQ(GetResource("PBACKSAVE"), save);

    ResourceLevel(1);
    // Had this replaced the level 0 entry, the old picture would be freed while mouse_mPointer[0]
    // still pointed to it.
    AddResource("MOUSEP_UP", gfx_AllocNewImg(4, 4), RES_PICTURE);
    AddResource("PBACKSAVE", gfx_AllocNewImg(4, 4), RES_PICTURE);
    FreeResourceLevel(1);
    EXPECT_EQ(GetResource("MOUSEP_UP"), up);
    EXPECT_EQ(GetResource("PBACKSAVE"), save);
    EXPECT_EQ(mouse_mPointer[0], up);
    EXPECT_EQ(up->width, 16);

    ResourceLevel(0);
    FreeResourceLevel(0);
    // Freeing level 0 released these pictures, so the pointers are cleared before another test can
    // use them.
    for (GfxImg*& p : mouse_mPointer)
        p = nullptr;
}

} // namespace
