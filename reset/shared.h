// What the reset program's party and map steps share: the switch for detail
// lines and the zeroing of a work buffer.
#pragma once

#include <cstdint>

// Detail lines are printed while this is on; "-d" switches it on.
extern bool debug_output;

// Sets the first count bytes of buffer to 0; a count of 0 or less does nothing.
void zero_fill(std::uint8_t *buffer, std::int64_t count);
