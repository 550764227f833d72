// The ODBC driver: binds texts as UTF-16, reads every result completely, and drops a
// connection whose link broke.
#include "sql/odbc/odbc_connection.hpp"

#include "sql/limits.hpp"
#include "sql/odbc/freetds_conf.hpp"
#include "sql/odbc/odbc_environment.hpp"
#include "sql/odbc/utf16.hpp"
#include "sql/sql_text.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>

namespace sql::odbc {
namespace {

// SQLSTATE class 08 (connection exception): the link is gone, the connection is dropped.
bool connection_lost(const Error& error) { return error.sqlstate.rfind("08", 0) == 0; }

// ODBC connection string values go between braces; FreeTDS ends such a value at "};".
Result<std::string> braced(std::string_view setting, std::string_view value) {
    // Only the pair "};" is refused, so a lone "}" or ";" may stand in a value: "p;w}" becomes
    // "{p;w}}", and with the ";" that follows each part the first "};" is still the one at the
    // end. The error names the setting and leaves the value out, because the value may be the
    // password.
    if (value.find("};") != std::string_view::npos || value.find('\0') != std::string_view::npos) {
        return Error{fmt::format("{} holds characters that an ODBC connection string cannot carry", setting), ""};
    }
    return fmt::format("{{{}}}", value);
}

std::u16string widen(std::string_view text) { return utf8_to_utf16(text); }

// One bound parameter's storage; it must not move between SQLBindParameter and execution.
struct Slot {
    // The driver reads these fields through the pointers given to SQLBindParameter, at execution
    // and not at binding. The value's type decides which of text, integer and number is used; the
    // others keep their defaults.
    std::u16string text;
    SQLBIGINT integer = 0;
    double number = 0;
    // SQL_NULL_DATA for a null, the length in bytes for a text; it stays 0 for the two numeric
    // kinds, whose size the C type fixes.
    SQLLEN indicator = 0;
};

// How read_cell() fetches a column, chosen once per result set from the type the driver describes.
enum class Kind { Text, Integer, Number, DateTime };

// DECIMAL and NUMERIC are fetched as a double and so carry a double's precision. A type that is
// not listed becomes Text, whose chunked reading copes with a value of unknown length.
Kind column_kind(SQLSMALLINT type) {
    switch (type) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return Kind::Integer;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return Kind::Number;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case -154:  // SQL_SS_TIME2: time(n)
        case -155:  // SQL_SS_TIMESTAMPOFFSET
            return Kind::DateTime;
        default:
            return Kind::Text;
    }
}

using Shaped = Call;

// Declared ahead because OdbcPrepared keeps a reference to it, while the connection's prepare()
// needs OdbcPrepared complete. The bodies of exec() and query() therefore follow both classes.
class OdbcConnection;

// Holds a reference to its connection and statement handles allocated on it, so it must be
// destroyed before that connection. The text and the types are kept because run() shapes them anew
// for each set of values.
class OdbcPrepared final : public detail::PreparedHandle {
public:
    OdbcPrepared(OdbcConnection& connection, std::string text, ParamTypes types)
        : connection_(connection), text_(std::move(text)), types_(std::move(types)) {}
    Result<std::int64_t> exec(const Params& params) override;
    Result<Rows> query(const Params& params) override;

private:
    // The connection's prepare() puts the SQLite handles straight into handles_.
    friend class OdbcConnection;
    OdbcConnection& connection_;
    std::string text_;
    ParamTypes types_;
    // The prepared handles of the statement's pieces, kept per call text: the declaration
    // of the values' types differs when a value does not fit its declared type.
    std::map<std::string, std::vector<std::pair<Shaped, StatementHandle>>> handles_;
};

// What one text produced: rows is set only when rows were asked for and a result had columns;
// affected is the sum of the positive row counts.
struct Outcome {
    std::optional<Rows> rows;
    std::int64_t affected = 0;
};

// A text passes through run(), which shapes it into pieces, run_pieces(), which makes several of
// them atomic, execute_piece(), which binds and executes, and collect(), which drains the results.
// Failures of ODBC calls go through fail(), which also decides whether the link is lost. One
// thread at a time may use it, since the flags below have no lock.
class OdbcConnection final : public detail::Connection {
public:
    OdbcConnection(Handle<SQL_HANDLE_DBC> dbc, const Settings& settings)
        : dbc_(std::move(dbc)),
          flavor_(settings.flavor),
          secret_(settings.secret),
          statement_timeout_(settings.statement_timeout),
          query_timeout_(settings.query_timeout) {}

    // ODBC refuses to disconnect while a transaction is open, so an unfinished one is rolled back
    // first; that includes one whose commit failed, as in_transaction_ is still true then. The
    // result is dropped because the connection ends either way.
    ~OdbcConnection() override {
        if (in_transaction_) (void)rollback();
        SQLDisconnect(dbc_.get());
    }

    // An error before the first row fails the call; one that comes later travels inside the
    // returned Rows as its interruption, with the rows read so far. A statement that gives no row
    // set yields empty Rows.
    Result<Rows> query(std::string_view text, const ParamTypes& types, const Params& params) override {
        reached_ = false;
        auto outcome = run(text, types, params, nullptr, true);
        if (!outcome.ok()) return outcome.error();
        if (!outcome.value().rows) return Rows{};
        return std::move(*outcome.value().rows);
    }

