// Both programs against each file operation failing in turn, and against a
// platform that moves fewer bytes than asked. The preloaded fault shim makes
// the N-th open, read, write, writing out or close of a game file (or of the
// folder a new one lies in) fail; positioning makes
// no system call, so there is nothing there to fail.
#include "support.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string ZKRESET = ZKRESET_PROGRAM;
const std::string ZKCFG = ZKCFG_PROGRAM;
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
    // For a write: where it went and what it wrote.
    std::int64_t offset;
    bytes written;
};

bytes from_hex(const std::string &hex) {
    bytes result;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        result.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(index, 2), nullptr, 16)));
    }
    return result;
}

std::vector<logged_operation> read_log(const std::string &path) {
    const std::optional<bytes> content = read_bytes(path);
    std::istringstream lines(content ? std::string(content->begin(), content->end()) : "");
    std::vector<logged_operation> log;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        long number = 0;
        logged_operation entry{};
        fields >> number >> entry.operation >> entry.name;
        for (std::string word; fields >> word;) {
            if (word == "FAULT") {
                entry.failed = true;
            } else if (word == "at") {
                std::string hex;
                fields >> entry.offset >> hex;
                entry.written = from_hex(hex);
            }
        }
        log.push_back(entry);
    }
    return log;
}

// The settings file is the only one a run creates, and so the only one whose
// folder is opened and written out, as part of its close.
std::string reported_name(const logged_operation &failed) {
    return failed.name == "folder" ? "ZK.CFG" : failed.name;
}

