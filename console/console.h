// What both programs share at the console: which arguments ask for help,
// and how a run starts and ends there.
#pragma once

#include "console_platform.h"

// What a program's usage text says of it. about opens the text, ending in an
// empty line; the option lines follow, the program's own (option, or none)
// first, then help and version; then what becomes of any other argument
// (other_arguments, one sentence), and last where more is to be read.
struct program_usage {
    const char *name;
    const char *about;
    const char *own_option;
    const char *own_option_text;
    const char *other_arguments;
};

// When any argument asks for the usage text ("-h", "--help", "-?", "/?",
// "-help", "/h" or "/help") or the version ("--version"), in any letter
// case, prints what the first such argument asks for on standard output and
// returns true; the program then ends, having touched no file.
bool answer_help_or_version(int argc, char *argv[], const program_usage &usage);

// Whether the program has a console window of its own that closes when it
// ends, as Explorer gives a double-clicked program: no other process shares
// the console, and standard input, output and error are all that console.
bool is_own_console_window(const console_report &console);

// Called first by each program. A reader of standard output that goes away
// no longer ends the run, whose file work then goes on to its end; the lines
// nobody reads are lost. In a console window of its own, the program's last
// act, after a fatal report too, is to ask for Enter and wait for it, so that
// its outcome stays on the screen.
void prepare_console_streams();
