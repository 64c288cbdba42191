// What both programs share at the console, on its own.
#include "console.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// A double-clicked program has a console of its own that closes with it;
// at a prompt the shell shares the console, and a redirected stream means
// someone else reads or writes it.
TEST(ConsoleWindow, OnlyAConsoleOfItsOwnOnAllThreeStreamsIsHeldOpen) {
    for (const std::uint32_t processes : {0U, 1U, 2U, 3U}) {
        for (int consoles = 0; consoles < 8; ++consoles) {
            const console_report console{processes, (consoles & 1) != 0, (consoles & 2) != 0,
                                         (consoles & 4) != 0};
            SCOPED_TRACE(testing::Message()
                         << processes << " processes, input " << console.input << ", output "
                         << console.output << ", error " << console.error);
            EXPECT_EQ(is_own_console_window(console), processes == 1 && consoles == 7);
        }
    }
}

} // namespace
