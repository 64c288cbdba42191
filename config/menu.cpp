/*
 * Prints the numbered menu and turns one typed line into a choice. The line goes into a fixed
 * buffer that is neither cleared nor terminated, so its stored length travels with it and bounds
 * the parsing. Input that ends before any character becomes the choice to quit, which lets a
 * caller's loop end.
 */
#include "menu.h"

#include <cstdint>
#include <limits>

namespace {

// Names what the choice will do, not the present state: a setting that is on shows DISABLE.
const char *action_word(std::uint8_t on) {
    return on != 0 ? "DISABLE" : "ENABLE";
}

} // namespace

std::int64_t read_answer_line(std::FILE *input, answer_buffer &answer) {
    std::int64_t stored = 0;
    bool read_any = false;
    for (int character = std::getc(input); character != EOF; character = std::getc(input)) {
        read_any = true;
        // Once the buffer is full, characters are still consumed, so the tail of a long line is
        // not taken for the next answer.
        if (static_cast<std::size_t>(stored) < answer.size()) {
            answer[static_cast<std::size_t>(stored++)] = static_cast<char>(character);
        }
        if (character == '\n') {
            break;
        }
    }
    return read_any ? stored : END_OF_INPUT;
}

std::int32_t parse_choice(const answer_buffer &answer, std::int64_t length) {
    constexpr std::int64_t LARGEST = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (std::int64_t index = 0; index < length; ++index) {
        const char character = answer[static_cast<std::size_t>(index)];
        if (character < '0' || character > '9') {
            break;
        }
        value = value * 10 + (character - '0');
        // Capping after each digit keeps value at 21474836479 or less before this test, well
        // within 64 bits.
        if (value > LARGEST) {
            value = LARGEST;
        }
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t show_config_menu(std::uint8_t midi_music_on, std::uint8_t autosave_on,
                              std::uint8_t frame_limiter_on) {
    std::printf("\nZK Upgrade Configuration\n\n");
    std::printf("%d - %s the MIDI music\n", TOGGLE_MIDI_MUSIC, action_word(midi_music_on));
    std::printf("%d - %s the Autosave\n", TOGGLE_AUTOSAVE, action_word(autosave_on));
    std::printf("%d - %s the Frame Limiter\n", TOGGLE_FRAME_LIMITER, action_word(frame_limiter_on));
    std::printf("%d - Save & Quit\n", SAVE_AND_QUIT);
    std::printf("%d - Quit without Saving\n", QUIT_WITHOUT_SAVING);
    std::printf("\noption: ");
    std::fflush(stdout);

    answer_buffer answer;
    const std::int64_t length = read_answer_line(stdin, answer);
    if (length == END_OF_INPUT) {
        return QUIT_WITHOUT_SAVING;
    }
    return parse_choice(answer, length);
}