// The message for the operation at index of a run without a fault: a file is
// written out as part of its close, or before it is written further.
std::string message_for(const std::vector<logged_operation> &clean, std::size_t index) {
    const logged_operation &failed = clean[index];
    const std::string &operation = failed.operation;
    if (failed.name == "folder") {
        return "Cannot close file";
    }
    if (operation == "sync") {
        const bool closing = index + 1 < clean.size() && clean[index + 1].operation == "close" &&
                             clean[index + 1].name == failed.name;
        return closing ? "Cannot close file" : "Could not write to file";
    }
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

class FaultTest : public testing::Test {
  protected:
    void SetUp() override {
        directory = make_scratch_directory();
        log_path = directory + "/operations.log";
    }
    void TearDown() override {
        remove_scratch_directory(directory);
    }

    std::string path(const std::string &name) const {
        return directory + "/" + name;
    }

    run_result run_with_shim(const std::string &program, run_options options,
                             std::vector<std::pair<std::string, std::string>> shim_settings) const {
        options.environment = {{"LD_PRELOAD", FAULT_SHIM},
                               {"ZK_FAULT_LOG", log_path},
                               {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        options.environment.insert(options.environment.end(), shim_settings.begin(),
                                   shim_settings.end());
        return run_program(program, directory, options);
    }

    // Runs program once for each operation that a run without a fault
    // counts, that operation failing: lay_out makes the files before each
    // run, and check judges each failed run by the operation that failed.
    // Returns "<operation> <file>" of each kind of operation that failed.
    std::set<std::string>
    sweep(const std::string &program, const run_options &options,
          const std::function<void()> &lay_out,
          const std::function<void(const logged_operation &, const run_result &)> &check) const {
        lay_out();
        std::remove(log_path.c_str());
        EXPECT_EQ(run_with_shim(program, options, {}).status, 0);
        const std::vector<logged_operation> clean = read_log(log_path);
        EXPECT_FALSE(clean.empty()) << "no operation was logged";
        std::set<std::string> failed_kinds;
        for (std::size_t index = 0; index < clean.size(); ++index) {
            SCOPED_TRACE("operation " + std::to_string(index + 1));
            lay_out();
            std::remove(log_path.c_str());
            const run_result result =
                run_with_shim(program, options, {{"ZK_FAULT_AT", std::to_string(index + 1)}});
            const std::vector<logged_operation> log = read_log(log_path);
            if (log.size() != index + 1 || !log.back().failed) {
                ADD_FAILURE() << "the run should end at the failed " << clean[index].operation;
                continue;
            }
            const logged_operation &failed = log.back();
            failed_kinds.insert(failed.operation + " " + failed.name);
            EXPECT_EQ(result.status, 255);
            EXPECT_TRUE(is_report(result.errors, {reported_name(failed), message_for(clean, index),
                                                  error_text(EIO)}));
            check(failed, result);
        }
        return failed_kinds;
    }

    std::string directory;
    std::string log_path;
};

TEST_F(FaultTest, EveryFailingOperationEndsAResetAndTheNextRunCompletes) {
    const auto lay_out = [this] {
        write_bytes(path("PARTY.ZKD"), party_file());
        write_bytes(path("KORVALD.ZKD"), map_file());
    };
    lay_out();
    ASSERT_EQ(run_program(ZKRESET, directory, {}).status, 0);
    const std::optional<bytes> reference_map = read_bytes(path("KORVALD.ZKD"));

    const std::set<std::string> failed_kinds =
        sweep(ZKRESET, {}, lay_out, [&](const logged_operation &, const run_result &result) {
            // Success is told only once both files are on the device.
            EXPECT_EQ(result.output.find(CLOSING), std::string::npos);
            // With the fault gone, the next run completes the reset.
            const run_result again = run_program(ZKRESET, directory, {});
            EXPECT_EQ(again.status, 0);
            EXPECT_EQ(again.output, CLOSING);
            EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), reference_map);
            EXPECT_EQ(read_bytes(path("PARTY.ZKD")), bytes(64));
        });
    EXPECT_EQ(failed_kinds,
              (std::set<std::string>{"open PARTY.ZKD", "read PARTY.ZKD", "write PARTY.ZKD",
                                     "sync PARTY.ZKD", "close PARTY.ZKD", "open KORVALD.ZKD",
                                     "read KORVALD.ZKD", "write KORVALD.ZKD", "sync KORVALD.ZKD",
                                     "close KORVALD.ZKD"}));
}

// What a device may hold after a power cut: each write that a write-out of
// its file has followed, and of the writes since, any could have reached the
// device and any not, in any order.
using game_files = std::map<std::string, bytes>;

bool is_written_out(const std::vector<logged_operation> &log, std::size_t write, std::size_t cut) {
    for (std::size_t later = write + 1; later < cut; ++later) {
        if (log[later].operation == "sync" && log[later].name == log[write].name) {
            return true;
        }
    }
    return false;
}

game_files replay(game_files files, const std::vector<logged_operation> &log,
                  const std::vector<std::size_t> &writes) {
    for (const std::size_t index : writes) {
        const logged_operation &write = log[index];
        bytes &file = files[write.name];
        const auto end = static_cast<std::size_t>(write.offset) + write.written.size();
        file.resize(std::max(file.size(), end));
        std::copy(write.written.begin(), write.written.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(write.offset));
    }
    return files;
}

// For a power cut after each operation of a run: the writes written out,
// plus none, each single one, or each one with all after it, of those not.
std::set<game_files> power_cut_states(const game_files &before,
                                      const std::vector<logged_operation> &log) {
    std::set<game_files> states;
    for (std::size_t cut = 0; cut <= log.size(); ++cut) {
        std::vector<std::size_t> kept;
        std::vector<std::size_t> pending;
        for (std::size_t index = 0; index < cut; ++index) {
            if (log[index].operation == "write") {
                (is_written_out(log, index, cut) ? kept : pending).push_back(index);
            }
        }
        std::vector<std::vector<std::size_t>> reached = {{}};
        for (std::size_t first = 0; first < pending.size(); ++first) {
            reached.push_back({pending[first]});
            reached.emplace_back(pending.begin() + static_cast<std::ptrdiff_t>(first),
                                 pending.end());
        }
        for (std::vector<std::size_t> writes : reached) {
            writes.insert(writes.end(), kept.begin(), kept.end());
            std::sort(writes.begin(), writes.end());
            states.insert(replay(before, log, writes));
        }
    }
    return states;
}

// Where two files differ, a length that differs counting as its first offset.
std::vector<std::size_t> differing_offsets(const bytes &left, const bytes &right) {
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 0; offset < std::max(left.size(), right.size()); ++offset) {
        if (offset >= left.size() || offset >= right.size()) {
            offsets.push_back(offset);
            break;
        }
        if (left[offset] != right[offset]) {
            offsets.push_back(offset);
        }
    }
    return offsets;
}

