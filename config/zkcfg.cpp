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

// The record is the one place the settings are kept: a setting shows as on,
// and switches off, only where its byte holds exactly 1.
void toggle(config_record &record, int index) {
    set_config_flag(record, index, get_config_flag(record, index) != 0 ? 0 : 1);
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

    std::int32_t choice = 0;
    do {
        choice =
            show_config_menu(get_config_flag(record, MIDI_MUSIC), get_config_flag(record, AUTOSAVE),
                             get_config_flag(record, FRAME_LIMITER));
        switch (choice) {
        case TOGGLE_MIDI_MUSIC:
            toggle(record, MIDI_MUSIC);
            break;
        case TOGGLE_AUTOSAVE:
            toggle(record, AUTOSAVE);
            break;
        case TOGGLE_FRAME_LIMITER:
            toggle(record, FRAME_LIMITER);
            break;
        case SAVE_AND_QUIT:
            save_config(file, record);
            break;
        default:
            break;
        }
    } while (choice != SAVE_AND_QUIT && choice != QUIT_WITHOUT_SAVING);

    close_data_file(file);
    return 0;
}
