#include "platform.h"

#include "name_posix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Built with 64-bit offsets and times on every machine, so that a large file,
// a file dated past 2038 or a large inode number is no failure on 32-bit ones.
static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide");

namespace {

platform_status describe(const struct stat &status, const std::string &resolved_path) {
    if (S_ISREG(status.st_mode)) {
        return {file_kind::regular, status.st_size, resolved_path, {}};
    }
    return {
        S_ISDIR(status.st_mode) ? file_kind::directory : file_kind::special, 0, resolved_path, {}};
}

int open_retrying(const char *path, int flags) {
    int descriptor = -1;
    do {
        descriptor = open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// A standard descriptor that the caller left closed is the lowest free one,
// and whatever the program prints there would land in the game file. WASI
// gives a program its standard streams always, and no F_DUPFD.
int move_above_standard_descriptors(int descriptor) {
#ifdef __wasi__
    return descriptor;
#else
    if (descriptor < 0 || descriptor > STDERR_FILENO) {
        return descriptor;
    }
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // F_DUPFD says EINVAL when no descriptor above 2 is allowed at all.
    const int error = errno == EINVAL ? EMFILE : errno;
    close(descriptor);
    errno = error;
    return moved;
#endif
}

} // namespace

platform_status query_platform_path(const char *path) {
    resolved_name name = resolve_name(path);
    if (name.matches.size() > 1) {
        return {file_kind::ambiguous, 0, path, std::move(name.matches)};
    }
    if (name.error != 0) {
        errno = name.error;
        return {name.error == ENOENT ? file_kind::absent : file_kind::unknown, 0, name.path, {}};
    }
    return describe(name.status, name.path);
}

platform_status query_platform_handle(platform_handle handle) {
    struct stat status {};
    if (fstat(static_cast<int>(handle), &status) != 0) {
        return {file_kind::unknown, 0, {}, {}};
    }
    return describe(status, {});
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
    const int descriptor = move_above_standard_descriptors(open_retrying(path, flags));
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

bool sync_platform_file(platform_handle handle) {
    int result = -1;
    do {
        result = fsync(static_cast<int>(handle));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool sync_platform_folder(const char *path) {
    const std::string folder = folder_of(path);
    const int descriptor =
        open_retrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that may be written but not read cannot be opened to write it
    // out: the file itself is on the device, and nothing more can be done.
    if (descriptor < 0) {
        return errno == EACCES || errno == EPERM;
    }
    // Some file systems cannot write a folder out by itself and say EINVAL:
    // there its entries go out with the files, and nothing more can be done.
    const bool synced = sync_platform_file(descriptor) || errno == EINVAL;
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}
