#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool equal_ignoring_ascii_case(const char *left, const char *right) {
    const auto lower = [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                    : character;
    };
    for (; *left != '\0' && *right != '\0'; ++left, ++right) {
        if (lower(*left) != lower(*right)) {
            return false;
        }
    }
    return *left == *right;
}

// The path of the one entry in path's directory whose name matches path's
// last part ignoring ASCII case; empty when there is none, when several
// match, or when the exact name is there after all. Called only after a
// call on path failed with ENOENT, which errno still says afterwards.
std::string find_case_match(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const std::string directory = slash != nullptr ? std::string(path, slash + 1) : std::string();
    const char *wanted = slash != nullptr ? slash + 1 : path;
    std::string match;
    int matches = 0;
    if (DIR *listing = opendir(directory.empty() ? "." : directory.c_str())) {
        // readdir_r is deprecated: readdir is safe on a stream of one's own.
        // cppcheck-suppress readdirCalled
        while (const dirent *entry = readdir(listing)) {
            if (std::strcmp(entry->d_name, wanted) == 0) {
                matches = 0;
                break;
            }
            if (equal_ignoring_ascii_case(entry->d_name, wanted)) {
                ++matches;
                match = entry->d_name;
            }
        }
        closedir(listing);
    }
    errno = ENOENT;
    return matches == 1 ? directory + match : std::string();
}

int open_retrying(const char *path, int flags) {
    int descriptor = -1;
    do {
        descriptor = open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// A standard descriptor that the caller left closed is the lowest free one,
// and whatever the program prints there would land in the game file.
int move_above_standard_descriptors(int descriptor) {
    if (descriptor < 0 || descriptor > STDERR_FILENO) {
        return descriptor;
    }
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(descriptor);
    errno = error;
    return moved;
}

} // namespace

bool query_platform_file_size(const char *path, std::int64_t &size) {
    struct stat status {};
    if (stat(path, &status) != 0) {
        const std::string match = errno == ENOENT ? find_case_match(path) : std::string();
        if (match.empty() || stat(match.c_str(), &status) != 0) {
            return false;
        }
    }
    size = status.st_size;
    return true;
}

platform_handle open_platform_file(const char *path, const char *mode) {
    const bool update = std::strchr(mode, '+') != nullptr;
    const bool create = mode[0] == 'w';
    int flags = 0;
    if (mode[0] == 'r') {
        flags = update ? O_RDWR : O_RDONLY;
    } else if (create) {
        flags = (update ? O_RDWR : O_WRONLY) | O_TRUNC;
    } else {
        errno = EINVAL;
        return NO_PLATFORM_HANDLE;
    }
    // Without O_CREAT first, so that an entry that differs only in case is
    // found before a second file is made beside it.
    int descriptor = open_retrying(path, flags);
    if (descriptor < 0 && errno == ENOENT) {
        const std::string match = find_case_match(path);
        if (!match.empty()) {
            descriptor = open_retrying(match.c_str(), flags);
        } else if (create) {
            descriptor = open_retrying(path, flags | O_CREAT);
        }
    }
    descriptor = move_above_standard_descriptors(descriptor);
    return descriptor < 0 ? NO_PLATFORM_HANDLE : descriptor;
}

std::int64_t read_platform_file(platform_handle handle, void *buffer, std::int64_t count,
                                std::int64_t offset) {
    ssize_t done = -1;
    do {
        done = pread(static_cast<int>(handle), buffer, static_cast<size_t>(count), offset);
    } while (done < 0 && errno == EINTR);
    return done;
}

std::int64_t write_platform_file(platform_handle handle, const void *buffer, std::int64_t count,
                                 std::int64_t offset) {
    ssize_t done = -1;
    do {
        done = pwrite(static_cast<int>(handle), buffer, static_cast<size_t>(count), offset);
    } while (done < 0 && errno == EINTR);
    return done;
}

bool close_platform_file(platform_handle handle) {
    // A close interrupted on Linux has released the descriptor all the same,
    // so it is not retried.
    return close(static_cast<int>(handle)) == 0;
}

const char *last_platform_error_text() {
    return std::strerror(errno);
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}
