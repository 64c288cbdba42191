/*
 * Cleans a world map file in place: transport tiles give way to plain ones, monsters on the map
 * are replaced by the tiles their table holds, and the moon and whirlpool records get fixed bytes.
 * The steps share no state but the file and its current position, which each sets before it reads
 * or writes. The whirlpool must be placed after the transports and monsters are removed, or its
 * new tile could be overwritten. check_map_size belongs before them all, since they write as they
 * go.
 */
#include "map.h"
#include "shared.h"

#include <cstdio>
#include <string>

void check_map_size(const data_file *korvald) {
    // The limit is 4576 + 32 = 4608, so a file of 4607 bytes is refused. The whirlpool and moon
    // records lie beyond it and are written without being read, so they do not count.
    if (korvald->status.size < MAP_FILE_MIN_SIZE) {
        file_size_error(korvald, "at least " + std::to_string(MAP_FILE_MIN_SIZE));
    }
}

void remove_transports(data_file *korvald, bool debug_output) {
    if (debug_output) {
        std::printf("Removing transport\n");
    }
    for (std::int64_t offset = MAP_OFF; offset < MAP_OFF + MAP_SIZE * MAP_SIZE; ++offset) {
        std::uint8_t mapbyte = 0;
        seek_through_file(korvald, offset);
        read_from_file(korvald, &mapbyte, 1);
        const std::optional<std::uint8_t> replacement = find_transport_replacement(mapbyte);
        // Tests for the presence of a value, not for zero: 0x2C yields 0x00, which still has to be
        // written.
        if (!replacement) {
            continue;
        }
        if (debug_output) {
            const std::int64_t square = offset - MAP_OFF;
            std::printf("Transport: 0x%02x - offset 0x%04x = row 0x%02x, col 0x%02x\n",
                        static_cast<unsigned>(mapbyte), static_cast<unsigned>(offset),
                        static_cast<unsigned>(square / MAP_SIZE),
                        static_cast<unsigned>(square % MAP_SIZE));
        }
        // The read moved the position past this square.
        seek_through_file(korvald, offset);
        write_to_file(korvald, &replacement.value(), 1);
    }
}

void remove_monsters(data_file *korvald, bool debug_output) {
    if (debug_output) {
        std::printf("Removing monsters\n");
    }
    std::array<std::uint8_t, MONSTER_COUNT> tiles{};
    std::array<std::uint8_t, MONSTER_COUNT> cols{};
    std::array<std::uint8_t, MONSTER_COUNT> rows{};
    // One positioning serves all three arrays, which lie one after another.
    static_assert(MONSTER_COL_OFF == MONSTER_TILE_OFF + MONSTER_COUNT &&
                  MONSTER_ROW_OFF == MONSTER_COL_OFF + MONSTER_COUNT);
    seek_through_file(korvald, MONSTER_TILE_OFF);
    read_from_file(korvald, tiles.data(), MONSTER_COUNT);
    read_from_file(korvald, cols.data(), MONSTER_COUNT);
    read_from_file(korvald, rows.data(), MONSTER_COUNT);

    for (std::int32_t entry = 0; entry < MONSTER_COUNT; ++entry) {
        // A row or column of 64 or more names no square of the map.
        if (rows[entry] >= MAP_SIZE || cols[entry] >= MAP_SIZE) {
            continue;
        }
        // Row 10, column 3 gives 10 * 64 + 3 = 643. The bounds above keep the result at 4095 or
        // less, short of the monster table.
        const std::int64_t square = MAP_OFF + rows[entry] * MAP_SIZE + cols[entry];
        std::uint8_t mapbyte = 0;
        // Read afresh for each entry, so that once a floor tile is back, a later entry for the
        // same square leaves it alone.
        seek_through_file(korvald, square);
        read_from_file(korvald, &mapbyte, 1);
        if (is_floor_tile(mapbyte)) {
            continue;
        }
        if (debug_output) {
            std::printf("Monster: row 0x%2x, col 0x%2x\n", static_cast<unsigned>(rows[entry]),
                        static_cast<unsigned>(cols[entry]));
        }
        seek_through_file(korvald, square);
        write_to_file(korvald, &tiles[entry], 1);
    }

    // The table is the only record of where the monsters stood: the squares
    // go to the device before the table is emptied, or a power cut could
    // keep the empty table and lose the squares, leaving monsters that no
    // later run can find.
    write_out_file(korvald);

    // Covers bytes 4480 to 4639, more than the three arrays, and ends just before the whirlpool
    // record at 4640.
    std::array<std::uint8_t, MONSTER_TABLE_SIZE> zeros;
    zero_fill(zeros.data(), MONSTER_TABLE_SIZE);
    seek_through_file(korvald, MONSTER_OFF);
    write_to_file(korvald, zeros.data(), MONSTER_TABLE_SIZE);
}

void reset_moon_data(data_file *korvald, bool debug_output) {
    if (debug_output) {
        std::printf("Resetting moon data\n");
    }
    seek_through_file(korvald, MOON_OFF);
    write_to_file(korvald, MOON_RESET.data(), MOON_RESET.size());
}

void reset_whirlpool(data_file *korvald, bool debug_output) {
    if (debug_output) {
        std::printf("Resetting whirlpool\n");
    }
    seek_through_file(korvald, WHIRLPOOL_OFF);
    write_to_file(korvald, WHIRLPOOL_RESET.data(), WHIRLPOOL_RESET.size());
    // This is 58 * 64 + 5 = 3717. The last write relies on this position, so no other file access
    // may come between.
    seek_through_file(korvald, WHIRLPOOL_LOCATION);
    if (debug_output) {
        std::printf("New Whirlpool location = row 0x%02x, col 0x%02x\n",
                    static_cast<unsigned>(WHIRLPOOL_ROW), static_cast<unsigned>(WHIRLPOOL_COL));
    }
    write_to_file(korvald, &WHIRLPOOL_TILE, 1);
}
