// The public pages of the news items, promotions and video reviews: their rows read by
// their columns' names and shown as articles, the paged lists and the entries' own pages.
#include "public_site/content_pages.hpp"

#include <algorithm>
#include <charconv>

#include "log/log.hpp"
#include "public_site/content_sql.hpp"
#include "public_site/youtube.hpp"
#include "rendering/thai_date.hpp"
#include "sql/record.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace public_site {

namespace {

// A row of the entry queries (content_sql.hpp's TARVO_ENTRY_COLUMNS).
struct EntryRow {
    // The field names must match the column names the entry queries select, since the rows are
    // read by name; a column added here has to be added to TARVO_ENTRY_COLUMNS and to the record
    // line below as well.
    std::int64_t PN_ID = 0;
    std::string PN_NAME, PN_DETAIL;
    std::string PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4;
    std::string PN_ALLDETAIL_1, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4;
    rendering::StoredTime PN_DATE, PN_TIME;
    // The edit stamp is kept as text, unlike PN_DATE and PN_TIME, and goes through iso_of_texts,
    // which checks its form.
    std::string PNT_TYPENAME, PN_DATEEDIT, PN_TIMEEDIT;
};
TARVO_RECORD(EntryRow, PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4, PN_ALLDETAIL_1,
             PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_DATE, PN_TIME, PNT_TYPENAME, PN_DATEEDIT, PN_TIMEEDIT)

// One entry (content.news_item, content.promotion).
struct EntryKey {
    std::int64_t PN_ID = 0;
};
TARVO_RECORD(EntryKey, PN_ID)

// A row of the review list.
struct ReviewRow {
    std::int64_t PR_ID = 0;
    std::string PR_NAME, PR_DETAIL, PR_URL;
    rendering::StoredTime PR_DATE, PR_TIME;
    std::string PNT_TYPENAME;
};
TARVO_RECORD(ReviewRow, PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_DATE, PR_TIME, PNT_TYPENAME)

// Thailand keeps one offset all year.
constexpr std::string_view kThaiOffset = "+07:00";

// Joins a day and a clock time into one ISO stamp. Without a day there is no stamp at all; without
// a time the day's start stands in, so 14 December 2026 alone gives "2026-12-14T00:00:00+07:00".
std::string iso(const rendering::StoredTime& date, const rendering::StoredTime& time) {
    const std::string day = rendering::field_date(date);
    if (day.empty()) return {};
    const std::string clock = rendering::field_time(time);
    return day + "T" + (clock.empty() ? std::string("00:00:00") : clock) + std::string(kThaiOffset);
}

// The edit stamp as the back office stores it ("2026-12-15", "10:00:00"; a day without a
// time is its start); nothing when either is in another form.
std::string iso_of_texts(std::string_view date, std::string_view time) {
    date = text::trim_space(date);
    time = text::trim_space(time);
    auto day = sql::parse_datetime(date);
    // The length check lets only a bare day through: "2026-12-15 10:00:00" has 19 characters and
    // is turned down, so a time inside the date text can't compete with the separate time text.
    if (!day || date.size() != 10) return {};
    if (time.empty()) return iso(day, rendering::StoredTime{});
    auto clock = sql::parse_datetime(time);
    // A clock time alone: a date in the time's place is no time.
    if (!clock || time.size() < 5 || time[2] != ':') return {};
    return iso(day, clock);
}

// Turns a row into what the list and the entry's own page both show. The base is the list's
// address without a closing slash: "/news" and id 12 give "/news/12".
Article article(const EntryRow& row, std::string_view base) {
    Article a;
    a.Id = row.PN_ID;
    a.Path = std::string(base) + "/" + std::to_string(a.Id);
    a.Title = row.PN_NAME;
    a.Summary = row.PN_DETAIL;
    a.Date = rendering::thai_long_date(row.PN_DATE);
    a.Time = rendering::plain_clock_time(row.PN_TIME);
    a.Type = row.PNT_TYPENAME;
    a.Published = iso(row.PN_DATE, row.PN_TIME);
    a.Modified = iso_of_texts(row.PN_DATEEDIT, row.PN_TIMEEDIT);
    // Comparing the texts compares the moments, because both stamps come from iso() with the same
    // layout and offset. An edit day without a time can fall before publication:
    // "2026-12-14T00:00:00+07:00" sorts below "2026-12-14T14:05:00+07:00", and the published stamp
    // is then used for both.
    if (a.Modified.empty() || a.Modified < a.Published) a.Modified = a.Published;
    const std::string* images[] = {&row.PN_IMG_1, &row.PN_IMG_2, &row.PN_IMG_3, &row.PN_IMG_4};
    const std::string* texts[] = {&row.PN_ALLDETAIL_1, &row.PN_ALLDETAIL_2, &row.PN_ALLDETAIL_3, &row.PN_ALLDETAIL_4};
    // Picture i belongs to text i, so the two arrays must keep the same order and length.
    for (std::size_t i = 0; i < std::size(images); ++i) {
        const std::string image(text::trim_space(*images[i]));
        // A text of blanks is no text: the page would show it as an empty paragraph.
        const std::string words(text::trim_space(*texts[i]));
        if (!image.empty()) a.Images.push_back(image);
        // A pair stays when either half has content, so a text without a picture is in Parts but
        // adds nothing to Images.
        if (!image.empty() || !words.empty()) a.Parts.push_back({image, words});
    }
    // The lead picture is the first one filled in, which may be PN_IMG_2 or a later one when
    // PN_IMG_1 is blank.
    a.Image = a.Images.empty() ? std::string() : a.Images.front();
    return a;
}

// Runs one of the entry statements and turns its rows into articles in the query's order. The
// lists pass no key; an entry's own page passes an EntryKey for the statement's @PN_ID.
template <class... Key>
sql::Result<std::vector<Article>> entries(sql::Pool& pool, const sql::Statement& statement, std::string_view base,
                                          const Key&... key) {
    auto rows = pool.query(statement, key...);
    if (!rows.ok()) return rows.error();
    std::vector<Article> list;
    for (const EntryRow& row : sql::read_all<EntryRow>(rows.value())) list.push_back(article(row, base));
    return list;
}

VideoReview video_review(const ReviewRow& row) {
    VideoReview v;
    v.Id = row.PR_ID;
    v.Title = row.PR_NAME;
    v.Detail = row.PR_DETAIL;
    v.Url = row.PR_URL;
    v.Type = row.PNT_TYPENAME;
    // The id has to be set before the picture, which is chosen from it.
    v.VideoId = extract_youtube_id(v.Url);
    v.Picture = review_picture(v.VideoId);
    v.Date = rendering::thai_long_date(row.PR_DATE);
    v.Uploaded = iso(row.PR_DATE, row.PR_TIME);
    return v;
}

// The id of "/news/<id>": digits only, as the site writes it (no sign, no leading 0).
std::optional<std::int64_t> entry_id(std::string_view rest) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    // The empty check comes first because rest[0] needs a character. Refusing a leading 0 leaves
    // each entry one address: "12" is read, while "012", "12a" and a number too large for 64 bits
    // give no id.
    if (rest.empty() || rest[0] == '0' || rest[0] == '-' || ec != std::errc{} || end != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return id;
}

// Cuts one page out of the complete list, which is read from the database on every request; the
// items keep the query's order.
template <class T>
rendering::PageData paged(const std::vector<T>& all, const http::Request& request) {
    const Paging paging = page_of(request.query_value("page").value_or(""), all.size());
    // page_of never returns a page below 1, so the subtraction can't wrap around. With 30 entries,
    // page 3 starts at 24 and ends at min(36, 30) = 30, showing six.
    const std::size_t from = static_cast<std::size_t>(paging.Page - 1) * kEntriesPerPage;
    const std::vector<T> shown(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                               all.begin() + static_cast<std::ptrdiff_t>(std::min(from + kEntriesPerPage, all.size())));
    return {{"Items", tmpl::to_value(shown)}, {"Paging", tmpl::to_value(paging)}};
}

// A list page: its items, or unavailable when the query fails.
template <class T>
rendering::PageResult list_page(sql::Result<std::vector<T>> all, const http::Request& request, std::string_view what) {
    if (!all.ok()) {
        logging::out("❌ Error querying {} for their list: {}", what, all.error().message);
        return rendering::PageResult::cannot_read();
    }
    return paged(all.value(), request);
}

rendering::PageResult entry_page(const rendering::PageCall& call, const sql::Statement& statement,
                                 std::string_view base) {
    const auto id = entry_id(call.rest);
    if (!id) return rendering::PageResult::not_found();
    // The statement holds the visibility conditions too, so a closed entry comes back as no row,
    // just like an unknown id.
    auto found = entries(*call.app.db, statement, base, EntryKey{*id});
    if (!found.ok()) {
        logging::out("❌ Error querying {}/{}: {}", base, call.rest, found.error().message);
        return rendering::PageResult::cannot_read();
    }
    if (found.value().empty()) return rendering::PageResult::not_found();
    return rendering::PageResult::found({{"Article", tmpl::to_value(found.value().front())}});
}

sql::Result<std::vector<VideoReview>> all_reviews(const web::App& app) {
    auto rows = app.db->query(sql_text::kAllReviews);
    if (!rows.ok()) return rows.error();
    std::vector<VideoReview> list;
    for (const ReviewRow& row : sql::read_all<ReviewRow>(rows.value())) {
        list.push_back(video_review(row));
        // The hook is optional and runs for every review in the list, not just those on the page
        // asked for; the id it gets is empty when the link is no YouTube video.
        if (app.video_thumbnail) app.video_thumbnail(list.back().VideoId);
    }
    return list;
}

}  // namespace