    // Row sets that the text produces are skipped here, and the counts of its other results are
    // added up.
    Result<std::int64_t> exec(std::string_view text, const ParamTypes& types, const Params& params) override {
        reached_ = false;
        auto outcome = run(text, types, params, nullptr, false);
        if (!outcome.ok()) return outcome.error();
        return outcome.value().affected;
    }

    // For SQL Server nothing is sent yet: the sp_executesql call contains type declarations that
    // can depend on the values, so the handles are made at the first execution in run(). An error
    // in the text shows only then.
    Result<std::unique_ptr<detail::PreparedHandle>> prepare(std::string_view text, const ParamTypes& types) override {
        auto prepared = std::make_unique<OdbcPrepared>(*this, std::string(text), types);
        if (flavor_ == Flavor::Sqlite) {
            // The SQLite driver compiles at SQLPrepare, so errors in the text show here.
            auto shaped = shape(text, types, Params{});
            if (!shaped.ok()) return shaped.error();
            auto handles = prepare_pieces(std::move(shaped.value()));
            if (!handles.ok()) return handles.error();
            // The empty key is the one run() looks up for SQLite, so the first execution finds
            // these handles instead of preparing the text again.
            prepared->handles_.emplace(std::string(), std::move(handles.value()));
        }
        return std::unique_ptr<detail::PreparedHandle>(std::move(prepared));
    }

    Result<void> begin() override {
        if (in_transaction_) return Error{"a transaction is already open on this connection", ""};
        if (flavor_ == Flavor::Sqlite) {
            // IMMEDIATE takes SQLite's write lock here, so a wait for another writer happens at
            // the start and not at the first write in the middle of the transaction.
            auto done = plain("BEGIN IMMEDIATE");
            if (!done.ok()) return done;
        } else {
            SQLRETURN rc = SQLSetConnectAttr(dbc_.get(), SQL_ATTR_AUTOCOMMIT,
                                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
            if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_DBC, dbc_.get(), "cannot begin a transaction");
        }
        // Set only after the database agreed. While it is true intact() answers false, so a
        // connection given back with its transaction still open is not kept.
        in_transaction_ = true;
        return {};
    }

    Result<void> commit() override { return end_transaction(true); }
    Result<void> rollback() override { return end_transaction(false); }

    bool intact() override { return !broken_ && !in_transaction_; }

    Result<void> alive() override {
        if (!intact()) return Error{"the connection is no longer usable", ""};
        // A statement both dialects accept, sent through plain() so that its row is thrown away
        // and reached_ keeps what the last exec or query left there.
        auto answered = plain("SELECT 1");
        if (!answered.ok()) return answered;
        if (!intact()) return Error{"the connection broke", ""};
        return {};
    }

    bool reached_database() const override { return reached_; }

private:
    // Prepared statements run through the connection's private run() and reset its reached_ flag.
    friend class OdbcPrepared;

    // Turns the handle's diagnostic records into an Error and marks the connection broken when the
    // link is gone. Call it directly after the failed call, because the next ordinary ODBC call on
    // the same handle replaces those records.
    Error fail(SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback) {
        Error error = diagnostics(type, handle, fallback, secret_);
        // The message names the caller's whole limit and not the statement's share of it: with
        // query_timeout at 10 s the statement itself got 5 s, and the text still says 10 s.
        if (error.timed_out() && query_timeout_.count() > 0) {
            error.message = fmt::format("the database did not answer within the time limit of {} s ({})",
                                        query_timeout_.count(), error.message);
        }
        // FreeTDS reports a connection the server closed as "HY000 Unknown error" and a
        // server lost mid-statement as "01000 Unexpected EOF": the SQLSTATE alone does not
        // tell, the driver's own record of the link does.
        if (connection_lost(error) || link_dead()) broken_ = true;
        return error;
    }

    // Asks the driver for its own view of the link. A driver that cannot answer counts as not
    // dead, and then the SQLSTATE alone decides.
    bool link_dead() {
        SQLUINTEGER dead = SQL_CD_FALSE;
        SQLRETURN rc = SQLGetConnectAttr(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
        return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
    }

    // A failed commit leaves in_transaction_ true, so the caller can still roll back. A failed
    // rollback clears the flag but sets broken_, and after that the connection is not lent again.
    Result<void> end_transaction(bool commit) {
        if (!in_transaction_) return Error{"no transaction is open on this connection", ""};
        if (flavor_ == Flavor::Sqlite) {
            auto done = plain(commit ? "COMMIT" : "ROLLBACK");
            // COMMIT can fail with the transaction still open, for example while another
            // connection holds a lock; the flag then stays so that ROLLBACK remains possible.
            if (done.ok() || !commit) in_transaction_ = false;
            if (!done.ok() && !commit) broken_ = true;
            return done;
        }
        SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), commit ? SQL_COMMIT : SQL_ROLLBACK);
        if (!SQL_SUCCEEDED(rc)) {
            Error error = fail(SQL_HANDLE_DBC, dbc_.get(), commit ? "commit failed" : "rollback failed");
            if (!commit) {
                // A connection whose transaction state is unknown is not reused.
                broken_ = true;
                in_transaction_ = false;
            }
            return error;
        }
        in_transaction_ = false;
        // Switching autocommit back on makes FreeTDS send a rollback; the transaction has
        // already ended, so nothing is lost.
        rc = SQLSetConnectAttr(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                               SQL_IS_UINTEGER);
        // The transaction has ended as asked, so the call still reports success; only the
        // connection, now in an unknown autocommit mode, is given up.
        if (!SQL_SUCCEEDED(rc)) broken_ = true;
        return {};
    }

