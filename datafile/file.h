// One game data file, reached by name, and the operations on it. Every
// operation either succeeds completely or ends the process through
// file_error with exit status 255; none hands an error back.
#pragma once

#include "stream.h"

#include <cstdint>
#include <optional>
#include <string>

struct file_status {
    std::int64_t size; // in bytes; 0 when nothing had the name
};

struct data_file {
    std::string name; // exactly as passed to create_data_file; names every report
    // What the status query at creation found name to stand for, and so what
    // is opened: name itself, or the one entry that matches it by case.
    std::string resolved_path;
    std::optional<file_stream> stream;
    // 1 when, at creation, the file did not exist or held no bytes.
    std::uint8_t absent_or_empty;
    file_status status; // as found at creation, never refreshed
};

// Records the file's status, and what the name stands for by case
// (name_posix.h); never opens, creates or changes the file. Only a file that
// does not exist counts as absent: a name that stands for anything but a
// regular file, that several files match by case, or whose status cannot be
// read ends the run with "Could not open file".
data_file *create_data_file(const char *path);

// Opens resolved_path in mode ("r+b", "r+" or "w+"); without a mode, "w+"
// when the file was absent or empty at creation, else "r+". The name is not
// looked up again. No mode translates line ends.
// What was opened must be a regular file, or the run ends as above.
void open_data_file(data_file *file, const char *mode = nullptr);

// Closes the stream, if any, and releases the record. A file that was
// written is first written out to its device, and the folder of one that a
// "w" mode created or emptied too; a failure there is the close's.
void close_data_file(data_file *file);

// Writes what was written to the file so far out to its device before
// anything later is written: a file that a power cut may find half-written
// then holds those writes whatever else it lost. On failure: "Could not
// write to file".
void write_out_file(data_file *file);

// Whole-block transfers of count bytes (1 or more) at the current position,
// which then moves on by count.
void read_from_file(data_file *file, void *buffer, std::int32_t count);
void write_to_file(data_file *file, const void *buffer, std::int32_t count);

// Absolute positioning from the start of the file.
void seek_through_file(data_file *file, std::int64_t offset);

// Prints "<name>: <message>" and "<name>: <reason>" on the error stream and
// ends the process with status 255. Without a reason, the platform's text for
// the last error it recorded is the reason.
[[noreturn]] void file_error(const data_file *file, const char *message);
[[noreturn]] void file_error(const data_file *file, const char *message, const char *reason);

// "Invalid file size", with the size found at creation and what was expected
// ("4", "at least 4608") as the reason.
[[noreturn]] void file_size_error(const data_file *file, const std::string &expected);
