// Windows' error codes, as the data file module tells them in its reports.
#include "platform.h"
#include "support.h"
#include "windows_error.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// A write-out on Windows reports through GetLastError: a full disk, a device
// gone and a refusal each keep their own reason in the report.
TEST(WindowsErrors, EachCodeIsToldByItsErrorNumber) {
    const struct {
        unsigned long code;
        int error;
    } cases[] = {{ERROR_DISK_FULL, ENOSPC},
                 {ERROR_HANDLE_DISK_FULL, ENOSPC},
                 {ERROR_NOT_READY, EIO},
                 {ERROR_DEV_NOT_EXIST, EIO},
                 {ERROR_DEVICE_NOT_CONNECTED, EIO},
                 {ERROR_GEN_FAILURE, EIO},
                 {ERROR_WRITE_FAULT, EIO},
                 {ERROR_ACCESS_DENIED, EACCES},
                 {ERROR_SHARING_VIOLATION, EACCES},
                 {ERROR_LOCK_VIOLATION, EACCES},
                 {ERROR_WRITE_PROTECT, EROFS},
                 {ERROR_INVALID_HANDLE, EBADF},
                 {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
                 {ERROR_OUTOFMEMORY, ENOMEM},
                 {ERROR_INVALID_PARAMETER, EIO}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.code);
        EXPECT_EQ(errno_for_windows_error(test.code), test.error);
    }
    EXPECT_EQ(error_text(errno_for_windows_error(ERROR_DISK_FULL)), "No space left on device");
}

// A write-out that Windows itself refuses, for real: a handle opened without
// the right to write cannot be flushed, and the report gives that refusal,
// not the C runtime's EBADF.
TEST(WindowsErrors, AFailedWriteOutKeepsWindowsOwnReason) {
    const std::string directory = make_scratch_directory();
    const std::string path = directory + "/PARTY.ZKD";
    write_bytes(path, bytes(8, 0x11));
    const platform_handle handle = open_platform_file(path.c_str(), "rb");
    ASSERT_NE(handle, NO_PLATFORM_HANDLE);
    errno = 0;
    EXPECT_FALSE(sync_platform_file(handle));
    EXPECT_EQ(error_text(errno), error_text(EACCES));
    EXPECT_TRUE(close_platform_file(handle));
    EXPECT_EQ(read_bytes(path), bytes(8, 0x11));
    remove_scratch_directory(directory);
}

} // namespace
