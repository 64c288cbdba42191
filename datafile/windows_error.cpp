#include "windows_error.h"

#include <cerrno>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int errno_for_windows_error(unsigned long code) {
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        // A device that is not ready, gone, pulled or failing, and anything
        // else that a write-out meets, is an input or output error.
        return EIO;
    }
}
