// The batch write of the endpoints that change several rows in one request: one
// transaction, optionally one statement prepared inside it, executed item by item, all
// or nothing.
//
//   auto batch = catalogue_admin::Batch::begin(*app.db);
//   if (!batch.ok()) return web::formatted_failure(response, batch.error().message);
//   if (auto prepared = batch->prepare(catalogue_admin::family_status_upsert()); !prepared.ok()) {
//       logging::out("❌ Prepare Error (...): {}", prepared.error());
//       return web::formatted_prepare_failure(response, prepared.error().message);
//   }
//   if (auto failed = batch->exec_each(items, [&](const Item& i) { return params_of(i); })) {
//       logging::out("❌ ...: {}", failed->error);
//       return web::formatted_failure(response, failed->error.message);   // nothing stays
//   }
//   if (auto committed = batch->commit(); !committed.ok()) ...
//   web::formatted_success(response);
//
// However the batch's scope is left (a return, an exception caught by web::guarded), the
// statement is closed first and the transaction rolled back after it unless committed,
// so a batch that fails half way leaves nothing behind. A batch holds one pooled
// connection until it ends, and belongs to the thread that began it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "sql/pool.hpp"

namespace catalogue_admin {

class Batch {
public:
    // Begins a transaction on the pool (default isolation level).
    static sql::Result<Batch> begin(sql::Pool& pool);

    Batch(Batch&&) noexcept = default;
    Batch& operator=(Batch&&) = delete;
    ~Batch();

    // Prepares the batch's statement inside the transaction.
    sql::Result<void> prepare(const sql::Statement& statement);

    // Executes the prepared statement once.
    sql::Result<std::int64_t> exec(const sql::Params& params);
    // Executes an unprepared statement inside the transaction (batches that run a
    // different statement per step).
    sql::Result<std::int64_t> exec(const sql::Statement& statement, const sql::Params& params);

    struct ItemFailure {
        std::size_t index = 0;  // position of the failing item in the list
        sql::Error error;
    };
    // Executes the prepared statement once per item, in the order of the items, with the
    // parameters params_of(item) gives; stops at the first failure and returns it.
    template <class Items, class ParamsOf>
    std::optional<ItemFailure> exec_each(const Items& items, ParamsOf&& params_of) {
        std::size_t index = 0;
        for (const auto& item : items) {
            auto done = exec(params_of(item));
            if (!done.ok()) return ItemFailure{index, done.error()};
            ++index;
        }
        return std::nullopt;
    }

    // Keeps every change. After a failed commit nothing is kept.
    sql::Result<void> commit();
    // Ends the batch at once without keeping its changes: closes the statement, then
    // rolls back. Harmless after a commit.
    sql::Result<void> rollback();

private:
    explicit Batch(sql::Transaction transaction) : transaction_(std::move(transaction)) {}

    // Destroyed in reverse order: the statement is closed before the transaction rolls back.
    sql::Transaction transaction_;
    std::optional<sql::Prepared> statement_;
};

}  // namespace catalogue_admin
