// Windows' own error codes told as the C library's error numbers, whose
// texts the fatal report gives, for the calls that report only through
// GetLastError.
#pragma once

// The error number for a Windows error code: a full disk as ENOSPC, a device
// gone or failing as EIO, a refusal as EACCES; EIO for any code not listed.
int errno_for_windows_error(unsigned long code);
