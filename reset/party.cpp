#include "party.h"
#include "shared.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The zeros go out in pieces of this size, so memory stays bounded whatever
// the length of the file.
constexpr std::int64_t CLEAR_PIECE_SIZE = std::int64_t{1024} * 1024;

} // namespace

std::uint8_t read_party_count(data_file *party, bool debug_output) {
    std::uint8_t count = 0;
    seek_through_file(party, PARTY_COUNT_OFF);
    read_from_file(party, &count, 1);
    if (debug_output) {
        std::printf("Number of party members = %d\n", count);
    }
    return count;
}

void clear_file(data_file *file) {
    const std::int64_t size = file->status.size;
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(std::min(size, CLEAR_PIECE_SIZE)));
    zero_fill(zeros.data(), static_cast<std::int64_t>(zeros.size()));
    seek_through_file(file, 0);
    // One seek is enough, since each write moves the position on; an empty file skips the loop, as
    // a zero-byte write is fatal.
    for (std::int64_t done = 0; done < size;) {
        // The last piece is cut to the remainder: 2.5 MiB goes out as 1, 1 and 0.5.
        const std::int64_t piece = std::min(size - done, CLEAR_PIECE_SIZE);
        write_to_file(file, zeros.data(), static_cast<std::int32_t>(piece));
        done += piece;
    }
}
