// The T-SQL test engine for the SQL Server suites (Babelfish, from ../shared/babelfish),
// started once per test program on a free port with TARVODB and CONFIG made from
// schema/sqlserver, and stopped when the program ends.
//
//   auto& engine = testing_support::SqlServerEngine::shared();
//   if (!engine.available()) GTEST_SKIP() << engine.why_not();
//   engine.clear_tables();                     // every table of both databases empty again
//   auto pool = engine.pool();                 // a pool of the site's login, pinged
//   engine.run("INSERT INTO CONFIG.dbo.NEWPXR_PN_TYPE VALUES (N'A', N'ข่าว')");
//   engine.terminate_sessions();               // the server ends every client connection
//   engine.restart();                          // the server goes down and comes back
//
// The engine listens with TLS: its certificate names "localhost" and is signed by
// ca_file(); other_ca_file() signed nothing of it. Failures to set up throw
// std::runtime_error, which GoogleTest reports as a failed test.
#pragma once

#include "sql/config.hpp"
#include "sql/pool.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace testing_support {

class SqlServerEngine {
public:
    static SqlServerEngine& shared();

    bool available() const { return available_; }
    // Why the suites are skipped, when the engine is not available.
    const std::string& why_not() const { return why_not_; }

    // The settings of the site's login on the engine: 127.0.0.1, the engine's port,
    // DB_ENCRYPT=request, a short login timeout.
    sql::Config config() const;
    std::shared_ptr<sql::Pool> pool() const;
    int port() const { return port_; }
    const std::string& ca_file() const { return ca_file_; }
    const std::string& other_ca_file() const { return other_ca_file_; }

    // Runs T-SQL (one batch, three-part names) on a connection of its own. Throws on failure.
    void run(std::string_view tsql) const;
    // Empties every table of schema/sqlserver; identities start again at 1.
    void clear_tables() const;
    void terminate_sessions() const;
    // How many client sessions wait for a lock now.
    int lock_waits() const;
    void restart() const;

    ~SqlServerEngine();
    SqlServerEngine(const SqlServerEngine&) = delete;
    SqlServerEngine& operator=(const SqlServerEngine&) = delete;

private:
    SqlServerEngine();
    std::string script(std::string_view command) const;

    bool available_ = false;
    std::string why_not_;
    std::filesystem::path script_;
    std::filesystem::path dir_;
    int port_ = 0;
    std::string user_, password_, ca_file_, other_ca_file_;
};

}  // namespace testing_support
