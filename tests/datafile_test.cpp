// The data file module on its own: what each operation does to the file, and
// its fatal report, seen from outside the process.
#include "file.h"
#include "support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

class DataFileTest : public testing::Test {
  protected:
    void SetUp() override {
        directory = make_scratch_directory();
        enter_directory(directory);
    }
    void TearDown() override {
        enter_directory(directory + "/..");
        remove_scratch_directory(directory);
    }

    std::string directory;
};

TEST_F(DataFileTest, CreateRecordsStatusAndTouchesNothing) {
    write_bytes("EMPTY", {});
    write_bytes("FOUR", {1, 2, 3, 4});
    struct {
        const char *path;
        std::uint8_t absent_or_empty;
        std::int64_t size;
    } const cases[] = {{"MISSING", 1, 0}, {"EMPTY", 1, 0}, {"FOUR", 0, 4}};
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.path);
        data_file *file = create_data_file(expected.path);
        EXPECT_EQ(file->name, expected.path);
        EXPECT_FALSE(file->stream.has_value());
        EXPECT_EQ(file->absent_or_empty, expected.absent_or_empty);
        EXPECT_EQ(file->status.size, expected.size);
        close_data_file(file);
    }
    EXPECT_FALSE(path_exists("MISSING"));
    EXPECT_EQ(read_bytes("EMPTY"), bytes{});
    EXPECT_EQ(read_bytes("FOUR"), (bytes{1, 2, 3, 4}));
}

TEST_F(DataFileTest, CreateKeepsItsOwnCopyOfTheName) {
    char name[] = "FOUR";
    data_file *file = create_data_file(name);
    std::strcpy(name, "XXXX");
    EXPECT_EQ(file->name, "FOUR");
    close_data_file(file);
}

TEST_F(DataFileTest, OpenWithoutModeCreatesOnlyWhatWasAbsentOrEmpty) {
    write_bytes("EMPTY", {});
    write_bytes("FULL", {9, 8, 7});
    for (const char *name : {"MISSING", "EMPTY", "FULL"}) {
        data_file *file = create_data_file(name);
        open_data_file(file);
        close_data_file(file);
    }
    EXPECT_EQ(read_bytes("MISSING"), bytes{});
    EXPECT_EQ(read_bytes("EMPTY"), bytes{});
    EXPECT_EQ(read_bytes("FULL"), (bytes{9, 8, 7}));
}

TEST_F(DataFileTest, OpenWithoutModeEmptiesAFileThatGrewSinceCreation) {
    // The mode follows the flag as it was found at creation.
    data_file *file = create_data_file("LATE");
    write_bytes("LATE", {1, 2});
    open_data_file(file);
    close_data_file(file);
    EXPECT_EQ(read_bytes("LATE"), bytes{});
}

TEST_F(DataFileTest, ReadsAndWritesMoveWholeBlocksAtAbsolutePositions) {
    bytes content(20000);
    for (std::size_t index = 0; index < content.size(); ++index) {
        content[index] = static_cast<std::uint8_t>(index % 251);
    }
    write_bytes("DATA", content);
    data_file *file = create_data_file("DATA");
    open_data_file(file, "r+b");

    // Small reads inside one block, across a block boundary, and larger than
    // a block; then consecutive reads without positioning.
    struct {
        std::int64_t offset;
        std::int32_t count;
    } const reads[] = {{7, 1}, {8190, 5}, {100, 17000}, {19990, 10}, {0, 4096}};
    for (const auto &read : reads) {
        SCOPED_TRACE(read.offset);
        bytes got(static_cast<std::size_t>(read.count));
        seek_through_file(file, read.offset);
        read_from_file(file, got.data(), read.count);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin() + read.offset));
    }
    std::uint8_t first[3];
    std::uint8_t second[3];
    seek_through_file(file, 50);
    read_from_file(file, first, 3);
    read_from_file(file, second, 3);
    EXPECT_EQ(second[0], content[53]);

    // A write is in the file at once and is what the next read gives back.
    const std::uint8_t patch[] = {0xAA, 0xBB};
    seek_through_file(file, 8191);
    write_to_file(file, patch, 2);
    content[8191] = 0xAA;
    content[8192] = 0xBB;
    EXPECT_EQ(read_bytes("DATA"), content);
    // Read back from the cached block on each side of the boundary.
    for (const std::int64_t offset : {8190, 8192}) {
        std::uint8_t again[2];
        seek_through_file(file, offset);
        read_from_file(file, again, 2);
        EXPECT_EQ(bytes(again, again + 2),
                  bytes(content.begin() + offset, content.begin() + offset + 2));
    }
    close_data_file(file);
}

