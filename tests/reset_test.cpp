// zkreset run as a player runs it: in a scratch game directory, with small
// synthetic party and map files, checking what it prints, its exit status
// and every byte of the files it leaves.
#include "support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string PROGRAM = ZKRESET_PROGRAM;
const std::string CLOSING = "Game map reset.  Start Thalvenor and form a new party.\n";
const std::string REFUSAL = "You must disperse the party before resetting the game.\n";
// Up to the refusal of a map that cannot be reset; then up to the map steps.
const std::string TRACE_TO_MAP = "Opening file PARTY.ZKD\n"
                                 "Number of party members = 0\n"
                                 "Opening file KORVALD.ZKD\n";
const std::string TRACE_PARTY = TRACE_TO_MAP + "Clearing contents of party file\n";
const std::string TRACE_RECORDS = "Resetting moon data\n"
                                  "Resetting whirlpool\n"
                                  "New Whirlpool location = row 0x3a, col 0x05\n";

constexpr std::size_t MAP_FILE_SIZE = 4648;
constexpr std::size_t WHIRLPOOL_SQUARE = 58 * 64 + 5;

std::size_t square(std::size_t row, std::size_t col) {
    return row * 64 + col;
}

bytes party_file(std::uint8_t count, std::size_t size = 64) {
    bytes party(size);
    for (std::size_t index = 0; index < size; ++index) {
        party[index] = static_cast<std::uint8_t>(0xA0 + index % 16);
    }
    if (size > 7) {
        party[7] = count;
    }
    return party;
}

// A map with nothing to clean: grass everywhere, an all-zero monster table
// whose entries all stand on the grass at row 0, column 0, and marked bytes
// in the regions that must not be touched or that get fixed values.
bytes quiet_map(std::size_t size = MAP_FILE_SIZE) {
    bytes map(std::max(size, MAP_FILE_SIZE), 0x04);
    std::fill(map.begin() + 4096, map.begin() + 4480, 0x77);
    std::fill(map.begin() + 4480, map.begin() + 4640, 0x00);
    std::fill(map.begin() + 4640, map.begin() + 4648, 0xEE);
    std::fill(map.begin() + 4648, map.end(), 0x55);
    map.resize(size);
    return map;
}

struct monster {
    std::uint8_t tile, col, row;
};

void place_monster(bytes &map, std::size_t entry, monster placed) {
    map[4512 + entry] = placed.tile;
    map[4544 + entry] = placed.col;
    map[4576 + entry] = placed.row;
}

// What every completed reset writes, whatever the map held.
bytes with_fixed_resets(bytes map) {
    map.resize(std::max(map.size(), MAP_FILE_SIZE));
    std::fill(map.begin() + 4480, map.begin() + 4640, 0x00);
    const std::uint8_t records[] = {0x05, 0x3A, 0x0C, 0x04, 0x00, 0x00, 0x0C, 0x04};
    std::copy(std::begin(records), std::end(records), map.begin() + 4640);
    map[WHIRLPOOL_SQUARE] = 0x30;
    return map;
}

// A map with a transport on every seventh square: "-d" prints far more than
// a pipe holds, so a run that a vanished reader could stop would stop early.
bytes busy_map() {
    bytes map = quiet_map();
    for (std::size_t index = 0; index < 512; ++index) {
        map[index * 7 + 3] = 0x28;
    }
    return map;
}

bytes busy_map_reset() {
    bytes map = busy_map();
    for (std::size_t index = 0; index < 512; ++index) {
        map[index * 7 + 3] = 0x04;
    }
    return with_fixed_resets(map);
}

fatal_report report(const std::string &name, const std::string &message, int error) {
    return {name, message, error_text(error)};
}

fatal_report report_end_of_file(const std::string &name) {
    return {name, "Could not read from file", END_OF_FILE_REASON};
}

fatal_report report_short_map(std::size_t size) {
    return {"KORVALD.ZKD", "Invalid file size",
            "File holds " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
                ", expected at least 4608"};
}

// Every field has a default, so that a case names only what it sets.
struct reset_case {
    std::string name{};
    std::vector<std::string> arguments{};
    std::optional<bytes> party{}, map{}; // nothing: the file is absent
    std::string output{};                // all of standard output
    int status = 0;
    std::optional<fatal_report> errors{};            // nothing: the error stream stays empty
    std::optional<bytes> party_after{}, map_after{}; // nothing: absent afterwards
};

