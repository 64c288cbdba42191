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

// Each test sets up a settings file in a scratch directory, starts zkcfg there with prepared input
// lines, and compares the printed menus, the exit status, the error report and the bytes of the
// file afterwards. Expected texts are built by menu(), report() and report_wrong_size(), so a
// change of the program's wording is followed up there. Plain cases are config_case values handed
// to check(), which starts each from a fresh file. Tests that need links, other file names or
// closed descriptors prepare the directory themselves and call run_program directly.
const std::string PROGRAM = ZKCFG_PROGRAM;

// Builds one full menu display. The word names what choosing the line would do, so a setting that
// is on shows DISABLE: menu(1, 0, 1) offers DISABLE for the music, ENABLE for Autosave and DISABLE
// for the Frame Limiter. The text ends at the prompt without a newline and starts with one, so the
// displays of a whole run can simply be joined with +.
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

// The error is an errno value; its text becomes the last part of the expected report.
fatal_report report(const std::string &message, int error) {
    return {"ZK.CFG", message, error_text(error)};
}

// The caller passes the number together with its unit, as in "1 byte" or "5 bytes", because the
// singular differs.
fatal_report report_wrong_size(const std::string &size_text) {
    return {"ZK.CFG", "Invalid file size", "File holds " + size_text + ", expected 4"};
}

// Every field has a default, so that a case names only what it sets.
struct config_case {
    // Shown in the trace of a failure, since many cases share one check().
    std::string name{};
    // An unset value and bytes{} are different starts: no file at all, and a file of zero length.
    std::optional<bytes> file{}; // nothing: no "ZK.CFG" at start
    std::string input{};
    // Left out, it demands that the program prints nothing, which is how cases refused before the
    // menu are written.
    std::string output{};
    int status = 0;
    std::optional<fatal_report> errors{}; // nothing: the error stream stays empty
    // A case that starts with a file has to give its bytes here again even if they should not
    // change, or the check expects the file to be gone.
    std::optional<bytes> file_after{};    // nothing: no "ZK.CFG" afterwards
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

    // Runs one case from start to end. Cases of one test share a directory, so what an earlier
    // case left under the file's name is cleared first. The options are taken by value because
    // their input is replaced by that of the case; a caller sets only the other options.
    void check(const config_case &test, run_options options = {}) const {
        SCOPED_TRACE(test.name);
        std::error_code ignored;
        // symlink_status does not follow links, so a link is removed itself and its target is left
        // alone. The test for a directory is needed because fs::remove would also delete an empty
        // one, which the directory case has put there on purpose.
        if (!fs::is_directory(fs::symlink_status(file_path, ignored))) {
            fs::remove(file_path, ignored); // a directory standing there stays
        }
        // An empty but set value still writes a file, of zero bytes.
        if (test.file) {
            write_bytes(file_path, *test.file);
        }
        options.input = test.input;
        const run_result result = run_program(PROGRAM, directory, options);
        EXPECT_EQ(result.output, test.output);
        EXPECT_EQ(result.status, test.status);
        EXPECT_TRUE(holds_errors(result.errors, test.errors));
        // Both sides may hold nothing, so an unset file_after matches only if there is no file to
        // read.
        EXPECT_EQ(read_bytes(file_path), test.file_after);
    }

    std::string directory;
    std::string file_path;
};

