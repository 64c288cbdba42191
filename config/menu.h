// The numbered menu of zkcfg and the reading of its answer lines.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

constexpr std::int32_t TOGGLE_MIDI_MUSIC = 1;
constexpr std::int32_t TOGGLE_AUTOSAVE = 2;
constexpr std::int32_t TOGGLE_FRAME_LIMITER = 3;
constexpr std::int32_t SAVE_AND_QUIT = 4;
constexpr std::int32_t QUIT_WITHOUT_SAVING = 5;

constexpr std::size_t ANSWER_BUFFER_SIZE = 16384;
using answer_buffer = std::array<char, ANSWER_BUFFER_SIZE>;

// Marks an input that ended before a single character of the answer.
constexpr std::int64_t END_OF_INPUT = -1;

// Reads one line from input, newline included, storing at most the buffer's
// size; the rest of a longer line is read and dropped. Returns the number of
// characters stored, or END_OF_INPUT. A last line without a newline counts.
std::int64_t read_answer_line(std::FILE *input, answer_buffer &answer);

// The decimal number that the answer starts with, at most 2147483647; 0 when
// it does not start with a digit.
std::int32_t parse_choice(const answer_buffer &answer, std::int64_t length);

// Prints the menu, reads one answer from standard input and returns the
// choice; QUIT_WITHOUT_SAVING once the input is exhausted.
std::int32_t show_config_menu(std::uint8_t midi_music_on, std::uint8_t autosave_on,
                              std::uint8_t frame_limiter_on);
