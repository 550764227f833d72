// Starting a program for a test with posix_spawn, and the loopback port helpers.
#include "child_process.hpp"

#include "temp_dir.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace testing_support {

// Starts a program, sends its output to files, and lets a test poll those files and the exit
// status. The strings for the environment and the arguments are all in place before the first
// pointer to them is taken, because a growing vector could move them. pid_ stays -1 when the start
// fails, and exited_ records that the child has been reaped; the system may then reuse its number,
// so the destructor and signal() no longer send to it.
ChildProcess::ChildProcess(const std::string& program, const std::map<std::string, std::string>& env,
                           const std::filesystem::path& dir, const std::vector<std::string>& args, int inherit_fd)
    : dir_(dir) {
    std::vector<std::string> entries;
    for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
    if (const char* path = std::getenv("PATH")) entries.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating matters when a directory is used again: text left by an earlier child would
    // satisfy wait_for_stdout at once.
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The duplicate does not inherit close-on-exec, so descriptor 3 reaches the program even when
    // the original is marked to be closed.
    if (inherit_fd >= 0) posix_spawn_file_actions_adddup2(&actions, inherit_fd, 3);
    std::string path = program;
    std::vector<std::string> words = args;
    std::vector<char*> argv{path.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // posix_spawn takes the path as given and does not search PATH for it.
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

int ChildProcess::wait_exit(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // A death by signal is reported as a shell does it: SIGKILL, number 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

bool ChildProcess::wait_for_stdout(std::string_view text, std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Reads the whole file again on each pass, so a text that the child wrote in two pieces is
        // still found.
        if (out().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void ChildProcess::signal(int number) const {
    if (pid_ > 0 && !exited_) ::kill(pid_, number);
}

std::string ChildProcess::out() const { return read_file(dir_ / "stdout"); }
std::string ChildProcess::err() const { return read_file(dir_ / "stderr"); }

// Binding with port 0 lets the kernel choose, and getsockname tells which port it chose. The
// socket is closed before returning so that the child can bind the port itself.
std::uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Makes a real connection and closes it at once, so a listening server sees a client that sends
// nothing.
bool port_open(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace testing_support
