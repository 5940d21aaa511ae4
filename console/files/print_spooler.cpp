#include "console/files/print_spooler.h"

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

#include "console/files/sigpipe_guard.h"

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
    // program's screen.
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

namespace {

// How often the wait looks at the spooler and at the watch.
constexpr int tick_milliseconds = 10;

// Stops a spooler that the user gave up on: asked first, forced if it will not go.
void stop_spooler(pid_t spooler) {
    ::kill(spooler, SIGTERM);
    for (int waited = 0; waited < 1000; waited += tick_milliseconds) {
        const pid_t ended = ::waitpid(spooler, nullptr, WNOHANG);
        if (ended == spooler || (ended < 0 && errno != EINTR)) {
            return;
        }
        ::usleep(tick_milliseconds * 1000);
    }
    ::kill(spooler, SIGKILL);
    while (::waitpid(spooler, nullptr, 0) < 0 && errno == EINTR) {
    }
}

WriteFailure spooler_outcome(int status, bool took_all) {
    if (WIFSIGNALED(status)) {
        return "the print spooler died (signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return "the print spooler failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    if (!took_all) {
        return std::string("the print spooler did not take it all");
    }
    return std::nullopt;
}

}  // namespace

WriteFailure finish_print_job(const PrintJob& job, std::span<const std::uint8_t> bytes,
                              CancelWatch& watch) {
    // Written a piece at a time between looks at the watch, so that a spooler
    // that does not read cannot hold the program.
    const int flags = ::fcntl(job.input, F_GETFL);
    ::fcntl(job.input, F_SETFL, flags | O_NONBLOCK);
    int input = job.input;
    bool took_all = false;
    {
        const SigpipeGuard guard;
        for (;;) {
            while (input >= 0 && !bytes.empty()) {
                const ssize_t written = ::write(input, bytes.data(), bytes.size());
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                if (written <= 0) {
                    if (written < 0 && errno != EAGAIN) {
                        ::close(input);  // the spooler stopped reading
                        input = -1;
                    }
                    break;
                }
                bytes = bytes.subspan(static_cast<std::size_t>(written));
            }
            if (input >= 0 && bytes.empty()) {
                ::close(input);  // the end of the job
                input = -1;
                took_all = true;
            }
            int status = 0;
            const pid_t ended = ::waitpid(job.spooler, &status, WNOHANG);
            if (ended == job.spooler) {
                if (input >= 0) {
                    ::close(input);
                }
                return spooler_outcome(status, took_all);
            }
            if (ended < 0 && errno != EINTR) {
                break;  // not ours to wait for any more
            }
            if (watch.cancelled_within(tick_milliseconds)) {
                if (input >= 0) {
                    ::close(input);
                }
                stop_spooler(job.spooler);
                return std::string("print cancelled");
            }
        }
    }
    if (input >= 0) {
        ::close(input);
    }
    return took_all ? WriteFailure{} : WriteFailure{"the print spooler did not take it all"};
}

}  // namespace console
