// The guards of the test support itself: a program under test that hangs or
// floods its output is killed, and the test says which. They run the POSIX
// programs sleep and yes, so not on Windows.
#include "support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

class RunProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        directory = make_scratch_directory();
    }
    void TearDown() override {
        remove_scratch_directory(directory);
    }
    std::string directory;
};

TEST_F(RunProgramTest, AProgramPastItsTimeLimitIsKilled) {
    run_options options;
    options.arguments = {"60"};
    options.time_limit = std::chrono::seconds(1);
    options.host_program = true;
    run_result result{};
    EXPECT_NONFATAL_FAILURE(result = run_program("sleep", directory, options),
                            "ran past its time limit of 1 s and was killed");
    EXPECT_EQ(result.status, -1);
}

TEST_F(RunProgramTest, AProgramThatFloodsItsOutputIsKilled) {
    run_options options;
    options.host_program = true;
    run_result result{};
    EXPECT_NONFATAL_FAILURE(result = run_program("yes", directory, options),
                            "printed more than 16777216 bytes and was killed");
    EXPECT_EQ(result.status, -1);
    EXPECT_LT(static_cast<std::int64_t>(result.output.size()), 4 * OUTPUT_LIMIT);
}

} // namespace
