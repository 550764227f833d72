// The batch write: a transaction and its prepared statement, released in that order.
#include "catalogue_admin/batch.hpp"

namespace catalogue_admin {

sql::Result<Batch> Batch::begin(sql::Pool& pool) {
    auto transaction = pool.begin();
    if (!transaction.ok()) return transaction.error();
    return Batch(std::move(transaction).value());
}

Batch::~Batch() {
    // Spelled out although the member order already does it: the order is the point.
    statement_.reset();
}

sql::Result<void> Batch::prepare(const sql::Statement& statement) {
    statement_.reset();
    auto prepared = transaction_.prepare(statement);
    if (!prepared.ok()) return prepared.error();
    statement_.emplace(std::move(prepared).value());
    return {};
}

sql::Result<std::int64_t> Batch::exec(const sql::Params& params) {
    if (!statement_) return sql::Error{"the batch has no prepared statement", ""};
    return statement_->exec(params);
}

sql::Result<std::int64_t> Batch::exec(const sql::Statement& statement, const sql::Params& params) {
    return transaction_.exec(statement, params);
}

sql::Result<void> Batch::commit() { return transaction_.commit(); }

sql::Result<void> Batch::rollback() {
    statement_.reset();
    return transaction_.rollback();
}

}  // namespace catalogue_admin
