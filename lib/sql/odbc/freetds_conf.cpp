// freetds.conf sections in a memory file: one per distinct set of TLS settings.
#include "sql/odbc/freetds_conf.hpp"

#include <fmt/format.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace sql::odbc {
namespace {

struct Sections {
    std::mutex mutex;
    std::map<std::string, std::string> name_of;  // section body -> section name
    std::string file;                            // every section so far
};

Sections& sections() {
    static Sections instance;
    return instance;
}

// A freetds.conf value ends at the line's end, and ";" or "#" start a comment.
bool fits_conf(std::string_view value) { return value.find_first_of("\r\n;#[]") == std::string_view::npos; }

// Writes the file into a new memory file and points FREETDSCONF at it. The earlier
// memory files stay open: a connection being opened may be reading one.
Result<void> publish(const std::string& file) {
    int fd = ::memfd_create("tarvo-freetds.conf", 0);
    if (fd < 0) return Error{"cannot create the FreeTDS settings for DB_ENCRYPT=require", ""};
    std::size_t written = 0;
    while (written < file.size()) {
        ssize_t n = ::write(fd, file.data() + written, file.size() - written);
        if (n <= 0) {
            ::close(fd);
            return Error{"cannot write the FreeTDS settings for DB_ENCRYPT=require", ""};
        }
        written += static_cast<std::size_t>(n);
    }
    // Set while the pool is opened, before connections are made on other threads.
    ::setenv("FREETDSCONF", fmt::format("/proc/self/fd/{}", fd).c_str(), 1);
    return {};
}

}  // namespace

Result<std::string> freetds_section(const Config& config) {
    if (!fits_conf(config.server)) return Error{"DB_SERVER holds characters that a freetds.conf cannot carry", ""};
    if (!config.ca_file.empty()) {
        if (!fits_conf(config.ca_file))
            return Error{"DB_CA_FILE holds characters that a freetds.conf cannot carry", ""};
        if (!std::ifstream(config.ca_file).good()) {
            return Error{fmt::format("DB_CA_FILE {} cannot be read", config.ca_file), ""};
        }
    }
    std::string body = fmt::format(
        "\thost = {}\n\tport = {}\n\ttds version = 7.4\n\tencryption = require\n\tca file = {}\n"
        "\tcheck certificate hostname = yes\n",
        config.server, config.port, config.ca_file.empty() ? "system" : config.ca_file);
    Sections& s = sections();
    std::lock_guard lock(s.mutex);
    if (auto found = s.name_of.find(body); found != s.name_of.end()) return found->second;
    std::string name = fmt::format("tarvo-site-{}", s.name_of.size() + 1);
    std::string file = s.file + fmt::format("[{}]\n{}", name, body);
    if (auto done = publish(file); !done.ok()) return done.error();
    s.file = std::move(file);
    s.name_of.emplace(std::move(body), name);
    return name;
}

}  // namespace sql::odbc