TEST_F(ZkcfgTest, TogglesSavesAndQuits) {
    // What an absent or empty file stands for: music on, autosave off, frame limiter on. A save
    // adds a fourth byte of 0.
    const std::string defaults_menu = menu(1, 0, 1);
    // The file's first three bytes are the music, autosave and frame limiter settings in menu
    // order; the fourth has no menu line. Only 1 counts as on, so {2, 1, 1, 1} shows menu(0, 1,
    // 1), and answer 1 turns the 2 into 1. Each toggle brings one more menu, while 4 and 5 end the
    // run without another.
    const std::vector<config_case> cases = {
        {.name = "absent, quit", .input = "5\n", .output = defaults_menu},
        {.name = "absent, music off, save",
         .input = "1\n4\n",
         .output = defaults_menu + menu(0, 0, 1),
         .file_after = bytes{0, 0, 1, 0}},
        {.name = "absent, music off and on, save",
         .input = "1\n1\n4\n",
         .output = defaults_menu + menu(0, 0, 1) + defaults_menu,
         .file_after = bytes{1, 0, 1, 0}},
        {.name = "empty, quit",
         .file = bytes{},
         .input = "5\n",
         .output = defaults_menu,
         .file_after = bytes{}},
        {.name = "empty, save",
         .file = bytes{},
         .input = "4\n",
         .output = defaults_menu,
         .file_after = bytes{1, 0, 1, 0}},
        {.name = "all off, toggles",
         .file = bytes{0, 0, 0, 0},
         .input = "2\n2\n3\n4\n",
         .output = menu(0, 0, 0) + menu(0, 1, 0) + menu(0, 0, 0) + menu(0, 0, 1),
         .file_after = bytes{0, 0, 1, 0}},
        {.name = "2 counts as off, saved unchanged",
         .file = bytes{2, 1, 1, 1},
         .input = "4\n",
         .output = menu(0, 1, 1),
         .file_after = bytes{2, 1, 1, 1}},
        {.name = "2 counts as off, turned on",
         .file = bytes{2, 1, 1, 1},
         .input = "1\n4\n",
         .output = menu(0, 1, 1) + menu(1, 1, 1),
         .file_after = bytes{1, 1, 1, 1}},
        {.name = "quit keeps the file",
         .file = bytes{1, 0, 1, 0},
         .input = "1\n2\n5\n",
         .output = menu(1, 0, 1) + menu(0, 0, 1) + menu(0, 1, 1),
         .file_after = bytes{1, 0, 1, 0}},
    };
    for (const config_case &test : cases) {
        check(test);
    }
}

// Bytes the player did not toggle must survive a save exactly, even values that the menu can only
// show as off.
TEST_F(ZkcfgTest, UntouchedBytesGoBackAsLoaded) {
    // 10 is a line feed and 26 is Ctrl-Z, which text mode on Windows would translate or take as
    // the end of the file, so these cases need binary reading and writing. With {10, 26, 255, 2},
    // toggling all three gives {1, 1, 1, 2}: each value other than 1 turns to 1, and the fourth
    // byte stays.
    const std::vector<config_case> cases = {
        {.name = "line end bytes, saved",
         .file = bytes{1, 10, 26, 0},
         .input = "4\n",
         .output = menu(1, 0, 0),
         .file_after = bytes{1, 10, 26, 0}},
        {.name = "odd bytes, saved",
         .file = bytes{10, 26, 255, 2},
         .input = "4\n",
         .output = menu(0, 0, 0),
         .file_after = bytes{10, 26, 255, 2}},
        {.name = "odd bytes, all toggled",
         .file = bytes{10, 26, 255, 2},
         .input = "1\n2\n3\n4\n",
         .output = menu(0, 0, 0) + menu(1, 0, 0) + menu(1, 1, 0) + menu(1, 1, 1),
         .file_after = bytes{1, 1, 1, 2}},
        {.name = "graphics byte kept",
         .file = bytes{0, 1, 0, 1},
         .input = "1\n4\n",
         .output = menu(0, 1, 0) + menu(1, 1, 0),
         .file_after = bytes{1, 1, 0, 1}},
        {.name = "graphics byte 255 kept",
         .file = bytes{1, 1, 1, 255},
         .input = "3\n4\n",
         .output = menu(1, 1, 1) + menu(1, 1, 0),
         .file_after = bytes{1, 1, 0, 255}},
    };
    for (const config_case &test : cases) {
        check(test);
    }
}

TEST_F(ZkcfgTest, UnusualAnswersShowTheMenuAgain) {
    // "01" and "3 and more" are choices 1 and 3; the rest choose nothing.
    const std::string answers = "01\n3 and more\n12\n 2\n+4\n\n99999999999999\n6\n10\n0\nx\n4\n";
    // The menu at the start, then the one after "01" has turned the music off.
    std::string output = menu(1, 0, 1) + menu(0, 0, 1);
    // Ten equal menus: one after "3 and more" turns the frame limiter off, and one after each of
    // the nine lines that choose nothing. The final 4 saves and shows none.
    for (int shown = 0; shown < 10; ++shown) {
        output += menu(0, 0, 0);
    }
    check({.name = "unusual answers",
           .input = answers,
           .output = output,
           .file_after = bytes{0, 0, 0, 0}});

    // A line this long must be read to its end as one answer. If its tail were taken as further
    // answers, more than one extra menu would appear.
    const std::string overlong(20000, '7');
    check({.name = "over-long line",
           .input = overlong + "\n2\n4\n",
           .output = menu(1, 0, 1) + menu(1, 0, 1) + menu(1, 1, 1),
           .file_after = bytes{1, 1, 1, 0}});
}

