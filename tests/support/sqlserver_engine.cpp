// Starting, faulting and stopping the T-SQL test engine through tests/sqlserver/engine.sh.
#include "sqlserver_engine.hpp"

#include "child_process.hpp"
#include "site_schema.hpp"
#include "sqlserver_columns.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

namespace testing_support {
namespace {

std::filesystem::path repository_root() {
    const char* root = std::getenv("TARVO_SOURCE_DIR");
    return root ? std::filesystem::path(root) : std::filesystem::current_path();
}

// Tries to bind the port and gives it up at once, so the answer holds only for that moment. A
// socket that cannot be made has its bind fail too and counts as a taken port.
bool port_free(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// Tries to start the engine, each on another pair of ports.
constexpr int kStartAttempts = 3;
// Where the engine's ports are looked for.
constexpr int kFirstEnginePort = 20000;
// The second port of a pair is at most 32001, still below 32768.
constexpr int kLastEnginePort = 32000;

// A port whose next one is free too: the engine's PostgreSQL side listens there. Taken
// below the range the system hands out for outgoing connections (32768 and up on Linux),
// so that no test's connection takes it meanwhile, nor while the engine restarts.
int free_port_pair() {
    // A random starting point makes it unlikely that test programs running side by side try the
    // same pairs in the same order.
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> ports(kFirstEnginePort, kLastEnginePort);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = ports(random);
        if (port_free(port) && port_free(port + 1)) return port;
    }
    throw std::runtime_error("no free pair of loopback ports for the T-SQL engine");
}

// The output of a command, or an exception with it when the command fails.
std::string output_of(const std::string& command) {
    // The command goes through a shell, which is why callers quote their paths. Standard error is
    // joined to the output, so the exception's text holds the command's own messages, and callers
    // that parse the result see them as well.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // This is the wait status rather than the bare exit code: on Linux an exit code of 1 appears
    // as 256 in the message.
    int status = ::pclose(pipe);
    if (status != 0) throw std::runtime_error(fmt::format("{} failed ({}): {}", command, status, out));
    return out;
}

// KEY=value and KEY='value' pairs of the start command's output.
std::map<std::string, std::string> assignments(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eq = text.find('=', at);
        if (eq == std::string::npos) break;
        std::size_t key_start = text.find_last_of(" \n", eq);
        // The key begins after the last blank or newline before the equals sign, so other words
        // ahead of it are dropped: in "listening BBF_PORT=20500" the sign is at 18, the blank at
        // 9, and the key starts at 10. A separator found before `at` belongs to text already read,
        // so the key then starts at `at` itself.
        key_start = key_start == std::string::npos || key_start < at ? at : key_start + 1;
        std::string key = text.substr(key_start, eq - key_start);
        std::size_t value_start = eq + 1, value_end;
        if (value_start < text.size() && text[value_start] == '\'') {
            value_end = text.find('\'', value_start + 1);
            out[key] = text.substr(value_start + 1, value_end - value_start - 1);
            value_end += 1;
        } else {
            // An unquoted value ends at a blank, a newline or the end of the text. `at` then rests
            // on that separator, and the next key starts one past it.
            value_end = text.find_first_of(" \n", value_start);
            if (value_end == std::string::npos) value_end = text.size();
            out[key] = text.substr(value_start, value_end - value_start);
        }
        at = value_end;
    }
    return out;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

// The engine starts on the first call and is stopped when the program ends. If the constructor
// throws, the static stays unbuilt and the next call tries again.
SqlServerEngine& SqlServerEngine::shared() {
    static SqlServerEngine engine;
    return engine;
}

SqlServerEngine::SqlServerEngine() {
    const std::filesystem::path root = repository_root();
    const char* override_folder = std::getenv("TARVO_BABELFISH");
    const std::filesystem::path engine =
        override_folder ? std::filesystem::path(override_folder) : root / ".." / "shared" / "babelfish";
    // An absent engine is a reason to skip, kept in why_not_, and not an error; an engine that is
    // there but will not start makes the constructor throw.
    if (!std::filesystem::exists(engine / "start")) {
        why_not_ = fmt::format("SQL Server suites skipped: the T-SQL test engine is not on this machine ({} is absent)",
                               engine.lexically_normal().string());
        return;
    }
    script_ = root / "tests" / "sqlserver" / "engine.sh";
    std::map<std::string, std::string> settings;
    // Another test program's engine (they run side by side) may take the same free pair
    // before this one binds it: then once more, on another pair.
    for (int attempt = 1;; ++attempt) {
        // mkdtemp overwrites the X's in place, so it needs a writable string, and each attempt
        // gets a new folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-tsql-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the T-SQL engine");
        dir_ = pattern;
        const int port = free_port_pair();
        try {
            settings = assignments(output_of(
                fmt::format("TARVO_BABELFISH={} {} start {} {}", quoted(engine), quoted(script_), quoted(dir_), port)));
            break;
        } catch (const std::runtime_error&) {
            // A failed start may have left processes or files behind, so the script is told to
            // stop that folder's engine before another pair is tried. Its result is ignored
            // because the start's failure is the one that matters.
            std::system(fmt::format("{} stop {} >/dev/null 2>&1", quoted(script_), quoted(dir_)).c_str());
            dir_.clear();
            // The third failure is passed on with the script's output in its text.
            if (attempt == kStartAttempts) throw;
        }
    }
    // at() throws std::out_of_range when the start command did not print one of these keys.
    port_ = std::stoi(settings.at("BBF_PORT"));
    user_ = settings.at("BBF_USER");
    password_ = settings.at("BBF_PASSWORD");
    ca_file_ = settings.at("CA_FILE");
    other_ca_file_ = settings.at("OTHER_CA_FILE");
    available_ = true;
    // config() reads the port, user and password stored just above, so the tables can be made only
    // after those assignments.
    if (auto made = site_schema::create_sqlserver_tables(config()); !made.ok()) {
        throw std::runtime_error("cannot create the tables on the T-SQL engine: " + made.error().message);
    }
}

SqlServerEngine::~SqlServerEngine() {
    // dir_ is empty when no engine was found, and then there is nothing to stop.
    if (!dir_.empty()) std::system(fmt::format("{} stop {} >/dev/null 2>&1", quoted(script_), quoted(dir_)).c_str());
}

sql::Config SqlServerEngine::config() const {
    sql::Config config;
    config.driver = sql::kDriverSqlServer;
    config.server = "127.0.0.1";
    config.port = port_;
    config.user = user_;
    config.password = password_;
    config.encryption = sql::Encryption::Request;
    config.login_timeout = std::chrono::seconds(10);
    return config;
}

std::shared_ptr<sql::Pool> SqlServerEngine::pool() const {
    auto pool = sql::Pool::open(config());
    if (!pool.ok()) throw std::runtime_error(pool.error().message);
    // The ping makes a connection problem show up here, with the database's text, and not in the
    // first query of a test.
    if (auto ping = pool.value()->ping(); !ping.ok()) throw std::runtime_error(ping.error().message);
    return pool.value();
}

void SqlServerEngine::run(std::string_view tsql) const {
    // Needs this-> because the local variable has the same name as the method and hides it from
    // its own initializer.
    auto pool = this->pool();
    auto done = pool->exec(tsql, tsql);
    if (!done.ok()) throw std::runtime_error(fmt::format("{} in: {}", done.error().message, tsql));
}

void SqlServerEngine::clear_tables() const {
    // The engine lets a table be truncated only from its own database.
    std::map<std::string, std::set<std::string>> tables;
    // The list has one entry per column; the set folds them, so a table with five columns is
    // truncated once.
    for (const auto& column : sqlserver_columns::kAll) tables[column.database].insert(column.table);
    std::string batch;
    for (const auto& [database, names] : tables) {
        batch += fmt::format("USE {};\n", database);
        for (const std::string& table : names) batch += fmt::format("TRUNCATE TABLE dbo.{};\n", table);
    }
    // All goes out as one batch, since each USE must hold for the TRUNCATE lines after it on the
    // same connection.
    run(batch);
}

// Needs an engine that has been started, as script_ and dir_ are set by the constructor. A command
// that fails throws with its output.
std::string SqlServerEngine::script(std::string_view command) const {
    return output_of(fmt::format("{} {} {}", quoted(script_), command, quoted(dir_)));
}

void SqlServerEngine::terminate_sessions() const { script("terminate"); }

// The port and login are not read again, so config() stays right only if the engine comes back
// with the same ones.
void SqlServerEngine::restart() const { script("restart"); }

// stoi reads the leading number and ignores the newline after it; output that does not begin with
// a number throws std::invalid_argument.
int SqlServerEngine::lock_waits() const { return std::stoi(script("lock-waits")); }

}  // namespace testing_support