    Result<StatementHandle> new_statement() {
        SQLHSTMT h = SQL_NULL_HSTMT;
        // No statement handle exists when the allocation fails, so the reason is read from the
        // connection's handle.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_.get(), &h))) {
            return fail(SQL_HANDLE_DBC, dbc_.get(), "cannot allocate a statement");
        }
        // Zero leaves the driver's own default in place, so the limit must be at least 1 to have
        // an effect.
        if (statement_timeout_.count() > 0) {
            SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(statement_timeout_.count())), 0);
        }
        return StatementHandle(h);
    }

    // A statement without parameters, such as BEGIN IMMEDIATE or SAVEPOINT.
    Result<void> plain(std::string_view text) {
        auto stmt = new_statement();
        if (!stmt.ok()) return stmt.error();
        // SQL_NTS tells the driver to read up to a terminating zero, and the call takes a writable
        // pointer; a string_view promises neither, hence the copy.
        std::string copy(text);
        SQLRETURN rc = SQLExecDirect(stmt.value().get(), reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS);
        // SQL_NO_DATA is no failure: ODBC returns it for a statement that ran and changed no rows.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return fail(SQL_HANDLE_STMT, stmt.value().get(), "statement failed");
        SQLFreeStmt(stmt.value().get(), SQL_CLOSE);
        return {};
    }

    // Turns a text into what the driver can run. SQL Server gets exactly one call for the whole
    // text; for SQLite the text is cut into single statements, each with its own "?" markers and
    // the list of values they take.
    Result<std::vector<Shaped>> shape(std::string_view text, const ParamTypes& types, const Params& params) {
        std::vector<Shaped> pieces;
        if (flavor_ == Flavor::SqlServer) {
            auto call = sqlserver_call(text, types, params);
            if (!call.ok()) return call.error();
            pieces.push_back(std::move(call.value()));
            return pieces;
        }
        for (std::string_view piece : text::split_statements(text)) {
            text::Positional positional = text::to_positional(piece);
            for (int index : positional.params) {
                // An empty list of values passes because prepare() shapes the text before there
                // are any; bind() checks again at execution. With one value given, a use of @p2
                // has index 1, which is not below 1, and is refused.
                if (index >= static_cast<int>(params.size()) && !params.empty()) {
                    return Error{fmt::format("the statement uses @p{} but {} values were given", index + 1, params.size()), ""};
                }
            }
            pieces.push_back({std::move(positional.text), std::move(positional.params)});
        }
        return pieces;
    }

    // All pieces or none: when one fails to prepare, the handles made before it go away with the
    // local vector. Each handle stays paired with its piece, because bind() needs the piece's list
    // of values at each execution.
    Result<std::vector<std::pair<Shaped, StatementHandle>>> prepare_pieces(std::vector<Shaped> shaped) {
        std::vector<std::pair<Shaped, StatementHandle>> out;
        for (Shaped& piece : shaped) {
            auto stmt = new_statement();
            if (!stmt.ok()) return stmt.error();
            SQLRETURN rc = SQLPrepare(stmt.value().get(), reinterpret_cast<SQLCHAR*>(piece.text.data()), SQL_NTS);
            if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, stmt.value().get(), "prepare failed");
            out.emplace_back(std::move(piece), std::move(stmt.value()));
        }
        return out;
    }

    Result<void> bind(SQLHSTMT stmt, const Shaped& shaped, std::string_view own_text, const Params& params,
                      std::vector<Slot>& slots) {
        // A prepared handle still holds pointers into the slots of its previous execution, which
        // are gone by now; they are cleared before new ones are bound.
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        // Sized once before the first binding: a vector that grew inside the loop would move its
        // slots while the driver already holds their addresses.
        slots.assign(shaped.params.size(), Slot{});
        for (std::size_t k = 0; k < shaped.params.size(); ++k) {
            Slot& slot = slots[k];
            // The "?" at position k + 1 takes the value with this zero-based index, so a value
            // used twice is simply bound twice. With params {0, 1, 0} the third marker gets the
            // first value again.
            int index = shaped.params[k];
            if (index >= static_cast<int>(params.size())) {
                return Error{fmt::format("the statement uses @p{} but {} values were given", index + 1, params.size()), ""};
            }
            const Value* value = nullptr;
            std::string own;
            // A negative index stands for the statement's own text, which sqlserver_call() passes
            // as the first argument of sp_executesql.
            if (index < 0) {
                own = std::string(own_text);
            } else {
                value = &params[index];
            }
            SQLRETURN rc;
            auto position = static_cast<SQLUSMALLINT>(k + 1);
            if (value && std::holds_alternative<std::int64_t>(*value)) {
                slot.integer = std::get<std::int64_t>(*value);
                rc = SQLBindParameter(stmt, position, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                      &slot.integer, 0, &slot.indicator);
            } else if (value && std::holds_alternative<double>(*value)) {
                slot.number = std::get<double>(*value);
                rc = SQLBindParameter(stmt, position, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                      &slot.number, 0, &slot.indicator);
            } else {
                // A null has no type of its own and is bound as a text with SQL_NULL_DATA. The
                // statement's own text has no Value, so it is never null.
                bool null = value && is_null(*value);
                slot.text = widen(value && !null ? std::string_view(std::get<std::string>(*value)) : std::string_view(own));
                // The length is in bytes, not characters: "abc" has three UTF-16 units and gives
                // 6.
                slot.indicator = null ? SQL_NULL_DATA : static_cast<SQLLEN>(slot.text.size() * sizeof(char16_t));
                // A fixed declared size keeps one server-side plan per statement; only
                // longer texts go as NVARCHAR(MAX).
                bool long_text = slot.text.size() > limits::kOdbcShortTextUnits;
                // "abc" is declared with size 4000, and so is a text of exactly 4000 units; one of
                // 4001 units goes as SQL_WLONGVARCHAR with its own size.
                rc = SQLBindParameter(stmt, position, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                      long_text ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                                      long_text ? slot.text.size() : limits::kOdbcShortTextUnits, 0,
                                      slot.text.data(), static_cast<SQLLEN>(slot.text.size() * sizeof(char16_t)),
                                      &slot.indicator);
            }
            if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, stmt, "cannot bind a parameter");
        }
        return {};
    }

    // Reads one column of the current row.
    Result<Value> read_cell(SQLHSTMT stmt, SQLUSMALLINT column, Kind kind) {
        SQLLEN indicator = 0;
        SQLRETURN rc;
        switch (kind) {
            case Kind::Integer: {
                SQLBIGINT v = 0;
                rc = SQLGetData(stmt, column, SQL_C_SBIGINT, &v, 0, &indicator);
                if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, stmt, "cannot read a column");
                // A null is known only from the indicator; v still holds its initial 0 then, so
                // this test must come before v is used.
                if (indicator == SQL_NULL_DATA) return Value{};
                return Value{static_cast<std::int64_t>(v)};
            }
            case Kind::Number: {
                double v = 0;
                rc = SQLGetData(stmt, column, SQL_C_DOUBLE, &v, 0, &indicator);
                if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, stmt, "cannot read a column");
                if (indicator == SQL_NULL_DATA) return Value{};
                return Value{v};
            }
            case Kind::DateTime: {
                // Dates and times arrive as text ("2024-01-05", "10:20:30.0000000") and are
                // parsed when read, whatever the driver's date structures would make of them.
                char buffer[64] = {};
                rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
                if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, stmt, "cannot read a column");
                if (indicator == SQL_NULL_DATA) return Value{};
                // The length comes from the terminating zero and not from the indicator, which may
                // give the full length of a value that did not fit the buffer.
                return Value{std::string(buffer, strnlen(buffer, sizeof buffer))};
            }
            case Kind::Text:
                break;
        }
        // Texts are read whole in chunks, so no length declared by the driver can cut them.
        std::u16string text;
        // One unit more than the chunk's size, because the driver ends each chunk with a zero that
        // must not land in the text.
        std::vector<char16_t> chunk(limits::kOdbcReadChunkUnits + 1);
        for (;;) {
            rc = SQLGetData(stmt, column, SQL_C_WCHAR, chunk.data(),
                            static_cast<SQLLEN>(chunk.size() * sizeof(char16_t)), &indicator);
            // An earlier chunk already delivered the last of the value.
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, stmt, "cannot read a column");
            if (indicator == SQL_NULL_DATA) return Value{};
            std::size_t room = chunk.size() - 1;
            // A warning alone does not mean that more follows; the length left before this call
            // must also exceed the room, or be unknown. A text of 5000 units first reports 10000
            // bytes, and 5000 > 4096 takes 4096 units; the second call reports 1808 bytes, 904
            // units, which fit and end the loop.
            bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                             (indicator == SQL_NO_TOTAL || indicator / static_cast<SQLLEN>(sizeof(char16_t)) > static_cast<SQLLEN>(room));
            std::size_t got = truncated ? room : static_cast<std::size_t>(indicator) / sizeof(char16_t);
            text.append(chunk.data(), std::min(got, room));
            if (!truncated) break;
        }
        // Converted only once the chunks are joined: a surrogate pair can be split between two
        // chunks, and neither half could be converted alone.
        return Value{utf16_to_utf8(text)};
    }

    // Fetches a whole row set. It returns Rows and no Result, because a failure midway is stored
    // in them next to the rows read before it, and collect() checks for it with interruption().
    Rows read_rows(SQLHSTMT stmt, SQLSMALLINT count) {
        std::vector<std::string> names;
        std::vector<Kind> kinds;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
            SQLCHAR name[256] = {};
            SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(stmt, c, name, sizeof name, &name_length, &type, &size, &digits, &nullable);
            names.emplace_back(reinterpret_cast<const char*>(name));
            kinds.push_back(column_kind(type));
        }
        std::vector<Row> rows;
        for (;;) {
            SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) return Rows(names, std::move(rows), fail(SQL_HANDLE_STMT, stmt, "fetch failed"));
            std::vector<Value> cells;
            cells.reserve(kinds.size());
            // Columns are read from left to right, once each, the order that ODBC drivers in
            // general require of SQLGetData.
            for (std::size_t c = 0; c < kinds.size(); ++c) {
                auto cell = read_cell(stmt, static_cast<SQLUSMALLINT>(c + 1), kinds[c]);
                // The row being read is dropped whole; the rows completed before it are returned
                // with the error.
                if (!cell.ok()) return Rows(names, std::move(rows), cell.error());
                cells.push_back(std::move(cell.value()));
            }
            rows.emplace_back(std::move(cells));
        }
        return Rows(std::move(names), std::move(rows));
    }

    // Walks every result of an executed statement: keeps the first row set when asked for
    // rows, adds up the counts of the others, and leaves the statement closed, because
    // FreeTDS allows no second statement while a result is pending.
    Result<Outcome> collect(SQLHSTMT stmt, bool want_rows) {
        Outcome out;
        for (;;) {
            SQLSMALLINT columns = 0;
            // The number of columns tells the kinds of result apart: above zero it is a row set,
            // at zero a statement that may have a row count.
            if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns))) {
                Error error = fail(SQL_HANDLE_STMT, stmt, "cannot read the result");
                SQLFreeStmt(stmt, SQL_CLOSE);
                return error;
            }
            if (columns > 0 && want_rows && !out.rows) {
                out.rows = read_rows(stmt, columns);
                // After a failed fetch the further results are not asked for. The error is already
                // in the rows, so the outcome itself counts as a success.
                if (out.rows->interruption()) break;
            } else if (columns > 0) {
                // Covers both a caller that wants no rows and a second row set; it is closed
                // without fetching its rows.
                SQLCloseCursor(stmt);
            } else {
                SQLLEN count = -1;
                // A count of -1 means that the driver does not know it, so only positive counts
                // are added.
                if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count > 0) out.affected += count;
            }
            SQLRETURN rc = SQLMoreResults(stmt);
            if (rc == SQL_NO_DATA) break;
            // An error raised by a later statement of the same text shows up here, after the
            // earlier results were read. Without rows in hand it fails the whole call.
            if (!SQL_SUCCEEDED(rc)) {
                Error error = fail(SQL_HANDLE_STMT, stmt, "statement failed");
                if (out.rows) {
                    // The rows already read stand; the failure only ends them.
                    *out.rows = Rows(out.rows->columns(), std::vector<Row>(out.rows->begin(), out.rows->end()), error);
                    break;
                }
                SQLFreeStmt(stmt, SQL_CLOSE);
                return error;
            }
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        return out;
    }

    Result<Outcome> execute_piece(SQLHSTMT stmt, const Shaped& piece, std::string_view own_text,
                                  const Params& params, bool direct, bool want_rows) {
        // Must live until the driver has executed the statement. The pointers left on the handle
        // afterwards are cleared by the next bind().
        std::vector<Slot> slots;
        auto bound = bind(stmt, piece, own_text, params, slots);
        if (!bound.ok()) return bound.error();
        SQLRETURN rc;
        // Remembered before the flag is set: only the first piece handed to the driver may take
        // reached_ back, since once an earlier piece has been handed over the text can have had an
        // effect. A failure in bind() returns before this and leaves the flag as it was.
        const bool first = !reached_;
        reached_ = true;
        if (direct) {
            std::string copy = piece.text;
            rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS);
        } else {
            rc = SQLExecute(stmt);
        }
        // An UPDATE or DELETE that matches no row returns SQL_NO_DATA, which is a success with a
        // count of zero.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            // A request the driver could not write to the server never ran there.
            if (first && wrote_nothing(stmt)) reached_ = false;
            Error error = fail(SQL_HANDLE_STMT, stmt, "statement failed");
            // Closed only after fail() has read the diagnostics, which this call would clear, and
            // closed at all because a prepared handle is used again.
            SQLFreeStmt(stmt, SQL_CLOSE);
            return error;
        }
        return collect(stmt, want_rows);
    }

    // Runs the pieces of a text in order; several pieces form one atomic unit.
    template <class Step>
    Result<Outcome> run_pieces(std::size_t count, Step&& step) {
        // A single piece runs as it is, without a transaction around it, and an empty text gives
        // an empty outcome. Only SQLite texts go on below, as shape() makes one call for SQL
        // Server.
        if (count <= 1) return count == 1 ? step(0) : Result<Outcome>(Outcome{});
        // Inside the caller's transaction a savepoint takes the place of BEGIN, so that a failure
        // undoes this text alone and leaves the caller's earlier work.
        bool own_transaction = !in_transaction_;
        auto opened = plain(own_transaction ? "BEGIN IMMEDIATE" : "SAVEPOINT tarvo_unit");
        if (!opened.ok()) return opened.error();
        Outcome total;
        for (std::size_t i = 0; i < count; ++i) {
            auto outcome = step(i);
            if (!outcome.ok()) {
                auto undone = plain(own_transaction ? "ROLLBACK" : "ROLLBACK TO tarvo_unit");
                // ROLLBACK TO undoes the changes but keeps the savepoint itself open; RELEASE
                // removes it.
                if (!own_transaction && undone.ok()) undone = plain("RELEASE tarvo_unit");
                // When the undoing fails nobody knows what the open transaction holds, so the
                // connection is given up. The caller gets the error of the failed piece, not that
                // of the undoing.
                if (!undone.ok()) broken_ = true;
                return outcome.error();
            }
            total.affected += outcome.value().affected;
            // Both callers ask for rows only from the last piece, so nothing collected earlier is
            // overwritten.
            if (outcome.value().rows) total.rows = std::move(outcome.value().rows);
        }
        auto closed = plain(own_transaction ? "COMMIT" : "RELEASE tarvo_unit");
        if (!closed.ok()) {
            // A COMMIT that failed can leave the transaction open, and the next text would then
            // run inside it. A failed RELEASE is left to the caller's own transaction, which is
            // still open.
            if (own_transaction && !plain("ROLLBACK").ok()) broken_ = true;
            return closed.error();
        }
        return total;
    }

    // The common way of all four exec and query calls. Without a prepared statement each piece
    // gets a fresh handle, freed before the next one runs; with one, the handles are kept for
    // later executions. It does not reset reached_: the callers do that first.
    Result<Outcome> run(std::string_view text, const ParamTypes& types, const Params& params, OdbcPrepared* prepared,
                        bool want_rows) {
        auto shaped = shape(text, types, params);
        if (!shaped.ok()) return shaped.error();
        std::vector<Shaped>& pieces = shaped.value();
        if (!prepared) {
            return run_pieces(pieces.size(), [&](std::size_t i) -> Result<Outcome> {
                auto stmt = new_statement();
                if (!stmt.ok()) return stmt.error();
                return execute_piece(stmt.value().get(), pieces[i], text, params, true,
                                     want_rows && i + 1 == pieces.size());
            });
        }
        // The SQL Server call text contains the declarations, so values that change them get
        // handles of their own: for a type NVARCHAR(50), a text of 60 units is declared
        // NVARCHAR(MAX) and makes a second entry. The key is copied before the pieces are moved
        // into prepare_pieces().
        std::string key = flavor_ == Flavor::SqlServer ? pieces.front().text : std::string();
        auto found = prepared->handles_.find(key);
        if (found == prepared->handles_.end()) {
            auto handles = prepare_pieces(std::move(pieces));
            if (!handles.ok()) return handles.error();
            found = prepared->handles_.emplace(key, std::move(handles.value())).first;
        }
        auto& handles = found->second;
        return run_pieces(handles.size(), [&](std::size_t i) -> Result<Outcome> {
            // Uses the piece stored with the handle, because the pieces shaped in this call have
            // been moved away when the handles were just made.
            return execute_piece(handles[i].second.get(), handles[i].first, text, params, false,
                                 want_rows && i + 1 == handles.size());
        });
    }

    // FreeTDS reports a failed write of the request to the server as its error 20006.
    static bool wrote_nothing(SQLHSTMT stmt) {
        // Records are numbered from 1 and read until there is none left, since the write failure
        // need not be the first one.
        for (SQLSMALLINT record = 1;; ++record) {
            SQLCHAR state[6] = {};
            SQLINTEGER native = 0;
            // Only the native code matters. A message cut to this size comes back as
            // SQL_SUCCESS_WITH_INFO, which still counts as success.
            SQLCHAR message[8];
            SQLSMALLINT length = 0;
            SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_STMT, stmt, record, state, &native, message, sizeof message, &length);
            if (!SQL_SUCCEEDED(rc)) return false;
            if (native == kFreetdsWriteFailed) return true;
        }
    }
    static constexpr SQLINTEGER kFreetdsWriteFailed = 20006;

    Handle<SQL_HANDLE_DBC> dbc_;
    Flavor flavor_;
    // Passed to diagnostics() with each error, since a driver's text is shown to callers and
    // written to logs.
    std::string secret_;
    // The limit the driver enforces on each statement; the one below serves only the wording of a
    // time-limit error.
    std::chrono::seconds statement_timeout_;
    std::chrono::seconds query_timeout_;
    bool in_transaction_ = false;
    // Never goes back to false: once set, intact() refuses the connection for good.
    bool broken_ = false;
    // Whether the last exec or query handed a statement of its text to the driver to run.
    bool reached_ = true;
};

