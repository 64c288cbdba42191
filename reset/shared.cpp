/*
 * Zeroes a caller's buffer byte by byte; count must not exceed its size.
 */
#include "shared.h"

void zero_fill(std::uint8_t *buffer, std::int64_t count) {
    for (std::int64_t index = 0; index < count; ++index) {
        buffer[index] = 0;
    }
}
