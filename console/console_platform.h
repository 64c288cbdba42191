// The operating system's side of the console: every call the console code
// makes to the platform goes through these functions, as the data file
// module's platform layer does for files.
#pragma once

#include <cstdint>

// Writing to a pipe or socket whose reader has gone, or past the file size
// limit (ulimit -f), fails with an error instead of ending the process.
void ignore_write_signals();

// What the platform says of the process's console: how many processes share
// it (0 without one), and which standard streams are that console rather
// than a file, a pipe or a device. POSIX reports no console.
struct console_report {
    std::uint32_t processes;
    bool input;
    bool output;
    bool error;
};
console_report query_console();
