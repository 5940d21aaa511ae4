#include "console/files/print_spooler.h"

#include "console/files/sigpipe_guard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

extern char** environ;

namespace console {

namespace {

bool is_executable_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The spooler's full path. Only absolute PATH entries are searched, so that
// printing never runs a program that happens to lie in the current folder.
std::optional<std::string> find_spooler(std::string_view program) {
    const char* path_variable = std::getenv("PATH");
    std::string_view search = path_variable != nullptr ? path_variable : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = search.find(':');
        const std::string_view directory = search.substr(0, colon);
        if (directory.starts_with('/')) {
            std::string candidate(directory);
            candidate += '/';
            candidate += program;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        search.remove_prefix(colon + 1);
    }
}

std::optional<pid_t> spawn_spooler(const std::string& path, const char* program,
                                   const std::vector<std::string>& options, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    // The spooler's notices (a job number, a complaint) would land on the
    // viewer's screen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &sigpipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // An argument list and no shell: the job goes to the default destination.
    std::vector<char*> arguments = {const_cast<char*>(program)};
    for (const auto& option : options) {
        arguments.push_back(const_cast<char*>(option.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t process = -1;
    const int failure =
        posix_spawn(&process, path.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        return std::nullopt;
    }
    return process;
}

}  // namespace

std::optional<PrintJob> start_print_job(const std::vector<std::string>& options) {
    const char* program = "lp";
    std::optional<std::string> path = find_spooler(program);
    if (!path) {
        program = "lpr";
        path = find_spooler(program);
    }
    if (!path) {
        return std::nullopt;
    }
    std::array<int, 2> pipe_ends{};
    if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const auto [read_end, write_end] = pipe_ends;
    const std::optional<pid_t> spooler = spawn_spooler(*path, program, options, read_end);
    ::close(read_end);
    if (!spooler) {
        ::close(write_end);
        return std::nullopt;
    }
    return PrintJob{write_end, *spooler};
}

void finish_print_job(const PrintJob& job) {
    ::close(job.input);
    while (::waitpid(job.spooler, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::optional<std::string> print_bytes(std::string_view bytes,
                                       const std::vector<std::string>& options) {
    const std::optional<PrintJob> job = start_print_job(options);
    if (!job) {
        return "no print spooler (lp or lpr) could be started";
    }
    bool taken = true;
    {
        const SigpipeGuard guard;
        while (!bytes.empty()) {
            const ssize_t written = ::write(job->input, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                taken = false;
                break;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    finish_print_job(*job);
    if (!taken) {
        return "the print spooler stopped before taking the whole job";
    }
    return std::nullopt;
}

}  // namespace console
