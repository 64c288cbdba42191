#include "console.h"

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

} // namespace

bool is_help_request(const char *argument) {
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0 ||
           std::strcmp(argument, "/?") == 0 || std::strcmp(argument, "-?") == 0;
}

bool answer_help_or_version(int argc, char *argv[], const program_usage &usage) {
    if (argc != 2) {
        return false;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (zktools) %s\n", usage.name, ZK_VERSION);
        return true;
    }
    if (!is_help_request(argv[1])) {
        return false;
    }
#ifdef _WIN32
    // A Windows player knows /? and has the ZIP's README.txt, not man.
    const char *help = "/?, -?, -h, --help";
    const int width = 18;
#else
    const char *help = "-h, --help";
    const int width = 10;
#endif
    std::printf("%s", usage.about);
    if (usage.own_option != nullptr) {
        std::printf("  %-*s  %s\n", width, usage.own_option, usage.own_option_text);
    }
    std::printf("  %-*s  print this text and end\n", width, help);
    std::printf("  %-*s  print the version and end\n\n", width, "--version");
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
