/*
 * Gives the tests scratch folders, file and environment helpers, checks of error output, and runs
 * of programs with captured streams. run_program ties the last part together: it writes the input
 * into a fresh scratch folder, has spawn_and_wait run the program with its streams on files there,
 * reads those files back and removes the folder. Windows and POSIX each have their own
 * spawn_and_wait, but both poll the child through find_limit_breach and pause_before_next_look.
 * WASI builds get the file helpers in a POSIX form and none of the code that runs programs. The
 * working directory and the environment belong to the whole test process, so a change to them
 * outlives the call.
 */
#include "support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#include <sys/utime.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// WASI, where the unit tests run under node, has no std::filesystem, no
// threads and no processes: its scratch files are POSIX calls, and it
// starts no program.
#ifdef __wasi__
#include <dirent.h>
#else
#include <filesystem>
#include <thread>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// Scratch folders and the programs copied there may be entered, read and run
// by the unprivileged user that some tests switch to.
constexpr fs::perms REACHABLE_BY_ALL = fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec;

} // namespace
#endif

#ifdef __wasi__

namespace {

// A folder's entries, but for . and ..
std::vector<std::string> entries_of(const std::string &directory) {
    // The names are gathered in full and the stream is closed before the caller acts on them, so
    // remove_all can delete entries without disturbing a listing in progress. A folder that cannot
    // be opened gives an empty list.
    std::vector<std::string> names;
    DIR *listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return names;
    }
    // readdir_r is deprecated: readdir is safe on a stream of one's own.
    // cppcheck-suppress readdirCalled
    while (const dirent *entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(listing);
    return names;
}

// Removes depth first, because rmdir takes only an empty folder. lstat looks at a symbolic link
// itself, so a link to a folder is unlinked and the folder it points to keeps its contents. A path
// that does not exist is passed over in silence.
void remove_all(const std::string &path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        for (const std::string &name : entries_of(path)) {
            remove_all(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

} // namespace

std::string make_scratch_directory() {
    // The generator is static, so later calls go on along one random sequence, and its seed comes
    // from the system, so test processes running side by side are unlikely to try the same names.
    static std::mt19937_64 generator{std::random_device{}()};
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    for (;;) {
        const std::string candidate =
            folder + "/zktest-" + std::to_string(generator() % 1000000000);
        // mkdir both tests for the name and claims it in one step, so two processes cannot end up
        // with the same folder. EEXIST means the name is taken and another number is drawn; other
        // errors would come back on each try, so they end the process.
        if (mkdir(candidate.c_str(), 0755) == 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            std::perror(candidate.c_str());
            std::abort();
        }
    }
}

void remove_scratch_directory(const std::string &directory) {
    remove_all(directory);
}

std::optional<bytes> read_bytes(const std::string &path) {
    struct stat status {};
    // stat follows links, so a link to a regular file is read through. Folders and special files
    // give nothing.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool path_exists(const std::string &path) {
    struct stat status {};
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> directory_entries(const std::string &directory) {
    std::vector<std::string> names = entries_of(directory);
    // The system lists entries in no fixed order; sorting lets a test compare the result with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void empty_directory(const std::string &directory) {
    // Works on the entries and leaves the folder itself in place.
    for (const std::string &name : entries_of(directory)) {
        remove_all(directory + "/" + name);
    }
}

#else

std::string make_scratch_directory() {
    static std::mt19937_64 generator{std::random_device{}()};
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() / ("zktest-" + std::to_string(generator() % 1000000000));
        std::error_code error;
        // create_directory returns false without an error when the folder is already there, and
        // the loop then draws another number. False with an error aborts below.
        if (fs::create_directory(candidate, error)) {
            // The process's umask may have taken bits away at creation, so the permissions are set
            // again explicitly; without them another user could not enter the folder.
            fs::permissions(candidate, REACHABLE_BY_ALL, error);
            return candidate.string();
        }
        if (error) {
            std::fprintf(stderr, "%s: %s\n", candidate.string().c_str(), error.message().c_str());
            std::abort();
        }
    }
}

void remove_scratch_directory(const std::string &directory) {
    // The error_code overload keeps a failed clean-up from throwing into the test.
    std::error_code ignored;
    fs::remove_all(directory, ignored);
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
    // symlink_status looks at the link itself, so a dangling link exists here too, as in the WASI
    // version.
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<std::string> directory_entries(const std::string &directory) {
    std::vector<std::string> names;
    // Without an error_code the iterator throws when the folder cannot be opened, where the WASI
    // version returns an empty list.
    for (const auto &entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void empty_directory(const std::string &directory) {
    for (const auto &entry : fs::directory_iterator(directory)) {
        fs::remove_all(entry.path());
    }
}

#endif

void write_bytes(const std::string &path, const bytes &content) {
    // An existing file is replaced, not appended to. When the file cannot be opened, the stream is
    // already in a failed state, the write does nothing and the check below ends the process.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(content.data()),
               static_cast<std::streamsize>(content.size()));
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
}

void enter_directory(const std::string &directory) {
#ifdef _WIN32
    const bool entered = _chdir(directory.c_str()) == 0;
#else
    const bool entered = chdir(directory.c_str()) == 0;
#endif
    // The failure is recorded but does not stop the test, which goes on in the folder it was in
    // before.
    if (!entered) {
        ADD_FAILURE() << "could not enter " << directory << ": " << error_text(errno);
    }
}

// Makes one level only: the parent must exist, and a path that already exists gives false.
bool make_directory(const std::string &path) {
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return mkdir(path.c_str(), 0755) == 0;
#endif
}

void set_environment(const std::string &name, const std::string &value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    // The last argument makes setenv replace a value that is already there.
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

void unset_environment(const std::string &name) {
#ifdef _WIN32
    // An empty value is how _putenv_s deletes a variable.
    _putenv_s(name.c_str(), "");
#else
    unsetenv(name.c_str());
#endif
}

void date_past_2038(const std::string &path) {
    // 1970 to 2040 is 70 years with 17 leap days, so 70 * 365 + 17 = 25567 days of 86400 seconds,
    // which is 2208988800. The largest signed 32-bit value is 2147483647.
    constexpr std::int64_t YEAR_2040 = 2208988800; // seconds since 1970
#ifdef _WIN32
    __utimbuf64 times{YEAR_2040, YEAR_2040}; // mingw takes no const
    const bool dated = _utime64(path.c_str(), &times) == 0;
#else
    // The first entry is the access time, the second the modification time; both get the same
    // date.
    const timespec times[2] = {{static_cast<time_t>(YEAR_2040), 0},
                               {static_cast<time_t>(YEAR_2040), 0}};
    const bool dated = utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
    if (!dated) {
        ADD_FAILURE() << "could not date " << path << ": " << error_text(errno);
    }
}

void make_fifo(const std::string &path) {
#if defined(_WIN32) || defined(__wasi__)
    ADD_FAILURE() << "no FIFO is made on Windows or WASI: " << path;
#else
    if (mkfifo(path.c_str(), 0666) != 0) {
        ADD_FAILURE() << "no FIFO at " << path << ": " << error_text(errno);
    }
#endif
}

std::string console_text(std::string text) {
    // Elsewhere the text is left as it is, so a carriage return that a program prints by mistake
    // still shows up in a comparison.
    if (ON_WINDOWS) {
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 1)) {
            // Only the CR goes, which leaves at on the LF, and the search resumes behind it.
            // "a\r\n\r\n" becomes "a\n\r\n" and then "a\n\n".
            text.erase(at, 1);
        }
    }
    return text;
}

testing::AssertionResult is_report(const std::string &raw_errors, const fatal_report &expected) {
    const std::string errors = console_text(raw_errors);
    // With name "f", message "cannot open" and reason "No such file" this is "f: cannot open\nf:
    // No such file\n". The whole stream must equal it, so an extra line before or after fails the
    // check.
    const std::string report = expected.name + ": " + expected.message + "\n" + expected.name +
                               ": " + expected.reason + "\n";
    if (errors == report) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the error stream held:\n"
                                       << errors << "expected:\n"
                                       << report;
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
    // The report is captured by value because the matcher may be used after the caller's object is
    // gone. AssertionResult converts to bool only explicitly, hence the cast.
    return testing::Truly(
        [expected](const std::string &errors) { return bool(is_report(errors, expected)); });
}

std::string error_text(int error_number) {
    // strerror may reuse its buffer on the next call; the returned string is a copy of its own.
    return std::strerror(error_number);
}

// A const at namespace scope is normally private to its source file. The extern declaration in the
// header is what lets the tests link to this one.
const std::string END_OF_FILE_REASON = "Unexpected end of file";

#ifndef __wasi__

namespace {

// A missing file reads as empty text. That happens on Windows when both streams share the output
// file and no errors file is created.
std::string read_text(const std::string &path) {
    const std::optional<bytes> content = read_bytes(path);
    return content ? std::string(content->begin(), content->end()) : std::string();
}

// The child may not have created its files at the first look, so a size that cannot be read counts
// as nothing printed yet.
std::int64_t size_or_zero(const std::string &path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// Why a run still going must be cut short now; empty while it may go on.
std::string find_limit_breach(const run_options &options,
                              std::chrono::steady_clock::time_point deadline,
                              const std::string &output_path, const std::string &errors_path) {
    // The two files are added up, and the limit itself is still allowed: 16777216 bytes pass, one
    // more is a breach. Size is looked at before time, so a run that breaks both limits is
    // reported for its output.
    if (size_or_zero(output_path) + size_or_zero(errors_path) > OUTPUT_LIMIT) {
        return "printed more than " + std::to_string(OUTPUT_LIMIT) + " bytes";
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        return "ran past its time limit of " + std::to_string(options.time_limit.count()) + " s";
    }
    return "";
}

// Short pauses at first, since most runs end within milliseconds.
void pause_before_next_look(std::chrono::microseconds &pause) {
    std::this_thread::sleep_for(pause);
    // Starting from 100 microseconds the pauses run 200, 400, 800, 1600, 3200, 6400 and then stay
    // at 10000, so a long run is looked at about a hundred times a second.
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
}

#ifdef _WIN32

// Unix paths from the build, as wine's drive Z: sees them.
std::string native_path(const std::string &path) {
    // "/build/app" becomes "Z:\build\app"; a path that does not start with a slash gets no drive
    // and only has its slashes turned.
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
        // Backslashes are special only in front of a quote. There each is doubled and one more
        // escapes the quote, so a\"b, with one backslash, gets 1 * 2 + 1 = 3 of them. In front of
        // other characters they are written as they were.
        quoted.append(character == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += character;
    }
    // The closing quote follows, so trailing backslashes are doubled; otherwise the last one would
    // escape that quote and the next argument would run into this one.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE open_inheritable(const std::string &path, DWORD access, DWORD creation) {
    // TRUE marks the handle as inheritable. CreateProcessA passes on only such handles, so without
    // it the child would have no usable standard streams.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int spawn_and_wait(const std::string &program, const std::string &directory,
                   const run_options &options, const std::string &input_path,
                   const std::string &output_path, const std::string &errors_path) {
    if (!options.closed_descriptors.empty() || options.output_reader_gone ||
        options.descriptor_limit >= 0) {
        ADD_FAILURE() << "closed descriptors, a vanished reader and a descriptor limit are not "
                         "made on Windows";
        return -1;
    }
    std::string command_line = quote_argument(native_path(program));
    // Appended piece by piece: GCC 12 warns wrongly of an overlap in
    // " " + quote_argument(argument).
    for (const std::string &argument : options.arguments) {
        command_line.append(" ").append(quote_argument(argument));
    }
    for (const auto &[name, value] : options.environment) {
        // CreateProcessA gets no environment block of its own below, so the child inherits this
        // process's. The variables are therefore set here and deleted again after the run.
        SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open_inheritable(input_path, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = open_inheritable(output_path, GENERIC_WRITE, CREATE_ALWAYS);
    // Sharing one handle gives both streams one file position, so their output stands in the order
    // it was written.
    startup.hStdError = options.errors_into_output
                            ? startup.hStdOutput
                            : open_inheritable(errors_path, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    // Wine on a loaded machine now and then fails to start a process at all,
    // with ERROR_INTERNAL_ERROR, before the program runs (seen on 2 cores, in
    // about one suite in three): such a start is tried again.
    BOOL started = FALSE;
    DWORD start_error = 0;
    for (int attempt = 0; attempt < 5 && started == FALSE; ++attempt) {
        started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 directory.c_str(), &startup, &process);
        start_error = started != FALSE ? 0 : GetLastError();
        // Leaves the loop on success, where the error is 0, and on an error that a new attempt
        // would not cure. Only ERROR_INTERNAL_ERROR leads to another attempt, up to five in all.
        if (start_error != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    if (started == FALSE) {
        ADD_FAILURE() << program << " could not be started: Windows error " << start_error;
    }
    DWORD exit_code = 0;
    std::string breach;
    if (started) {
        const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
        std::chrono::microseconds pause{100};
        // A timeout of 0 only asks whether the process has ended. After TerminateProcess the loop
        // goes on until it really has, so the exit code is final; the non-empty breach keeps it
        // from being killed twice.
        while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            if (breach.empty()) {
                breach = find_limit_breach(options, deadline, output_path, errors_path);
                if (!breach.empty()) {
                    TerminateProcess(process.hProcess, 1);
                }
            }
            pause_before_next_look(pause);
        }
        GetExitCodeProcess(process.hProcess, &exit_code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    // With a shared handle the output handle was the error handle too and is already closed.
    if (!options.errors_into_output) {
        CloseHandle(startup.hStdError);
    }
    for (const auto &variable : options.environment) {
        SetEnvironmentVariableA(variable.first.c_str(), nullptr);
    }
    if (!breach.empty()) {
        ADD_FAILURE() << program << " " << breach << " and was killed";
        return -1;
    }
    return started ? static_cast<int>(exit_code) : -1;
}

#else

// In the child, between fork and exec: the standard streams as the options
// ask, the limit, the environment. False when a step fails.
bool prepare_child(const std::string &directory, const run_options &options,
                   const std::string &input_path, const std::string &output_path,
                   const std::string &errors_path, int output_pipe) {
    // The folder is changed first, so a relative stream path would be looked up in the new one.
    // The files are opened here, before setpriv switches users, so the unprivileged program writes
    // to descriptors that are already open and needs no rights to the files.
    if (chdir(directory.c_str()) != 0 || std::freopen(input_path.c_str(), "rb", stdin) == nullptr ||
        std::freopen(output_path.c_str(), "wb", stdout) == nullptr ||
        std::freopen(errors_path.c_str(), "wb", stderr) == nullptr) {
        return false;
    }
    // Standard error becomes a duplicate of standard output, with a common file position. This
    // comes before the pipe is put in place, so with both options errors still go to the output
    // file.
    if (options.errors_into_output && dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
        return false;
    }
    if (output_pipe >= 0 && (dup2(output_pipe, STDOUT_FILENO) < 0 || close(output_pipe) != 0)) {
        return false;
    }
    // The program meets a vanished reader, or the file size limit, as it
    // would from a shell.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (options.file_size_limit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                           static_cast<rlim_t>(options.file_size_limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return false;
        }
    }
    for (const auto &[name, value] : options.environment) {
        // A library to preload is the emulated program's, not the emulator's.
        if (name == "LD_PRELOAD" && !options.host_program && !program_emulator().empty()) {
            // An LD_PRELOAD of "/t/x.so" becomes QEMU_SET_ENV with the value "LD_PRELOAD=/t/x.so",
            // which the emulator applies to the program it runs.
            setenv("QEMU_SET_ENV", (name + '=').append(value).c_str(), 1);
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    for (const int descriptor : options.closed_descriptors) {
        close(descriptor);
    }
    // Comes last because the limit holds from this moment on, and the files and duplicates above
    // need descriptors themselves.
    if (options.descriptor_limit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.descriptor_limit),
                           static_cast<rlim_t>(options.descriptor_limit)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return false;
        }
    }
    return true;
}

int spawn_and_wait(const std::string &program, const std::string &directory,
                   const run_options &options, const std::string &input_path,
                   const std::string &output_path, const std::string &errors_path) {
    std::vector<std::string> command;
    // The words form a chain in which each command starts the next: setpriv, then the emulator,
    // then the program with its arguments.
    if (options.as_unprivileged_user) {
        command = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    if (!options.host_program) {
        command.insert(command.end(), program_emulator().begin(), program_emulator().end());
    }
    command.push_back(program);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    // argv points into the strings of command, so command must not change from here until exec.
    // The null pointer marks the end for execvp.
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (std::string &word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // A pipe whose only reader is closed before the program starts.
    int output_pipe[2] = {-1, -1};
    if (options.output_reader_gone) {
        if (pipe(output_pipe) != 0) {
            ADD_FAILURE() << "no pipe: " << error_text(errno);
            return -1;
        }
        // Closed before the fork so that the child does not inherit a reading end, which would
        // keep the pipe alive and let its writes succeed.
        close(output_pipe[0]);
    }
    // Text still buffered here would be copied into the child by fork and written a second time
    // when the child reopens its streams.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (prepare_child(directory, options, input_path, output_path, errors_path,
                          output_pipe[1])) {
            execvp(argv[0], argv.data());
        }
        // Reached when a step of the preparation or the exec itself failed. _exit skips the exit
        // handlers and buffers copied from the test process; can_run_unprivileged looks for this
        // 127.
        _exit(127);
    }
    if (output_pipe[1] >= 0) {
        close(output_pipe[1]);
    }

    const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    std::chrono::microseconds pause{100};
    std::string breach;
    int wait_status = 0;
    for (;;) {
        // WNOHANG returns 0 at once while the child is running, which leaves room to check the
        // limits. An interrupted call is simply repeated on the next round.
        const pid_t ended = waitpid(child, &wait_status, WNOHANG);
        if (ended == child) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE() << "lost the run of " << program << ": " << error_text(errno);
            return -1;
        }
        if (breach.empty()) {
            breach = find_limit_breach(options, deadline, output_path, errors_path);
            if (!breach.empty()) {
                // The loop carries on after the kill until waitpid has collected the child, so no
                // zombie process is left behind.
                kill(child, SIGKILL);
            }
        }
        pause_before_next_look(pause);
    }
    if (!breach.empty()) {
        ADD_FAILURE() << program << " " << breach << " and was killed";
        return -1;
    }
    // A program ended by a signal has no exit status and gives -1.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

#endif

} // namespace

run_result run_program(const std::string &program, const std::string &directory,
                       const run_options &options) {
    // The stream files get a folder of their own, so they do not turn up among the files in the
    // directory the program runs in.
    const std::string io_directory = make_scratch_directory();
    const std::string input_path = io_directory + "/input";
    const std::string output_path = io_directory + "/output";
    const std::string errors_path = io_directory + "/errors";
    write_bytes(input_path, bytes(options.input.begin(), options.input.end()));
    // The unprivileged user may not enter the checkout (a clone in a folder
    // of mode 0700): it runs a copy, from a folder that it can reach.
    std::string runnable = program;
    if (options.as_unprivileged_user && !options.host_program) {
        // The copy keeps its file name, so a program that prints its own name prints the same one.
        runnable = (fs::path(io_directory) / fs::path(program).filename()).string();
        fs::copy_file(program, runnable);
        fs::permissions(runnable, REACHABLE_BY_ALL);
    }
    const int status =
        spawn_and_wait(runnable, directory, options, input_path, output_path, errors_path);
    run_result result{status, console_text(read_text(output_path)),
                      console_text(read_text(errors_path))};
    remove_scratch_directory(io_directory);
    return result;
}

bool can_run_unprivileged() {
#ifdef _WIN32
    return false;
#else
    // Without root the switch cannot work, so nothing is started. The trial below runs at most
    // once per process and its answer is kept.
    if (geteuid() != 0) {
        return false;
    }
    // Tried once: being root does not mean the switch works.
    static const bool can_switch = [] {
        run_options options;
        options.as_unprivileged_user = true;
        options.host_program = true;
        const run_result tried = run_program("true", fs::temp_directory_path().string(), options);
        // Under CI, which installs setpriv, its absence is a failure, not a skip.
        const char *ci = std::getenv("CI");
        // 127 is what the child exits with when execvp cannot find setpriv.
        if (tried.status == 127 && ci != nullptr && std::string(ci) == "true") {
            ADD_FAILURE() << "setpriv is not installed (package util-linux)";
        }
        return tried.status == 0;
    }();
    return can_switch;
#endif
}

const std::vector<std::string> &program_emulator() {
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> split;
        // The words joined by '|'; empty on builds that run natively.
        // NOLINTNEXTLINE(readability-redundant-string-init): empty on some builds only
        constexpr std::string_view joined = ZK_PROGRAM_EMULATOR;
        for (std::size_t start = 0; start < joined.size();) {
            std::size_t end = joined.find('|', start);
            if (end == std::string_view::npos) {
                end = joined.size();
            }
            split.emplace_back(joined.substr(start, end - start));
            // Steps over the separator. "a|b" gives "a" from 0 to 1, then "b" from 2 to 3, and
            // start becomes 4, which ends the loop. A trailing separator adds no empty word.
            start = end + 1;
        }
        return split;
    }();
    return words;
}

#endif

std::vector<request_line> help_and_version_requests(const std::string &other_argument) {
    // With every_letter all letters become capitals; otherwise every second one does, starting
    // with the first, so "--help" turns into "--HeLp". Dashes and slashes do not count in the
    // alternation.
    const auto cased = [](std::string word, bool every_letter) {
        bool upper = true;
        for (char &character : word) {
            if (character >= 'a' && character <= 'z') {
                if (upper) {
                    character = static_cast<char>(character - 'a' + 'A');
                }
                upper = every_letter || !upper;
            }
        }
        return word;
    };
    std::vector<request_line> lines;
    // Eight spellings in three letter cases and three positions make 72 lines. Some are equal:
    // "-?" has no letters to change, and "-h" is "-H" in both changed forms.
    for (const std::string spelling :
         {"-h", "--help", "-?", "/?", "-help", "/h", "/help", "--version"}) {
        const bool version = spelling == "--version";
        for (const std::string &typed : {spelling, cased(spelling, true), cased(spelling, false)}) {
            lines.push_back({{typed}, version});
            lines.push_back({{typed, other_argument}, version});
            lines.push_back({{other_argument, typed}, version});
        }
    }
    return lines;
}
