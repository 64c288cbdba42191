// The reset program's shared flag and its party file operations.
#pragma once

#include "file.h"

#include <cstdint>

constexpr const char *PARTY_FILE_NAME = "PARTY.ZKD";
constexpr const char *MAP_FILE_NAME = "KORVALD.ZKD";

// Offset of the party count, the number of members, in the party file.
constexpr std::int64_t PARTY_COUNT_OFF = 7;

// Detail lines are printed while this is on; "-d" switches it on.
extern bool debug_output;

// Reads the party count, 0 to 255.
std::uint8_t read_party_count(data_file *party);

// Sets the first count bytes of buffer to 0; a count of 0 or less does nothing.
void zero_fill(std::uint8_t *buffer, std::int64_t count);

// Overwrites the file with zeros over the length recorded when its record was
// made; the file keeps that length.
void clear_file(data_file *file);