Result<std::int64_t> OdbcPrepared::exec(const Params& params) {
    // run() leaves the flag alone, so it must be cleared here; otherwise a failure before
    // execution would look as if the database had been reached.
    connection_.reached_ = false;
    auto outcome = connection_.run(text_, types_, params, this, false);
    if (!outcome.ok()) return outcome.error();
    return outcome.value().affected;
}

Result<Rows> OdbcPrepared::query(const Params& params) {
    connection_.reached_ = false;
    auto outcome = connection_.run(text_, types_, params, this, true);
    if (!outcome.ok()) return outcome.error();
    if (!outcome.value().rows) return Rows{};
    return std::move(*outcome.value().rows);
}

// SQL text literal: single quotes doubled.
std::string sql_literal(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // The quote itself is pushed first and then once more: O'Brien becomes 'O''Brien'.
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out + "'";
}

// A file name as a read-write SQLite URI, so that a missing file fails instead of being created.
std::string sqlite_uri(const std::filesystem::path& file) {
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        // "?" and "#" would end the path part of the URI and "%" would start an escape, so they
        // are written as hex: "a#b.db" becomes "a%23b.db". Other bytes, spaces and UTF-8 among
        // them, go through unchanged.
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            out += fmt::format("%{:02X}", c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "?mode=rw";
}

}  // namespace

