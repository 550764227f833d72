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

// One promotion per uploaded picture (promotion_save.cpp's NewPromotion): its name,
// picture, date and time as the form sent them, kind, publication state and author.
inline const sql::Statement kPromotionInsert = sql::registered({
    .name = "promotions.promotion_insert",
    .sqlserver =
        "INSERT INTO CONFIG.dbo.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@PN_NAME, @PN_IMG_1, @PN_DATE, @PN_TIME, @PN_STATUS, @PN_STATUSCLOSE, @US_NAME)",
    .sqlite =
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@PN_NAME, @PN_IMG_1, to_date(@PN_DATE), to_time(@PN_TIME), @PN_STATUS, @PN_STATUSCLOSE, @US_NAME)",
    // The date and time are the form's texts, converted by the statement.
    .types = {entry::PN_NAME, entry::PN_IMG_1, sql::kTextAsSent, sql::kTextAsSent, entry::PN_STATUS,
              entry::PN_STATUSCLOSE, entry::US_NAME},
});

// One news item (news_save.cpp's NewNewsItem); an empty picture slot is written as empty text.
inline const sql::Statement kNewsInsert = sql::registered({
    .name = "promotions.news_insert",
    .sqlserver =
        "INSERT INTO CONFIG.dbo.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_ALLDETAIL_1, PN_STATUS, PN_TYPE, PN_IMG_2, PN_IMG_3,"
        " PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@PN_NAME, @PN_DETAIL, @PN_IMG_1, @PN_DATE, @PN_TIME, @PN_ALLDETAIL_1, @PN_STATUS, @PN_TYPE,"
        " @PN_IMG_2, @PN_IMG_3, @PN_IMG_4, @PN_ALLDETAIL_2, @PN_ALLDETAIL_3, @PN_ALLDETAIL_4, @PN_STATUSCLOSE,"
        " @US_NAME)",
    .sqlite =
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS"
        " (PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_ALLDETAIL_1, PN_STATUS, PN_TYPE, PN_IMG_2, PN_IMG_3,"
        " PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_STATUSCLOSE, US_NAME)"
        " VALUES (@PN_NAME, @PN_DETAIL, @PN_IMG_1, to_date(@PN_DATE), to_time(@PN_TIME), @PN_ALLDETAIL_1,"
        " @PN_STATUS, @PN_TYPE, @PN_IMG_2, @PN_IMG_3, @PN_IMG_4, @PN_ALLDETAIL_2, @PN_ALLDETAIL_3, @PN_ALLDETAIL_4,"
        " @PN_STATUSCLOSE, @US_NAME)",
    .types = {entry::PN_NAME, entry::PN_DETAIL, entry::PN_IMG_1, sql::kTextAsSent, sql::kTextAsSent,
              entry::PN_ALLDETAIL_1, entry::PN_STATUS, entry::PN_TYPE, entry::PN_IMG_2, entry::PN_IMG_3,
              entry::PN_IMG_4, entry::PN_ALLDETAIL_2, entry::PN_ALLDETAIL_3, entry::PN_ALLDETAIL_4,
              entry::PN_STATUSCLOSE, entry::US_NAME},
});

// The news update (news_update.cpp's NewsChange) is assembled from fixed fragments: the
// texts, kind, type, editor and edit date and time, then one ", PN_IMG_k=@PN_IMG_k" for
// each slot whose picture is replaced, then the entry id. Registration numbers the values
// in that order, so the id is always the last.
inline constexpr int kNewsPictureSlots = 4;
inline constexpr unsigned kNewsUpdateVariants = 1u << kNewsPictureSlots;

// The text for a set of replaced slots: bit k-1 of `slots` stands for slot k.
// The SQLite text is derived (it differs only by ".dbo.").
inline std::string news_update_text(unsigned slots) {
    std::string text =
        "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_NAME=@PN_NAME, PN_DETAIL=@PN_DETAIL, PN_STATUS=@PN_STATUS, PN_TYPE=@PN_TYPE,"
        " PN_ALLDETAIL_1=@PN_ALLDETAIL_1, PN_ALLDETAIL_2=@PN_ALLDETAIL_2, PN_ALLDETAIL_3=@PN_ALLDETAIL_3,"
        " PN_ALLDETAIL_4=@PN_ALLDETAIL_4, US_NAMEEDIT=@US_NAMEEDIT, PN_DATEEDIT=@PN_DATEEDIT,"
        " PN_TIMEEDIT=@PN_TIMEEDIT";
    for (int slot = 1; slot <= kNewsPictureSlots; ++slot) {
        if (slots & (1u << (slot - 1))) {
            const std::string column = "PN_IMG_" + std::to_string(slot);
            text += ", " + column + "=@" + column;
        }
    }
    text += " WHERE PN_ID=@PN_ID";
    return text;
}

// The declared types of a variant's values, in the order of news_update_text's markers.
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

// Every text the assembly can produce, indexed by the slot bits, so each is checked like
// any other statement.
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
            .sqlserver = news_update_text(slots),
            .types = news_update_types(slots),
        }));
    }
    return variants;
}();

}  // namespace promotions::sql_text
