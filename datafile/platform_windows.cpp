#include "platform.h"

#include "windows_error.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The C runtime's descriptors with 64-bit sizes and offsets; every file is
// opened in binary mode, so no byte is ever translated. Windows' file systems
// ignore letter case themselves, and the runtime keeps descriptors 0, 1 and 2
// for the console whether or not the caller passed handles for them, so
// neither needs anything here.

namespace {

platform_status describe(const struct _stat64 &status, const char *resolved_path) {
    if ((status.st_mode & _S_IFMT) == _S_IFREG) {
        return {file_kind::regular, status.st_size, resolved_path, {}};
    }
    return {(status.st_mode & _S_IFMT) == _S_IFDIR ? file_kind::directory : file_kind::special,
            0,
            resolved_path,
            {}};
}

} // namespace

platform_status query_platform_path(const char *path) {
    struct _stat64 status {};
    if (_stat64(path, &status) != 0) {
        return {errno == ENOENT ? file_kind::absent : file_kind::unknown, 0, path, {}};
    }
    return describe(status, path);
}

platform_status query_platform_handle(platform_handle handle) {
    struct _stat64 status {};
    if (_fstat64(static_cast<int>(handle), &status) != 0) {
        return {file_kind::unknown, 0, {}, {}};
    }
    return describe(status, "");
}

platform_handle open_platform_file(const char *path, const char *mode) {
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = _O_BINARY | _O_NOINHERIT;
    if (mode[0] == 'r') {
        flags |= update ? _O_RDWR : _O_RDONLY;
    } else if (mode[0] == 'w') {
        flags |= (update ? _O_RDWR : _O_WRONLY) | _O_CREAT | _O_TRUNC;
    } else {
        errno = EINVAL;
        return NO_PLATFORM_HANDLE;
    }
    int descriptor = -1;
    if (_sopen_s(&descriptor, path, flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) {
        return NO_PLATFORM_HANDLE;
    }
    return descriptor;
}

namespace {

unsigned clamp_count(std::int64_t count) {
    return static_cast<unsigned>(count < INT_MAX ? count : INT_MAX);
}

bool position_at(platform_handle handle, std::int64_t offset) {
    return _lseeki64(static_cast<int>(handle), offset, SEEK_SET) == offset;
}

} // namespace

std::int64_t read_platform_file(platform_handle handle, void *buffer, std::int64_t count,
                                std::int64_t offset) {
    if (!position_at(handle, offset)) {
        return -1;
    }
    return _read(static_cast<int>(handle), buffer, clamp_count(count));
}

std::int64_t write_platform_file(platform_handle handle, const void *buffer, std::int64_t count,
                                 std::int64_t offset) {
    if (!position_at(handle, offset)) {
        return -1;
    }
    return _write(static_cast<int>(handle), buffer, clamp_count(count));
}

bool close_platform_file(platform_handle handle) {
    return _close(static_cast<int>(handle)) == 0;
}

bool sync_platform_file(platform_handle handle) {
    // _commit says EBADF for every failure: the system's own reason is
    // wanted, a full disk or a pulled stick among them.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime hands handles out as integers
    auto *const file = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(handle)));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    if (FlushFileBuffers(file) == 0) {
        errno = errno_for_windows_error(GetLastError());
        return false;
    }
    return true;
}

bool sync_platform_folder(const char * /*path*/) {
    // Windows has no call that writes out a folder alone.
    return true;
}