Paging page_of(std::string_view asked, std::size_t total) {
    Paging p;
    p.Total = static_cast<std::int64_t>(total);
    // Rounds up, with at least one page even for an empty list: 0 entries give 1 page, 12 give 1
    // and 13 give 2.
    p.Pages = std::max<std::int64_t>(1, static_cast<std::int64_t>((total + kEntriesPerPage - 1) / kEntriesPerPage));
    std::int64_t page = 1;
    auto [end, ec] = std::from_chars(asked.data(), asked.data() + asked.size(), page);
    // Out of range means digits were read, so front() has a character to look at. A huge negative
    // number is left to the next branch and shows the first page.
    if (ec == std::errc::result_out_of_range && end == asked.data() + asked.size() && asked.front() != '-') {
        page = p.Pages;  // a number too large for any list: the last page, as for 99
    } else if (ec != std::errc{} || end != asked.data() + asked.size() || page < 1) {
        page = 1;
    }
    // A page past the end becomes the last one: 99 of 3 pages gives page 3, with Previous 2 and
    // Next 0.
    p.Page = std::min(page, p.Pages);
    p.Previous = p.Page > 1 ? p.Page - 1 : 0;
    p.Next = p.Page < p.Pages ? p.Page + 1 : 0;
    return p;
}

sql::Result<std::vector<Article>> all_news(sql::Pool& pool) { return entries(pool, sql_text::kAllNews, "/news"); }

sql::Result<std::vector<Article>> all_promotions(sql::Pool& pool) {
    return entries(pool, sql_text::kAllPromotions, "/promotions");
}

rendering::PageResult news_list(const rendering::PageCall& call) {
    return list_page(all_news(*call.app.db), call.request, "news");
}

rendering::PageResult promotion_list(const rendering::PageCall& call) {
    return list_page(all_promotions(*call.app.db), call.request, "promotions");
}

rendering::PageResult review_list(const rendering::PageCall& call) {
    return list_page(all_reviews(call.app), call.request, "video reviews");
}

rendering::PageResult news_item(const rendering::PageCall& call) {
    return entry_page(call, sql_text::kNewsItem, "/news");
}

// News and promotions share one table and its ids; the statement's group condition is what makes a
// news item's id under "/promotions" a 404.
rendering::PageResult promotion_item(const rendering::PageCall& call) {
    return entry_page(call, sql_text::kPromotion, "/promotions");
}

}  // namespace public_site
