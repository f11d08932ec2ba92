#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture_game.h"
#include "save_demo.h"
#include "support/core_support.h"

namespace {

class DemoNotes : public save_e2e::DemoGameTest {};

// Add a note, edit it (the last note), page back and edit the first one
// (now a note in the middle of the file): the other note stays as it was.
TEST_F(DemoNotes, AddAndEditNotes)
{
    std::string replay = std::string(save_e2e::kStart) + save_e2e::kOpenPdaOnRamp + save_e2e::kNoteButton +
                         "shot note_first.bmp\n"
                         "click left 190 360\n"   // New, then Cancel: back to the page
                         "wait 300\n"
                         "click left 430 360\n"
                         "wait 300\n"
                         "click left 190 360\n"   // New
                         "wait 300\n"
                         "click left 300 150\n"
                         "type Ask the bartender.\n"
                         "key ENTER\n"
                         "key ENTER\n"
                         "click left 500 200\n"
                         "shot note_edit.bmp\n"
                         "click left 370 360\n"   // Save: the page of the new note
                         "wait 300\n"
                         "shot note_new.bmp\n"
                         "click left 250 360\n"   // Edit it
                         "wait 300\n"
                         "click left 300 150\n"
                         "type Note: \n"
                         "click left 500 200\n"
                         "click left 370 360\n"
                         "wait 300\n"
                         "click left 390 360\n"   // << to the first note
                         "wait 300\n"
                         "click left 250 360\n"   // Edit it
                         "wait 300\n"
                         "click left 300 150\n"
                         "type Goal: \n"
                         "click left 500 200\n"
                         "click left 370 360\n"
                         "wait 300\n"
                         "shot note_page.bmp\n" +
                         save_e2e::kCloseButton +
                         "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
                         "quit\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    std::string goal = e2e::ReadText(game + "/gamedata/text/note_goal.txt");
    ASSERT_FALSE(goal.empty());
    if (goal.back() != '\n')
        goal += '\n';
    EXPECT_EQ(e2e::ReadText(game + "/notebook.tmp"),
              "[NBENTRY]Current Data\nGoal: " + goal + "[NBENTRY]Current Data\nNote: Ask the bartender.\n");
    EXPECT_FALSE(std::filesystem::exists(game + "/nbtemp.tmp"));
}

} // namespace
