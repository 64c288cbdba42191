// Helpers for the tests: scratch directories, file bytes, and runs of the
// built programs with their input, output and exit status, on Linux and on
// Windows alike.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using bytes = std::vector<std::uint8_t>;

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif
// Built with the sanitizers, whose runtime starts before main.
constexpr bool SANITIZED_BUILD = ZK_SANITIZED_BUILD != 0;

// A fresh directory under the system's temporary directory, removed with all
// it holds by remove_scratch_directory.
std::string make_scratch_directory();
void remove_scratch_directory(const std::string &directory);

void write_bytes(const std::string &path, const bytes &content);
// The file's bytes, or nothing when it cannot be read as a file.
std::optional<bytes> read_bytes(const std::string &path);
bool path_exists(const std::string &path);
// The names of what a directory holds, sorted; and its emptying.
std::vector<std::string> directory_entries(const std::string &directory);
void empty_directory(const std::string &directory);
// The current folder, changed (a test's own scratch folder, say), and a
// folder made; false where it could not be.
void enter_directory(const std::string &directory);
bool make_directory(const std::string &path);
// Environment variables of the test process itself, and of what it starts.
void set_environment(const std::string &name, const std::string &value);
void unset_environment(const std::string &name);
// A FIFO at path; not on Windows.
void make_fifo(const std::string &path);
// Dates the file at 2040-01-01, past the end of 32-bit time.
void date_past_2038(const std::string &path);

// The two-line fatal report: the first line names the file and the failed
// step; the second names the file and gives the reason.
struct fatal_report {
    std::string name;
    std::string message;
    std::string reason;
};
testing::AssertionResult is_report(const std::string &errors, const fatal_report &expected);
// The report, or with nothing expected an empty error stream.
testing::AssertionResult holds_errors(const std::string &errors,
                                      const std::optional<fatal_report> &expected);
// The same, as a matcher for the error stream of a death test.
testing::Matcher<const std::string &> reports(const fatal_report &expected);

// The platform's text for an error number, as the programs print it.
std::string error_text(int error_number);
// The reason given when a read meets the end of the file.
extern const std::string END_OF_FILE_REASON;

// What a program wrote to the console, with Windows' CR LF line ends read as
// the line ends they are.
std::string console_text(std::string text);

// A run that takes longer than its time limit, or prints more than this in
// all, is killed, and the test fails saying which.
constexpr std::int64_t OUTPUT_LIMIT = std::int64_t{16} << 20;

struct run_options {
    std::vector<std::string> arguments{};
    std::string input{};
    bool as_unprivileged_user = false; // runs as nobody through setpriv
    std::int64_t file_size_limit = -1; // RLIMIT_FSIZE in bytes, when 0 or more
    std::vector<std::pair<std::string, std::string>> environment{}; // set for the run only
    // Generous: wine and the sanitizers are slow.
    std::chrono::seconds time_limit{120};
    // Both streams go to one file, as with 2>&1; the output holds them both.
    bool errors_into_output = false;
    // Not on Windows: standard descriptors the program starts without, and
    // standard output as a pipe whose reader has gone before the start.
    std::vector<int> closed_descriptors{};
    bool output_reader_gone = false;
    int descriptor_limit = -1; // RLIMIT_NOFILE, when 0 or more; not on Windows
    // A program of the machine itself (sleep, yes), never run through the
    // emulator that runs the programs built here.
    bool host_program = false;
};

struct run_result {
    int status; // exit status, or -1 when the program did not exit normally
    std::string output;
    std::string errors;
};

run_result run_program(const std::string &program, const std::string &directory,
                       const run_options &options);

// Whether this run can switch to an unprivileged user: it is root, and
// setpriv can switch (it cannot, for one, in a user namespace that maps only
// root).
bool can_run_unprivileged();

// The command that runs the programs built here where they do not run
// natively (qemu-user for another architecture); empty where they do. Wine
// runs the whole suite on Windows builds, and needs none of this.
const std::vector<std::string> &program_emulator();

// The command lines that ask both programs for help or the version: every
// spelling in lower, upper and mixed letter case, alone, before another
// argument and after it. version tells which of the two is asked for.
struct request_line {
    std::vector<std::string> arguments;
    bool version;
};
std::vector<request_line> help_and_version_requests(const std::string &other_argument);
