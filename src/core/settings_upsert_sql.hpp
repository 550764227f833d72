// The settings upsert: one statement per target column that writes a per-model or
// per-family settings row, creating it on first write.
//
// Parameters: model @p1 technical name, @p2 brand, @p3 series, @p4 value;
//             family @p1 brand, @p2 family, @p3 series, @p4 value.
// Keys match with trailing blanks removed on both sides; a new row keeps the keys as sent.
// The SQLite texts do the same in two statements, which the driver runs as one atomic unit
// (inside the caller's transaction when there is one); the key columns there are
// COLLATE RTRIM, so a plain "=" ignores trailing blanks like RTRIM(..) = RTRIM(..) and can
// use the key index.
#pragma once

#include "sql/statement.hpp"

namespace core::sql_text {

inline const sql::Statement kModelStatusUpsert = sql::registered({
    .name = "settings.model_status_upsert",
    .sqlserver =
        "IF EXISTS (SELECT 1 FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE"
        " WHERE RTRIM(PRODUCT_TECHNAME) = RTRIM(@p1) AND RTRIM(BRAND_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3))"
        " UPDATE CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE SET PD_STATUS = @p4"
        " WHERE RTRIM(PRODUCT_TECHNAME) = RTRIM(@p1) AND RTRIM(BRAND_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3)"
        " ELSE"
        " INSERT INTO CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS)"
        " VALUES (@p1, @p2, @p3, @p4)",
    .sqlite =
        "UPDATE CONFIG.NEWPXR_PRODUCTDATAUPDATE SET PD_STATUS = @p4"
        " WHERE PRODUCT_TECHNAME = @p1 AND BRAND_NO = @p2 AND SERIE_NO = @p3;"
        " INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS)"
        " SELECT @p1, @p2, @p3, @p4"
        " WHERE NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE"
        " WHERE PRODUCT_TECHNAME = @p1 AND BRAND_NO = @p2 AND SERIE_NO = @p3)",
});

inline const sql::Statement kModelTypeUpsert = sql::registered({
    .name = "settings.model_type_upsert",
    .sqlserver =
        "IF EXISTS (SELECT 1 FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE"
        " WHERE RTRIM(PRODUCT_TECHNAME) = RTRIM(@p1) AND RTRIM(BRAND_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3))"
        " UPDATE CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE SET PT_NO = @p4"
        " WHERE RTRIM(PRODUCT_TECHNAME) = RTRIM(@p1) AND RTRIM(BRAND_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3)"
        " ELSE"
        " INSERT INTO CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS, PT_NO)"
        " VALUES (@p1, @p2, @p3, 'O', @p4)",
    .sqlite =
        "UPDATE CONFIG.NEWPXR_PRODUCTDATAUPDATE SET PT_NO = @p4"
        " WHERE PRODUCT_TECHNAME = @p1 AND BRAND_NO = @p2 AND SERIE_NO = @p3;"
        " INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS, PT_NO)"
        " SELECT @p1, @p2, @p3, 'O', @p4"
        " WHERE NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE"
        " WHERE PRODUCT_TECHNAME = @p1 AND BRAND_NO = @p2 AND SERIE_NO = @p3)",
});

inline const sql::Statement kModelPictureUpsert = sql::registered({
    .name = "settings.model_picture_upsert",
    .sqlserver =
        "IF EXISTS (SELECT 1 FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE"
        " WHERE RTRIM(PRODUCT_TECHNAME) = RTRIM(@p1) AND RTRIM(BRAND_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3))"
        " UPDATE CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE SET PD_IMG = @p4"
        " WHERE RTRIM(PRODUCT_TECHNAME) = RTRIM(@p1) AND RTRIM(BRAND_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3)"
        " ELSE"
        " INSERT INTO CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS, PD_IMG)"
        " VALUES (@p1, @p2, @p3, 'O', @p4)",
    .sqlite =
        "UPDATE CONFIG.NEWPXR_PRODUCTDATAUPDATE SET PD_IMG = @p4"
        " WHERE PRODUCT_TECHNAME = @p1 AND BRAND_NO = @p2 AND SERIE_NO = @p3;"
        " INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS, PD_IMG)"
        " SELECT @p1, @p2, @p3, 'O', @p4"
        " WHERE NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE"
        " WHERE PRODUCT_TECHNAME = @p1 AND BRAND_NO = @p2 AND SERIE_NO = @p3)",
});

inline const sql::Statement kFamilyStatusUpsert = sql::registered({
    .name = "settings.family_status_upsert",
    .sqlserver =
        "IF EXISTS (SELECT 1 FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE_FML"
        " WHERE RTRIM(BRAND_NO) = RTRIM(@p1) AND RTRIM(FML_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3))"
        " UPDATE CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE_FML SET FML_STATUS = @p4"
        " WHERE RTRIM(BRAND_NO) = RTRIM(@p1) AND RTRIM(FML_NO) = RTRIM(@p2) AND RTRIM(SERIE_NO) = RTRIM(@p3)"
        " ELSE"
        " INSERT INTO CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE_FML (BRAND_NO, FML_NO, SERIE_NO, FML_STATUS)"
        " VALUES (@p1, @p2, @p3, @p4)",
    .sqlite =
        "UPDATE CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML SET FML_STATUS = @p4"
        " WHERE BRAND_NO = @p1 AND FML_NO = @p2 AND SERIE_NO = @p3;"
        " INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML (BRAND_NO, FML_NO, SERIE_NO, FML_STATUS)"
        " SELECT @p1, @p2, @p3, @p4"
        " WHERE NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML"
        " WHERE BRAND_NO = @p1 AND FML_NO = @p2 AND SERIE_NO = @p3)",
});

}  // namespace core::sql_text
