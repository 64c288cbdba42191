// Preloaded into zkreset and zkcfg by the fault test: counts the file
// operations on the game's data files (opens, reads, writes, writing out with
// fsync or fdatasync, and closes), and the opening and writing out of a
// folder (logged as the file "folder"), and makes the one numbered
// ZK_FAULT_AT fail with EIO. Every counted operation is logged to
// ZK_FAULT_LOG as "<number> <operation> <file>", the failed one marked, and a
// write with "at <offset> <bytes in hex>" after that, so that a test can
// replay the writes. ZK_FAULT_ERROR is the error number the failed operation
// sets (EIO when unset); 0 makes a failed read or write move nothing without
// an error. With ZK_SHORT_TRANSFERS set to N, every read and write of a game
// file moves at most N bytes, without an error, as the platform may.
// The shim defines the plain names and the 64-bit ones side by side, as the C
// library has them: built with 64-bit offsets, the plain names would be
// renamed to the 64-bit ones and collide with them. Nor may the C library's
// checked inline versions of the same functions stand beside them.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#undef _FORTIFY_SOURCE

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t MAX_DESCRIPTORS = 1024;
std::array<const char *, MAX_DESCRIPTORS> tracked_names{};
long operation_count = 0;

template <typename Function> Function real(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char *game_file_name(const char *path) {
    const char *base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    for (const char *name : {"PARTY.ZKD", "KORVALD.ZKD", "ZK.CFG"}) {
        if (std::strcmp(base, name) == 0) {
            return name;
        }
    }
    return nullptr;
}

const char *tracked(int descriptor) {
    if (descriptor < 0 || static_cast<std::size_t>(descriptor) >= MAX_DESCRIPTORS) {
        return nullptr;
    }
    // The array holds names, not integers; cppcheck misreads the element type.
    // cppcheck-suppress CastIntegerToAddressAtReturn
    return tracked_names[static_cast<std::size_t>(descriptor)];
}

// The count a transfer of a game file may move at most.
size_t shorten(size_t count) {
    const char *limit_text = std::getenv("ZK_SHORT_TRANSFERS");
    const long limit = limit_text != nullptr ? std::strtol(limit_text, nullptr, 10) : 0;
    return limit > 0 && count > static_cast<size_t>(limit) ? static_cast<size_t>(limit) : count;
}

int fault_error() {
    const char *error_text = std::getenv("ZK_FAULT_ERROR");
    return error_text != nullptr ? static_cast<int>(std::strtol(error_text, nullptr, 10)) : EIO;
}

// Fails a transfer as ZK_FAULT_ERROR asks: -1 with that error, or a count of
// 0 without one.
ssize_t fail_transfer() {
    const int error = fault_error();
    if (error == 0) {
        return 0;
    }
    errno = error;
    return -1;
}

// Counts one operation on a game file; true when it is the one to fail.
// A write logs where it goes and what it writes too, after "at".
bool count_operation(const char *operation, const char *name, long long offset = -1,
                     const void *buffer = nullptr, size_t count = 0) {
    ++operation_count;
    const char *fault_at = std::getenv("ZK_FAULT_AT");
    const bool fail = fault_at != nullptr && std::strtol(fault_at, nullptr, 10) == operation_count;
    if (const char *log_path = std::getenv("ZK_FAULT_LOG")) {
        static int log = -1;
        if (log < 0) {
            log = real<int (*)(const char *, int, ...)>("open")(
                log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
        std::string line =
            std::to_string(operation_count) + " " + operation + " " + name + (fail ? " FAULT" : "");
        if (buffer != nullptr) {
            line += " at " + std::to_string(offset) + " ";
            for (size_t index = 0; index < count; ++index) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x",
                              static_cast<const unsigned char *>(buffer)[index]);
                line += hex;
            }
        }
        line += "\n";
        if (log >= 0 && write(log, line.data(), line.size()) < 0) {
            std::abort();
        }
    }
    return fail;
}

constexpr const char *FOLDER = "folder";

int open_file(const char *real_name, const char *path, int flags, mode_t mode) {
    const char *name = (flags & O_DIRECTORY) != 0 ? FOLDER : game_file_name(path);
    if (name != nullptr && count_operation("open", name)) {
        errno = fault_error();
        return -1;
    }
    const int descriptor = real<int (*)(const char *, int, ...)>(real_name)(path, flags, mode);
    if (name != nullptr && descriptor >= 0 &&
        static_cast<std::size_t>(descriptor) < MAX_DESCRIPTORS) {
        tracked_names[static_cast<std::size_t>(descriptor)] = name;
    }
    return descriptor;
}

// Offset is off_t for the plain names and off64_t for the 64-bit ones, which
// differ on 32-bit machines.
template <typename Offset>
ssize_t read_file(const char *real_name, int descriptor, void *buffer, size_t count,
                  Offset offset) {
    const char *name = tracked(descriptor);
    if (name != nullptr && count_operation("read", name)) {
        return fail_transfer();
    }
    return real<ssize_t (*)(int, void *, size_t, Offset)>(real_name)(
        descriptor, buffer, name != nullptr ? shorten(count) : count, offset);
}

template <typename Offset>
ssize_t write_file(const char *real_name, int descriptor, const void *buffer, size_t count,
                   Offset offset) {
    const char *name = tracked(descriptor);
    const size_t moved = name != nullptr ? shorten(count) : count;
    if (name != nullptr && count_operation("write", name, offset, buffer, moved)) {
        return fail_transfer();
    }
    return real<ssize_t (*)(int, const void *, size_t, Offset)>(real_name)(descriptor, buffer,
                                                                           moved, offset);
}

int sync_file(const char *real_name, int descriptor) {
    const char *name = tracked(descriptor);
    if (name != nullptr && count_operation("sync", name)) {
        errno = fault_error();
        return -1;
    }
    return real<int (*)(int)>(real_name)(descriptor);
}

} // namespace

extern "C" {

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started just above
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return open_file("open", path, flags, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
int open64(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started just above
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return open_file("open64", path, flags, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
ssize_t pread(int descriptor, void *buffer, size_t count, off_t offset) {
    return read_file("pread", descriptor, buffer, count, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
ssize_t pread64(int descriptor, void *buffer, size_t count, off64_t offset) {
    return read_file("pread64", descriptor, buffer, count, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
ssize_t pwrite(int descriptor, const void *buffer, size_t count, off_t offset) {
    return write_file("pwrite", descriptor, buffer, count, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
ssize_t pwrite64(int descriptor, const void *buffer, size_t count, off64_t offset) {
    return write_file("pwrite64", descriptor, buffer, count, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
int fsync(int descriptor) {
    return sync_file("fsync", descriptor);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
int fdatasync(int descriptor) {
    return sync_file("fdatasync", descriptor);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names its own
int close(int descriptor) {
    const char *name = tracked(descriptor);
    if (name != nullptr) {
        tracked_names[static_cast<std::size_t>(descriptor)] = nullptr;
    }
    const int result = real<int (*)(int)>("close")(descriptor);
    // Once a folder is written out, its descriptor's close can lose nothing.
    if (name != nullptr && name != FOLDER && count_operation("close", name)) {
        errno = fault_error();
        return -1;
    }
    return result;
}

} // extern "C"
