// The operating system's side of the data file module: every call the module
// makes to the platform goes through these functions, so another platform
// needs only its own implementation of this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using platform_handle = std::intptr_t;
constexpr platform_handle NO_PLATFORM_HANDLE = -1;

// A path's status query also resolves the name by case, once, where the
// file system tells case apart (name_posix.h says how); what it resolved is
// the path to open, and the open looks no further.

// What a status query found at a path, or at an open handle.
enum class file_kind {
    regular, // a regular file, reached through any links
    absent,  // nothing by that name, nor by case; also a dangling link
    directory,
    special,   // a device, FIFO or socket
    ambiguous, // no exact name, and several entries match by case
    unknown,   // the query failed for another reason; the error indicator says why
};

struct platform_status {
    file_kind kind;
    std::int64_t size; // in bytes, for a regular file; else 0
    // From a path: the path as passed, or its directory plus the one entry
    // that matches it by case. Empty from a handle.
    std::string resolved_path;
    std::vector<std::string> matches; // for ambiguous: the names, in byte order
};

platform_status query_platform_path(const char *path);
platform_status query_platform_handle(platform_handle handle);

// Opens path, exactly as given, in one of the stream modes "r", "r+", "w",
// "w+", each optionally with "b"; "w" creates the file when it is missing and
// empties it when it is there. Files are always opened untranslated, and
// never as a standard input, output or error descriptor. NO_PLATFORM_HANDLE
// on failure.
platform_handle open_platform_file(const char *path, const char *mode);

// Reads up to count bytes at offset; the number read, 0 at the end of the
// file, -1 on an error. Interrupted calls are retried.
std::int64_t read_platform_file(platform_handle handle, void *buffer, std::int64_t count,
                                std::int64_t offset);

// Writes up to count bytes at offset; the number written, -1 on an error.
std::int64_t write_platform_file(platform_handle handle, const void *buffer, std::int64_t count,
                                 std::int64_t offset);

bool close_platform_file(platform_handle handle);

// Writes what the system holds of the file out to its device, so that it
// survives a power cut or a pulled USB stick.
bool sync_platform_file(platform_handle handle);

// Writes the folder that holds path out to its device, so that a file just
// created there is found after a power cut; true where the platform has no
// such step, and where the folder may not be opened to do it.
bool sync_platform_folder(const char *path);
