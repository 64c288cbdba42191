#include "console_platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void ignore_write_signals() {
    // Windows has no such signals: such a write fails by itself.
}

namespace {

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

console_report query_console() {
    // The count alone is wanted: a list too short for every process still
    // reports how many there are.
    DWORD processes[4];
    const DWORD count = GetConsoleProcessList(processes, 4);
    return {static_cast<std::uint32_t>(count), is_console(STD_INPUT_HANDLE),
            is_console(STD_OUTPUT_HANDLE), is_console(STD_ERROR_HANDLE)};
}