// Input that ends without a 4 acts like answer 5, with exit status 0. A last line without a
// newline still counts as an answer: "2" toggles and then quits unsaved, while "2\n4" toggles and
// saves.
TEST_F(ZkcfgTest, EndOfInputQuitsWithoutSaving) {
    const std::vector<config_case> cases = {
        {.name = "no input at all", .output = menu(1, 0, 1)},
        {.name = "no input, file kept",
         .file = bytes{0, 0, 0, 0},
         .output = menu(0, 0, 0),
         .file_after = bytes{0, 0, 0, 0}},
        {.name = "last answer without newline toggles",
         .input = "2",
         .output = menu(1, 0, 1) + menu(1, 1, 1)},
        {.name = "last answer without newline saves",
         .input = "2\n4",
         .output = menu(1, 0, 1) + menu(1, 1, 1),
         .file_after = bytes{1, 1, 1, 0}},
        {.name = "toggles, then input ends",
         .file = bytes{1, 0, 1, 0},
         .input = "1\n3\n",
         .output = menu(1, 0, 1) + menu(0, 0, 1) + menu(0, 0, 0),
         .file_after = bytes{1, 0, 1, 0}},
    };
    for (const config_case &test : cases) {
        check(test);
    }
}

// A signed 32-bit time ends in January 2038, and asking for the status of a file with a later date
// can fail where times are that narrow. Such a file must still load and save.
TEST_F(ZkcfgTest, AFileDatedPast2038IsLoadedAsAnyOther) {
    write_bytes(file_path, {0, 1, 0, 1});
    // Dated after the write, because writing would set the modification time back to the present.
    date_past_2038(file_path);
    run_options answers;
    answers.input = "3\n4\n";
    const run_result result = run_program(PROGRAM, directory, answers);
    EXPECT_EQ(result.output, menu(0, 1, 0) + menu(0, 1, 1));
    EXPECT_EQ(result.status, 0);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(read_bytes(file_path), (bytes{0, 1, 1, 1}));
}

// Only 0 and 4 bytes are accepted sizes. The cases leave output unset, so no menu may appear, and
// the file must keep its content although the input asks for a save.
TEST_F(ZkcfgTest, WrongSizeIsRefusedBeforeTheMenu) {
    for (const std::size_t size : {1, 3, 5, 100}) {
        // Parentheses, not braces: this makes size bytes of value 1, where braces would list two
        // elements.
        const bytes content(size, 1);
        check({.name = "size " + std::to_string(size),
               .file = content,
               .input = "4\n",
               .status = 255,
               .errors = report_wrong_size(std::to_string(size) + (size == 1 ? " byte" : " bytes")),
               .file_after = content});
    }
}

// Refused at the start, before the menu: nothing but a regular file is read
// or saved as the settings file. A link to one works like the file.
TEST_F(ZkcfgTest, OnlyARegularFileIsTheSettingsFile) {
    ASSERT_TRUE(fs::create_directory(file_path));
    // check() leaves the directory in place, and the unset file_after holds because a directory
    // gives no bytes to read.
    check({.name = "directory",
           .input = "4\n",
           .status = 255,
           .errors = report("Could not open file", EISDIR)});
    // Makes the name free for the links below; fs::remove deletes a directory only if it is empty.
    fs::remove(file_path);
    if (ON_WINDOWS) {
        return; // no symbolic links, devices or FIFOs there
    }

    // Each of these could mislead a program that just opens and reads: /dev/null looks like an
    // empty file, /dev/zero never ends, and opening a FIFO for reading waits for a writer. The
    // last is a link to its own name, which cannot be resolved and gives ELOOP.
    const struct {
        std::string link_target; // empty: a FIFO
        std::string reason;
    } refused[] = {
        {"/dev/null", "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {"", "Not a regular file"},
        {"ZK.CFG", error_text(ELOOP)},
    };
    for (const auto &test : refused) {
        SCOPED_TRACE(test.link_target.empty() ? "a FIFO" : "a link to " + test.link_target);
        // The entry of the previous round has to go first, since create_symlink throws if the name
        // is taken.
        empty_directory(directory);
        if (test.link_target.empty()) {
            make_fifo(file_path);
        } else {
            // A relative target is resolved from the link's own directory, so "ZK.CFG" leads back
            // to the link itself.
            fs::create_symlink(test.link_target, file_path);
        }
        run_options answers;
        answers.input = "2\n4\n";
        const run_result result = run_program(PROGRAM, directory, answers);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 255);
        EXPECT_TRUE(is_report(result.errors, {"ZK.CFG", "Could not open file", test.reason}));
    }

    // The target lies in another directory, so the save has to follow the link rather than work
    // beside it.
    const std::string elsewhere = make_scratch_directory();
    empty_directory(directory);
    write_bytes(elsewhere + "/settings", {0, 0, 0, 1});
    fs::create_symlink(elsewhere + "/settings", file_path);
    run_options answers;
    answers.input = "2\n4\n";
    const run_result linked = run_program(PROGRAM, directory, answers);
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(linked.output, menu(0, 0, 0) + menu(0, 1, 0));
    EXPECT_EQ(read_bytes(elsewhere + "/settings"), (bytes{0, 1, 0, 1}));
    // The link must still be a link: a save that put a new file in its place would leave the
    // target with its old bytes.
    EXPECT_TRUE(fs::is_symlink(file_path));
    remove_scratch_directory(elsewhere);
}

