#include "support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string make_scratch_directory() {
    std::string pattern = (fs::temp_directory_path() / "zktest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    // Reachable by the unprivileged user that some tests switch to.
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return pattern;
}

void remove_scratch_directory(const std::string &directory) {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

void write_bytes(const std::string &path, const bytes &content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(content.data()),
               static_cast<std::streamsize>(content.size()));
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
}

std::optional<bytes> read_bytes(const std::string &path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool path_exists(const std::string &path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string exact_pattern(const std::string &text) {
    std::string pattern = "^";
    for (const char character : text) {
        if (std::strchr("\\^$.|?*+()[]{}", character) != nullptr) {
            pattern += '\\';
        }
        pattern += character;
    }
    return pattern + "$";
}

testing::AssertionResult is_report(const std::string &errors, const fatal_report &expected) {
    const std::string first = expected.name + ": " + expected.message + "\n";
    const std::string second_start = expected.name + ": ";
    const bool matches = errors.compare(0, first.size(), first) == 0 &&
                         errors.compare(first.size(), second_start.size(), second_start) == 0 &&
                         errors.back() == '\n' &&
                         errors.find('\n', first.size()) == errors.size() - 1 &&
                         (expected.error == ANY_ERROR ||
                          errors == first + second_start + error_text(expected.error) + "\n");
    if (matches) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the error stream held:\n"
                                       << errors << "expected the report of \"" << expected.message
                                       << "\" for " << expected.name;
}

std::string error_text(int error_number) {
    return std::strerror(error_number);
}

namespace {

std::string read_text(const std::string &path) {
    const std::optional<bytes> content = read_bytes(path);
    return content ? std::string(content->begin(), content->end()) : std::string();
}

} // namespace

run_result run_program(const std::string &program, const std::string &directory,
                       const run_options &options) {
    const std::string io_directory = make_scratch_directory();
    const std::string input_path = io_directory + "/input";
    const std::string output_path = io_directory + "/output";
    const std::string errors_path = io_directory + "/errors";
    write_bytes(input_path, bytes(options.input.begin(), options.input.end()));

    std::vector<std::string> command;
    if (options.as_unprivileged_user) {
        command = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    command.push_back(program);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (std::string &word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const bool ready = chdir(directory.c_str()) == 0 &&
                           std::freopen(input_path.c_str(), "rb", stdin) != nullptr &&
                           std::freopen(output_path.c_str(), "wb", stdout) != nullptr &&
                           std::freopen(errors_path.c_str(), "wb", stderr) != nullptr;
        if (ready && options.file_size_limit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const auto &[name, value] : options.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (ready) {
            execvp(argv[0], argv.data());
        }
        _exit(127);
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    run_result result{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1,
                      read_text(output_path), read_text(errors_path)};
    remove_scratch_directory(io_directory);
    return result;
}

bool can_run_unprivileged() {
    if (geteuid() != 0) {
        return false;
    }
    const char *search_path = std::getenv("PATH");
    std::string directories = search_path != nullptr ? search_path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= directories.size();) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos) {
            end = directories.size();
        }
        const std::string candidate = directories.substr(start, end - start) + "/setpriv";
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}