class ResetTest : public testing::Test {
  protected:
    void SetUp() override {
        directory = make_scratch_directory();
    }
    void TearDown() override {
        remove_scratch_directory(directory);
    }

    std::string path(const std::string &name) const {
        return directory + "/" + name;
    }

    void lay_out(const reset_case &test) const {
        for (const auto &[name, content] :
             {std::pair{"PARTY.ZKD", test.party}, std::pair{"KORVALD.ZKD", test.map}}) {
            if (fs::is_regular_file(path(name))) { // a directory standing there stays
                fs::remove(path(name));
            }
            if (content) {
                write_bytes(path(name), *content);
            }
        }
    }

    run_result run(const std::vector<std::string> &arguments, run_options options = {}) const {
        options.arguments = arguments;
        return run_program(PROGRAM, directory, options);
    }

    void check(const reset_case &test, const run_options &options = {}) const {
        SCOPED_TRACE(test.name);
        lay_out(test);
        const run_result result = run(test.arguments, options);
        EXPECT_EQ(result.output, test.output);
        EXPECT_EQ(result.status, test.status);
        EXPECT_TRUE(holds_errors(result.errors, test.errors));
        EXPECT_EQ(read_bytes(path("PARTY.ZKD")), test.party_after);
        EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), test.map_after);
    }

    std::string directory;
};

TEST_F(ResetTest, PartyCheckAndCommandLine) {
    const bytes party = party_file(0, 300);
    const bytes map = quiet_map();
    const bytes reset_map = with_fixed_resets(map);
    const std::string full_trace =
        TRACE_PARTY + "Removing transport\nRemoving monsters\n" + TRACE_RECORDS + CLOSING;
    const std::vector<reset_case> cases = {
        {.name = "no argument",
         .party = party,
         .map = map,
         .output = CLOSING,
         .party_after = bytes(300),
         .map_after = reset_map},
        {.name = "-d traces every step",
         .arguments = {"-d"},
         .party = party,
         .map = map,
         .output = full_trace,
         .party_after = bytes(300),
         .map_after = reset_map},
        {.name = "eight-byte party file",
         .party = party_file(0, 8),
         .map = map,
         .output = CLOSING,
         .party_after = bytes(8),
         .map_after = reset_map},
        {.name = "formed party",
         .party = party_file(4),
         .output = REFUSAL,
         .party_after = party_file(4)},
        {.name = "formed party, -d",
         .arguments = {"-d"},
         .party = party_file(4),
         .map = map,
         .output = "Opening file PARTY.ZKD\nNumber of party members = 4\n" + REFUSAL,
         .party_after = party_file(4),
         .map_after = map},
        {.name = "party of 255, -d",
         .arguments = {"-d"},
         .party = party_file(255),
         .map = map,
         .output = "Opening file PARTY.ZKD\nNumber of party members = 255\n" + REFUSAL,
         .party_after = party_file(255),
         .map_after = map},
    };
    for (const reset_case &test : cases) {
        check(test);
    }

    // Nothing but the single exact "-d" turns the detail lines on, and
    // only a help or version request keeps the reset from running.
    const std::vector<std::vector<std::string>> quiet_command_lines = {
        {"-D"},      {"/d"},      {"d"},          {"-d "}, {"--d"}, {"-d", "-d"},
        {"-d", "x"}, {"x", "-d"}, {"-x"},         {"-??"}, {"/hh"}, {"-helps"},
        {"help"},    {"--debug"}, {"--version "}, {"?"},   {"-H "}, {"--HELPS"}};
    for (const std::vector<std::string> &arguments : quiet_command_lines) {
        check({.name = "arguments " + testing::PrintToString(arguments),
               .arguments = arguments,
               .party = party,
               .map = map,
               .output = CLOSING,
               .party_after = bytes(300),
               .map_after = reset_map});
    }
}

