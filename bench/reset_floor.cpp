// The floor for the benchmarks: a reset with nothing else. It checks, opens
// and reads each game file once, finds every square that the reset writes
// in memory, and writes the same bytes to the files with as few calls as
// writing in place allows: the party file's zeros in one, then one for each
// square that the reset writes, then (once the map is written out) the
// monster table and the two records; then it writes both files out to the
// device and closes them. It makes no checks beyond those, and is no tool
// for a player's files.
#include "map.h"
#include "party.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct open_file {
    int descriptor;
    std::int64_t size;
};

[[noreturn]] void fail(const char *name, const char *what) {
    std::fprintf(stderr, "reset_floor: %s: ", name);
    std::perror(what);
    _exit(1);
}

// The status of the name and of what was opened, as the reset takes them.
open_file open_game_file(const char *name) {
    struct stat by_name {};
    if (stat(name, &by_name) != 0 || !S_ISREG(by_name.st_mode)) {
        fail(name, "stat");
    }
    const int descriptor = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        fail(name, "open");
    }
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0 || opened.st_ino != by_name.st_ino ||
        opened.st_dev != by_name.st_dev) {
        fail(name, "fstat");
    }
    return {descriptor, opened.st_size};
}

void read_at(const char *name, const open_file &file, std::uint8_t *bytes, std::int64_t count,
             std::int64_t offset) {
    if (pread(file.descriptor, bytes, static_cast<std::size_t>(count), offset) != count) {
        fail(name, "pread");
    }
}

void write_at(const char *name, const open_file &file, const std::uint8_t *bytes,
              std::int64_t count, std::int64_t offset) {
    if (pwrite(file.descriptor, bytes, static_cast<std::size_t>(count), offset) != count) {
        fail(name, "pwrite");
    }
}

} // namespace

int main() {
    const open_file party = open_game_file(PARTY_FILE_NAME);
    std::uint8_t count = 0;
    read_at(PARTY_FILE_NAME, party, &count, 1, PARTY_COUNT_OFF);
    if (count != 0) {
        std::fputs("You must disperse the party before resetting the game.\n", stdout);
        return 0;
    }

    const open_file korvald = open_game_file(MAP_FILE_NAME);
    std::vector<std::uint8_t> map(MAP_FILE_MIN_SIZE);
    read_at(MAP_FILE_NAME, korvald, map.data(), MAP_FILE_MIN_SIZE, 0);

    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(party.size));
    write_at(PARTY_FILE_NAME, party, zeros.data(), party.size, 0);

    bool squares_written = false;
    for (std::int64_t square = 0; square < MAP_SIZE * MAP_SIZE; ++square) {
        const std::uint8_t replacement =
            find_transport_replacement(map[square]).value_or(map[square]);
        if (replacement != map[square]) {
            map[square] = replacement;
            write_at(MAP_FILE_NAME, korvald, &map[square], 1, square);
            squares_written = true;
        }
    }
    for (std::int32_t entry = 0; entry < MONSTER_COUNT; ++entry) {
        const std::uint8_t row = map[MONSTER_ROW_OFF + entry];
        const std::uint8_t col = map[MONSTER_COL_OFF + entry];
        const std::int64_t square = row * MAP_SIZE + col;
        if (row >= MAP_SIZE || col >= MAP_SIZE || is_floor_tile(map[square])) {
            continue;
        }
        map[square] = map[MONSTER_TILE_OFF + entry];
        write_at(MAP_FILE_NAME, korvald, &map[square], 1, square);
        squares_written = true;
    }

    // The squares go to the device before the table that names them is
    // emptied, as a reset does; where none was written, nothing is waiting.
    if (squares_written && fsync(korvald.descriptor) != 0) {
        fail(MAP_FILE_NAME, "fsync");
    }
    const std::array<std::uint8_t, MONSTER_TABLE_SIZE> table_zeros{};
    write_at(MAP_FILE_NAME, korvald, table_zeros.data(), MONSTER_TABLE_SIZE, MONSTER_OFF);
    write_at(MAP_FILE_NAME, korvald, MOON_RESET.data(), MOON_RESET.size(), MOON_OFF);
    write_at(MAP_FILE_NAME, korvald, WHIRLPOOL_RESET.data(), WHIRLPOOL_RESET.size(), WHIRLPOOL_OFF);
    write_at(MAP_FILE_NAME, korvald, &WHIRLPOOL_TILE, 1, WHIRLPOOL_LOCATION);

    // Written out to the device before the closing line, as a reset is.
    if (fsync(korvald.descriptor) != 0 || close(korvald.descriptor) != 0) {
        fail(MAP_FILE_NAME, "fsync and close");
    }
    if (fsync(party.descriptor) != 0 || close(party.descriptor) != 0) {
        fail(PARTY_FILE_NAME, "fsync and close");
    }
    std::fputs("Game map reset.  Start Thalvenor and form a new party.\n", stdout);
    return 0;
}
