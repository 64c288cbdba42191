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
