// One entry of promotions and news as the readers hand it to the templates, and the news
// group lookup row.
#pragma once

#include <cstdint>
#include <string>

#include "reflect/record.hpp"
#include "sql/record.hpp"

namespace promotions {

// A row of NEWPXR_PROMOTION_NEWS with the names of its lookups. Readers fill the fields
// their query selects and leave the others empty; PN_DATE and PN_TIME hold the texts
// already formatted for display, FieldDate and FieldTime the same values as the back
// office's date and time fields take them ("2024-05-30", "10:30:00").
struct Promotion {
    std::int64_t PN_ID = 0;
    std::string PN_NAME;
    std::string PN_DETAIL;
    std::string PN_IMG_1;
    std::string PN_DATE;
    std::string PN_TIME;
    std::string PN_ALLDETAIL_1;
    std::string PN_STATUS;
    std::string PN_TYPE;
    std::string PN_IMG_2;
    std::string PN_IMG_3;
    std::string PN_IMG_4;
    std::string PN_ALLDETAIL_2;
    std::string PN_ALLDETAIL_3;
    std::string PN_ALLDETAIL_4;
    std::string PN_STATUSCLOSE;
    std::string US_NAME;
    std::string FNAME;
    std::string PNS_STATUSNAME;
    std::string PNT_TYPENAME;
    std::string US_NAMEEDIT;
    std::string PN_DATEEDIT;
    std::string PN_TIMEEDIT;
    std::string FieldDate;
    std::string FieldTime;
};
TARVO_RECORD(Promotion, PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_ALLDETAIL_1, PN_STATUS, PN_TYPE,
             PN_IMG_2, PN_IMG_3, PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_STATUSCLOSE, US_NAME,
             FNAME, PNS_STATUSNAME, PNT_TYPENAME, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT, FieldDate, FieldTime)

// A row of NEWPXR_PN_STATUS: a news group code and its display name (a row with a NULL
// in either is left out).
struct NewsGroup {
    std::string PNS_STATUS;
    std::string PNS_STATUSNAME;
};
TARVO_RECORD(NewsGroup, PNS_STATUS, PNS_STATUSNAME)
TARVO_SQL_REQUIRED(NewsGroup, "PNS_STATUS", "PNS_STATUSNAME")

}  // namespace promotions
