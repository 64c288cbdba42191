// A scratch file of the fuzz target's own, and whole-file reads and writes
// done apart from the code under test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The scratch files made so far, removed when the target ends. run_fuzz.sh
// also runs each target in a temporary directory of its own, which it
// removes, for ends that skip this (a crash found).
inline std::vector<std::string> &scratch_files() {
    static std::vector<std::string> files;
    return files;
}

inline void remove_scratch_files() {
    for (const std::string &path : scratch_files()) {
        std::remove(path.c_str());
    }
}

inline std::string scratch_path(const char *name) {
    const char *directory = std::getenv("TMPDIR");
    std::string path = std::string(directory != nullptr ? directory : "/tmp") + "/zkfuzz-" + name +
                       "-" + std::to_string(getpid());
    if (scratch_files().empty()) {
        std::atexit(remove_scratch_files);
    }
    scratch_files().push_back(path);
    return path;
}

inline void write_whole_file(const std::string &path, const std::vector<std::uint8_t> &content) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(content.data(), 1, content.size(), file) != content.size() ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

inline std::vector<std::uint8_t> read_whole_file(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    std::vector<std::uint8_t> content;
    for (int byte = std::fgetc(file); byte != EOF; byte = std::fgetc(file)) {
        content.push_back(static_cast<std::uint8_t>(byte));
    }
    std::fclose(file);
    return content;
}

// A broken property is a finding: abort, so that the fuzzer keeps the input.
inline void require(bool holds, const char *property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}
