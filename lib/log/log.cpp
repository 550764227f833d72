#include "log/log.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace logging {
namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}

std::vector<Capture*>& captures() {
    static std::vector<Capture*> c;
    return c;
}

// "YYYY/MM/DD HH:MM:SS " in local time; formatted once per second and thread.
std::string_view time_stamp() {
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

}  // namespace

void write(std::string_view message) {
    std::string line(time_stamp());
    line.append(message);
    line.push_back('\n');
    std::lock_guard lock(sink_mutex());
    std::fwrite(line.data(), 1, line.size(), stderr);
    for (Capture* c : captures()) c->add(message);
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
    std::lock_guard lock(sink_mutex());
    captures().push_back(this);
}

Capture::~Capture() {
    std::lock_guard lock(sink_mutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void Capture::add(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> Capture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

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

}  // namespace logging