TEST_F(FaultTest, APowerCutAtAnyMomentOfAResetIsRepairedByTheNextRun) {
    const game_files before = {{"PARTY.ZKD", party_file()}, {"KORVALD.ZKD", map_file()}};
    const auto lay_out = [this](const game_files &files) {
        for (const auto &[name, content] : files) {
            write_bytes(path(name), content);
        }
    };
    lay_out(before);
    std::remove(log_path.c_str());
    ASSERT_EQ(run_with_shim(ZKRESET, {}, {}).status, 0);
    const std::vector<logged_operation> log = read_log(log_path);
    const game_files reset = {{"PARTY.ZKD", *read_bytes(path("PARTY.ZKD"))},
                              {"KORVALD.ZKD", *read_bytes(path("KORVALD.ZKD"))}};

    const std::set<game_files> states = power_cut_states(before, log);
    EXPECT_GT(states.size(), 10U);
    for (const game_files &state : states) {
        lay_out(state);
        const run_result again = run_program(ZKRESET, directory, {});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.output, CLOSING);
        EXPECT_EQ(read_bytes(path("PARTY.ZKD")), reset.at("PARTY.ZKD"));
        const bytes map = read_bytes(path("KORVALD.ZKD")).value_or(bytes{});
        EXPECT_EQ(differing_offsets(map, reset.at("KORVALD.ZKD")), std::vector<std::size_t>{})
            << "a power cut left a map that the next run did not repair";
    }
}

TEST_F(FaultTest, EveryFailingOperationOnTheSettingsFileIsReported) {
    run_options answers;
    answers.input = "2\n4\n"; // autosave on, then save
    const bytes saved{1, 1, 1, 0};

    // An existing file is opened and read at the start, written on the save,
    // and written out and closed at the end, after the write.
    const bytes existing{1, 0, 1, 0};
    const std::map<std::string, std::optional<bytes>> left_by_existing = {{"open", existing},
                                                                          {"read", existing},
                                                                          {"write", existing},
                                                                          {"sync", saved},
                                                                          {"close", saved}};
    std::set<std::string> failed_kinds = sweep(
        ZKCFG, answers, [&] { write_bytes(path("ZK.CFG"), existing); },
        [&](const logged_operation &failed, const run_result &result) {
            EXPECT_EQ(read_bytes(path("ZK.CFG")), left_by_existing.at(failed.operation));
            // The menu comes only once the file has been loaded.
            EXPECT_EQ(result.output.empty(),
                      failed.operation == "open" || failed.operation == "read");
        });
    EXPECT_EQ(failed_kinds, (std::set<std::string>{"open ZK.CFG", "read ZK.CFG", "write ZK.CFG",
                                                   "sync ZK.CFG", "close ZK.CFG"}));
    EXPECT_EQ(read_bytes(path("ZK.CFG")), saved);

    // An absent one is first opened by the save, which creates it; its
    // folder is written out after it.
    const std::map<std::string, std::optional<bytes>> left_by_absent = {
        {"open ZK.CFG", std::nullopt}, {"write ZK.CFG", bytes{}}, {"sync ZK.CFG", saved},
        {"close ZK.CFG", saved},       {"open folder", saved},    {"sync folder", saved}};
    failed_kinds = sweep(
        ZKCFG, answers, [&] { std::remove(path("ZK.CFG").c_str()); },
        [&](const logged_operation &failed, const run_result &) {
            EXPECT_EQ(read_bytes(path("ZK.CFG")),
                      left_by_absent.at(failed.operation + " " + failed.name));
        });
    EXPECT_EQ(failed_kinds, (std::set<std::string>{"open ZK.CFG", "write ZK.CFG", "sync ZK.CFG",
                                                   "close ZK.CFG", "open folder", "sync folder"}));
    EXPECT_EQ(read_bytes(path("ZK.CFG")), saved);
}

// Writing out costs time on a slow device: only a file that was written is
// written out, and a refusal or a quit without saving writes out nothing.
TEST_F(FaultTest, OnlyWrittenFilesAreWrittenOut) {
    bytes formed = party_file();
    formed[7] = 3;
    run_options quit;
    quit.input = "5\n";
    run_options save;
    save.input = "4\n";
    const struct {
        std::string name;
        std::string program;
        run_options options;
        std::multiset<std::string> syncs;
    } runs[] = {{"refusal", ZKRESET, {}, {}},
                // The map also before its monster table is emptied.
                {"reset", ZKRESET, {}, {"PARTY.ZKD", "KORVALD.ZKD", "KORVALD.ZKD"}},
                {"quit without saving", ZKCFG, quit, {}},
                {"save", ZKCFG, save, {"ZK.CFG"}}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        write_bytes(path("PARTY.ZKD"), run.name == "refusal" ? formed : party_file());
        write_bytes(path("KORVALD.ZKD"), map_file());
        write_bytes(path("ZK.CFG"), {1, 0, 1, 0});
        std::remove(log_path.c_str());
        ASSERT_EQ(run_with_shim(run.program, run.options, {}).status, 0);
        std::multiset<std::string> syncs;
        for (const logged_operation &entry : read_log(log_path)) {
            if (entry.operation == "sync") {
                syncs.insert(entry.name);
            }
        }
        EXPECT_EQ(syncs, run.syncs);
    }
}

