// The process log: one line per message on standard error, local date and time in front
// ("2024/01/05 14:05:09 "), safe to call from any thread.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace logging {

// Writes one line: the time stamp, the message, a newline. Control characters in the
// message (line breaks, escape sequences, C1 controls, the Unicode line and paragraph
// separators) are written as visible escapes ("\n", "\x1b", "\u2028"), so text taken
// from a request cannot forge a line of the log or steer the terminal that shows it.
void write(std::string_view message);

// The message as write() puts it in the log.
std::string printable(std::string_view text);

template <class... Args>
void out(fmt::format_string<Args...> format, Args&&... args) {
    write(fmt::format(format, std::forward<Args>(args)...));
}

// How much the log says: everything (the lines of each page's data and each JSON answer
// too, for finding a fault), or the events only, which production needs.
enum class Level { debug, info };
void set_level(Level level);
bool shows_debug();

// A line about the everyday work of one view ("📂 Delivering …", "📊 …", "Sending JSON: …"):
// written at the debug level only, and not even formatted otherwise.
template <class... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
    if (shows_debug()) write(fmt::format(format, std::forward<Args>(args)...));
}

// Formats a list the way the log prints one: elements between square brackets,
// separated by single blanks ("[12 15]").
template <class Seq>
std::string list(const Seq& seq) {
    return fmt::format("[{}]", fmt::join(seq, " "));
}

// Formats a map the way the log prints one: "map[" then key:value pairs in key order
// separated by blanks, then "]" (an empty map is "map[]").
std::string map(const std::map<std::string, std::string>& values);

// While a Capture lives, every line written is also appended to it (without the time
// stamp). Used by tests to check what was logged.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::string> lines() const;
    // True when some captured line contains the text.
    bool contains(std::string_view text) const;
    std::string joined() const;
    void clear();

private:
    friend void write(std::string_view);
    void add(std::string_view line);
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace logging
