#include "console_platform.h"

#include <csignal>

void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

console_report query_console() {
    // A terminal here belongs to the shell or the emulator that started the
    // program, and stays when it ends.
    return {0, false, false, false};
}