// A help or version request anywhere among the arguments, in any of the
// spellings players type and in any letter case, is answered and leaves
// every file alone; the first one decides which.
TEST_F(ResetTest, EveryTransportCodeIsTakenOffTheMap) {
    bytes map = quiet_map();
    map[1] = 0x28;
    map[64] = 0x88;
    map[2000] = 0x30;
    map[WHIRLPOOL_SQUARE] = 0x30;
    map[4095] = 0x2C;
    // Neighbouring codes and floor tiles are no transports.
    map[2] = 0x29;
    map[3] = 0x2D;
    map[4] = 0x00;
    map[5] = 0x31;
    map[6] = 0x08;

    bytes expected = map;
    expected[1] = 0x04;
    expected[64] = 0x04;
    expected[2000] = 0x00;
    expected[4095] = 0x00;
    const std::string trace = TRACE_PARTY +
                              "Removing transport\n"
                              "Transport: 0x28 - offset 0x0001 = row 0x00, col 0x01\n"
                              "Transport: 0x88 - offset 0x0040 = row 0x01, col 0x00\n"
                              "Transport: 0x30 - offset 0x07d0 = row 0x1f, col 0x10\n"
                              "Transport: 0x30 - offset 0x0e85 = row 0x3a, col 0x05\n"
                              "Transport: 0x2c - offset 0x0fff = row 0x3f, col 0x3f\n"
                              "Removing monsters\n" +
                              TRACE_RECORDS + CLOSING;
    for (const bool detailed : {true, false}) {
        check({.name = detailed ? "transports, -d" : "transports, quiet",
               .arguments = detailed ? std::vector<std::string>{"-d"} : std::vector<std::string>{},
               .party = party_file(0),
               .map = map,
               .output = detailed ? trace : CLOSING,
               .party_after = bytes(64),
               .map_after = with_fixed_resets(expected)});
    }
}

TEST_F(ResetTest, MonstersAreTakenOffTheirSquares) {
    bytes map = quiet_map();
    std::fill(map.begin() + 4096, map.begin() + 4480, 0x10); // what an off-map entry would hit
    std::fill(map.begin() + 4480, map.begin() + 4512, 0x99);
    std::fill(map.begin() + 4608, map.begin() + 4640, 0x99);
    map[square(0, 0)] = 0x10;
    map[square(5, 10)] = 0x10;
    map[square(1, 1)] = 0x00;
    map[square(1, 2)] = 0x04;
    map[square(1, 3)] = 0x08;
    map[square(1, 4)] = 0x0C;
    map[square(20, 30)] = 0x10;
    map[square(21, 30)] = 0x10;
    map[square(2, 2)] = 0x28;
    map[square(1, 0)] = 0x10;
    const std::vector<monster> entries = {
        {0x44, 10, 5},   // on a plain square: replaced by its tile
        {0x45, 1, 1},    // on each floor tile: left alone
        {0x46, 2, 1},    //
        {0x47, 3, 1},    //
        {0x48, 4, 1},    //
        {0x08, 30, 20},  // writes a floor tile ...
        {0x55, 30, 20},  // ... so the second entry there is left alone
        {0x60, 30, 21},  // writes a plain tile ...
        {0x61, 30, 21},  // ... which the second entry there replaces
        {0x62, 2, 2},    // where a transport was: floor by now
        {0x63, 0, 64},   // rows and columns past the map name no square
        {0x64, 64, 0},   //
        {0x65, 200, 200} //
    };                   // the rest are zero: row 0, column 0, tile 0
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
        place_monster(map, entry, entries[entry]);
    }

    bytes expected = map;
    expected[square(5, 10)] = 0x44;
    expected[square(20, 30)] = 0x08;
    expected[square(21, 30)] = 0x61;
    expected[square(2, 2)] = 0x04;
    expected[square(0, 0)] = 0x00;
    expected = with_fixed_resets(expected);
    const std::string trace = TRACE_PARTY +
                              "Removing transport\n"
                              "Transport: 0x28 - offset 0x0082 = row 0x02, col 0x02\n"
                              "Removing monsters\n"
                              "Monster: row 0x 5, col 0x a\n"
                              "Monster: row 0x14, col 0x1e\n"
                              "Monster: row 0x15, col 0x1e\n"
                              "Monster: row 0x15, col 0x1e\n"
                              "Monster: row 0x 0, col 0x 0\n" +
                              TRACE_RECORDS + CLOSING;
    check({.name = "monsters, -d",
           .arguments = {"-d"},
           .party = party_file(0),
           .map = map,
           .output = trace,
           .party_after = bytes(64),
           .map_after = expected});

    // A second run finds the party count 0 and an empty table, and leaves the
    // map as the first run did.
    const run_result again = run({});
    EXPECT_EQ(again.output, CLOSING);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), expected);
    EXPECT_EQ(read_bytes(path("PARTY.ZKD")), bytes(64));
}

