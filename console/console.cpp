#include "console.h"

#include "ascii_case.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void wait_for_enter() {
    // Runs at exit, before the streams are flushed: the lines printed so far
    // come first.
    std::fflush(stdout);
    std::printf("Press Enter to close this window.\n");
    std::fflush(stdout);
    int input = 0;
    do {
        input = std::getchar();
    } while (input != EOF && input != '\n');
}

bool is_version_request(const char *argument) {
    return std::strcmp(argument, "--version") == 0;
}

} // namespace

bool is_help_request(const char *argument) {
    constexpr std::array<const char *, 4> EXACT = {"-h", "--help", "-?", "/?"};
    // Windows players type these in any letter case.
    constexpr std::array<const char *, 3> ANY_CASE = {"-help", "/h", "/help"};
    const auto is = [&](const char *help) { return std::strcmp(argument, help) == 0; };
    const auto is_in_any_case = [&](const char *help) {
        return equal_ignoring_ascii_case(argument, help);
    };
    // std::any_of over iterators: Emscripten's C++ library has no ranges yet.
    return std::any_of(EXACT.begin(), EXACT.end(), is) ||
           std::any_of(ANY_CASE.begin(), ANY_CASE.end(), is_in_any_case);
}

bool answer_help_or_version(int argc, char *argv[], const program_usage &usage) {
    // The first request among the arguments is answered, wherever it stands
    // and whatever else is given: a player who asks for help before trusting
    // the program with a saved game must not find the game changed.
    int request = 1;
    while (request < argc && !is_help_request(argv[request]) &&
           !is_version_request(argv[request])) {
        ++request;
    }
    if (request == argc) {
        return false;
    }
    if (is_version_request(argv[request])) {
        std::printf("%s (zktools) %s\n", usage.name, ZK_VERSION);
        return true;
    }
#ifdef _WIN32
    // A Windows player knows /? and has the ZIP's README.txt, not man.
    const char *help = "/?, -?, -h, --help";
    const char *other_spellings = "/h, /help, -help";
    const int width = 18;
#else
    const char *help = "-h, --help";
    const char *other_spellings = "-help, -?, /h, /help, /?";
    const int width = 10;
#endif
    std::printf("%s", usage.about);
    if (usage.own_option != nullptr) {
        std::printf("  %-*s  %s\n", width, usage.own_option, usage.own_option_text);
    }
    std::printf("  %-*s  print this text and end (so do %s)\n", width, help, other_spellings);
    std::printf("  %-*s  print the version and end\n", width, "--version");
    std::printf("Either one, anywhere among the arguments, leaves every file alone.\n\n");
#ifdef _WIN32
    std::printf("More in README.txt beside this program.\n");
#else
    std::printf("More in the manual page: man %s\n", usage.name);
#endif
    return true;
}

bool is_own_console_window(const console_report &console) {
    return console.processes == 1 && console.input && console.output && console.error;
}

void prepare_console_streams() {
    ignore_write_signals();
    if (is_own_console_window(query_console())) {
        // Both ways out, the return from main and the fatal report's exit,
        // pass through here.
        std::atexit(wait_for_enter);
    }
}
