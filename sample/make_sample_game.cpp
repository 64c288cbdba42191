// Writes a small synthetic saved game into a directory: a party file with no
// party formed, a world map with transports and monsters on it, and a
// settings file. The bytes are made up; they only follow the files' layout.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool write_file(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::perror(path.c_str());
    }
    return written && closed;
}

std::vector<std::uint8_t> make_party() {
    std::vector<std::uint8_t> party(256);
    for (std::size_t index = 0; index < party.size(); ++index) {
        party[index] = static_cast<std::uint8_t>(index * 7 + 3);
    }
    party[7] = 0; // no party formed
    return party;
}

std::vector<std::uint8_t> make_map() {
    std::vector<std::uint8_t> map(4648 + 16);
    constexpr std::array<std::uint8_t, 6> terrain = {0x04, 0x08, 0x0C, 0x10, 0x14, 0x18};
    std::uint32_t seed = 12345;
    for (std::size_t square = 0; square < 4096; ++square) {
        seed = seed * 1103515245U + 12345U;
        map[square] = terrain[(seed >> 16) % terrain.size()];
    }
    // Monster table: tile, column and row arrays of 32 entries each.
    constexpr std::array<std::array<std::uint8_t, 3>, 4> monsters = {{
        {0x10, 0x0A, 0x05}, // tile, column, row
        {0x14, 0x21, 0x30},
        {0x18, 0x03, 0x02}, // stands where the horse was
        {0x1C, 0x3F, 0x3F},
    }};
    for (std::size_t entry = 0; entry < monsters.size(); ++entry) {
        map[4512 + entry] = monsters[entry][0];
        map[4544 + entry] = monsters[entry][1];
        map[4576 + entry] = monsters[entry][2];
        map[monsters[entry][2] * 64 + monsters[entry][1]] = 0x50; // the monster itself
    }
    // Transports, laid last: horses, a frigate and an old whirlpool.
    map[2 * 64 + 3] = 0x28;
    map[10 * 64 + 20] = 0x88;
    map[33 * 64 + 40] = 0x2C;
    map[12 * 64 + 7] = 0x30;
    for (std::size_t offset = 4640; offset < map.size(); ++offset) {
        map[offset] = 0xEE;
    }
    return map;
}

} // namespace

constexpr const char *USAGE =
    "Usage: make_sample_game DIRECTORY\n"
    "Writes a synthetic Thalvenor saved game into DIRECTORY, which must exist:\n"
    "PARTY.ZKD with no party formed, KORVALD.ZKD with transports and monsters\n"
    "on the map, and ZK.CFG with the default settings. Files there of these\n"
    "names are overwritten.\n";

int main(int argc, char *argv[]) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("%s", USAGE);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    const std::string directory = argv[1];
    const bool made = write_file(directory + "/PARTY.ZKD", make_party()) &&
                      write_file(directory + "/KORVALD.ZKD", make_map()) &&
                      write_file(directory + "/ZK.CFG", {1, 0, 1, 0});
    return made ? 0 : 1;
}
