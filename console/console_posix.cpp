#include "console_platform.h"

#ifndef __wasi__
#include <csignal>
#endif

// WASI has no signals: a write there fails with an error instead.
void ignore_write_signals() {
#ifndef __wasi__
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

console_report query_console() {
    // A terminal here belongs to the shell or the emulator that started the
    // program, and stays when it ends.
    return {0, false, false, false};
}