TEST_F(DataFileTest, WritePastTheEndLengthensTheFileAndReadsSeeIt) {
    write_bytes("SHORT", {1, 2, 3});
    data_file *file = create_data_file("SHORT");
    open_data_file(file, "r+b");
    std::uint8_t byte = 0;
    seek_through_file(file, 0);
    read_from_file(file, &byte, 1); // caches the short block
    const std::uint8_t tail[] = {4, 5};
    seek_through_file(file, 3);
    write_to_file(file, tail, 2);
    const std::uint8_t far_byte = 9;
    seek_through_file(file, 10);
    write_to_file(file, &far_byte, 1);
    std::uint8_t all[11];
    seek_through_file(file, 0);
    read_from_file(file, all, 11);
    EXPECT_EQ(bytes(all, all + 11), (bytes{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 9}));
    close_data_file(file);
    EXPECT_EQ(read_bytes("SHORT"), (bytes{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 9}));
}

TEST_F(DataFileTest, EveryByteValuePassesUnchangedInEveryMode) {
    bytes all_values(256);
    for (std::size_t value = 0; value < all_values.size(); ++value) {
        all_values[value] = static_cast<std::uint8_t>(value);
    }
    for (const char *mode : {"w+", "r+", "r+b"}) {
        SCOPED_TRACE(mode);
        if (std::strcmp(mode, "w+") != 0) {
            write_bytes("BYTES", {0});
        }
        data_file *file = create_data_file("BYTES");
        open_data_file(file, mode);
        seek_through_file(file, 0);
        write_to_file(file, all_values.data(), 256);
        bytes back(256);
        seek_through_file(file, 0);
        read_from_file(file, back.data(), 256);
        EXPECT_EQ(back, all_values);
        close_data_file(file);
        EXPECT_EQ(read_bytes("BYTES"), all_values);
    }
}

// Seeks, reads and writes in a seeded random order against an in-memory
// model of the file: reads inside, across and past block boundaries and past
// the end, writes that lengthen the file or leave a gap, and a read-back of
// every byte at the end. The file's bytes are never 0, so that stale bytes
// taken for the zeros of a gap show.
TEST_F(DataFileTest, StreamAgreesWithAModelOfTheFile) {
    constexpr std::int64_t BLOCK = STREAM_BLOCK_SIZE;
    // A fixed seed, so that a failing sequence comes again.
    std::mt19937 random(20261222); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    const auto below = [&random](std::int64_t bound) {
        return static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(bound));
    };
    const auto any_count = [&] {
        return below(2) == 0 ? 1 + below(16) : 1 + below(2 * BLOCK + 64);
    };
    const auto any_bytes = [&](std::int64_t count) {
        bytes content(static_cast<std::size_t>(count));
        for (std::uint8_t &byte : content) {
            byte = static_cast<std::uint8_t>(1 + below(255));
        }
        return content;
    };
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bytes model = any_bytes(below(3 * BLOCK));
        write_bytes("MODEL", model);
        // Junk in the cache's memory, so that bytes it claims to hold
        // without having read them show.
        file_stream stream{};
        stream.cache.fill(0xEE);
        ASSERT_TRUE(open_stream(stream, "MODEL", "r+b"));
        std::int64_t position = 0;
        for (int step = 0; step < 300; ++step) {
            const auto size = static_cast<std::int64_t>(model.size());
            const std::int64_t choice = below(3);
            if (choice == 0) {
                // Anywhere; where the cases meet, at the end of the file and
                // the edges of blocks; or a little way back, over what was
                // just read or written.
                const std::int64_t aim = below(4);
                const std::int64_t near = aim == 0 ? size : aim == 1 ? below(4) * BLOCK : position;
                position =
                    aim == 3 ? below(4 * BLOCK) : std::max<std::int64_t>(0, near + below(64) - 48);
                ASSERT_TRUE(seek_stream(stream, position));
            } else if (choice == 1) {
                const std::int64_t count = any_count();
                bytes got(static_cast<std::size_t>(count));
                const read_outcome outcome = read_stream(stream, got.data(), count);
                if (position + count > size) {
                    ASSERT_EQ(outcome, read_outcome::end_of_file) << position << " + " << count;
                    continue;
                }
                ASSERT_EQ(outcome, read_outcome::whole) << position << " + " << count;
                ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin() + position))
                    << position << " + " << count;
                position += count;
            } else {
                const bytes written = any_bytes(any_count());
                const auto count = static_cast<std::int64_t>(written.size());
                ASSERT_TRUE(write_stream(stream, written.data(), count));
                model.resize(static_cast<std::size_t>(std::max(size, position + count)), 0);
                std::copy(written.begin(), written.end(), model.begin() + position);
                position += count;
            }
        }
        ASSERT_TRUE(seek_stream(stream, 0));
        for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(model.size());) {
            const std::int64_t count =
                std::min(any_count(), static_cast<std::int64_t>(model.size()) - offset);
            bytes got(static_cast<std::size_t>(count));
            ASSERT_EQ(read_stream(stream, got.data(), count), read_outcome::whole);
            ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin() + offset)) << offset;
            offset += count;
        }
        ASSERT_TRUE(close_stream(stream));
        EXPECT_EQ(read_bytes("MODEL"), model);
    }
}

