// The log writes every message as one line of visible text, whatever the message holds.
#include "log/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Log, ControlCharactersAreWrittenAsVisibleEscapes) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    const Case cases[] = {
        {"x\n2099/01/01 00:00:00 ✅ Login successful for: boss", "x\\n2099/01/01 00:00:00 ✅ Login successful for: boss"},
        {"a\r\nb", "a\\r\\nb"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"tab\there", "tab\\there"},
        {"del\x7f", "del\\x7f"},
        {"nel\xc2\x85" "end", "nel\\x85end"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
        {"ไทย ✅ café \xc2\xa0nbsp", "ไทย ✅ café \xc2\xa0nbsp"},  // text stays as it is
        {"cut \xc2", "cut \xc2"},
        {"cut \xe2\x80", "cut \xe2\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(logging::printable(c.text), c.written) << c.text;
}

TEST(Log, ACapturedLineIsWhatTheLogShows) {
    // The capture has to exist before the call it records. The newline arrives through a format
    // argument, and the message must still count as one line.
    logging::Capture capture;
    logging::out("Login attempt for user: {}", "x\nforged");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "Login attempt for user: x\\nforged");
}

// Lines written by many threads at once reach the log whole, long ones (beyond what the
// kernel writes to a pipe in one piece) too: standard error is a pipe here, read as fast
// as another thread can, the way a service manager reads a server's log.
TEST(Log, LinesFromManyThreadsAtOnceStayWhole) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(pipe_ends[1], STDERR_FILENO), 0);
    ::close(pipe_ends[1]);
    std::string read_back;
    std::thread reader([&] {
        char buffer[1024];  // small reads keep the pipe full, where a long write could be split
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) read_back.append(buffer, n);
    });

    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    auto text_of = [](int thread, int line) {
        // Every seventh line is longer than a pipe keeps whole (4096 bytes on Linux).
        const std::size_t length = line % 7 == 0 ? 10'000 : 40 + line % 50;
        return fmt::format("t{} l{} ", thread, line) + std::string(length, static_cast<char>('a' + thread));
    };
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int l = 0; l < kLines; ++l) logging::write(text_of(t, l));
        });
    }
    for (auto& w : writers) w.join();
    ::dup2(saved, STDERR_FILENO);  // the last writing end closes: the reader sees the end
    ::close(saved);
    reader.join();
    ::close(pipe_ends[0]);

    std::map<std::string, int> seen;
    std::size_t start = 0;
    for (std::size_t end; (end = read_back.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string_view line(read_back.data() + start, end - start);
        ASSERT_GT(line.size(), 20u) << "a line without its stamp and text: " << line.substr(0, 80);
        ++seen[std::string(line.substr(20))];  // after "YYYY/MM/DD HH:MM:SS "
    }
    EXPECT_EQ(start, read_back.size()) << "the log ends inside a line";
    for (int t = 0; t < kThreads; ++t) {
        for (int l = 0; l < kLines; ++l) {
            auto it = seen.find(text_of(t, l));
            ASSERT_NE(it, seen.end()) << "line " << l << " of thread " << t << " was not written whole";
            EXPECT_EQ(it->second, 1);
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
