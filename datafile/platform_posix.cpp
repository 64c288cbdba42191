#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Built with 64-bit offsets and times on every machine, so that a large file,
// a file dated past 2038 or a large inode number is no failure on 32-bit ones.
static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide");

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

// The entries of path's directory that match its last part ignoring ASCII
// case and name something, as paths, sorted by byte value; none when the
// exact name is listed after all. Called only after a call on path failed
// with ENOENT, which errno still says afterwards.
std::vector<std::string> find_case_matches(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const std::string directory = slash != nullptr ? std::string(path, slash + 1) : std::string();
    const char *wanted = slash != nullptr ? slash + 1 : path;
    std::vector<std::string> matches;
    if (DIR *listing = opendir(directory.empty() ? "." : directory.c_str())) {
        // readdir_r is deprecated: readdir is safe on a stream of one's own.
        // cppcheck-suppress readdirCalled
        while (const dirent *entry = readdir(listing)) {
            if (std::strcmp(entry->d_name, wanted) == 0) {
                matches.clear();
                break;
            }
            if (!equal_ignoring_ascii_case(entry->d_name, wanted)) {
                continue;
            }
            // A dangling link matches only by its name: it names no file.
            struct stat status {};
            const std::string candidate = directory + entry->d_name;
            if (stat(candidate.c_str(), &status) == 0 || errno != ENOENT) {
                matches.push_back(candidate);
            }
        }
        closedir(listing);
    }
    std::sort(matches.begin(), matches.end());
    errno = ENOENT;
    return matches;
}

platform_status describe(const struct stat &status) {
    if (S_ISREG(status.st_mode)) {
        return {file_kind::regular, status.st_size, {}};
    }
    return {S_ISDIR(status.st_mode) ? file_kind::directory : file_kind::special, 0, {}};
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
    // F_DUPFD says EINVAL when no descriptor above 2 is allowed at all.
    const int error = errno == EINVAL ? EMFILE : errno;
    close(descriptor);
    errno = error;
    return moved;
}

} // namespace

platform_status query_platform_path(const char *path) {
    struct stat status {};
    if (stat(path, &status) == 0) {
        return describe(status);
    }
    if (errno != ENOENT) {
        return {file_kind::unknown, 0, {}};
    }
    std::vector<std::string> matches = find_case_matches(path);
    if (matches.empty()) {
        return {file_kind::absent, 0, {}};
    }
    if (matches.size() > 1) {
        for (std::string &match : matches) {
            match.erase(0, match.rfind('/') + 1);
        }
        return {file_kind::ambiguous, 0, matches};
    }
    if (stat(matches.front().c_str(), &status) != 0) {
        return {errno == ENOENT ? file_kind::absent : file_kind::unknown, 0, {}};
    }
    return describe(status);
}

platform_status query_platform_handle(platform_handle handle) {
    struct stat status {};
    if (fstat(static_cast<int>(handle), &status) != 0) {
        return {file_kind::unknown, 0, {}};
    }
    return describe(status);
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
    // found before a second file is made beside it; where several differ,
    // none is taken and none is made.
    int descriptor = open_retrying(path, flags);
    if (descriptor < 0 && errno == ENOENT) {
        const std::vector<std::string> matches = find_case_matches(path);
        if (matches.size() == 1) {
            descriptor = open_retrying(matches.front().c_str(), flags);
        } else if (matches.empty() && create) {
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

const char *directory_error_text() {
    return std::strerror(EISDIR);
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

console_report query_console() {
    // A terminal here belongs to the shell or the emulator that started the
    // program, and stays when it ends.
    return {0, false, false, false};
}
