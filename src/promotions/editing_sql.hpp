// The statements that create and change promotions and news items.
//
// SQL Server converts the date and time texts that the form sends to the columns' types;
// the SQLite texts do the same with to_date and to_time, so a text that is no date fails
// on both.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace promotions::sql_text {

namespace entry = sqlserver_columns::CONFIG::NEWPXR_PROMOTION_NEWS;

// One promotion per uploaded picture: @p1 name, @p2 picture, @p3 date, @p4 time,
// @p5 kind, @p6 publication state, @p7 author.
inline const sql::Statement kPromotionInsert = sql::registered({
    .name = "promotions.promotion_insert",
    .sqlserver =
        "INSERT INTO CONFIG.dbo.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7)",
    .sqlite =
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@p1, @p2, to_date(@p3), to_time(@p4), @p5, @p6, @p7)",
    // The date and time are the form's texts, converted by the statement.
    .types = {entry::PN_NAME, entry::PN_IMG_1, sql::kTextAsSent, sql::kTextAsSent, entry::PN_STATUS,
              entry::PN_STATUSCLOSE, entry::US_NAME},
});

// One news item; the parameters follow the column list.
inline const sql::Statement kNewsInsert = sql::registered({
    .name = "promotions.news_insert",
    .sqlserver =
        "INSERT INTO CONFIG.dbo.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_ALLDETAIL_1, PN_STATUS, PN_TYPE, PN_IMG_2, PN_IMG_3,"
        " PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, @p12, @p13, @p14, @p15, @p16)",
    .sqlite =
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_ALLDETAIL_1, PN_STATUS, PN_TYPE, PN_IMG_2, PN_IMG_3,"
        " PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@p1, @p2, @p3, to_date(@p4), to_time(@p5), @p6, @p7, @p8, @p9, @p10, @p11, @p12, @p13, @p14,"
        " @p15, @p16)",
    .types = {entry::PN_NAME, entry::PN_DETAIL, entry::PN_IMG_1, sql::kTextAsSent, sql::kTextAsSent,
              entry::PN_ALLDETAIL_1, entry::PN_STATUS, entry::PN_TYPE, entry::PN_IMG_2, entry::PN_IMG_3,
              entry::PN_IMG_4, entry::PN_ALLDETAIL_2, entry::PN_ALLDETAIL_3, entry::PN_ALLDETAIL_4,
              entry::PN_STATUSCLOSE, entry::US_NAME},
});

// The news update is assembled from fixed fragments: the texts, kind, type, editor and
// edit date and time as @p1 to @p11, then one ", PN_IMG_k=@pN" for each slot whose
// picture is replaced (numbered on from @p12), then the entry id as the last parameter.
inline constexpr int kNewsPictureSlots = 4;
inline constexpr unsigned kNewsUpdateVariants = 1u << kNewsPictureSlots;
inline constexpr int kNewsUpdateFirstPictureParam = 12;

// The text for a set of replaced slots: bit k-1 of `slots` stands for slot k.
inline std::string news_update_text(sql::Dialect dialect, unsigned slots) {
    std::string text = dialect == sql::Dialect::SqlServer ? "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS"
                                                          : "UPDATE CONFIG.NEWPXR_PROMOTION_NEWS";
    text +=
        " SET PN_NAME=@p1, PN_DETAIL=@p2, PN_STATUS=@p3, PN_TYPE=@p4, PN_ALLDETAIL_1=@p5, PN_ALLDETAIL_2=@p6,"
        " PN_ALLDETAIL_3=@p7, PN_ALLDETAIL_4=@p8, US_NAMEEDIT=@p9, PN_DATEEDIT=@p10, PN_TIMEEDIT=@p11";
    int next = kNewsUpdateFirstPictureParam;
    for (int slot = 1; slot <= kNewsPictureSlots; ++slot) {
        if (slots & (1u << (slot - 1))) {
            text += ", PN_IMG_" + std::to_string(slot) + "=@p" + std::to_string(next++);
        }
    }
    text += " WHERE PN_ID=@p" + std::to_string(next);
    return text;
}

// Every text the assembly can produce, indexed by the slot bits, so each is checked like
// any other statement.
// The declared types of a variant's values, in the order news_update_text numbers them.
inline sql::ParamTypes news_update_types(unsigned slots) {
    sql::ParamTypes types = {entry::PN_NAME,        entry::PN_DETAIL,      entry::PN_STATUS,      entry::PN_TYPE,
                             entry::PN_ALLDETAIL_1, entry::PN_ALLDETAIL_2, entry::PN_ALLDETAIL_3, entry::PN_ALLDETAIL_4,
                             entry::US_NAMEEDIT,    entry::PN_DATEEDIT,    entry::PN_TIMEEDIT};
    const sql::ParamType* pictures[kNewsPictureSlots] = {&entry::PN_IMG_1, &entry::PN_IMG_2, &entry::PN_IMG_3,
                                                         &entry::PN_IMG_4};
    for (int slot = 1; slot <= kNewsPictureSlots; ++slot) {
        if (slots & (1u << (slot - 1))) types.push_back(*pictures[slot - 1]);
    }
    types.push_back(entry::PN_ID);
    return types;
}

inline const std::vector<sql::Statement> kNewsUpdates = [] {
    std::vector<sql::Statement> variants;
    for (unsigned slots = 0; slots < kNewsUpdateVariants; ++slots) {
        std::string name = "promotions.news_update.slots_";
        for (int slot = 1; slot <= kNewsPictureSlots; ++slot) {
            if (slots & (1u << (slot - 1))) name += std::to_string(slot);
        }
        if (slots == 0) name += "none";
        variants.push_back(sql::registered({
            .name = name,
            .sqlserver = news_update_text(sql::Dialect::SqlServer, slots),
            .sqlite = news_update_text(sql::Dialect::Sqlite, slots),
            .types = news_update_types(slots),
        }));
    }
    return variants;
}();

}  // namespace promotions::sql_text