// A second run: the emptied table's 32 entries are monsters at row 0,
// column 0 with tile 0, a transport code that the first run wrote as a
// monster's tile is taken off as a transport, and the whirlpool that it put
// back is taken off and put back again.
TEST_F(ResetTest, ASecondRunActsOnWhatTheFirstLeft) {
    bytes map = quiet_map();
    map[square(0, 0)] = 0x10;
    map[square(20, 10)] = 0x10;
    place_monster(map, 0, {0x28, 10, 20});
    for (std::size_t entry = 1; entry < 32; ++entry) {
        place_monster(map, entry, {0x50, 0, 1}); // on grass: left alone
    }
    bytes after_first = map;
    after_first[square(20, 10)] = 0x28;
    after_first = with_fixed_resets(after_first);
    check({.name = "first run",
           .party = party_file(0),
           .map = map,
           .output = CLOSING,
           .party_after = bytes(64),
           .map_after = after_first});

    bytes after_second = after_first;
    after_second[square(20, 10)] = 0x04;
    after_second[square(0, 0)] = 0x00;
    const run_result again = run({"-d"});
    EXPECT_EQ(again.output, "Opening file PARTY.ZKD\n"
                            "Number of party members = 0\n"
                            "Opening file KORVALD.ZKD\n"
                            "Clearing contents of party file\n"
                            "Removing transport\n"
                            "Transport: 0x28 - offset 0x050a = row 0x14, col 0x0a\n"
                            "Transport: 0x30 - offset 0x0e85 = row 0x3a, col 0x05\n"
                            "Removing monsters\n"
                            "Monster: row 0x 0, col 0x 0\n" +
                                TRACE_RECORDS + CLOSING);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), after_second);
}

TEST_F(ResetTest, MapsTooShortToResetAreRefusedBeforeAnyWrite) {
    const auto map_with_horse = [](std::size_t size) {
        bytes map = quiet_map(size);
        if (size > 50) {
            map[50] = 0x28;
        }
        return map;
    };
    // Short of the monster arrays' end: neither file is written.
    for (const std::size_t size : {0, 1, 50, 3000, 4095, 4096, 4500, 4607}) {
        check({.name = "map of " + std::to_string(size) + " bytes, -d",
               .arguments = {"-d"},
               .party = party_file(0),
               .map = map_with_horse(size),
               .output = TRACE_TO_MAP,
               .status = 255,
               .errors = report_short_map(size),
               .party_after = party_file(0),
               .map_after = map_with_horse(size)});
    }
    // From 4,608 bytes on, the table clear and the records lengthen the file.
    for (const std::size_t size : {4608, 4640, 4647}) {
        bytes handled = map_with_horse(size);
        handled[50] = 0x04;
        check({.name = "map of " + std::to_string(size) + " bytes",
               .party = party_file(0),
               .map = map_with_horse(size),
               .output = CLOSING,
               .party_after = bytes(64),
               .map_after = with_fixed_resets(handled)});
    }
}

TEST_F(ResetTest, FilesThatCannotBeOpenedOrRead) {
    bytes map = quiet_map();
    map[100] = 0x2C; // would change, were the map touched
    const std::vector<reset_case> cases = {
        {.name = "no party file, -d",
         .arguments = {"-d"},
         .map = map,
         .output = "Opening file PARTY.ZKD\n",
         .status = 255,
         .errors = report("PARTY.ZKD", "Could not open file", ENOENT),
         .map_after = map},
        {.name = "party file of 7 bytes",
         .party = party_file(0, 7),
         .map = map,
         .status = 255,
         .errors = report_end_of_file("PARTY.ZKD"),
         .party_after = party_file(0, 7),
         .map_after = map},
        {.name = "empty party file",
         .party = bytes{},
         .map = map,
         .status = 255,
         .errors = report_end_of_file("PARTY.ZKD"),
         .party_after = bytes{},
         .map_after = map},
        {.name = "no map file, -d",
         .arguments = {"-d"},
         .party = party_file(0),
         .output = TRACE_TO_MAP,
         .status = 255,
         .errors = report("KORVALD.ZKD", "Could not open file", ENOENT),
         .party_after = party_file(0)},
    };
    for (const reset_case &test : cases) {
        check(test);
    }

    // Once the map is back, the next run passes the party check and resets.
    write_bytes(path("KORVALD.ZKD"), map);
    const run_result again = run({});
    EXPECT_EQ(again.output, CLOSING);
    EXPECT_EQ(again.status, 0);
    bytes expected = map;
    expected[100] = 0x00;
    EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), with_fixed_resets(expected));
}

