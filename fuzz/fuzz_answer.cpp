// One answer line of arbitrary bytes: what is stored, the choice it makes,
// and where the next answer starts.
#include "menu.h"
#include "scratch.h"

#include <algorithm>
#include <memory>

// Replays the input through a temporary stream and checks each result against one worked out here
// from the raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::FILE *input = std::tmpfile();
    require(input != nullptr, "a scratch stream opens");
    std::fwrite(data, 1, size, input);
    // A stream must be repositioned between writing and reading; this also puts the first read at
    // byte 0.
    std::rewind(input);

    // On the heap, so that a store past its end is caught at once.
    auto answer = std::make_unique<answer_buffer>();
    const std::int64_t length = read_answer_line(input, *answer);

    const std::uint8_t *newline = std::find(data, data + size, '\n');
    // The newline counts as part of the line: "12\n7" gives 3, while "12" without one gives the
    // whole size, 2.
    const std::size_t line_length = newline == data + size ? size : newline - data + 1;
    if (size == 0) {
        require(length == END_OF_INPUT, "an empty input has no answer");
        std::fclose(input);
        return 0;
    }
    require(length == static_cast<std::int64_t>(std::min(line_length, ANSWER_BUFFER_SIZE)),
            "the line is stored up to the buffer's size");
    require(
        std::equal(answer->begin(), answer->begin() + length, reinterpret_cast<const char *>(data)),
        "the stored characters are the line's first ones");

    std::int64_t expected = 0;
    // For "12\n7" the loop stops at the newline with 12. Capping at every digit keeps the product
    // far inside 64 bits, however many digits follow.
    for (std::int64_t index = 0; index < length && data[index] >= '0' && data[index] <= '9';
         ++index) {
        expected = std::min<std::int64_t>(expected * 10 + (data[index] - '0'), 2147483647);
    }
    require(parse_choice(*answer, length) == expected,
            "the choice is the leading digits, at most 2147483647, or 0");

    // A line longer than the buffer was stored cut, yet this read must start after its newline,
    // not at the leftover characters.
    const std::int64_t next = read_answer_line(input, *answer);
    if (line_length == size) {
        require(next == END_OF_INPUT, "nothing follows the last line");
    } else {
        require(next > 0 && (*answer)[0] == static_cast<char>(data[line_length]),
                "the next answer starts after the newline");
    }
    std::fclose(input);
    return 0;
}
