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

std::string time_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
    return buf;
}

}  // namespace

void write(std::string_view message) {
    std::string line = time_stamp();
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