TEST_F(ResetTest, DirectoryInPlaceOfAFile) {
    const bytes map = quiet_map();
    ASSERT_TRUE(fs::create_directory(path("PARTY.ZKD")));
    check({.name = "party directory",
           .map = map,
           .status = 255,
           .errors = report("PARTY.ZKD", "Could not open file", EISDIR),
           .map_after = map});
    ASSERT_TRUE(fs::remove(path("PARTY.ZKD")));

    ASSERT_TRUE(fs::remove(path("KORVALD.ZKD")));
    ASSERT_TRUE(fs::create_directory(path("KORVALD.ZKD")));
    check({.name = "map directory",
           .party = party_file(0),
           .status = 255,
           .errors = report("KORVALD.ZKD", "Could not open file", EISDIR),
           .party_after = party_file(0)});
}

#ifndef _WIN32 // needs symbolic links, devices and FIFOs
// A name that stands for anything but a regular file is refused before either
// file is read or written; links to regular files work like the files.
TEST_F(ResetTest, OnlyRegularFilesAreGameFiles) {
    const bytes map = busy_map();
    const struct {
        std::string replaced;    // the game file that is no regular file
        std::string link_target; // empty: a FIFO
        std::string reason;
    } cases[] = {
        {"PARTY.ZKD", "/dev/zero", "Not a regular file"},
        {"PARTY.ZKD", "/dev/null", "Not a regular file"},
        {"PARTY.ZKD", "", "Not a regular file"},
        {"PARTY.ZKD", "PARTY.ZKD", error_text(ELOOP)},
        {"KORVALD.ZKD", "/dev/zero", "Not a regular file"},
        {"KORVALD.ZKD", "", "Not a regular file"},
        {"KORVALD.ZKD", "KORVALD.ZKD", error_text(ELOOP)},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.replaced + " as " +
                     (test.link_target.empty() ? "a FIFO" : "a link to " + test.link_target));
        empty_directory(directory);
        write_bytes(path("PARTY.ZKD"), party_file(0));
        write_bytes(path("KORVALD.ZKD"), map);
        fs::remove(path(test.replaced));
        if (test.link_target.empty()) {
            make_fifo(path(test.replaced));
        } else {
            fs::create_symlink(test.link_target, path(test.replaced));
        }
        const run_result result = run({});
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 255);
        EXPECT_TRUE(is_report(result.errors, {test.replaced, "Could not open file", test.reason}));
        if (test.replaced != "PARTY.ZKD") {
            EXPECT_EQ(read_bytes(path("PARTY.ZKD")), party_file(0));
        } else {
            EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), map);
        }
    }

    // Saves kept on another disk: the links stay, the files behind them are reset.
    const std::string elsewhere = make_scratch_directory();
    empty_directory(directory);
    write_bytes(elsewhere + "/party", party_file(0));
    write_bytes(elsewhere + "/map", map);
    fs::create_symlink(elsewhere + "/party", path("PARTY.ZKD"));
    fs::create_symlink(elsewhere + "/map", path("KORVALD.ZKD"));
    const run_result linked = run({"-d"});
    EXPECT_EQ(linked.status, 0);
    EXPECT_THAT(linked.output, testing::StartsWith(TRACE_PARTY));
    EXPECT_EQ(read_bytes(elsewhere + "/party"), bytes(64));
    EXPECT_EQ(read_bytes(elsewhere + "/map"), busy_map_reset());
    EXPECT_TRUE(fs::is_symlink(path("PARTY.ZKD")));
    EXPECT_TRUE(fs::is_symlink(path("KORVALD.ZKD")));
    remove_scratch_directory(elsewhere);
}
#endif