// A full disk, and a platform that takes none of a write without an error:
// each is reported by the write that meets it, with its true reason.
TEST_F(FaultTest, RefusedWritesAreReportedWithTheirReason) {
    const auto lay_out = [this] {
        write_bytes(path("PARTY.ZKD"), party_file());
        write_bytes(path("KORVALD.ZKD"), map_file());
        write_bytes(path("ZK.CFG"), {1, 0, 1, 0});
    };
    run_options answers;
    answers.input = "2\n4\n";
    const struct {
        std::string program;
        run_options options;
        std::string name; // of the file the first write goes to
    } runs[] = {{ZKRESET, {}, "PARTY.ZKD"}, {ZKCFG, answers, "ZK.CFG"}};
    for (const auto &run : runs) {
        // Where the first write comes, from a run without a fault.
        lay_out();
        std::remove(log_path.c_str());
        ASSERT_EQ(run_with_shim(run.program, run.options, {}).status, 0);
        const std::vector<logged_operation> log = read_log(log_path);
        const auto first_write =
            std::find_if(log.begin(), log.end(),
                         [](const logged_operation &entry) { return entry.operation == "write"; });
        ASSERT_NE(first_write, log.end());
        const std::string fault_at = std::to_string(first_write - log.begin() + 1);

        for (const int error : {ENOSPC, 0}) {
            SCOPED_TRACE(run.name + ", error " + std::to_string(error));
            lay_out();
            const run_result result = run_with_shim(
                run.program, run.options,
                {{"ZK_FAULT_AT", fault_at}, {"ZK_FAULT_ERROR", std::to_string(error)}});
            EXPECT_EQ(result.status, 255);
            EXPECT_TRUE(is_report(result.errors, {run.name, "Could not write to file",
                                                  error_text(error == 0 ? EIO : error)}));
            EXPECT_EQ(read_bytes(path("PARTY.ZKD")), party_file());
            EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), map_file());
            EXPECT_EQ(read_bytes(path("ZK.CFG")), (bytes{1, 0, 1, 0}));
        }
    }
}

TEST_F(FaultTest, TransfersCutShortByThePlatformAreCompleted) {
    write_bytes(path("PARTY.ZKD"), party_file());
    write_bytes(path("KORVALD.ZKD"), map_file());
    const run_result plain = run_program(ZKRESET, directory, {.arguments = {"-d"}});
    ASSERT_EQ(plain.status, 0);
    const std::optional<bytes> reference_map = read_bytes(path("KORVALD.ZKD"));

    run_options answers;
    answers.input = "1\n3\n4\n";
    for (const char *limit : {"1", "3", "1000"}) {
        SCOPED_TRACE(std::string("at most ") + limit + " bytes a transfer");
        write_bytes(path("PARTY.ZKD"), party_file());
        write_bytes(path("KORVALD.ZKD"), map_file());
        const run_result reset =
            run_with_shim(ZKRESET, {.arguments = {"-d"}}, {{"ZK_SHORT_TRANSFERS", limit}});
        EXPECT_EQ(reset.status, 0);
        EXPECT_EQ(reset.output, plain.output);
        EXPECT_EQ(read_bytes(path("PARTY.ZKD")), bytes(64));
        EXPECT_EQ(read_bytes(path("KORVALD.ZKD")), reference_map);

        write_bytes(path("ZK.CFG"), {1, 0, 1, 1});
        const run_result config = run_with_shim(ZKCFG, answers, {{"ZK_SHORT_TRANSFERS", limit}});
        EXPECT_EQ(config.status, 0);
        EXPECT_EQ(read_bytes(path("ZK.CFG")), (bytes{0, 0, 0, 1}));
    }
}

} // namespace
