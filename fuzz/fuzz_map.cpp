// The four map steps on an arbitrary world map file, checked for what they
// may and may not change, and for reaching a fixed point.
#include "file.h"
#include "map.h"
#include "scratch.h"

#include <algorithm>

namespace {

constexpr std::ptrdiff_t MAP_FILE_SIZE = 4648;

// Runs one pass over a scratch copy of map and returns the file as the steps left it.
// reset_whirlpool has to come last of the steps that touch the map: remove_transports turns 0x30
// into 0x00, and remove_monsters could put a table tile over the whirlpool's square.
std::vector<std::uint8_t> run_map_steps(const std::vector<std::uint8_t> &map) {
    // Static, so that the path is made and listed for removal once per process, not once per
    // input.
    static const std::string path = scratch_path("map");
    write_whole_file(path, map);
    data_file *korvald = create_data_file(path.c_str());
    open_data_file(korvald, "r+b");
    remove_transports(korvald, false);
    remove_monsters(korvald, false);
    reset_moon_data(korvald, false);
    reset_whirlpool(korvald, false);
    close_data_file(korvald);
    return read_whole_file(path);
}

// Compares the bytes from first up to, but not including, end; both vectors must reach end.
bool unchanged(const std::vector<std::uint8_t> &before, const std::vector<std::uint8_t> &after,
               std::ptrdiff_t first, std::ptrdiff_t end) {
    return std::equal(before.begin() + first, before.begin() + end, after.begin() + first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Long enough that no read or write reaches past the end, so no fatal
    // path ends the process.
    std::vector<std::uint8_t> before(data, data + size);
    before.resize(std::max<std::size_t>(before.size(), MAP_FILE_SIZE), 0);

    const std::vector<std::uint8_t> once = run_map_steps(before);
    require(once.size() == before.size(), "the file keeps its length");

    // Taken from before, as the table in once is zeroed, and only after the resize, which may move
    // the bytes.
    const auto tiles_begin = before.begin() + MONSTER_TILE_OFF;
    const auto tiles_end = tiles_begin + MONSTER_COUNT;
    for (std::size_t square = 0; square < MAP_SIZE * MAP_SIZE; ++square) {
        if (square == WHIRLPOOL_LOCATION || once[square] == before[square]) {
            continue;
        }
        // 0x00 and 0x04 come from remove_transports, the table's tiles from remove_monsters.
        require(once[square] == 0x00 || once[square] == 0x04 ||
                    std::find(tiles_begin, tiles_end, once[square]) != tiles_end,
                "a changed square holds 0x00, 0x04 or a tile of the monster table");
    }
    require(once[WHIRLPOOL_LOCATION] == WHIRLPOOL_TILE, "the whirlpool is at row 58, column 5");
    require(std::all_of(once.begin() + MONSTER_OFF, once.begin() + MONSTER_OFF + MONSTER_TABLE_SIZE,
                        [](std::uint8_t byte) { return byte == 0; }),
            "the monster table is zero");
    require(
        std::equal(WHIRLPOOL_RESET.begin(), WHIRLPOOL_RESET.end(), once.begin() + WHIRLPOOL_OFF),
        "the whirlpool record holds its reset bytes");
    require(std::equal(MOON_RESET.begin(), MOON_RESET.end(), once.begin() + MOON_OFF),
            "the moon record holds its reset bytes");
    require(unchanged(before, once, 4096, MONSTER_OFF), "bytes 4096 to 4479 are untouched");
    require(unchanged(before, once, MAP_FILE_SIZE, static_cast<std::ptrdiff_t>(before.size())),
            "bytes from 4648 on are untouched");

    // The second pass may still differ from the first: a table tile of 0x28 that the first put on
    // the map becomes 0x04 in the second. The table is zero by then, so the third pass has nothing
    // left to change.
    const std::vector<std::uint8_t> twice = run_map_steps(once);
    const std::vector<std::uint8_t> thrice = run_map_steps(twice);
    require(thrice == twice, "a third pass changes nothing");
    return 0;
}
