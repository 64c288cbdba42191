// zkcfg run as a player runs it: answer lines on standard input, every menu
// display on standard output, and the bytes of "ZK.CFG" afterwards.
#include "support.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string PROGRAM = ZKCFG_PROGRAM;

std::string menu(int midi_music_on, int autosave_on, int frame_limiter_on) {
    const auto word = [](int on) { return std::string(on != 0 ? "DISABLE" : "ENABLE"); };
    return "\nZK Upgrade Configuration\n\n"
           "1 - " +
           word(midi_music_on) + " the MIDI music\n" + "2 - " + word(autosave_on) +
           " the Autosave\n" + "3 - " + word(frame_limiter_on) + " the Frame Limiter\n" +
           "4 - Save & Quit\n"
           "5 - Quit without Saving\n"
           "\noption: ";
}

fatal_report report(const std::string &message, int error) {
    return {"ZK.CFG", message, error};
}

fatal_report report_any_reason(const std::string &message) {
    return {"ZK.CFG", message, ANY_ERROR};
}

struct config_case {
    std::string name;
    std::optional<bytes> file; // nothing: no "ZK.CFG" at start
    std::string input;
    std::string output;
    int status;
    std::optional<fatal_report> errors; // nothing: the error stream stays empty
    std::optional<bytes> file_after;
};

class ZkcfgTest : public testing::Test {
  protected:
    void SetUp() override {
        directory = make_scratch_directory();
        file_path = directory + "/ZK.CFG";
    }
    void TearDown() override {
        remove_scratch_directory(directory);
    }

    void check(const config_case &test, run_options options = {}) const {
        SCOPED_TRACE(test.name);
        std::error_code ignored;
        if (!fs::is_directory(fs::symlink_status(file_path, ignored))) {
            fs::remove(file_path, ignored); // a directory standing there stays
        }
        if (test.file) {
            write_bytes(file_path, *test.file);
        }
        options.input = test.input;
        const run_result result = run_program(PROGRAM, directory, options);
        EXPECT_EQ(result.output, test.output);
        EXPECT_EQ(result.status, test.status);
        EXPECT_TRUE(holds_errors(result.errors, test.errors));
        EXPECT_EQ(read_bytes(file_path), test.file_after);
    }

    std::string directory;
    std::string file_path;
};

TEST_F(ZkcfgTest, TogglesSavesAndQuits) {
    const std::string defaults_menu = menu(1, 0, 1);
    const std::vector<config_case> cases = {
        {"absent, quit", std::nullopt, "5\n", defaults_menu, 0, std::nullopt, std::nullopt},
        {"absent, music off, save", std::nullopt, "1\n4\n", defaults_menu + menu(0, 0, 1), 0,
         std::nullopt, bytes{0, 0, 1, 0}},
        {"absent, music off and on, save", std::nullopt, "1\n1\n4\n",
         defaults_menu + menu(0, 0, 1) + defaults_menu, 0, std::nullopt, bytes{1, 0, 1, 0}},
        {"empty, quit", bytes{}, "5\n", defaults_menu, 0, std::nullopt, bytes{}},
        {"empty, save", bytes{}, "4\n", defaults_menu, 0, std::nullopt, bytes{1, 0, 1, 0}},
        {"all off, toggles", bytes{0, 0, 0, 0}, "2\n2\n3\n4\n",
         menu(0, 0, 0) + menu(0, 1, 0) + menu(0, 0, 0) + menu(0, 0, 1), 0, std::nullopt,
         bytes{0, 0, 1, 0}},
        {"2 counts as off, saved unchanged", bytes{2, 1, 1, 1}, "4\n", menu(0, 1, 1), 0,
         std::nullopt, bytes{2, 1, 1, 1}},
        {"2 counts as off, turned on", bytes{2, 1, 1, 1}, "1\n4\n", menu(0, 1, 1) + menu(1, 1, 1),
         0, std::nullopt, bytes{1, 1, 1, 1}},
        {"quit keeps the file", bytes{1, 0, 1, 0}, "1\n2\n5\n",
         menu(1, 0, 1) + menu(0, 0, 1) + menu(0, 1, 1), 0, std::nullopt, bytes{1, 0, 1, 0}},
    };
    for (const config_case &test : cases) {
        check(test);
    }
}

TEST_F(ZkcfgTest, UntouchedBytesGoBackAsLoaded) {
    const std::vector<config_case> cases = {
        {"line end bytes, saved", bytes{1, 10, 26, 0}, "4\n", menu(1, 0, 0), 0, std::nullopt,
         bytes{1, 10, 26, 0}},
        {"odd bytes, saved", bytes{10, 26, 255, 2}, "4\n", menu(0, 0, 0), 0, std::nullopt,
         bytes{10, 26, 255, 2}},
        {"odd bytes, all toggled", bytes{10, 26, 255, 2}, "1\n2\n3\n4\n",
         menu(0, 0, 0) + menu(1, 0, 0) + menu(1, 1, 0) + menu(1, 1, 1), 0, std::nullopt,
         bytes{1, 1, 1, 2}},
        {"graphics byte kept", bytes{0, 1, 0, 1}, "1\n4\n", menu(0, 1, 0) + menu(1, 1, 0), 0,
         std::nullopt, bytes{1, 1, 0, 1}},
        {"graphics byte 255 kept", bytes{1, 1, 1, 255}, "3\n4\n", menu(1, 1, 1) + menu(1, 1, 0), 0,
         std::nullopt, bytes{1, 1, 0, 255}},
    };
    for (const config_case &test : cases) {
        check(test);
    }
}

