// What the reset program's party and map steps share: the zeroing of a work
// buffer. Each step that prints detail lines is handed debug_output, on when
// "-d" was given, by the driver.
#pragma once

#include <cstdint>

// Sets the first count bytes of buffer to 0; a count of 0 or less does nothing.
void zero_fill(std::uint8_t *buffer, std::int64_t count);
