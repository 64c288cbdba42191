// The configuration record's accessors and the reading of menu answers.
#include "config.h"
#include "menu.h"
#include "support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ConfigRecord, OnlyExactlyOneCountsAsOn) {
    config_record record = {2, 0, 1, 1};
    EXPECT_EQ(get_config_flag(record, MIDI_MUSIC), 0);
    EXPECT_EQ(get_config_flag(record, AUTOSAVE), 0);
    EXPECT_EQ(get_config_flag(record, FRAME_LIMITER), 1);
    EXPECT_EQ(get_config_flag(record, EGA_GRAPHICS), 1);
    record = {255, 1, 0, 0};
    EXPECT_EQ(get_config_flag(record, MIDI_MUSIC), 0);
    EXPECT_EQ(get_config_flag(record, AUTOSAVE), 1);
}

TEST(ConfigRecord, SetStoresOneOrZeroAndNothingElse) {
    config_record record = {2, 9, 7, 255};
    set_config_flag(record, MIDI_MUSIC, 1);
    set_config_flag(record, AUTOSAVE, 200);
    set_config_flag(record, FRAME_LIMITER, 0);
    EXPECT_EQ(record, (config_record{1, 1, 0, 255}));
}

TEST(ConfigRecord, DefaultsAreMusicOnAutosaveOffLimiterOnVga) {
    config_record record = {9, 9, 9, 9};
    set_config_defaults(record);
    EXPECT_EQ(record, (config_record{1, 0, 1, 0}));
}

// GoogleTest captures standard output by moving descriptor 1, which WASI
// cannot do.
#if GTEST_HAS_STREAM_REDIRECTION
TEST(ConfigRecord, IndexOutsideTheRecordIsReportedAndHarmless) {
    config_record record = {1, 1, 1, 1};
    for (const int index : {-1, 4, 1000}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(get_config_flag(record, index), 0);
        set_config_flag(record, index, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Index out of bounds\nIndex out of bounds\n");
    }
    EXPECT_EQ(record, (config_record{1, 1, 1, 1}));
}
#endif

// Reads every answer line of the input in turn: the choice of each, and
// END_OF_INPUT as the last entry once the input is exhausted. The input is a
// file in a scratch directory of its own rather than a tmpfile(): Windows
// names a tmpfile by the clock, so that two test processes started in the
// same millisecond can race for one name, and one of them gets none.
std::vector<std::int64_t> choices_of(const std::string &input) {
    const std::string directory = make_scratch_directory();
    const std::string path = directory + "/answers";
    write_bytes(path, bytes(input.begin(), input.end()));
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    std::vector<std::int64_t> choices;
    if (stream == nullptr) {
        ADD_FAILURE() << path << ": " << std::strerror(errno);
        remove_scratch_directory(directory);
        return choices;
    }
    answer_buffer answer;
    for (;;) {
        const std::int64_t length = read_answer_line(stream, answer);
        if (length == END_OF_INPUT) {
            choices.push_back(END_OF_INPUT);
            break;
        }
        EXPECT_LE(length, static_cast<std::int64_t>(ANSWER_BUFFER_SIZE));
        choices.push_back(parse_choice(answer, length));
    }
    std::fclose(stream);
    remove_scratch_directory(directory);
    return choices;
}

TEST(MenuAnswer, LeadingDigitsMakeTheChoice) {
    const struct {
        std::string line;
        std::int64_t choice;
    } cases[] = {
        {"1\n", 1},
        {"01\n", 1},
        {"3 and more\n", 3},
        {"12\n", 12},
        {" 2\n", 0},
        {"\t2\n", 0},
        {"+4\n", 0},
        {"-4\n", 0},
        {"x\n", 0},
        {"\n", 0},
        {"4\r\n", 4},
        {"2147483647\n", 2147483647},
        {"2147483648\n", 2147483647},
        {"99999999999999999999999\n", 2147483647},
        {"000000000000000000000000005\n", 5},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(choices_of(test.line), (std::vector<std::int64_t>{test.choice, END_OF_INPUT}));
    }
}

TEST(MenuAnswer, EndOfInput) {
    EXPECT_EQ(choices_of(""), std::vector<std::int64_t>{END_OF_INPUT});
    EXPECT_EQ(choices_of("4"), (std::vector<std::int64_t>{4, END_OF_INPUT}));
    EXPECT_EQ(choices_of("2\n3"), (std::vector<std::int64_t>{2, 3, END_OF_INPUT}));
}

TEST(MenuAnswer, OverlongLineIsDroppedPastTheBufferUpToItsNewline) {
    // The stored part is all digits and saturates; what follows the buffer,
    // here a 2, must neither be stored nor start the next answer.
    const std::string digits(ANSWER_BUFFER_SIZE, '1');
    EXPECT_EQ(choices_of(digits + "2222\n5\n"),
              (std::vector<std::int64_t>{2147483647, 5, END_OF_INPUT}));
    const std::string letters(ANSWER_BUFFER_SIZE + 100, 'x');
    EXPECT_EQ(choices_of("3" + letters + "\n4\n"), (std::vector<std::int64_t>{3, 4, END_OF_INPUT}));
}

} // namespace
