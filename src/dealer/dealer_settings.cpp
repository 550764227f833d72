/*
 * Keeps named text values in one table, with reads and writes that take different routes. A read
 * fetches the whole table into a map in one query, while a write goes through one transaction
 * holding one kWrite per pair. The single-setting write is a list of one handed to the general
 * one, so both keep the same guarantees.
 */
#include "dealer/dealer_settings.hpp"

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace dealer {

namespace {

namespace setting = sqlserver_columns::CONFIG::NEWPXR_SETTING;

const sql::Statement kRead = sql::registered({
    .name = "dealer_settings.read",
    .sqlserver = "SELECT ST_NAME, ST_VALUE FROM CONFIG.dbo.NEWPXR_SETTING",
    .sqlite = "SELECT ST_NAME, ST_VALUE FROM CONFIG.NEWPXR_SETTING",
});

// @p1 name, @p2 value, @p3 user. On SQL Server the existence test locks the name until the
// transaction ends, so two first writes cannot both insert; SQLite runs both statements
// under its write lock.
const sql::Statement kWrite = sql::registered({
    .name = "dealer_settings.write",
    .sqlserver = "IF EXISTS (SELECT 1 FROM CONFIG.dbo.NEWPXR_SETTING WITH (UPDLOCK, HOLDLOCK) WHERE ST_NAME = @p1) "
                 "UPDATE CONFIG.dbo.NEWPXR_SETTING SET ST_VALUE = @p2, US_NAMEEDIT = @p3 WHERE ST_NAME = @p1 "
                 "ELSE INSERT INTO CONFIG.dbo.NEWPXR_SETTING (ST_NAME, ST_VALUE, US_NAMEEDIT) VALUES (@p1, @p2, @p3)",
    .sqlite = "UPDATE CONFIG.NEWPXR_SETTING SET ST_VALUE = @p2, US_NAMEEDIT = @p3 WHERE ST_NAME = @p1; "
              "INSERT INTO CONFIG.NEWPXR_SETTING (ST_NAME, ST_VALUE, US_NAMEEDIT) SELECT @p1, @p2, @p3 "
              "WHERE NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_SETTING WHERE ST_NAME = @p1)",
    .types = {setting::ST_NAME, setting::ST_VALUE, setting::US_NAMEEDIT},
});

}  // namespace

sql::Result<DealerSettings> read_dealer_settings(sql::Pool& pool) {
    auto rows = pool.query(kRead);
    if (!rows.ok()) return rows.error();
    DealerSettings settings;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        // The reader hands out columns in the order of the SELECT in kRead, name first; changing
        // one without the other would swap keys and values.
        std::string name = r.text();
        std::string value = r.text();
        // A row that cannot be read is left out rather than failing the whole read. Should a name
        // occur twice, the row read last wins.
        if (r.ok()) settings.insert_or_assign(std::move(name), std::move(value));
    }
    return settings;
}

sql::Result<void> write_dealer_settings(sql::Pool& pool, const SettingValues& values, std::string_view user) {
    auto tx = pool.begin();
    if (!tx.ok()) return tx.error();
    for (const auto& [name, value] : values) {
        auto written = tx.value().exec(kWrite, {std::string(name), std::string(value), std::string(user)});
        // Returning here skips the commit, so a failure at the third of five settings does not
        // commit the first two.
        if (!written.ok()) return written.error();
    }
    return tx.value().commit();
}

sql::Result<void> write_dealer_setting(sql::Pool& pool, std::string_view name, std::string_view value,
                                       std::string_view user) {
    return write_dealer_settings(pool, {{name, value}}, user);
}

}  // namespace dealer