namespace {

// The declaration of one value: its declared type, or one from the value when none is
// declared. A text longer than its declared (N)(VAR)CHAR(n) is declared (N)VARCHAR(MAX)
// instead: sp_executesql would cut it to n silently, so a long value could match a stored
// one it does not equal, or be written cut off instead of failing as too long.
std::string declared_type(const ParamType* declared, const Value& value) {
    const bool text = std::holds_alternative<std::string>(value);
    if (!declared) {
        if (std::holds_alternative<std::int64_t>(value)) return "BIGINT";
        if (std::holds_alternative<double>(value)) return "FLOAT";
        // Counted in UTF-16 units, as NVARCHAR counts and as bind() does, so both sides change to
        // the long form at the same length.
        const bool long_text = text && ::text::utf16_units(std::get<std::string>(value)) > limits::kOdbcShortTextUnits;
        // A null ends up here too and is declared NVARCHAR(4000), in line with bind(), which sends
        // it as a text.
        return long_text ? "NVARCHAR(MAX)" : "NVARCHAR(4000)";
    }
    const std::string& type = declared->type;
    std::size_t open = type.find('(');
    // A number, a null, or a type without a length in parentheses keeps its declaration untouched.
    if (!text || open == std::string::npos) return type;
    std::string base = type.substr(0, open);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool national = base == "NVARCHAR" || base == "NCHAR";
    if (!national && base != "VARCHAR" && base != "CHAR") return type;
    std::size_t length = 0;
    auto [end, ec] = std::from_chars(type.data() + open + 1, type.data() + type.size(), length);
    if (ec != std::errc{} || *end != ')') return type;  // (MAX)
    // For NVARCHAR(50) a text of exactly 50 units keeps the declared type, and one of 51 is
    // declared NVARCHAR(MAX).
    if (::text::utf16_units(std::get<std::string>(value)) <= length) return type;
    // The family is kept: a VARCHAR type stays VARCHAR and only its length changes.
    return national ? "NVARCHAR(MAX)" : "VARCHAR(MAX)";
}

}  // namespace

