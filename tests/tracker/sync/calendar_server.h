#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace test_support {

// A port on 127.0.0.1 that nothing listens on now.
inline int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool accepts_connections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

// A program started with its output in a log file, ended (SIGTERM, then
// SIGKILL) with the object.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::string& log) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << arguments[0];
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() {
        int status = 0;
        if (pid_ != 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
        }
        return pid_ != 0;
    }

    void stop() {
        if (pid_ == 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        for (int wait = 0; wait < 100 && running(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid_ != 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

private:
    pid_t pid_ = 0;
};

enum class ServerKind { radicale, xandikos };

inline const char* name_of(ServerKind kind) {
    return kind == ServerKind::radicale ? "Radicale" : "Xandikos";
}

// What a test asks of its server.
struct ServerSetup {
    std::string user;  // with a password: Radicale checks it against an htpasswd file
    std::string password;
    std::string certificate;  // with a key: Radicale serves TLS
    std::string key;
};

// Radicale or Xandikos on 127.0.0.1 on a free port, its storage in `folder`,
// answering before the constructor returns; stopped with the object.
// Radicale's collection is made on its disk first; Xandikos makes its own.
class CalendarServer {
public:
    CalendarServer(ServerKind kind, const std::string& folder, const ServerSetup& setup = {})
        : kind_(kind), folder_(folder), setup_(setup) {
        std::filesystem::create_directories(folder);
        start();
    }

    void start() {
        port_ = free_port();
        const std::string port = std::to_string(port_);
        const std::string log = folder_ + "/server.log";
        if (kind_ == ServerKind::radicale) {
            const std::string user = setup_.user.empty() ? "anyone" : setup_.user;
            const std::string collection = folder_ + "/collection-root/" + user + "/tasks";
            std::filesystem::create_directories(collection);
            std::ofstream(collection + "/.Radicale.props")
                << R"({"tag": "VCALENDAR", "C:supported-calendar-component-set": "VTODO"})";
            // No configuration file: the machine's own may ask for other
            // users and rights.
            std::vector<std::string> arguments = {
                "/usr/bin/radicale",           "--config",        "",
                "--storage-filesystem-folder", folder_,           "--server-hosts",
                "127.0.0.1:" + port,           "--logging-level", "warning"};
            if (setup_.user.empty()) {
                arguments.insert(arguments.end(),
                                 {"--auth-type", "none", "--rights-type", "authenticated"});
            } else {
                std::ofstream(folder_ + "/users") << setup_.user << ":" << setup_.password << "\n";
                arguments.insert(
                    arguments.end(),
                    {"--auth-type", "htpasswd", "--auth-htpasswd-filename", folder_ + "/users",
                     "--auth-htpasswd-encryption", "plain", "--rights-type", "owner_only"});
            }
            if (!setup_.certificate.empty()) {
                arguments.insert(arguments.end(), {"--ssl", "--certificate", setup_.certificate,
                                                   "--key", setup_.key});
            }
            collection_path_ = "/" + user + "/tasks/";
            process_ = std::make_unique<ChildProcess>(arguments, log);
        } else {
            collection_path_ = "/user/calendars/calendar/";
            process_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{"xandikos", "--defaults", "-d", folder_ + "/xandikos",
                                         "-p", port, "-l", "127.0.0.1"},
                log);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!accepts_connections(port_)) {
            if (!process_->running() || std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << name_of(kind_) << " did not start; see " << log;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void stop() { process_->stop(); }

    int port() const { return port_; }
    std::string origin() const {
        return std::string(setup_.certificate.empty() ? "http" : "https") +
               "://127.0.0.1:" + std::to_string(port_);
    }
    std::string collection_url() const { return origin() + collection_path_; }
    const std::string& collection_path() const { return collection_path_; }

private:
    ServerKind kind_;
    std::string folder_;
    ServerSetup setup_;
    int port_ = 0;
    std::string collection_path_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace test_support
