// zkcfg: switches the upgrade's settings in "ZK.CFG" through a numbered menu.
#include "zkcfg.h"

#include "config.h"
#include "console.h"
#include "file.h"
#include "menu.h"

#include <cstdint>

namespace {

constexpr program_usage USAGE = {
    "zkcfg",
    "Usage: zkcfg\n"
    "Switches the ZK upgrade's settings in ZK.CFG, in the current directory,\n"
    "through a numbered menu: MIDI music, autosave and the frame limiter.\n"
    "Type a number and Enter; 4 saves and quits, 5 quits without saving.\n"
    "\n",
    nullptr,
    nullptr,
    "Any other argument is ignored: the menu comes as without it.",
};

// Works from on, not from the stored byte, and returns the new value so that the caller's copy
// follows the record. A loaded byte of 2 reads as 0, so its first toggle stores 1.
std::uint8_t toggle(config_record &record, int index, std::uint8_t on) {
    const std::uint8_t flipped = on != 0 ? 0 : 1;
    set_config_flag(record, index, flipped);
    return flipped;
}

} // namespace

int run_zkcfg(int argc, char *argv[]) {
    prepare_console_streams();
    // Answered before the settings file is looked at; other arguments are
    // ignored.
    if (answer_help_or_version(argc, argv, USAGE)) {
        return 0;
    }

    config_record defaults{};
    set_config_defaults(defaults);
    data_file *file = create_data_file(CONFIG_FILE_NAME);
    config_record record{};
    load_config(file, record, defaults);

    // The menu works on these copies, each 0 or 1, while the record keeps the bytes as loaded: a 2
    // is saved as 2 unless its setting is toggled.
    std::uint8_t midi_music_on = get_config_flag(record, MIDI_MUSIC);
    std::uint8_t autosave_on = get_config_flag(record, AUTOSAVE);
    std::uint8_t frame_limiter_on = get_config_flag(record, FRAME_LIMITER);

    std::int32_t choice = 0;
    do {
        choice = show_config_menu(midi_music_on, autosave_on, frame_limiter_on);
        switch (choice) {
        case TOGGLE_MIDI_MUSIC:
            midi_music_on = toggle(record, MIDI_MUSIC, midi_music_on);
            break;
        case TOGGLE_AUTOSAVE:
            autosave_on = toggle(record, AUTOSAVE, autosave_on);
            break;
        case TOGGLE_FRAME_LIMITER:
            frame_limiter_on = toggle(record, FRAME_LIMITER, frame_limiter_on);
            break;
        case SAVE_AND_QUIT:
            // Toggles change only the record in memory, so leaving with 5 creates no file where
            // none existed.
            save_config(file, record);
            break;
        // Both 5 and unknown numbers land here: 5 then ends the loop, while an empty line, parsed
        // as 0, brings the menu again.
        default:
            break;
        }
    } while (choice != SAVE_AND_QUIT && choice != QUIT_WITHOUT_SAVING);

    // A failure to write out or close ends the run here with status 255, so 0 is returned only
    // after a successful close.
    close_data_file(file);
    return 0;
}
