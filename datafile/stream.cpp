#include "stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Whether count bytes at position make a transfer the stream can take.
bool is_transfer_in_range(std::int64_t position, std::int64_t count) {
    return count > 0 && count <= STREAM_POSITION_LIMIT - position;
}

// Reads into buffer, which has room for capacity bytes, at offset until at
// least `needed` bytes have arrived or the file ends: one platform read where
// the file holds what is asked for. Returns how many bytes arrived, or -1 on
// an error.
std::int64_t read_at_least(platform_handle handle, std::uint8_t *buffer, std::int64_t needed,
                           std::int64_t capacity, std::int64_t offset) {
    std::int64_t total = 0;
    while (total < needed) {
        const std::int64_t done =
            read_platform_file(handle, buffer + total, capacity - total, offset + total);
        if (done < 0) {
            return -1;
        }
        if (done == 0) {
            break;
        }
        total += done;
    }
    return total;
}

bool is_cached(const file_stream &stream, std::int64_t offset, std::int64_t count) {
    return offset >= stream.cache_offset &&
           offset + count <= stream.cache_offset + stream.cache_length;
}

// Fills the cache with the block at block_offset, reading on only until it
// holds the block's first `needed` bytes or the file ends. What it already
// holds of that block is kept and read on from, so that a platform handing
// out fewer bytes than asked costs reads in proportion to the block, not to
// the square of it.
bool refill_cache(file_stream &stream, std::int64_t block_offset, std::int64_t needed) {
    const std::int64_t kept = stream.cache_offset == block_offset ? stream.cache_length : 0;
    stream.cache_offset = block_offset;
    stream.cache_length = kept;
    const std::int64_t length =
        read_at_least(stream.handle, stream.cache.data() + kept, needed - kept,
                      STREAM_BLOCK_SIZE - kept, block_offset + kept);
    if (length < 0) {
        return false;
    }
    stream.cache_length = kept + length;
    return true;
}

// Copies what was just written into the cached block. Written bytes that join
// on to the cached ones extend them, as the file itself grew; bytes beyond a
// gap are left out, so the cache never claims what it has not seen.
void update_cache(file_stream &stream, const std::uint8_t *bytes, std::int64_t offset,
                  std::int64_t count) {
    const std::int64_t cache_end = stream.cache_offset + stream.cache_length;
    const std::int64_t first = std::max(offset, stream.cache_offset);
    const std::int64_t last = std::min(offset + count, stream.cache_offset + STREAM_BLOCK_SIZE);
    if (first >= last || first > cache_end) {
        return;
    }
    std::memcpy(stream.cache.data() + (first - stream.cache_offset), bytes + (first - offset),
                static_cast<std::size_t>(last - first));
    stream.cache_length = std::max(stream.cache_length, last - stream.cache_offset);
}

} // namespace

bool open_stream(file_stream &stream, const char *path, const char *mode) {
    stream.handle = open_platform_file(path, mode);
    stream.created_or_emptied = mode[0] == 'w';
    stream.written = false;
    stream.position = 0;
    stream.cache_offset = 0;
    stream.cache_length = 0;
    return stream.handle != NO_PLATFORM_HANDLE;
}

bool close_stream(file_stream &stream) {
    // One that cannot be written out stays open: the caller ends the run.
    if (!sync_stream(stream)) {
        return false;
    }
    const bool closed = close_platform_file(stream.handle);
    stream.handle = NO_PLATFORM_HANDLE;
    return closed;
}

bool sync_stream(file_stream &stream) {
    if (!stream.written) {
        return true;
    }
    if (!sync_platform_file(stream.handle)) {
        return false;
    }
    stream.written = false;
    return true;
}

read_outcome read_stream(file_stream &stream, void *buffer, std::int64_t count) {
    if (!is_transfer_in_range(stream.position, count)) {
        errno = EINVAL;
        return read_outcome::error;
    }
    auto *bytes = static_cast<std::uint8_t *>(buffer);
    const std::int64_t block_offset = stream.position - stream.position % STREAM_BLOCK_SIZE;
    const bool fits_one_block = stream.position + count <= block_offset + STREAM_BLOCK_SIZE;
    if (fits_one_block) {
        if (!is_cached(stream, stream.position, count) &&
            !refill_cache(stream, block_offset, stream.position + count - block_offset)) {
            return read_outcome::error;
        }
        // A block just read that still lacks bytes asked for ends too soon.
        if (!is_cached(stream, stream.position, count)) {
            return read_outcome::end_of_file;
        }
        std::memcpy(bytes, stream.cache.data() + (stream.position - stream.cache_offset),
                    static_cast<std::size_t>(count));
    } else {
        const std::int64_t done =
            read_at_least(stream.handle, bytes, count, count, stream.position);
        if (done < 0) {
            return read_outcome::error;
        }
        if (done < count) {
            return read_outcome::end_of_file;
        }
    }
    stream.position += count;
    return read_outcome::whole;
}

bool write_stream(file_stream &stream, const void *buffer, std::int64_t count) {
    if (!is_transfer_in_range(stream.position, count)) {
        errno = EINVAL;
        return false;
    }
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    std::int64_t total = 0;
    while (total < count) {
        const std::int64_t done = write_platform_file(stream.handle, bytes + total, count - total,
                                                      stream.position + total);
        if (done <= 0) {
            if (done == 0) {
                // Nothing taken, and no error recorded to say why.
                errno = EIO;
            }
            // The caller ends the run: the cache is never read again.
            return false;
        }
        stream.written = true;
        total += done;
    }
    update_cache(stream, bytes, stream.position, count);
    stream.position += count;
    return true;
}

bool seek_stream(file_stream &stream, std::int64_t offset) {
    if (offset < 0 || offset > STREAM_POSITION_LIMIT) {
        errno = EINVAL;
        return false;
    }
    stream.position = offset;
    return true;
}
