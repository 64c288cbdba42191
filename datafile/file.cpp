#include "file.h"

#include <cstdio>
#include <cstdlib>

data_file *create_data_file(const char *path) {
    auto *file = new data_file{};
    file->name = path;
    std::int64_t size = 0;
    const bool found = query_platform_file_size(path, size);
    file->status.size = found ? size : 0;
    file->absent_or_empty = (!found || size == 0) ? 1 : 0;
    return file;
}

void open_data_file(data_file *file, const char *mode) {
    if (mode == nullptr) {
        mode = file->absent_or_empty != 0 ? "w+" : "r+";
    }
    file->stream.emplace();
    if (!open_stream(*file->stream, file->name.c_str(), mode)) {
        file->stream.reset();
        file_error(file, "Could not open file");
    }
}

void close_data_file(data_file *file) {
    if (file->stream && !close_stream(*file->stream)) {
        file_error(file, "Cannot close file");
    }
    delete file;
}

void read_from_file(data_file *file, void *buffer, std::int32_t count) {
    switch (read_stream(*file->stream, buffer, count)) {
    case read_outcome::whole:
        return;
    case read_outcome::end_of_file:
        // The platform records no error for this: say what happened.
        file_error(file, "Could not read from file", "Unexpected end of file");
    case read_outcome::error:
        file_error(file, "Could not read from file");
    }
}

void write_to_file(data_file *file, const void *buffer, std::int32_t count) {
    if (!write_stream(*file->stream, buffer, count)) {
        file_error(file, "Could not write to file");
    }
}

void seek_through_file(data_file *file, std::int64_t offset) {
    if (!seek_stream(*file->stream, offset)) {
        file_error(file, "Could not seek through file");
    }
}

void file_error(const data_file *file, const char *message) {
    // Taken first: the printing below may record errors of its own.
    file_error(file, message, last_platform_error_text());
}

void file_error(const data_file *file, const char *message, const char *reason) {
    // Lines already printed on standard output come before the report.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", file->name.c_str(), message);
    std::fprintf(stderr, "%s: %s\n", file->name.c_str(), reason);
    std::exit(255);
}

void prepare_console_streams() {
    ignore_broken_pipes();
}
