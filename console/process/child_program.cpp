/*
 * Runs another program in the foreground, waits for it to end, and reports the outcome as a kind
 * plus one number, which describe turns into words. run_child first builds argument and
 * environment lists that stay alive through the spawn, then switches the signal actions, spawns
 * and waits. The actions belong to the whole process and come back when run_child returns, so two
 * runs must not overlap.
 */
#include "console/process/child_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

extern char** environ;

namespace console {

namespace {

// The signal actions of this process while the child runs, put back after.
class ActionsWhileWaiting {
public:
    ActionsWhileWaiting() {
        sigemptyset(&reset_in_child_);
        for (std::size_t i = 0; i < ignored_.size(); ++i) {
            ::sigaction(ignored_[i], nullptr, &previous_ignored_[i]);
            // An ignored signal stays ignored across exec while a caught one falls back to its
            // default, so only the signals newly ignored here need resetting in the child.
            if (previous_ignored_[i].sa_handler != SIG_IGN) {
                set(ignored_[i], SIG_IGN, nullptr);
                sigaddset(&reset_in_child_, ignored_[i]);
            }
        }
        // A stop typed meanwhile stops this process beside the child; the
        // shell continues both.
        set(SIGTSTP, SIG_DFL, &previous_stop_);
    }
    // Runs on each return from run_child after the switch, a failed spawn included.
    ~ActionsWhileWaiting() {
        for (std::size_t i = 0; i < ignored_.size(); ++i) {
            ::sigaction(ignored_[i], &previous_ignored_[i], nullptr);
        }
        ::sigaction(SIGTSTP, &previous_stop_, nullptr);
    }
    ActionsWhileWaiting(const ActionsWhileWaiting&) = delete;
    ActionsWhileWaiting& operator=(const ActionsWhileWaiting&) = delete;

    // The signals this process ignores only for now: the child gets their
    // default actions. One ignored before (as nohup does) stays ignored.
    const sigset_t& reset_in_child() const { return reset_in_child_; }

private:
    static void set(int number, void (*handler)(int), struct sigaction* previous) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, previous);
    }

    static constexpr std::array<int, 2> ignored_{SIGINT, SIGQUIT};
    std::array<struct sigaction, 2> previous_ignored_{};
    struct sigaction previous_stop_ {};
    sigset_t reset_in_child_{};
};

// The inherited environment with the run's own variables in place of any of
// the same name.
std::vector<std::string> environment_for(const ProgramRun& run) {
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        // An entry without an equals sign is compared whole, since substr then takes everything.
        const std::string_view name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const auto& [own_name, value] : run.environment) {
            replaced = replaced || own_name == name;
        }
        if (!replaced) {
            variables.emplace_back(variable);
        }
    }
    // With TERM=xterm inherited and TERM set to dumb by the run, the loop above drops the first
    // and this adds TERM=dumb.
    for (const auto& [name, value] : run.environment) {
        variables.push_back(name + "=" + value);
    }
    return variables;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged. The closing null marks the end of the list for the spawn call.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ProgramEnd run_child(const ProgramRun& run, const std::function<void()>& once_ended) {
    if (run.arguments.empty()) {
        return ProgramEnd{ProgramEnd::Kind::not_started, EINVAL};
    }
    std::vector<std::string> arguments = run.arguments;
    std::vector<std::string> variables = environment_for(run);
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(variables);

    // Must come before the spawn, or a Ctrl+C typed just after the child starts could still reach
    // this process with its earlier action.
    const ActionsWhileWaiting actions;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &actions.reset_in_child());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    // The call returns the error number itself instead of setting errno, and looks up a name
    // without a slash in PATH.
    const int failure =
        ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        return ProgramEnd{ProgramEnd::Kind::not_started, failure};
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return ProgramEnd{ProgramEnd::Kind::not_started, errno};
        }
        // A relayed signal cut the wait short; the relay keeps it for later.
    }
    // Called once the child is reaped but before the signal actions are put back; a program that
    // failed to start never gets here.
    if (once_ended) {
        once_ended();
    }
    // A child killed by SIGKILL gives signalled with 9; one that calls exit(3) gives exited with
    // 3.
    if (WIFSIGNALED(status)) {
        return ProgramEnd{ProgramEnd::Kind::signalled, WTERMSIG(status)};
    }
    return ProgramEnd{ProgramEnd::Kind::exited, WEXITSTATUS(status)};
}

std::string describe(const ProgramEnd& end) {
    switch (end.kind) {
        case ProgramEnd::Kind::exited:
            return "exited with status " + std::to_string(end.code);
        case ProgramEnd::Kind::signalled:
            return "ended by signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
        case ProgramEnd::Kind::not_started:
            break;
    }
    return std::string("could not start: ") + std::strerror(end.code);
}

}  // namespace console
