#include "console.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

// Letter case as Windows ignores it, for ASCII letters only, so that no
// locale changes what an argument matches. word is in lower case.
bool is_spelled(std::string_view argument, std::string_view word) {
    const auto same = [](char typed, char wanted) {
        const char lower =
            typed >= 'A' && typed <= 'Z' ? static_cast<char>(typed - 'A' + 'a') : typed;
        return lower == wanted;
    };
    return std::equal(argument.begin(), argument.end(), word.begin(), word.end(), same);
}

// Every spelling in any letter case: a player who holds Shift, or types as
// Windows lets them, asks for help and must get it, not a reset.
bool is_help_request(const char *argument) {
    constexpr std::array<std::string_view, 7> SPELLINGS = {"-h",    "--help", "-?",   "/?",
                                                           "-help", "/h",     "/help"};
    // std::any_of over iterators: libc++ 14, the page's module's, has no ranges yet.
    return std::any_of(SPELLINGS.begin(), SPELLINGS.end(),
                       [&](std::string_view help) { return is_spelled(argument, help); });
}

bool is_version_request(const char *argument) {
    return is_spelled(argument, "--version");
}

} // namespace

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
    // A Windows player knows /?, and has the manual beside the program.
    const char *help = "/?, -?, -h, --help";
    const char *other_spellings = "/h, /help, -help";
    const int width = 18;
#else
    // Unquoted, a shell takes -? and /? for patterns of file names.
    const char *help = "-h, --help";
    const char *other_spellings = "-help, '-?', /h, /help, '/?'";
    const int width = 10;
#endif
    std::printf("%s", usage.about);
    if (usage.own_option != nullptr) {
        std::printf("  %-*s  %s\n", width, usage.own_option, usage.own_option_text);
    }
    std::printf("  %-*s  print this text and end (so do %s)\n", width, help, other_spellings);
    std::printf("  %-*s  print the version and end\n", width, "--version");
    std::printf("Either one, in any letter case and anywhere among the arguments, leaves\n"
                "every file alone.\n%s\n\n",
                usage.other_arguments);
    // Where each download puts the manual: the ZIP and the Linux archives
    // as text beside the programs, an installed build where man finds it.
#if defined(_WIN32)
    std::printf("More in %s.txt and README.txt beside this program.\n", usage.name);
#elif ZK_MANUAL_BESIDE
    std::printf("More in %s.txt beside this program (or: man ./%s.6).\n", usage.name, usage.name);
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