#ifndef _WIN32 // runs the program as nobody, through setpriv
TEST_F(ResetTest, GameFilesWithoutTheRightToWrite) {
    if (!can_run_unprivileged()) {
        GTEST_SKIP() << "needs root and a working setpriv to run as an unprivileged user";
    }
    const bytes map = quiet_map();
    run_options as_nobody;
    as_nobody.as_unprivileged_user = true;
    // Root's files are only readable to nobody: the party check is never made.
    check({.name = "read-only party file",
           .party = party_file(0),
           .map = map,
           .status = 255,
           .errors = report("PARTY.ZKD", "Could not open file", EACCES),
           .party_after = party_file(0),
           .map_after = map},
          as_nobody);
    // A party file nobody may write, and a map only root may: the party file
    // is not cleared for a map that cannot be reset.
    lay_out({.party = party_file(0), .map = map});
    fs::permissions(path("PARTY.ZKD"), fs::perms::all);
    const run_result result = run({"-d"}, as_nobody);
    EXPECT_EQ(result.output, TRACE_TO_MAP);
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(is_report(result.errors, report("KORVALD.ZKD", "Could not open file", EACCES)));
    EXPECT_EQ(read_bytes(path("PARTY.ZKD")), party_file(0));
    EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), map);
}
#endif

#ifndef _WIN32 // a file size limit (RLIMIT_FSIZE) is POSIX's
TEST_F(ResetTest, RefusedWritesEndTheRunKeepingWhatWasWritten) {
    constexpr std::int64_t LIMIT = std::int64_t{1024} * 1024;
    run_options limited;
    limited.file_size_limit = LIMIT;
    const bytes map = quiet_map();

    // The party file clears in pieces: the first lies within the limit.
    const bytes big_party = party_file(0, 3 * LIMIT);
    bytes half_cleared = big_party;
    std::fill(half_cleared.begin(), half_cleared.begin() + LIMIT, 0x00);
    check({.name = "party write refused",
           .party = big_party,
           .map = map,
           .status = 255,
           .errors = report("PARTY.ZKD", "Could not write to file", EFBIG),
           .party_after = half_cleared,
           .map_after = map},
          limited);

    // A map that must grow past the limit: the table clear goes out in part.
    // Its first 32 bytes are never read, so marks there show how far it got.
    limited.file_size_limit = 4608;
    bytes short_map = quiet_map(4608);
    std::fill(short_map.begin() + 4480, short_map.begin() + 4512, 0x99);
    bytes partly = short_map;
    std::fill(partly.begin() + 4480, partly.end(), 0x00); // up to the limit, no further
    check({.name = "map write refused",
           .party = party_file(0),
           .map = short_map,
           .status = 255,
           .errors = report("KORVALD.ZKD", "Could not write to file", EFBIG),
           .party_after = bytes(64),
           .map_after = partly},
          limited);
}
#endif

TEST_F(ResetTest, PartyFilePastTwoGibibytesIsClearedWhole) {
    if (fs::space(directory).available < 4ULL << 30) {
        GTEST_SKIP() << "the scratch disk has less than 4 GiB free for a party file past 2 GiB";
    }
    const std::int64_t size = (std::int64_t{2} << 30) + 4096 + 123;
    const std::string party_path = path("PARTY.ZKD");
    {
        // Sparse where the file system allows, with marks at the start,
        // around the 2 GiB line and at the end.
        std::ofstream party(party_path, std::ios::binary);
        party.close();
        fs::resize_file(party_path, static_cast<std::uintmax_t>(size));
        std::fstream marks(party_path, std::ios::binary | std::ios::in | std::ios::out);
        for (const std::int64_t offset :
             {std::int64_t{0}, (std::int64_t{2} << 30) - 1, std::int64_t{2} << 30, size - 1}) {
            marks.seekp(offset);
            marks.put('\xAB');
        }
        ASSERT_TRUE(marks.good());
    }
    write_bytes(path("KORVALD.ZKD"), quiet_map());

    const run_result result = run({});
    EXPECT_EQ(result.output, CLOSING);
    EXPECT_EQ(result.status, 0);

    EXPECT_EQ(fs::file_size(party_path), static_cast<std::uintmax_t>(size));
    // Whole pieces are compared with memcmp: a loop over 2 GiB byte by byte
    // takes seconds, and many more under qemu-user.
    std::ifstream party(party_path, std::ios::binary);
    const std::vector<char> zeros(std::size_t{1} << 20);
    std::vector<char> chunk(zeros.size());
    std::int64_t total = 0;
    std::int64_t first_nonzero = -1;
    while (party.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
           party.gcount() > 0) {
        const auto got = static_cast<std::size_t>(party.gcount());
        if (first_nonzero < 0 && std::memcmp(chunk.data(), zeros.data(), got) != 0) {
            const auto nonzero =
                std::find_if(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got),
                             [](char byte) { return byte != 0; });
            first_nonzero = total + (nonzero - chunk.begin());
        }
        total += static_cast<std::int64_t>(got);
    }
    party.close();
    EXPECT_EQ(total, size);
    EXPECT_EQ(first_nonzero, -1);
    fs::remove(party_path);
}

