#include "log/log.hpp"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <shared_mutex>

namespace logging {
namespace {

// Each line is written with one write(2) of its own. The kernel keeps a write of up to
// PIPE_BUF bytes in one piece on a pipe or socket and any write in one piece on a file or
// terminal, so short lines need no lock among themselves: many threads log at once
// without waiting for each other's system calls. A longer line could be split on a pipe,
// so it is written alone, while no short line is being written.
std::shared_mutex& sink_mutex() {
    static std::shared_mutex m;
    return m;
}

void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to log to: the line is dropped, the caller goes on
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void emit(std::string_view line) {
    if (line.size() <= PIPE_BUF) {
        std::shared_lock lock(sink_mutex());
        write_all(line);
    } else {
        std::unique_lock lock(sink_mutex());
        write_all(line);
    }
}

std::mutex& capture_mutex() {
    static std::mutex m;
    return m;
}

// How many Captures live; the lines are handed to them only then.
std::atomic<int> capture_count{0};

// Holds plain pointers without owning them: each Capture enters and removes itself, and the list
// is touched only under sink_mutex().
std::vector<Capture*>& captures() {
    static std::vector<Capture*> c;
    return c;
}

// "YYYY/MM/DD HH:MM:SS " in local time; formatted once per second and thread.
std::string_view time_stamp() {
    // No real clock reading is expected to equal -1, so the first call on a thread formats. The
    // returned view points into this thread's buffer and is overwritten by a later call, so it has
    // to be copied at once, as write() does.
    thread_local std::time_t formatted = -1;
    thread_local char stamp[32];
    thread_local std::size_t length = 0;
    std::time_t now = std::time(nullptr);
    if (now != formatted) {
        std::tm local{};
        localtime_r(&now, &local);
        length = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
        formatted = now;
    }
    return {stamp, length};
}

// A control character as the visible escape that stands for it.
void append_escape(std::string& out, unsigned code) {
    switch (code) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    out += code < 0x100 ? fmt::format("\\x{:02x}", code) : fmt::format("\\u{:04x}", code);
}

}  // namespace

namespace {

// Bytes that may begin something printable() replaces: C0 controls and DEL, and the lead
// bytes of C1 controls (0xC2) and of the line and paragraph separators (0xE2).
bool may_need_escape(unsigned char c) { return c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2; }

void append_printable(std::string& out, std::string_view text) {
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!may_need_escape(c)) continue;
        std::size_t end = i;  // the replaced bytes are [end, i]
        unsigned code = 0;
        if (c < 0x20 || c == 0x7F) {
            code = c;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            code = static_cast<unsigned char>(text[++i]);  // C1 controls (U+0080..U+009F), NEL among them
        } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            code = text[i + 2] == '\xA8' ? 0x2028 : 0x2029;  // line and paragraph separators
            i += 2;
        } else {
            continue;
        }
        out.append(text.substr(run, end - run));
        append_escape(out, code);
        run = i + 1;
    }
    out.append(text.substr(run));
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_printable(out, text);
    return out;
}

void write(std::string_view message) {
    // Values from requests end up in messages: none may start a line of its own or steer
    // a terminal, so a line in the log is always one message of this process.
    std::string line;
    line.reserve(32 + message.size());
    line.append(time_stamp());
    const std::size_t stamp = line.size();
    append_printable(line, message);
    line.push_back('\n');
    emit(line);
    if (capture_count.load(std::memory_order_acquire) == 0) return;
    const std::string_view safe = std::string_view(line).substr(stamp, line.size() - stamp - 1);
    std::lock_guard lock(capture_mutex());
    for (Capture* c : captures()) c->add(safe);
}

std::string map(const std::map<std::string, std::string>& values) {
    std::string out = "map[";
    bool first = true;
    for (const auto& [k, v] : values) {
        if (!first) out.push_back(' ');
        first = false;
        out += k;
        out.push_back(':');
        out += v;
    }
    out.push_back(']');
    return out;
}

Capture::Capture() {
    std::lock_guard lock(capture_mutex());
    captures().push_back(this);
    capture_count.fetch_add(1, std::memory_order_release);
}

Capture::~Capture() {
    std::lock_guard lock(capture_mutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    capture_count.fetch_sub(1, std::memory_order_release);
}

void Capture::add(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<std::string> Capture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Searches line by line, so a text that spans two messages is not found. The lines hold escaped
// text: look for "\\n", not for a real line break. An empty text matches as soon as one line
// exists.
bool Capture::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::string Capture::joined() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out.push_back('\n');
    }
    return out;
}

void Capture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

namespace {
std::atomic<bool> debug_shown{true};
}  // namespace

void set_level(Level level) { debug_shown.store(level == Level::debug, std::memory_order_relaxed); }
bool shows_debug() { return debug_shown.load(std::memory_order_relaxed); }

}  // namespace logging
