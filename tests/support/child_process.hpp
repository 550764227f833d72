// A program started for a test with exactly the environment given, its standard output and
// standard error in files; killed when the object goes unless it has ended.
//
//   testing_support::ChildProcess server(TARVO_SITE_BINARY, {{"DB_DRIVER", "sqlite"}, ...}, dir);
//   ASSERT_TRUE(server.wait_for_stdout("Server running")) << server.err();
//   EXPECT_EQ(server.wait_exit(), 1);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    // PATH is passed on besides `env`; the files stdout and stderr go into `dir`. `args`
    // follow the program's name; `inherit_fd`, when not -1, becomes the child's descriptor 3.
    ChildProcess(const std::string& program, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& dir, const std::vector<std::string>& args = {}, int inherit_fd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status, or -1 when it is still running after the wait.
    int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool wait_for_stdout(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    std::string out() const;
    std::string err() const;
    pid_t pid() const { return pid_; }
    // Sends a signal (SIGTERM for a stop).
    void signal(int number) const;

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// A loopback port that was free a moment ago.
std::uint16_t free_port();
// True when something listens on the loopback port.
bool port_open(std::uint16_t port);

}  // namespace testing_support
