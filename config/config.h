// The configuration record: the four setting bytes of "ZK.CFG", in file order.
#pragma once

#include "file.h"

#include <array>
#include <cstdint>

constexpr const char *CONFIG_FILE_NAME = "ZK.CFG";

using config_record = std::array<std::uint8_t, 4>;

constexpr int MIDI_MUSIC = 0;
constexpr int AUTOSAVE = 1;
constexpr int FRAME_LIMITER = 2;
constexpr int EGA_GRAPHICS = 3; // kept as loaded; no menu entry changes it

// MIDI music on, autosave off, frame limiter on, VGA graphics.
void set_config_defaults(config_record &record);

// 1 when the byte at index holds exactly 1, otherwise 0.
std::uint8_t get_config_flag(const config_record &record, int index);

// Stores 1 when on is non-zero, otherwise 0.
void set_config_flag(config_record &record, int index, std::uint8_t on);

// Fills record from the file, or from defaults when it is absent or empty;
// any size other than 0 or 4 bytes is fatal. An existing file stays open.
void load_config(data_file *file, config_record &record, const config_record &defaults);

// Writes the record over the file's first 4 bytes, creating the file first
// when it was absent or empty.
void save_config(data_file *file, const config_record &record);
