// The settings upsert: one statement per target column that writes a per-model or
// per-family settings row, creating it on first write.
//
// Values by the columns' names: model @PRODUCT_TECHNAME, @BRAND_NO, @SERIE_NO and the
// target (@PT_NO, @PD_STATUS or @PD_IMG); family @BRAND_NO, @FML_NO, @SERIE_NO, @FML_STATUS
// (settings_upsert.hpp's records). They run as @p1 to @p4 in that order.
// Keys match with trailing blanks removed on both sides; a new row keeps the keys as sent.
//
// SQL Server: the existence test takes an update lock on the key's range and holds it
// (UPDLOCK, HOLDLOCK) until the caller's transaction ends, so two first writes of one key
// cannot both insert: the second waits and then updates. The statement must run inside a
// transaction (settings_upsert.cpp and the batches see to it). Its "=" ignores trailing
// blanks on both sides, as RTRIM(..) = RTRIM(..) would, and unlike it can seek the key
// index, so the lock covers that key only.
//
// SQLite: the same in two statements, which the driver runs as one atomic unit under the
// database's write lock (inside the caller's transaction when there is one); the key
// columns there are COLLATE RTRIM, so a plain "=" ignores trailing blanks too.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

#include <string>

namespace catalogue_admin::sql_text {

namespace detail {

namespace model = sqlserver_columns::CONFIG::NEWPXR_PRODUCTDATAUPDATE;
namespace family = sqlserver_columns::CONFIG::NEWPXR_PRODUCTDATAUPDATE_FML;

struct UpsertShape {
    const char* table;       // in CONFIG
    sql::ParamType keys[3];  // the key columns, in the order of the table's key
    sql::ParamType target;   // the column written
    bool shows_new_model;    // a new row also gets PD_STATUS 'O'
};

// A column's value: the marker of its name.
inline std::string value_of(const sql::ParamType& column) { return "@" + column.column; }

inline sql::Statement upsert(std::string name, const UpsertShape& s) {
    const std::string table(s.table);
    const std::string set = " SET " + s.target.column + " = " + value_of(s.target) + " WHERE ";
    std::string match;
    for (int i = 0; i < 3; ++i) match += (i ? " AND " : "") + s.keys[i].column + " = " + value_of(s.keys[i]);
    const std::string key_columns = s.keys[0].column + ", " + s.keys[1].column + ", " + s.keys[2].column;
    const std::string insert_columns =
        key_columns + (s.shows_new_model ? ", PD_STATUS, " : ", ") + s.target.column;
    const std::string insert_values = value_of(s.keys[0]) + ", " + value_of(s.keys[1]) + ", " + value_of(s.keys[2]) +
                                      (s.shows_new_model ? ", 'O'" : "") + ", " + value_of(s.target);
    return sql::registered({
        .name = std::move(name),
        .sqlserver = "IF EXISTS (SELECT 1 FROM CONFIG.dbo." + table + " WITH (UPDLOCK, HOLDLOCK) WHERE " + match +
                     ") UPDATE CONFIG.dbo." + table + set + match +
                     " ELSE INSERT INTO CONFIG.dbo." + table + " (" + insert_columns + ") VALUES (" +
                     insert_values + ")",
        .sqlite = "UPDATE CONFIG." + table + set + match +
                  "; INSERT INTO CONFIG." + table + " (" + insert_columns + ") SELECT " + insert_values +
                  " WHERE NOT EXISTS (SELECT 1 FROM CONFIG." + table + " WHERE " + match + ")",
        .types = {s.keys[0], s.keys[1], s.keys[2], s.target},
    });
}

inline constexpr const char* kModelTable = "NEWPXR_PRODUCTDATAUPDATE";

}  // namespace detail

inline const sql::Statement kModelStatusUpsert = detail::upsert(
    "settings.model_status_upsert",
    {detail::kModelTable, {detail::model::PRODUCT_TECHNAME, detail::model::BRAND_NO, detail::model::SERIE_NO},
     detail::model::PD_STATUS, false});

inline const sql::Statement kModelTypeUpsert = detail::upsert(
    "settings.model_type_upsert",
    {detail::kModelTable, {detail::model::PRODUCT_TECHNAME, detail::model::BRAND_NO, detail::model::SERIE_NO},
     detail::model::PT_NO, true});

inline const sql::Statement kModelPictureUpsert = detail::upsert(
    "settings.model_picture_upsert",
    {detail::kModelTable, {detail::model::PRODUCT_TECHNAME, detail::model::BRAND_NO, detail::model::SERIE_NO},
     detail::model::PD_IMG, true});

inline const sql::Statement kFamilyStatusUpsert = detail::upsert(
    "settings.family_status_upsert",
    {"NEWPXR_PRODUCTDATAUPDATE_FML", {detail::family::BRAND_NO, detail::family::FML_NO, detail::family::SERIE_NO},
     detail::family::FML_STATUS, false});

}  // namespace catalogue_admin::sql_text
