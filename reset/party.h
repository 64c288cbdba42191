// The party file: its name, the party count and the clear.
#pragma once

#include "file.h"

#include <cstdint>

constexpr const char *PARTY_FILE_NAME = "PARTY.ZKD";

// Offset of the party count, the number of members, in the party file.
constexpr std::int64_t PARTY_COUNT_OFF = 7;

// Reads the party count, 0 to 255, and prints it where debug_output is on.
std::uint8_t read_party_count(data_file *party, bool debug_output);

// Overwrites the file with zeros over the length recorded when its record was
// made; the file keeps that length.
void clear_file(data_file *file);
