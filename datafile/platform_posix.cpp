#include "platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool query_platform_file_size(const char *path, std::int64_t &size) {
    struct stat status {};
    if (stat(path, &status) != 0) {
        return false;
    }
    size = status.st_size;
    return true;
}

platform_handle open_platform_file(const char *path, const char *mode) {
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    if (mode[0] == 'r') {
        flags = update ? O_RDWR : O_RDONLY;
    } else if (mode[0] == 'w') {
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    } else {
        errno = EINVAL;
        return NO_PLATFORM_HANDLE;
    }
    int descriptor = -1;
    do {
        descriptor = open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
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
