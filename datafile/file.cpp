#include "file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the run unless the status found is that of a regular file, or of no
// file at all: nothing but a regular file is ever read or written as a game
// file, and a status that could not be read says nothing about the file.
void refuse_unless_usable(const data_file *file, const platform_status &found) {
    switch (found.kind) {
    case file_kind::regular:
    case file_kind::absent:
        return;
    case file_kind::directory:
        file_error(file, "Could not open file", std::strerror(EISDIR));
    case file_kind::special:
        file_error(file, "Could not open file", "Not a regular file");
    case file_kind::ambiguous: {
        std::string reason =
            std::to_string(found.matches.size()) + " files match this name ignoring case: ";
        for (std::size_t index = 0; index < found.matches.size(); ++index) {
            reason += (index == 0 ? "" : ", ") + found.matches[index];
        }
        file_error(file, "Could not open file", reason.c_str());
    }
    case file_kind::unknown:
        file_error(file, "Could not open file");
    }
}

} // namespace

data_file *create_data_file(const char *path) {
    auto *file = new data_file{};
    file->name = path;
    const platform_status found = query_platform_path(path);
    refuse_unless_usable(file, found);
    file->resolved_path = found.resolved_path;
    file->status.size = found.size;
    file->absent_or_empty = found.kind == file_kind::absent || found.size == 0 ? 1 : 0;
    return file;
}

void open_data_file(data_file *file, const char *mode) {
    if (mode == nullptr) {
        mode = file->absent_or_empty != 0 ? "w+" : "r+";
    }
    file->stream.emplace();
    if (!open_stream(*file->stream, file->resolved_path.c_str(), mode)) {
        file->stream.reset();
        file_error(file, "Could not open file");
    }
    // What was opened is what gets written: the name may have changed since
    // its status was taken.
    refuse_unless_usable(file, query_platform_handle(file->stream->handle));
}

void close_data_file(data_file *file) {
    if (file->stream) {
        // A file made new is only found after a power cut once its folder's
        // entry for it is on the device too.
        const bool made_new = file->stream->created_or_emptied;
        if (!close_stream(*file->stream) ||
            (made_new && !sync_platform_folder(file->resolved_path.c_str()))) {
            file_error(file, "Cannot close file");
        }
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

void write_out_file(data_file *file) {
    if (!sync_stream(*file->stream)) {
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
    file_error(file, message, std::strerror(errno));
}

void file_error(const data_file *file, const char *message, const char *reason) {
    // Lines already printed on standard output come before the report.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", file->name.c_str(), message);
    std::fprintf(stderr, "%s: %s\n", file->name.c_str(), reason);
    std::exit(255);
}

void file_size_error(const data_file *file, const std::string &expected) {
    const std::int64_t size = file->status.size;
    const std::string reason = "File holds " + std::to_string(size) +
                               (size == 1 ? " byte" : " bytes") + ", expected " + expected;
    file_error(file, "Invalid file size", reason.c_str());
}
