// The four steps that clean the world map file. Each works in place, by
// absolute offsets, on the open map file, and keeps nothing between calls.
#pragma once

#include "file.h"

#include <array>
#include <cstdint>
#include <optional>

constexpr const char *MAP_FILE_NAME = "KORVALD.ZKD";

constexpr std::int64_t MAP_SIZE = 64; // rows and columns
constexpr std::int64_t MAP_OFF = 0;
constexpr std::int64_t MONSTER_OFF = 4480;
constexpr std::int64_t MONSTER_TILE_OFF = 4512;
constexpr std::int64_t MONSTER_COL_OFF = 4544;
constexpr std::int64_t MONSTER_ROW_OFF = 4576;
constexpr std::int64_t MONSTER_TABLE_SIZE = 160;
constexpr std::int32_t MONSTER_COUNT = 32;
constexpr std::int64_t WHIRLPOOL_OFF = 4640;
constexpr std::int64_t MOON_OFF = 4644;

constexpr std::uint8_t FRIGATE_TILE = 0x2C;
constexpr std::uint8_t WHIRLPOOL_TILE = 0x30;

constexpr std::array<std::uint8_t, 4> WHIRLPOOL_RESET = {0x05, 0x3A, 0x0C, 0x04};
constexpr std::array<std::uint8_t, 4> MOON_RESET = {0x00, 0x00, 0x0C, 0x04};
constexpr std::int64_t WHIRLPOOL_ROW = 58;
constexpr std::int64_t WHIRLPOOL_COL = 5;
constexpr std::int64_t WHIRLPOOL_LOCATION = MAP_OFF + WHIRLPOOL_ROW * MAP_SIZE + WHIRLPOOL_COL;

// The tile a transport leaves behind on its square; nothing for any other
// tile.
constexpr std::optional<std::uint8_t> find_transport_replacement(std::uint8_t tile) {
    switch (tile) {
    case 0x28:
    case 0x88:
        return 0x04;
    case FRIGATE_TILE:
    case WHIRLPOOL_TILE:
        return 0x00;
    default:
        return std::nullopt;
    }
}

// Floor tiles: a monster standing on one is left where it is.
constexpr bool is_floor_tile(std::uint8_t tile) {
    return tile == 0x00 || tile == 0x04 || tile == 0x08 || tile == 0x0C;
}

// The steps read the map and the three monster arrays: a file that ends
// before them cannot be reset.
constexpr std::int64_t MAP_FILE_MIN_SIZE = MONSTER_ROW_OFF + MONSTER_COUNT;

// Ends the run with "Invalid file size" unless the open map file holds every
// byte that the steps read, so that a map that cannot be reset is refused
// before anything is written.
void check_map_size(const data_file *korvald);

// Each prints its detail lines where debug_output is on.
void remove_transports(data_file *korvald, bool debug_output);
void remove_monsters(data_file *korvald, bool debug_output);
void reset_moon_data(data_file *korvald, bool debug_output);
void reset_whirlpool(data_file *korvald, bool debug_output);