// On 32-bit machines, too: a date the status cannot hold in 32 bits would
// make a present file look absent.
TEST_F(ResetTest, FilesDatedPast2038AreResetAsAnyOther) {
    lay_out({.party = party_file(0), .map = busy_map()});
    date_past_2038(path("PARTY.ZKD"));
    date_past_2038(path("KORVALD.ZKD"));
    const run_result result = run({});
    EXPECT_EQ(result.output, CLOSING);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(read_bytes(path("PARTY.ZKD")), bytes(64));
    EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), busy_map_reset());
}

TEST_F(ResetTest, DetailLinesComeBeforeTheReportOnOneStream) {
    lay_out({.party = party_file(0)});
    run_options together;
    together.errors_into_output = true;
    const run_result result = run({"-d"}, together);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output, TRACE_TO_MAP +
                                 "KORVALD.ZKD: Could not open file\n"
                                 "KORVALD.ZKD: " +
                                 error_text(ENOENT) + "\n");
}

#ifndef _WIN32 // a reader that goes away ends a process only on POSIX systems
TEST_F(ResetTest, AVanishedReaderStopsNothing) {
    run_options reader_gone;
    reader_gone.output_reader_gone = true;
    check({.name = "full reset, -d",
           .arguments = {"-d"},
           .party = party_file(0),
           .map = busy_map(),
           .party_after = bytes(64),
           .map_after = busy_map_reset()},
          reader_gone);
    check({.name = "no map, -d",
           .arguments = {"-d"},
           .party = party_file(0),
           .status = 255,
           .errors = report("KORVALD.ZKD", "Could not open file", ENOENT),
           .party_after = party_file(0)},
          reader_gone);
}
#endif

#ifndef _WIN32 // standard descriptors are closed only on POSIX systems
TEST_F(ResetTest, ClosedStandardDescriptorsNeverReachAGameFile) {
    const fatal_report no_map = report("KORVALD.ZKD", "Could not open file", ENOENT);
    const std::vector<reset_case> cases = {
        {.name = "full reset, -d",
         .arguments = {"-d"},
         .party = party_file(0),
         .map = busy_map(),
         .party_after = bytes(64),
         .map_after = busy_map_reset()},
        {.name = "no map, -d",
         .arguments = {"-d"},
         .party = party_file(0),
         .status = 255,
         .party_after = party_file(0)},
        {.name = "formed party, -d",
         .arguments = {"-d"},
         .party = party_file(3),
         .map = busy_map(),
         .party_after = party_file(3),
         .map_after = busy_map()},
    };
    for (const int closed : {0, 1, 2}) {
        run_options options;
        options.closed_descriptors = {closed};
        for (const reset_case &test : cases) {
            SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
            lay_out(test);
            const run_result result = run(test.arguments, options);
            EXPECT_EQ(result.status, test.status);
            EXPECT_EQ(read_bytes(path("PARTY.ZKD")), test.party_after);
            EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), test.map_after);
            if (closed != 2 && test.status != 0) {
                EXPECT_TRUE(is_report(result.errors, no_map));
            }
        }
    }
    // With no descriptor above 2 allowed, the party file cannot be moved off
    // standard input, and the report says why. (The sanitizers' runtime
    // cannot start so: it loops, trying to move a file of its own off
    // standard input.)
    if (SANITIZED_BUILD) {
        return;
    }
    run_options at_limit;
    at_limit.closed_descriptors = {0};
    at_limit.descriptor_limit = 3;
    check({.name = "descriptor limit 3, standard input closed",
           .party = party_file(0),
           .map = busy_map(),
           .status = 255,
           .errors = report("PARTY.ZKD", "Could not open file", EMFILE),
           .party_after = party_file(0),
           .map_after = busy_map()},
          at_limit);
}
#endif

// Also on Windows, whose file systems find such names by themselves.
using ResetNameCaseTest = ResetTest;