// Wraps the text in sp_executesql with its values as parameters. "SELECT @p1 + @p2" with two
// integers gives "EXEC sp_executesql ?, N'@p1 BIGINT, @p2 BIGINT', ?, ?" and params {-1, 0, 1}.
Result<Call> sqlserver_call(std::string_view text, const ParamTypes& types, const Params& params) {
    int count = text::highest_marker(text::scan(text));
    // Values beyond the highest marker are accepted and not sent. Types may be left out
    // altogether, but when some are given they must reach the highest marker as well.
    if (static_cast<int>(params.size()) < count) {
        return Error{fmt::format("the statement uses @p{} but {} values were given", count, params.size()), ""};
    }
    if (!types.empty() && static_cast<int>(types.size()) < count) {
        return Error{fmt::format("the statement uses @p{} but declares {} types", count, types.size()), ""};
    }
    // Without markers the text runs as it stands; the empty list makes bind() bind nothing.
    if (count == 0) return Call{std::string(text), {}};
    Call call{"EXEC sp_executesql ?, N'", {-1}};
    for (int i = 0; i < count; ++i) {
        const ParamType* declared = types.empty() ? nullptr : &types[i];
        call.text += fmt::format("{}@p{} {}", i == 0 ? "" : ", ", i + 1, declared_type(declared, params[i]));
    }
    call.text += "'";
    for (int i = 0; i < count; ++i) {
        // One "?" per value however often the statement uses it, because inside sp_executesql the
        // markers keep their names.
        call.text += ", ?";
        call.params.push_back(i);
    }
    return call;
}

