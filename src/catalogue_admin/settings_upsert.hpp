// The settings upsert: writes one column of a model's or a family's settings row, creating
// the row on first write. A first write of PT_NO or PD_IMG also shows the model (PD_STATUS
// "O"); a first write of a status sets nothing else.
//
// On the pool (in a transaction of its own):
//   auto done = catalogue_admin::upsert_model_setting(*pool, catalogue_admin::ModelSetting::PdStatus,
//                                                     {.PRODUCT_TECHNAME = tech, .BRAND_NO = brand,
//                                                      .SERIE_NO = serie, .PD_STATUS = status});
// Prepared once inside a transaction for a batch:
//   auto tx = pool->begin();
//   auto prepared = tx.value().prepare(catalogue_admin::family_status_upsert());
//   prepared.value().exec(catalogue_admin::FamilySettings{brand, fml, serie, status});
#pragma once

#include <cstdint>
#include <string>

#include "reflect/record.hpp"
#include "sql/pool.hpp"
#include "sql/statement.hpp"

namespace catalogue_admin {

// The target column in NEWPXR_PRODUCTDATAUPDATE.
enum class ModelSetting { PdStatus, PtNo, PdImg };

// A model's settings row (NEWPXR_PRODUCTDATAUPDATE): its key, technical name, brand and
// series, and the three settings, of which an upsert writes the one of its column. Keys as
// sent: matching ignores trailing blanks, a new row stores them unchanged.
struct ModelSettings {
    std::string PRODUCT_TECHNAME = {};
    std::string BRAND_NO = {};
    std::string SERIE_NO = {};
    std::string PT_NO = {};
    std::string PD_STATUS = {};
    std::string PD_IMG = {};
};
TARVO_RECORD(ModelSettings, PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PT_NO, PD_STATUS, PD_IMG)

// A family's settings row (NEWPXR_PRODUCTDATAUPDATE_FML): brand, family and series, and
// its status.
struct FamilySettings {
    std::string BRAND_NO = {};
    std::string FML_NO = {};
    std::string SERIE_NO = {};
    std::string FML_STATUS = {};
};
TARVO_RECORD(FamilySettings, BRAND_NO, FML_NO, SERIE_NO, FML_STATUS)

const sql::Statement& model_setting_upsert(ModelSetting column);
// FML_STATUS in NEWPXR_PRODUCTDATAUPDATE_FML.
const sql::Statement& family_status_upsert();

// One statement in a transaction of its own; the result is the number of rows written.
sql::Result<std::int64_t> upsert_model_setting(sql::Pool& pool, ModelSetting column, const ModelSettings& row);
sql::Result<std::int64_t> upsert_family_status(sql::Pool& pool, const FamilySettings& row);

}  // namespace catalogue_admin
