#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::string make_scratch_directory() {
    static std::mt19937_64 generator{std::random_device{}()};
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() / ("zktest-" + std::to_string(generator() % 1000000000));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            // Reachable by the unprivileged user that some tests switch to.
            fs::permissions(candidate,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                            error);
            return candidate.string();
        }
        if (error) {
            std::fprintf(stderr, "%s: %s\n", candidate.string().c_str(), error.message().c_str());
            std::abort();
        }
    }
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

std::int64_t status_size(const std::string &path) {
#ifdef _WIN32
    struct _stat64 status {};
    return _stat64(path.c_str(), &status) == 0 ? status.st_size : -1;
#else
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
#endif
}

bool can_link_to_full_device() {
    return !ON_WINDOWS && path_exists("/dev/full");
}

std::string console_text(std::string text) {
    if (ON_WINDOWS) {
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 1)) {
            text.erase(at, 1);
        }
    }
    return text;
}

testing::AssertionResult is_report(const std::string &raw_errors, const fatal_report &expected) {
    const std::string errors = console_text(raw_errors);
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

testing::AssertionResult holds_errors(const std::string &errors,
                                      const std::optional<fatal_report> &expected) {
    if (expected) {
        return is_report(errors, *expected);
    }
    if (errors.empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the error stream should be empty but held:\n" << errors;
}

testing::Matcher<const std::string &> reports(const fatal_report &expected) {
    return testing::Truly(
        [expected](const std::string &errors) { return bool(is_report(errors, expected)); });
}

std::string error_text(int error_number) {
    return std::strerror(error_number);
}

namespace {

std::string read_text(const std::string &path) {
    const std::optional<bytes> content = read_bytes(path);
    return content ? std::string(content->begin(), content->end()) : std::string();
}

#ifdef _WIN32

// Unix paths from the build, as wine's drive Z: sees them.
std::string native_path(const std::string &path) {
    std::string native = path.rfind('/', 0) == 0 ? "Z:" + path : path;
    for (char &character : native) {
        if (character == '/') {
            character = '\\';
        }
    }
    return native;
}

// One argument quoted by the rules the C runtime reads the command line with.
std::string quote_argument(const std::string &argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char character : argument) {
        if (character == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(character == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += character;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE open_inheritable(const std::string &path, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int spawn_and_wait(const std::string &program, const std::string &directory,
                   const run_options &options, const std::string &input_path,
                   const std::string &output_path, const std::string &errors_path) {
    std::string command_line = quote_argument(native_path(program));
    for (const std::string &argument : options.arguments) {
        command_line += " " + quote_argument(argument);
    }
    for (const auto &[name, value] : options.environment) {
        SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open_inheritable(input_path, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = open_inheritable(output_path, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = open_inheritable(errors_path, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, directory.c_str(), &startup, &process);
    DWORD exit_code = 0;
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &exit_code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        CloseHandle(handle);
    }
    for (const auto &variable : options.environment) {
        SetEnvironmentVariableA(variable.first.c_str(), nullptr);
    }
    return started ? static_cast<int>(exit_code) : -1;
}

#else

int spawn_and_wait(const std::string &program, const std::string &directory,
                   const run_options &options, const std::string &input_path,
                   const std::string &output_path, const std::string &errors_path) {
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
            std::signal(SIGXFSZ, SIG_IGN);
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
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

#endif

} // namespace

run_result run_program(const std::string &program, const std::string &directory,
                       const run_options &options) {
    const std::string io_directory = make_scratch_directory();
    const std::string input_path = io_directory + "/input";
    const std::string output_path = io_directory + "/output";
    const std::string errors_path = io_directory + "/errors";
    write_bytes(input_path, bytes(options.input.begin(), options.input.end()));
    const int status =
        spawn_and_wait(program, directory, options, input_path, output_path, errors_path);
    run_result result{status, console_text(read_text(output_path)),
                      console_text(read_text(errors_path))};
    remove_scratch_directory(io_directory);
    return result;
}

bool can_run_unprivileged() {
#ifdef _WIN32
    return false;
#else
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
#endif
}

bool can_limit_file_size() {
    return !ON_WINDOWS;
}
