// The settings screen: the five player settings as combo boxes, applied
// with "OK", applied and stored with "Save", reread with "Load".
#include "base/log.h"
#include "data/config.h"
#include "pda/pda.h"

namespace {

// Edits five game settings on a private copy, so that the combo boxes change nothing in the game
// until the player accepts. The copy is taken from the running game when the screen opens and
// again after a successful load, and is written back before a save or on acceptance. Taking and
// applying are inverses, and both must change together if a setting's numbering changes.
struct Settings {
    int animations, videomode, backanims, sound, speech;  // option indexes
};

// Without an audio device the screen shows what the settings file asks for,
// not the silence the game runs in: saving must not turn sound off for
// the next start.
Settings settings_Take()
{
    const int sound = SoundMissing ? WantedSoundFX : SoundFX;
    const int speech = SoundMissing ? WantedSpeech : Speech;
    // Videomode and speech count from 1 in the game but from 0 in the combo boxes: video mode 3
    // becomes index 2, "Interlaced".
    return Settings{Animations, AAF_GetVideomode() - 1, EnableBackAnims, sound, speech - 1};
}

void settings_Apply(const Settings& s)
{
    AAF_SetVideomode(s.videomode + 1);
    Animations = s.animations;
    EnableBackAnims = s.backanims;
    config_SetSound(s.sound, s.speech + 1);
}

} // namespace

void Screen_Settings()
{
    Settings s = settings_Take();
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "PDA! No free widget group; settings not opened.\n");
        return;
    }
    // The labels share number 9, which the switch below ignores.
    AddLabel(g, 9, 30, 45, "Animations :", 0);
    // Combo boxes must keep numbers 0 to 4: the switch and the refresh after "Load" both address
    // them by these.
    AddComboBox(g, 0, 130, 45, 2, s.animations, "Off", "On");
    AddLabel(g, 9, 30, 65, "Videomode  :", 0);
    AddComboBox(g, 1, 130, 65, 4, s.videomode, "Normal", "Double", "Interlaced", "Interpolated");
    AddLabel(g, 9, 30, 85, "Backanims  :", 0);
    AddComboBox(g, 2, 130, 85, 2, s.backanims, "Off", "On");
    AddLabel(g, 9, 30, 105, "Sound FX   :", 0);
    AddComboBox(g, 3, 130, 105, 2, s.sound, "Off", "On");
    AddLabel(g, 9, 30, 125, "Speech     :", 0);
    AddComboBox(g, 4, 130, 125, 3, s.speech, "Text Only", "Speech Only", "Text & Speech");
    if (SoundMissing)
        AddLabel(g, 9, 30, 155, "No audio device: playing silent", 0);
    AddTextButton(g, 7, 30, 195, "Load");
    AddTextButton(g, 5, 100, 195, "Cancel");
    AddTextButton(g, 6, 170, 195, "OK");
    AddTextButton(g, 8, 240, 195, "Save");
    PDA_ExclusiveGroup(g);
    for (;;) {
        int e;
        if (!PDA_NextDialogEvent(g, &e))
            break;  // as "Cancel"
        int index = PDA_EventIndex(e);
        switch (PDA_EventNumber(e)) {
        case 0:
            s.animations = index;
            break;
        case 1:
            s.videomode = index;
            break;
        case 2:
            s.backanims = index;
            break;
        case 3:
            s.sound = index;
            break;
        case 4:
            s.speech = index;
            break;
        case 5:
            PDA_RemoveGroup(g);
            return;
        case 6:
            settings_Apply(s);
            PDA_RemoveGroup(g);
            return;
        case 7:
            if (LoadConfig()) {
                s = settings_Take();
                const int values[5] = {s.animations, s.videomode, s.backanims, s.sound, s.speech};
                // Rebuilds each id as widget_New packs it: box 3 in group 2 is 0x30200. The order
                // of values must match the box numbers.
                for (int i = 0; i < 5; i++)
                    WidgetSetActive(int((uint32_t(i) << 16) | (uint32_t(g) << 8)), values[i]);
                PDA_Draw(0);
                break;
            }
            MessageWin("Error", "Cannot load config file!");
            PDA_RemoveGroup(g);
            return;
        case 8:
            // SaveConfig takes no arguments, so the choices must be in force before it runs. They
            // stay in force if saving fails.
            settings_Apply(s);
            if (!SaveConfig())
                MessageWin("Error", "Cannot save config file!");
            PDA_RemoveGroup(g);
            return;
        default:
            break;
        }
    }
    PDA_RemoveGroup(g);
}