TEST_F(ZkcfgTest, UnusualAnswersShowTheMenuAgain) {
    // "01" and "3 and more" are choices 1 and 3; the rest choose nothing.
    const std::string answers = "01\n3 and more\n12\n 2\n+4\n\n99999999999999\n6\n10\n0\nx\n4\n";
    std::string output = menu(1, 0, 1) + menu(0, 0, 1);
    for (int shown = 0; shown < 10; ++shown) {
        output += menu(0, 0, 0);
    }
    check({"unusual answers", std::nullopt, answers, output, 0, std::nullopt, bytes{0, 0, 0, 0}});

    const std::string overlong(20000, '7');
    check({"over-long line", std::nullopt, overlong + "\n2\n4\n",
           menu(1, 0, 1) + menu(1, 0, 1) + menu(1, 1, 1), 0, std::nullopt, bytes{1, 1, 1, 0}});
}

TEST_F(ZkcfgTest, EndOfInputQuitsWithoutSaving) {
    const std::vector<config_case> cases = {
        {"no input at all", std::nullopt, "", menu(1, 0, 1), 0, std::nullopt, std::nullopt},
        {"no input, file kept", bytes{0, 0, 0, 0}, "", menu(0, 0, 0), 0, std::nullopt,
         bytes{0, 0, 0, 0}},
        {"last answer without newline toggles", std::nullopt, "2", menu(1, 0, 1) + menu(1, 1, 1), 0,
         std::nullopt, std::nullopt},
        {"last answer without newline saves", std::nullopt, "2\n4", menu(1, 0, 1) + menu(1, 1, 1),
         0, std::nullopt, bytes{1, 1, 1, 0}},
        {"toggles, then input ends", bytes{1, 0, 1, 0}, "1\n3\n",
         menu(1, 0, 1) + menu(0, 0, 1) + menu(0, 0, 0), 0, std::nullopt, bytes{1, 0, 1, 0}},
    };
    for (const config_case &test : cases) {
        check(test);
    }
}

TEST_F(ZkcfgTest, WrongSizeIsRefusedBeforeTheMenu) {
    for (const std::size_t size : {1, 3, 5, 100}) {
        const bytes content(size, 1);
        check({"size " + std::to_string(size), content, "4\n", "", 255,
               report_any_reason("Invalid file size"), content});
    }
}

TEST_F(ZkcfgTest, DirectoryInPlaceOfTheFile) {
    ASSERT_TRUE(fs::create_directory(file_path));
    const std::int64_t size = status_size(file_path);
    // What a directory reports as its size decides where the run ends.
    config_case test{"directory", std::nullopt, "4\n", "", 255, std::nullopt, std::nullopt};
    if (size == 0) {
        test.output = menu(1, 0, 1);
        test.errors = report("Could not open file", DIRECTORY_OPEN_ERROR);
    } else if (size == 4) {
        test.errors = report("Could not open file", DIRECTORY_OPEN_ERROR);
    } else {
        test.errors = report_any_reason("Invalid file size");
    }
    check(test);
}

TEST_F(ZkcfgTest, SaveToAFullDeviceIsReported) {
    if (!can_link_to_full_device()) {
        GTEST_SKIP() << "needs /dev/full and symbolic links";
    }
    fs::create_symlink("/dev/full", file_path);
    run_options answers;
    answers.input = "2\n4\n";
    const run_result result = run_program(PROGRAM, directory, answers);
    EXPECT_EQ(result.output, menu(1, 0, 1) + menu(1, 1, 1));
    EXPECT_EQ(result.errors,
              "ZK.CFG: Could not write to file\nZK.CFG: " + error_text(ENOSPC) + "\n");
    EXPECT_EQ(result.status, 255);
}

TEST_F(ZkcfgTest, MissingRightsAreReported) {
    if (!can_run_unprivileged()) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    }
    run_options as_nobody;
    as_nobody.as_unprivileged_user = true;
    // A file nobody may not write is refused at load, before any menu.
    check({"read-only file", bytes{1, 0, 1, 0}, "4\n", "", 255,
           report("Could not open file", EACCES), bytes{1, 0, 1, 0}},
          as_nobody);
    // A directory nobody may not write into: the save cannot create the file.
    check({"unwritable directory", std::nullopt, "1\n4\n", menu(1, 0, 1) + menu(0, 0, 1), 255,
           report("Could not open file", EACCES), std::nullopt},
          as_nobody);
}

} // namespace