TEST_F(ResetNameCaseTest, GameFilesAreFoundWhateverTheCaseOfTheirNames) {
    bytes map = busy_map();
    for (const auto &[party_name, map_name] :
         {std::pair{"party.zkd", "korvald.zkd"}, std::pair{"Party.Zkd", "KORVALD.zkd"}}) {
        SCOPED_TRACE(party_name);
        empty_directory(directory);
        write_bytes(path(party_name), party_file(0, 100));
        write_bytes(path(map_name), map);
        const run_result result = run({"-d"});
        EXPECT_EQ(result.status, 0);
        EXPECT_THAT(result.output, testing::StartsWith(TRACE_PARTY));
        EXPECT_EQ(read_bytes(path(party_name)), bytes(100));
        EXPECT_EQ(read_bytes(path(map_name)), busy_map_reset());
        EXPECT_EQ(directory_entries(directory), (std::vector<std::string>{map_name, party_name}));
    }
}

#ifndef _WIN32 // names that differ only in case are one name on Windows
TEST_F(ResetNameCaseTest, TheExactNameWinsAndSeveralMatchesAreRefused) {
    const bytes map = busy_map();
    write_bytes(path("PARTY.ZKD"), party_file(0));
    write_bytes(path("party.zkd"), party_file(0));
    write_bytes(path("KORVALD.ZKD"), map);
    write_bytes(path("korvald.zkd"), map);
    EXPECT_EQ(run({}).status, 0);
    EXPECT_EQ(read_bytes(path("PARTY.ZKD")), bytes(64));
    EXPECT_EQ(read_bytes(path("party.zkd")), party_file(0));
    EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), busy_map_reset());
    EXPECT_EQ(read_bytes(path("korvald.zkd")), map);

    fs::remove(path("PARTY.ZKD"));
    write_bytes(path("Party.zkd"), party_file(0));
    const run_result ambiguous = run({});
    EXPECT_EQ(ambiguous.status, 255);
    EXPECT_TRUE(is_report(ambiguous.errors,
                          {"PARTY.ZKD", "Could not open file",
                           "2 files match this name ignoring case: Party.zkd, party.zkd"}));
    EXPECT_EQ(read_bytes(path("party.zkd")), party_file(0));
    EXPECT_EQ(read_bytes(path("Party.zkd")), party_file(0));
    EXPECT_EQ(directory_entries(directory),
              (std::vector<std::string>{"KORVALD.ZKD", "Party.zkd", "korvald.zkd", "party.zkd"}));
}

// A name that only begins like a game file's, or that the game file's name
// only begins like, is another file: a player's backup is never reset. And
// an exact name that is a dangling link stands for itself, a missing file,
// however well another entry matches by case.
TEST_F(ResetNameCaseTest, OnlyTheWholeNameMatchesAndADanglingExactNameStandsForItself) {
    const bytes map = busy_map();
    const fatal_report no_party = report("PARTY.ZKD", "Could not open file", ENOENT);
    write_bytes(path("KORVALD.ZKD"), map);
    for (const char *other : {"party.zkd.bak", "PARTY.ZKD.BAK", "PARTY.ZK", "party.zk"}) {
        write_bytes(path(other), party_file(0));
    }
    const run_result backups_only = run({});
    EXPECT_EQ(backups_only.status, 255);
    EXPECT_TRUE(is_report(backups_only.errors, no_party));

    // Among them, the one file of the whole name is found.
    write_bytes(path("party.zkd"), party_file(0));
    EXPECT_EQ(run({}).status, 0);
    EXPECT_EQ(read_bytes(path("party.zkd")), bytes(64));
    for (const char *other : {"party.zkd.bak", "PARTY.ZKD.BAK", "PARTY.ZK", "party.zk"}) {
        EXPECT_EQ(read_bytes(path(other)), party_file(0)) << other;
    }

    write_bytes(path("party.zkd"), party_file(0));
    write_bytes(path("KORVALD.ZKD"), map);
    fs::create_symlink(path("gone"), path("PARTY.ZKD"));
    const run_result dangling = run({});
    EXPECT_EQ(dangling.status, 255);
    EXPECT_TRUE(is_report(dangling.errors, no_party));
    EXPECT_EQ(read_bytes(path("party.zkd")), party_file(0));
    EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), map);
}
#endif

} // namespace
