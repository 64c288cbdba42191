// Help and the version, in both programs alike: answered before any game
// file is looked at, in any letter case, wherever the request stands among
// the arguments, and each text pointing to the manual that the platform's
// players have.
#include "support.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// One program: a game folder that a normal run would change (answered
// input), an argument of its own that the request outranks, and what its
// usage text must say.
struct program_case {
    std::string name;
    std::string path;
    std::vector<std::pair<std::string, bytes>> game;
    std::string input;
    std::string own_argument;
    std::string usage_start;
    std::string ignored_line;
    std::string options_line; // as the platform's players type them
    std::string version;
    std::string manual_end; // where the platform's players find the manual
    std::vector<request_line> also;
};

// A party file with no party formed, and a map with a horse on its first
// square: a reset would change both.
std::vector<std::pair<std::string, bytes>> game_to_reset() {
    bytes map(4648, 0x04);
    map[0] = 0x28;
    return {{"PARTY.ZKD", bytes(64, 0)}, {"KORVALD.ZKD", map}};
}

const program_case ZKRESET = {
    "zkreset",
    ZKRESET_PROGRAM,
    game_to_reset(),
    "",
    "-d",
    "Usage: zkreset [-d]\n",
    "\nAny other argument is ignored, and -d counts only alone: the reset goes on.\n",
    ON_WINDOWS ? "  /?, -?, -h, --help  print this text and end (so do /h, /help, -help)\n"
               : "  -h, --help  print this text and end (so do -help, '-?', /h, /help, '/?')\n",
    "zkreset (zktools) " ZK_VERSION "\n",
    ON_WINDOWS ? "\nMore in zkreset.txt and README.txt beside this program.\n"
               : "\nMore in the manual page: man zkreset\n",
    {{{"-h", "--version"}, false}, {{"--VERSION", "-h"}, true}}};

// A file of a wrong size: a normal run would stop on it.
const program_case ZKCFG = {"zkcfg",
                            ZKCFG_PROGRAM,
                            {{"ZK.CFG", bytes{0, 0, 0, 0, 0}}},
                            "4\n",
                            "4",
                            "Usage: zkcfg\n",
                            "\nAny other argument is ignored: the menu comes as without it.\n",
                            ON_WINDOWS ? "  /?, -?, -h, --help  " : "  -h, --help  ",
                            "zkcfg (zktools) " ZK_VERSION "\n",
                            ON_WINDOWS ? "\nMore in zkcfg.txt and README.txt beside this program.\n"
                                       : "\nMore in the manual page: man zkcfg\n",
                            {{{"/HELP", "--version"}, false}, {{"x", "--Version"}, true}}};

run_result run(const program_case &program, const std::string &directory,
               const std::vector<std::string> &arguments) {
    run_options options;
    options.arguments = arguments;
    options.input = program.input;
    return run_program(program.path, directory, options);
}

void check_help_and_version(const program_case &program) {
    const std::string directory = make_scratch_directory();
    const auto path = [&directory](const std::string &name) { return directory + "/" + name; };
    std::vector<request_line> requests = help_and_version_requests(program.own_argument);
    requests.insert(requests.end(), program.also.begin(), program.also.end());
    for (const auto &[name, content] : program.game) {
        write_bytes(path(name), content);
    }
    for (const request_line &request : requests) {
        SCOPED_TRACE(testing::PrintToString(request.arguments));
        const run_result result = run(program, directory, request.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        if (request.version) {
            EXPECT_EQ(result.output, program.version);
        } else {
            EXPECT_THAT(result.output, testing::StartsWith(program.usage_start));
            // A guessed option runs the program as without it: the text says so.
            EXPECT_THAT(result.output, testing::HasSubstr(program.ignored_line));
            EXPECT_THAT(result.output, testing::HasSubstr(program.options_line));
            EXPECT_THAT(result.output, testing::EndsWith(program.manual_end));
        }
        for (const auto &[name, content] : program.game) {
            EXPECT_EQ(read_bytes(path(name)), content) << name;
        }
    }
    // Nor is a game file looked for, or made (zkcfg's answer 4 would save).
    empty_directory(directory);
    for (const std::string request : {"--help", "--version"}) {
        EXPECT_EQ(run(program, directory, {request}).status, 0);
        EXPECT_EQ(directory_entries(directory), std::vector<std::string>{}) << request;
    }
    remove_scratch_directory(directory);
}

} // namespace

TEST(HelpAndVersion, ZkresetAnswersBeforeAnyGameFile) {
    check_help_and_version(ZKRESET);
}

TEST(HelpAndVersion, ZkcfgAnswersBeforeAnyGameFile) {
    check_help_and_version(ZKCFG);
}
