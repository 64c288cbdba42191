// zkreset: prepares a saved game for a fresh start, unless a party is formed.
#include "zkreset.h"

#include "console.h"
#include "file.h"
#include "map.h"
#include "party.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr program_usage USAGE = {
    "zkreset",
    "Usage: zkreset [-d]\n"
    "Prepares the Thalvenor saved game in the current directory for a fresh\n"
    "start. While a party is formed it refuses and changes nothing; otherwise\n"
    "it clears the party file PARTY.ZKD and takes the transports and monsters\n"
    "off the world map in KORVALD.ZKD.\n"
    "\n",
    "-d",
    "print every step",
    "Any other argument is ignored, and -d counts only alone: the reset goes on.",
};

} // namespace

int run_zkreset(int argc, char *argv[]) {
    prepare_console_streams();
    // Answered before any game file is touched.
    if (answer_help_or_version(argc, argv, USAGE)) {
        return 0;
    }
    const bool debug_output = argc == 2 && std::strcmp(argv[1], "-d") == 0;

    if (debug_output) {
        std::printf("Opening file %s\n", PARTY_FILE_NAME);
    }
    data_file *party = create_data_file(PARTY_FILE_NAME);
    open_data_file(party, "r+b");

    if (read_party_count(party, debug_output) != 0) {
        std::printf("You must disperse the party before resetting the game.\n");
        close_data_file(party);
        return 0;
    }

    // Everything that can be known about the map is checked before the
    // first byte of either file is written.
    if (debug_output) {
        std::printf("Opening file %s\n", MAP_FILE_NAME);
    }
    data_file *korvald = create_data_file(MAP_FILE_NAME);
    open_data_file(korvald, "r+b");
    check_map_size(korvald);

    if (debug_output) {
        std::printf("Clearing contents of party file\n");
    }
    clear_file(party);

    remove_transports(korvald, debug_output);
    remove_monsters(korvald, debug_output);
    reset_moon_data(korvald, debug_output);
    reset_whirlpool(korvald, debug_output);

    // Both files are on the device, and closed, before the player is told
    // the reset is done.
    close_data_file(korvald);
    close_data_file(party);
    std::printf("Game map reset.  Start Thalvenor and form a new party.\n");
    return 0;
}