TEST_F(DataFileTest, NoPositionOrCountCanOverflow) {
    write_bytes("TEN", bytes(10, 0x11));
    file_stream stream{};
    ASSERT_TRUE(open_stream(stream, "TEN", "r+b"));
    std::uint8_t byte = 0;
    EXPECT_FALSE(seek_stream(stream, std::numeric_limits<std::int64_t>::max()));
    ASSERT_TRUE(seek_stream(stream, STREAM_POSITION_LIMIT));
    errno = 0;
    EXPECT_EQ(read_stream(stream, &byte, 1), read_outcome::error);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(write_stream(stream, &byte, 1));
    EXPECT_EQ(errno, EINVAL);
    ASSERT_TRUE(seek_stream(stream, STREAM_POSITION_LIMIT - 1));
    EXPECT_EQ(read_stream(stream, &byte, std::numeric_limits<std::int64_t>::max()),
              read_outcome::error);
    EXPECT_TRUE(close_stream(stream));
    EXPECT_EQ(read_bytes("TEN"), bytes(10, 0x11));
}

TEST_F(DataFileTest, CloseOfANeverOpenedRecordLeavesTheFileAlone) {
    write_bytes("EMPTY", {});
    close_data_file(create_data_file("MISSING"));
    close_data_file(create_data_file("EMPTY"));
    EXPECT_FALSE(path_exists("MISSING"));
    EXPECT_EQ(read_bytes("EMPTY"), bytes{});
}

// The tests that end a process of their own.
#if GTEST_HAS_DEATH_TEST
// Both lines of the fatal report, with the platform's text for error.
testing::Matcher<const std::string &> report(const std::string &name, const std::string &message,
                                             int error) {
    return reports({name, message, error_text(error)});
}

TEST_F(DataFileTest, FailedOpenReportsWhyAndCreatesNothing) {
    EXPECT_EXIT(
        {
            data_file *file = create_data_file("PARTY.ZKD");
            open_data_file(file, "r+b");
        },
        testing::ExitedWithCode(255), report("PARTY.ZKD", "Could not open file", ENOENT));
    EXPECT_FALSE(path_exists("PARTY.ZKD"));
}

TEST_F(DataFileTest, ReportNamesThePathExactlyAsGiven) {
    ASSERT_TRUE(make_directory("sub"));
    EXPECT_EXIT(
        {
            data_file *file = create_data_file("./sub/../sub/GONE.ZKD");
            open_data_file(file, "r+");
        },
        testing::ExitedWithCode(255),
        report("./sub/../sub/GONE.ZKD", "Could not open file", ENOENT));
}

TEST_F(DataFileTest, DirectoryInPlaceOfTheFileIsRefusedAtCreation) {
    ASSERT_TRUE(make_directory("KORVALD.ZKD"));
    EXPECT_EXIT(create_data_file("KORVALD.ZKD"), testing::ExitedWithCode(255),
                report("KORVALD.ZKD", "Could not open file", EISDIR));
}

#if !defined(_WIN32) && !defined(__wasi__) // needs a FIFO
TEST_F(DataFileTest, OpenRefusesWhatIsNoLongerARegularFile) {
    // The name's status was that of a regular file; what the open finds is a
    // FIFO, which is never read or written.
    write_bytes("SWAPPED", {1, 2, 3, 4});
    EXPECT_EXIT(
        {
            data_file *file = create_data_file("SWAPPED");
            std::remove("SWAPPED");
            make_fifo("SWAPPED");
            open_data_file(file, "r+b");
        },
        testing::ExitedWithCode(255),
        reports({"SWAPPED", "Could not open file", "Not a regular file"}));
}
#endif

