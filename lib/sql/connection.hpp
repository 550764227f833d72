// The interface every driver implements; only the pool and the drivers see it.
#pragma once

#include "sql/error.hpp"
#include "sql/rows.hpp"
#include "sql/statement.hpp"
#include "sql/value.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace sql::detail {

// A statement prepared on one connection, executed any number of times.
class PreparedHandle {
public:
    virtual ~PreparedHandle() = default;
    virtual Result<std::int64_t> exec(const Params& params) = 0;
    virtual Result<Rows> query(const Params& params) = 0;
};

// One open connection. Used by one thread at a time (the pool hands it out exclusively).
// A query fetches every row before it returns.
class Connection {
public:
    virtual ~Connection() = default;

    // `types` declares the SQL Server types of the values (empty: from the values); the
    // SQLite driver has no use for them.
    virtual Result<Rows> query(std::string_view text, const ParamTypes& types, const Params& params) = 0;
    // Rows affected.
    virtual Result<std::int64_t> exec(std::string_view text, const ParamTypes& types, const Params& params) = 0;
    virtual Result<std::unique_ptr<PreparedHandle>> prepare(std::string_view text, const ParamTypes& types) = 0;

    virtual Result<void> begin() = 0;
    virtual Result<void> commit() = 0;
    virtual Result<void> rollback() = 0;

    // False once the connection must not be kept: the link to the server broke (whatever
    // the error said) or a transaction could not be ended. Cheap: the pool asks it after
    // a failure and whenever a lease ends.
    virtual bool intact() = 0;
    // intact(), and what it is connected to is still there: for a database file, the same
    // file (not removed or replaced). Asked before each lease.
    virtual bool usable() { return intact(); }
    // usable(), and the server still answers: one round trip for a server. Asked before
    // lending a connection that has been idle for a while.
    virtual Result<void> alive() {
        if (usable()) return {};
        return Error{"the connection is no longer usable", ""};
    }
    // After a failed exec or begin: false when the failure came before anything of it
    // was sent to the database (nothing can have happened there, so it may run again on
    // another connection).
    virtual bool reached_database() const { return true; }
};

// Opens a connection; `login_timeout` bounds the opening where the driver waits on a server.
using Connector = std::function<Result<std::unique_ptr<Connection>>(std::chrono::seconds login_timeout)>;

}  // namespace sql::detail
