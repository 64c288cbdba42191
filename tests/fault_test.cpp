// A full reset against each file operation failing in turn. The preloaded
// fault shim makes the N-th open, read, write or close of a game file fail;
// positioning makes no system call, so there is nothing there to fail.
#include "support.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string PROGRAM = ZKRESET_PROGRAM;
const std::string FAULT_SHIM = FAULT_SHIM_LIBRARY;
const std::string CLOSING = "Game map reset.  Start Thalvenor and form a new party.\n";

bytes party_file() {
    bytes party(64, 0x5A);
    party[7] = 0;
    return party;
}

// Transports and monsters to take off; no monster tile is a transport code
// and nothing stands at row 0, column 0, so a reset interrupted anywhere and
// run again ends with the same map as one that never failed.
bytes map_file() {
    bytes map(4648 + 8, 0x04);
    map[131] = 0x28;
    map[660] = 0x88;
    map[2152] = 0x2C;
    map[775] = 0x30;
    std::fill(map.begin() + 4096, map.begin() + 4480, 0x77);
    std::fill(map.begin() + 4480, map.begin() + 4640, 0x00);
    const std::uint8_t monsters[][3] = {{0x44, 10, 5}, {0x48, 33, 48}, {0x4C, 63, 63}};
    for (std::size_t entry = 0; entry < 3; ++entry) {
        map[4512 + entry] = monsters[entry][0];
        map[4544 + entry] = monsters[entry][1];
        map[4576 + entry] = monsters[entry][2];
        map[monsters[entry][2] * 64U + monsters[entry][1]] = 0x50;
    }
    for (std::size_t entry = 3; entry < 32; ++entry) {
        map[4576 + entry] = 1; // row 1, column 0: plain grass
    }
    return map;
}

struct logged_operation {
    std::string operation, name;
    bool failed;
};

std::vector<logged_operation> read_log(const std::string &path) {
    const std::optional<bytes> content = read_bytes(path);
    std::istringstream lines(content ? std::string(content->begin(), content->end()) : "");
    std::vector<logged_operation> log;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        long number = 0;
        logged_operation entry{};
        std::string mark;
        fields >> number >> entry.operation >> entry.name >> mark;
        entry.failed = mark == "FAULT";
        log.push_back(entry);
    }
    return log;
}

std::string message_for(const std::string &operation) {
    if (operation == "open") {
        return "Could not open file";
    }
    if (operation == "read") {
        return "Could not read from file";
    }
    if (operation == "write") {
        return "Could not write to file";
    }
    return "Cannot close file";
}

TEST(FaultTest, EveryFailingOperationEndsTheRunAndTheNextRunCompletes) {
    const std::string directory = make_scratch_directory();
    const std::string party_path = directory + "/PARTY.ZKD";
    const std::string map_path = directory + "/KORVALD.ZKD";
    const std::string log_path = directory + "/operations.log";

    write_bytes(party_path, party_file());
    write_bytes(map_path, map_file());
    const run_result clean = run_program(PROGRAM, directory, {});
    ASSERT_EQ(clean.status, 0);
    const std::optional<bytes> reference_map = read_bytes(map_path);

    std::set<std::string> failed_kinds;
    for (int fault_at = 1;; ++fault_at) {
        SCOPED_TRACE("operation " + std::to_string(fault_at));
        ASSERT_LT(fault_at, 200) << "the runs never completed without a fault";
        write_bytes(party_path, party_file());
        write_bytes(map_path, map_file());
        std::remove(log_path.c_str());
        run_options faulty;
        faulty.environment = {{"LD_PRELOAD", FAULT_SHIM},
                              {"ZK_FAULT_AT", std::to_string(fault_at)},
                              {"ZK_FAULT_LOG", log_path},
                              {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        const run_result result = run_program(PROGRAM, directory, faulty);
        const std::vector<logged_operation> log = read_log(log_path);
        ASSERT_FALSE(log.empty());

        if (static_cast<int>(log.size()) < fault_at) {
            // Every operation has had its turn: this run met no fault.
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(read_bytes(map_path), reference_map);
            break;
        }
        const logged_operation &failed = log.back();
        ASSERT_TRUE(failed.failed) << "an operation ran after the failed " << failed.operation;
        failed_kinds.insert(failed.operation + " " + failed.name);
        EXPECT_EQ(result.status, 255);
        EXPECT_TRUE(is_report(result.errors,
                              {failed.name, message_for(failed.operation), error_text(EIO)}));
        EXPECT_EQ(result.output.find(CLOSING) != std::string::npos,
                  failed.operation == "close" && failed.name == "PARTY.ZKD");

        // With the fault gone, the next run completes the reset.
        const run_result again = run_program(PROGRAM, directory, {});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.output, CLOSING);
        EXPECT_EQ(read_bytes(map_path), reference_map);
        EXPECT_EQ(read_bytes(party_path), bytes(64));
    }
    for (const char *kind :
         {"open PARTY.ZKD", "read PARTY.ZKD", "write PARTY.ZKD", "close PARTY.ZKD",
          "open KORVALD.ZKD", "read KORVALD.ZKD", "write KORVALD.ZKD", "close KORVALD.ZKD"}) {
        EXPECT_EQ(failed_kinds.count(kind), 1U) << kind << " never failed";
    }
    remove_scratch_directory(directory);
}

} // namespace