Result<std::string> sqlserver_connection_string(const Config& config) {
    struct Part {
        const char* key;
        // Named in the error when the value cannot be carried; empty for the parts whose value
        // does not come from a setting.
        const char* setting;
        std::string value;
    };
    std::vector<Part> parts = {{"DRIVER", "DB_ODBC_DRIVER", config.odbc_driver}};
    if (config.encryption == Encryption::Require) {
        // Only a freetds.conf section can ask FreeTDS to check the server's certificate.
        auto section = freetds_section(config);
        if (!section.ok()) return section.error();
        // The section already holds the host, the port and the encryption, so SERVER, PORT and
        // Encryption are left out in this case.
        parts.push_back({"SERVERNAME", "DB_SERVER", section.value()});
    } else {
        parts.push_back({"SERVER", "DB_SERVER", config.server});
        parts.push_back({"PORT", "DB_PORT", std::to_string(config.port)});
        parts.push_back({"Encryption", "DB_ENCRYPT", encryption_name(config.encryption)});
    }
    parts.push_back({"DATABASE", "DB_DATABASE", config.database});
    parts.push_back({"UID", "DB_USER", config.user});
    parts.push_back({"TDS_Version", "", "7.4"});
    parts.push_back({"ClientCharset", "", "UTF-8"});
    // The default time limit of what runs on the connection outside a statement: the start
    // and end of a transaction.
    parts.push_back({"Timeout", "", std::to_string(statement_timeout(config.query_timeout).count())});
    parts.push_back({"PWD", "DB_PASSWORD", config.password});
    // FreeTDS ends a braced value only at "};": every part, the last one included, ends
    // with ";", or the closing brace would become part of the password.
    std::string out;
    for (const Part& part : parts) {
        auto value = braced(part.setting, part.value);
        if (!value.ok()) return value.error();
        out += fmt::format("{}={};", part.key, value.value());
    }
    return out;
}

std::chrono::seconds statement_timeout(std::chrono::seconds query_timeout) {
    // 10 s gives 5 and 3 s gives 1 by whole-second division. 1 s would give 0, which
    // new_statement() takes as no limit at all, hence the lower bound.
    return std::max(std::chrono::seconds(1), query_timeout / 2);
}