#ifndef _WIN32 // runs the program as nobody, through setpriv
// Root passes over file permissions, so the refusals can only be seen when the program runs as
// another user, while the test itself keeps its rights to prepare and read the files.
TEST_F(ZkcfgTest, MissingRightsAreReported) {
    if (!can_run_unprivileged()) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    }
    run_options as_nobody;
    as_nobody.as_unprivileged_user = true;
    // A file nobody may not write is refused at load, before any menu.
    check({.name = "read-only file",
           .file = bytes{1, 0, 1, 0},
           .input = "4\n",
           .status = 255,
           .errors = report("Could not open file", EACCES),
           .file_after = bytes{1, 0, 1, 0}},
          as_nobody);
    // A directory nobody may not write into: the save cannot create the file.
    check({.name = "unwritable directory",
           .input = "1\n4\n",
           .output = menu(1, 0, 1) + menu(0, 0, 1),
           .status = 255,
           .errors = report("Could not open file", EACCES)},
          as_nobody);
    // A folder nobody may write into and enter but not read: the save is
    // made, though the folder cannot be opened to write its entry out.
    const fs::perms rights = fs::status(directory).permissions();
    // Write and enter without read: names in the folder can be opened and created, but the folder
    // cannot be listed.
    fs::permissions(directory, fs::perms::owner_write | fs::perms::owner_exec |
                                   fs::perms::group_write | fs::perms::group_exec |
                                   fs::perms::others_write | fs::perms::others_exec);
    check({.name = "folder that may not be read",
           .input = "1\n4\n",
           .output = menu(1, 0, 1) + menu(0, 0, 1),
           .file_after = bytes{0, 0, 1, 0}},
          as_nobody);
    fs::permissions(directory, rights);
}
#endif

// Any argument but a request for help or the version is ignored: the menu
// comes as without it.
TEST_F(ZkcfgTest, OtherArgumentsAreIgnored) {
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"-d"}, {"x"}, {"-x"}, {"--versions"}, {"--HELPS"}}) {
        run_options options;
        options.arguments = arguments;
        options.input = "2\n4\n";
        check({.name = "arguments " + testing::PrintToString(arguments),
               .input = "2\n4\n",
               .output = menu(1, 0, 1) + menu(1, 1, 1),
               .file_after = bytes{1, 1, 1, 0}},
              options);
    }
}

#ifndef _WIN32 // a reader that goes away ends a process only on POSIX systems
TEST_F(ZkcfgTest, AVanishedReaderStopsNothing) {
    run_options reader_gone;
    reader_gone.output_reader_gone = true;
    check({.name = "toggle and save",
           .file = bytes{1, 0, 1, 0},
           .input = "2\n4\n",
           .file_after = bytes{1, 1, 1, 0}},
          reader_gone);
    check({.name = "wrong size",
           .file = bytes{1, 0, 1, 0, 1},
           .input = "4\n",
           .status = 255,
           .errors = report_wrong_size("5 bytes"),
           .file_after = bytes{1, 0, 1, 0, 1}},
          reader_gone);
}
#endif

