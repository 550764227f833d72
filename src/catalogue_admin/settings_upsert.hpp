// The settings upsert: writes one column of a model's or a family's settings row, creating
// the row on first write. A first write of PT_NO or PD_IMG also shows the model (PD_STATUS
// "O"); a first write of a status sets nothing else.
//
// On the pool (in a transaction of its own):
//   auto done = catalogue_admin::upsert_model_setting(*pool, catalogue_admin::ModelSetting::PdStatus,
//                                          {tech, brand, serie}, status);
// Prepared once inside a transaction for a batch:
//   auto tx = pool->begin();
//   auto prepared = tx.value().prepare(catalogue_admin::family_status_upsert());
//   prepared.value().exec(catalogue_admin::upsert_params(catalogue_admin::FamilyKey{brand, fml, serie}, status));
#pragma once

#include "sql/pool.hpp"
#include "sql/statement.hpp"

#include <cstdint>
#include <string>

namespace catalogue_admin {

// The target column in NEWPXR_PRODUCTDATAUPDATE.
enum class ModelSetting { PdStatus, PtNo, PdImg };

// Keys as sent; matching ignores trailing blanks, a new row stores them unchanged.
struct ModelKey {
    std::string tech;
    std::string brand;
    std::string serie;
};

struct FamilyKey {
    std::string brand;
    std::string fml;
    std::string serie;
};

const sql::Statement& model_setting_upsert(ModelSetting column);
// FML_STATUS in NEWPXR_PRODUCTDATAUPDATE_FML.
const sql::Statement& family_status_upsert();

// @p1..@p3 the key in statement order, @p4 the value.
sql::Params upsert_params(const ModelKey& key, std::string value);
sql::Params upsert_params(const FamilyKey& key, std::string value);

// One statement in a transaction of its own; the result is the number of rows written.
sql::Result<std::int64_t> upsert_model_setting(sql::Pool& pool, ModelSetting column, const ModelKey& key,
                                               std::string value);
sql::Result<std::int64_t> upsert_family_status(sql::Pool& pool, const FamilyKey& key, std::string value);

}  // namespace catalogue_admin
