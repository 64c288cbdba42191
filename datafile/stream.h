// A small file stream over a platform handle. Reads are served from one
// cached block of the file; writes go straight to the file (write-through) and
// keep the cached block in step; positioning only records the offset. Nothing
// is ever held back, so a write either reaches the file at once or fails; and
// the close of a stream that was written to writes the file out to its
// device first.
#pragma once

#include "platform.h"

#include <array>
#include <cstdint>
#include <limits>

constexpr std::int64_t STREAM_BLOCK_SIZE = 8192;

// No position, and no end of a transfer, lies past this offset, so that the
// arithmetic on positions, counts and blocks never overflows.
constexpr std::int64_t STREAM_POSITION_LIMIT =
    std::numeric_limits<std::int64_t>::max() - STREAM_BLOCK_SIZE;

struct file_stream {
    platform_handle handle;
    // Opened with a "w" mode, which created the file or emptied it.
    bool created_or_emptied;
    // Written since it was opened or last written out.
    bool written;
    std::int64_t position;
    // The cache holds the file's bytes from cache_offset, a multiple of the
    // block size, for cache_length bytes; fewer than a block where the file
    // ended when it was filled.
    std::int64_t cache_offset;
    std::int64_t cache_length;
    std::array<std::uint8_t, STREAM_BLOCK_SIZE> cache;
};

// How a read ended: with every byte asked for, at the end of the file before
// that, or on an error that the platform recorded.
enum class read_outcome { whole, end_of_file, error };

// Each of these succeeds whole or fails with the platform's error indicator
// telling why: as the failing call set it, EINVAL for a count of 0 or less
// or a position outside 0 to STREAM_POSITION_LIMIT, or EIO for a write that
// the platform took none of without an error.
bool open_stream(file_stream &stream, const char *path, const char *mode);
bool close_stream(file_stream &stream);
// Writes out to the device what was written since the open or the last
// write-out; nothing to do for a stream not written since.
bool sync_stream(file_stream &stream);
read_outcome read_stream(file_stream &stream, void *buffer, std::int64_t count);
bool write_stream(file_stream &stream, const void *buffer, std::int64_t count);
bool seek_stream(file_stream &stream, std::int64_t offset);