#ifndef _WIN32 // standard descriptors are closed only on POSIX systems
TEST_F(ZkcfgTest, ClosedStandardDescriptorsNeverReachTheFile) {
    // What each run leaves with all three open, and without standard input,
    // where the input has ended at once and nothing is saved.
    const struct {
        std::optional<bytes> start;
        std::string input;
        std::optional<bytes> after, after_without_input;
    } scenarios[] = {
        {std::nullopt, "4\n", bytes{1, 0, 1, 0}, std::nullopt},
        {bytes{1, 0, 1, 0}, "5\n", bytes{1, 0, 1, 0}, bytes{1, 0, 1, 0}},
        {bytes{1, 0, 1, 0}, "2\n4\n", bytes{1, 1, 1, 0}, bytes{1, 0, 1, 0}},
    };
    for (const int closed : {0, 1, 2}) {
        for (const auto &scenario : scenarios) {
            SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed, input " +
                         testing::PrintToString(scenario.input));
            std::error_code ignored;
            fs::remove(file_path, ignored);
            if (scenario.start) {
                write_bytes(file_path, *scenario.start);
            }
            run_options options;
            options.closed_descriptors = {closed};
            options.input = scenario.input;
            EXPECT_EQ(run_program(PROGRAM, directory, options).status, 0);
            EXPECT_EQ(read_bytes(file_path),
                      closed == 0 ? scenario.after_without_input : scenario.after);
        }
    }
}
#endif

#ifndef _WIN32 // Windows' file systems ignore letter case themselves
TEST_F(ZkcfgTest, TheFileIsFoundWhateverTheCaseOfItsName) {
    run_options answers;
    answers.input = "2\n4\n";

    // Found, loaded and saved in place; no second file appears.
    for (const char *name : {"zk.cfg", "Zk.Cfg"}) {
        SCOPED_TRACE(name);
        empty_directory(directory);
        write_bytes(directory + "/" + name, {0, 0, 0, 1});
        const run_result result = run_program(PROGRAM, directory, answers);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, menu(0, 0, 0) + menu(0, 1, 0));
        EXPECT_EQ(read_bytes(directory + "/" + name), (bytes{0, 1, 0, 1}));
        EXPECT_EQ(directory_entries(directory), std::vector<std::string>{name});
    }
    // An empty one is filled in place, and a wrong size is named as ZK.CFG.
    empty_directory(directory);
    write_bytes(directory + "/zk.cfg", {});
    EXPECT_EQ(run_program(PROGRAM, directory, answers).status, 0);
    EXPECT_EQ(read_bytes(directory + "/zk.cfg"), (bytes{1, 1, 1, 0}));
    EXPECT_EQ(directory_entries(directory), std::vector<std::string>{"zk.cfg"});
    write_bytes(directory + "/zk.cfg", {1, 1});
    const run_result wrong = run_program(PROGRAM, directory, answers);
    EXPECT_EQ(wrong.status, 255);
    EXPECT_TRUE(is_report(wrong.errors, report_wrong_size("2 bytes")));

    // The exact name wins over another case.
    empty_directory(directory);
    write_bytes(file_path, {0, 0, 0, 0});
    write_bytes(directory + "/zk.cfg", {0, 0, 0, 0});
    EXPECT_EQ(run_program(PROGRAM, directory, answers).status, 0);
    EXPECT_EQ(read_bytes(file_path), (bytes{0, 1, 0, 0}));
    EXPECT_EQ(read_bytes(directory + "/zk.cfg"), (bytes{0, 0, 0, 0}));

    // Two other cases and no exact name: nothing is guessed and nothing is
    // made, before the menu; the report names them.
    empty_directory(directory);
    write_bytes(directory + "/zk.cfg", {0, 0, 0, 0});
    write_bytes(directory + "/Zk.Cfg", {0, 0, 0, 0});
    const run_result ambiguous = run_program(PROGRAM, directory, answers);
    EXPECT_EQ(ambiguous.output, "");
    EXPECT_EQ(ambiguous.status, 255);
    EXPECT_TRUE(
        is_report(ambiguous.errors, {"ZK.CFG", "Could not open file",
                                     "2 files match this name ignoring case: Zk.Cfg, zk.cfg"}));
    EXPECT_EQ(directory_entries(directory), (std::vector<std::string>{"Zk.Cfg", "zk.cfg"}));

    // A dangling link is no match by case: the save makes ZK.CFG beside it.
    // Under the exact name, it is an absent file whose save makes the file
    // that the link points to.
    empty_directory(directory);
    fs::create_symlink("nowhere", directory + "/zk.cfg");
    EXPECT_EQ(run_program(PROGRAM, directory, answers).status, 0);
    EXPECT_EQ(read_bytes(file_path), (bytes{1, 1, 1, 0}));
    EXPECT_FALSE(path_exists(directory + "/nowhere"));
    empty_directory(directory);
    fs::create_symlink("target", file_path);
    EXPECT_EQ(run_program(PROGRAM, directory, answers).status, 0);
    EXPECT_EQ(read_bytes(directory + "/target"), (bytes{1, 1, 1, 0}));
    EXPECT_TRUE(fs::is_symlink(file_path));
}
#endif

} // namespace