#ifndef _WIN32 // Windows' file systems ignore letter case themselves
TEST_F(DataFileTest, WhatANameStandsForIsDecidedOnceAtCreation) {
    // Found by case, then gone: the open does not look again, and the report
    // names the file as it was asked for.
    write_bytes("party.zkd", bytes(8));
    EXPECT_EXIT(
        {
            data_file *file = create_data_file("PARTY.ZKD");
            std::remove("party.zkd");
            open_data_file(file, "r+b");
        },
        testing::ExitedWithCode(255), report("PARTY.ZKD", "Could not open file", ENOENT));
    EXPECT_EQ(directory_entries("."), std::vector<std::string>{});

    // Absent, then made in another case while the record waits: the record's
    // own name is created beside it, and the other is left alone.
    data_file *file = create_data_file("ZK.CFG");
    write_bytes("zk.cfg", {1, 1, 1, 1});
    open_data_file(file);
    const bytes zeros(4);
    write_to_file(file, zeros.data(), 4);
    close_data_file(file);
    EXPECT_EQ(read_bytes("ZK.CFG"), (bytes{0, 0, 0, 0}));
    EXPECT_EQ(read_bytes("zk.cfg"), (bytes{1, 1, 1, 1}));
}
#endif

TEST_F(DataFileTest, CallersOwnMessageEndsTheRunLikeAnyFailure) {
    EXPECT_EXIT(
        {
            data_file *file = create_data_file("ZK.CFG");
            file_error(file, "Invalid file size", "File holds 5 bytes, expected 4");
        },
        testing::ExitedWithCode(255),
        reports({"ZK.CFG", "Invalid file size", "File holds 5 bytes, expected 4"}));
}

TEST_F(DataFileTest, ShortAndEmptyTransfersAreFatal) {
    write_bytes("TEN", bytes(10, 0x11));
    const auto open_ten = [] {
        data_file *file = create_data_file("TEN");
        open_data_file(file, "r+b");
        return file;
    };
    // The platform records no error when a file ends early: the report says
    // what happened instead.
    const testing::Matcher<const std::string &> read_past_end =
        reports({"TEN", "Could not read from file", END_OF_FILE_REASON});
    std::vector<std::uint8_t> buffer(3 * STREAM_BLOCK_SIZE);
    EXPECT_EXIT(read_from_file(open_ten(), buffer.data(), 32), testing::ExitedWithCode(255),
                read_past_end);
    // Larger than a block, so read straight from the file.
    EXPECT_EXIT(read_from_file(open_ten(), buffer.data(), 2 * STREAM_BLOCK_SIZE + 5),
                testing::ExitedWithCode(255), read_past_end);
    for (const std::int32_t count : {1, 2 * static_cast<std::int32_t>(STREAM_BLOCK_SIZE)}) {
        EXPECT_EXIT(
            {
                data_file *file = open_ten();
                seek_through_file(file, 1000); // beyond the end is no failure
                read_from_file(file, buffer.data(), count);
            },
            testing::ExitedWithCode(255), read_past_end);
    }
    EXPECT_EXIT(read_from_file(open_ten(), buffer.data(), 0), testing::ExitedWithCode(255),
                report("TEN", "Could not read from file", EINVAL));
    EXPECT_EXIT(write_to_file(open_ten(), buffer.data(), 0), testing::ExitedWithCode(255),
                report("TEN", "Could not write to file", EINVAL));
    EXPECT_EXIT(seek_through_file(open_ten(), -1), testing::ExitedWithCode(255),
                report("TEN", "Could not seek through file", EINVAL));
    EXPECT_EQ(read_bytes("TEN"), bytes(10, 0x11));
}

TEST(DataFileFatalEnd, WritesBeforeAFatalEndStayInOtherOpenFiles) {
    // Where a death test's child is a new process that runs the test again
    // (on Windows), it must find the parent's scratch directory: the parent
    // hands it down in the environment.
    constexpr const char *HANDED_DOWN = "ZK_TEST_FATAL_END_DIRECTORY";
    const char *inherited = std::getenv(HANDED_DOWN);
    const std::string directory = inherited != nullptr ? inherited : make_scratch_directory();
    set_environment(HANDED_DOWN, directory);
    const std::string kept = directory + "/KEPT";
    const std::string missing = directory + "/MISSING";
    write_bytes(kept, bytes(4, 0));
    const auto write_then_fail = [&] {
        data_file *kept_file = create_data_file(kept.c_str());
        open_data_file(kept_file, "r+b");
        const std::uint8_t marks[] = {7, 7};
        seek_through_file(kept_file, 1);
        write_to_file(kept_file, marks, 2);
        data_file *missing_file = create_data_file(missing.c_str());
        open_data_file(missing_file, "r+b");
    };
    EXPECT_EXIT(write_then_fail(), testing::ExitedWithCode(255),
                reports({missing, "Could not open file", error_text(ENOENT)}));
    EXPECT_EQ(read_bytes(kept), (bytes{0, 7, 7, 0}));
    unset_environment(HANDED_DOWN);
    remove_scratch_directory(directory);
}
#endif

} // namespace
