#include "tracker/sync/password_source.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tracker {

namespace {

std::string password_from(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw SyncError("the password command could not be started");
    }
    std::string output;
    char buffer[512];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw SyncError("the password command failed" +
                        (status != -1 && WIFEXITED(status)
                             ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                             : std::string()));
    }
    output = output.substr(0, output.find('\n'));
    if (!output.empty() && output.back() == '\r') {
        output.pop_back();
    }
    if (output.empty()) {
        throw SyncError("the password command gave no password");
    }
    return output;
}

std::string checked_netrc() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        throw SyncError("no home folder (HOME) to find .netrc in");
    }
    const std::string path = std::string(home) + "/.netrc";
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw SyncError(path + ": no such file");
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw SyncError(path + " can be read by other users; make it yours alone (chmod 600 " +
                        path + ")");
    }
    return path;
}

}  // namespace

void add_credentials(const SyncSettings& settings, HttpOptions& options) {
    options.user = settings.user;
    if (!settings.password_command.empty()) {
        options.password = password_from(settings.password_command);
    } else if (settings.netrc) {
        options.netrc_file = checked_netrc();
    }
}

}  // namespace tracker