Result<Settings> sqlserver_settings(const Config& config) {
    auto text = sqlserver_connection_string(config);
    if (!text.ok()) return text.error();
    Settings settings{Flavor::SqlServer, text.value(), config.password, {}, statement_timeout(config.query_timeout),
                      config.query_timeout, {}};
    if (config.encryption == Encryption::Require) {
        // Left empty for the other encryption modes; connect() takes a filled text as the sign
        // that a certificate was to be checked.
        settings.certificate_check = fmt::format(
            "the server's certificate must be signed by {} and name the host {} (DB_SERVER)",
            config.ca_file.empty() ? std::string("an authority the system trusts")
                                   : fmt::format("an authority in DB_CA_FILE {}", config.ca_file),
            config.server);
    }
    return settings;
}

Result<Settings> sqlite_settings(const Config& config) {
    std::filesystem::path folder(config.server);
    Settings settings;
    settings.flavor = Flavor::Sqlite;
    // "FreeTDS" is the default of the setting and cannot open SQLite files, so it counts as not
    // chosen.
    std::string driver = config.odbc_driver.empty() || config.odbc_driver == "FreeTDS" ? "SQLite3" : config.odbc_driver;
    auto driver_value = braced("DB_ODBC_DRIVER", driver);
    if (!driver_value.ok()) return driver_value.error();
    // StepAPI: rows are stepped as they are fetched, as a server streams them, instead of
    // being read whole at execution.
    const auto busy = std::min<std::chrono::milliseconds>(limits::kSqliteBusyTimeout, config.query_timeout);
    // The main database is an empty one in memory; the real files are attached by the setup
    // statements below. The wait for a lock is the smaller of the two limits, in milliseconds: a
    // query_timeout of 4 s gives 4000, one of 30 s gives 10000.
    settings.connection_string = fmt::format("DRIVER={};Database=:memory:;NoCreat=1;StepAPI=1;Timeout={}",
                                             driver_value.value(), busy.count());
    settings.query_timeout = config.query_timeout;
    if (!config.sqlite_extension.empty()) {
        // This driver takes the value as it stands, without braces, up to the next ";".
        if (config.sqlite_extension.find_first_of(";{}") != std::string::npos) {
            return Error{"the SQLite extension path holds characters the connection string cannot carry", ""};
        }
        settings.connection_string += fmt::format(";LoadExt={}", config.sqlite_extension);
    }
    for (const char* name : {"TARVODB", "CONFIG"}) {
        // For a folder "data" the first is ATTACH DATABASE 'file:data/TARVODB.db?mode=rw' AS
        // TARVODB. The path is escaped first for the URI and then for the literal around it.
        settings.setup.push_back(fmt::format("ATTACH DATABASE {} AS {}",
                                             sql_literal(sqlite_uri(folder / fmt::format("{}.db", name))), name));
    }
    // Keeps SQLite from building a temporary index for a single query; a join without a fitting
    // index scans the table instead.
    settings.setup.push_back("PRAGMA automatic_index = OFF");
    // The driver only prints a failure to load the extension; fail the connection instead.
    if (!config.sqlite_extension.empty()) settings.setup.push_back("SELECT to_int(1)");
    return settings;
}

Result<std::unique_ptr<detail::Connection>> connect(const Settings& settings, std::chrono::seconds login_timeout) {
    SQLHENV env = environment();
    if (env == SQL_NULL_HENV) return Error{"the ODBC driver manager could not be started", ""};
    SQLHDBC raw = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &raw))) {
        // There is no connection handle yet, so the reason is read from the environment.
        return diagnostics(SQL_HANDLE_ENV, env, "cannot allocate an ODBC connection", settings.secret);
    }
    Handle<SQL_HANDLE_DBC> dbc(raw);
    if (login_timeout.count() > 0) {
        // Without it a server that takes the TCP connection and never answers holds the
        // connecting thread for minutes.
        SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(login_timeout.count())), 0);
    }
    // The driver manager takes a writable pointer, and the settings are const and serve further
    // connections.
    std::string text = settings.connection_string;
    SQLRETURN rc = SQLDriverConnect(dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                    static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        Error error = diagnostics(SQL_HANDLE_DBC, dbc.get(), "cannot connect to the database", settings.secret);
        // FreeTDS says only this when the TLS handshake fails (the reason goes to its debug
        // log): with a checked certificate, that is where to look.
        if (!settings.certificate_check.empty() &&
            error.message.find("Adaptive Server connection failed") != std::string::npos &&
            error.message.find("Login failed") == std::string::npos) {
            // A text with "Login failed" is excluded by the test above, because then the server
            // did answer and turned down the user, which says nothing about the certificate.
            error.message += fmt::format(" (DB_ENCRYPT=require: the encrypted connection could not be set up; the "
                                         "certificate check failed or the server cannot encrypt: {})",
                                         settings.certificate_check);
        }
        return error;
    }
    // From here on the object owns the handle and disconnects when it is destroyed; before this
    // point the handle had only to be freed.
    auto connection = std::make_unique<OdbcConnection>(std::move(dbc), settings);
    for (const std::string& statement : settings.setup) {
        auto done = connection->exec(statement, {}, {});
        if (!done.ok()) return done.error();
    }
    return std::unique_ptr<detail::Connection>(std::move(connection));
}

}  // namespace sql::odbc
