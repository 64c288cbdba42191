// zkreset: prepares a saved game for a fresh start, unless a party is formed.
#include "file.h"
#include "map.h"
#include "reset.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "-d") == 0) {
        debug_output = true;
    }

    if (debug_output) {
        std::printf("Opening file %s\n", PARTY_FILE_NAME);
    }
    data_file *party = create_data_file(PARTY_FILE_NAME);
    open_data_file(party, "r+b");

    if (read_party_count(party) != 0) {
        std::printf("You must disperse the party before resetting the game.\n");
    } else {
        if (debug_output) {
            std::printf("Clearing contents of party file\n");
        }
        clear_file(party);

        if (debug_output) {
            std::printf("Opening file %s\n", MAP_FILE_NAME);
        }
        data_file *korvald = create_data_file(MAP_FILE_NAME);
        open_data_file(korvald, "r+b");
        remove_transports(korvald);
        remove_monsters(korvald);
        reset_moon_data(korvald);
        reset_whirlpool(korvald);
        close_data_file(korvald);

        std::printf("Game map reset.  Start Thalvenor and form a new party.\n");
    }

    // The party file stays open, cleared, until the map is done.
    close_data_file(party);
    return 0;
}
