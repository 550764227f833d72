// The settings upsert on the pool, and the statement for each target column.
#include "catalogue_admin/settings_upsert.hpp"

#include "catalogue_admin/settings_upsert_sql.hpp"

namespace catalogue_admin {

const sql::Statement& model_setting_upsert(ModelSetting column) {
    switch (column) {
        case ModelSetting::PtNo:
            return sql_text::kModelTypeUpsert;
        case ModelSetting::PdImg:
            return sql_text::kModelPictureUpsert;
        case ModelSetting::PdStatus:
            break;
    }
    return sql_text::kModelStatusUpsert;
}

const sql::Statement& family_status_upsert() { return sql_text::kFamilyStatusUpsert; }

namespace {

// The upsert's existence test holds its lock until the transaction ends, so that the test
// and the write are one unit for concurrent writers: a statement of its own gets one.
template <class Row>
sql::Result<std::int64_t> in_transaction(sql::Pool& pool, const sql::Statement& statement, const Row& row) {
    auto tx = pool.begin();
    if (!tx.ok()) return tx.error();
    auto written = tx.value().exec(statement, row);
    if (!written.ok()) return written;
    if (auto committed = tx.value().commit(); !committed.ok()) return committed.error();
    return written;
}

}  // namespace

sql::Result<std::int64_t> upsert_model_setting(sql::Pool& pool, ModelSetting column, const ModelSettings& row) {
    return in_transaction(pool, model_setting_upsert(column), row);
}

sql::Result<std::int64_t> upsert_family_status(sql::Pool& pool, const FamilySettings& row) {
    return in_transaction(pool, family_status_upsert(), row);
}

}  // namespace catalogue_admin
