#include "public_site/content_pages.hpp"

#include <algorithm>
#include <charconv>

#include "log/log.hpp"
#include "public_site/content_sql.hpp"
#include "public_site/youtube.hpp"
#include "rendering/thai_date.hpp"
#include "sql/pool.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace public_site {

namespace {

// Thailand keeps one offset all year.
constexpr std::string_view kThaiOffset = "+07:00";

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
    if (!day || date.size() != 10) return {};
    if (time.empty()) return iso(day, rendering::StoredTime{});
    auto clock = sql::parse_datetime(time);
    // A clock time alone: a date in the time's place is no time.
    if (!clock || time.size() < 5 || time[2] != ':') return {};
    return iso(day, clock);
}

std::optional<Article> read_entry(const sql::Row& row, std::string_view base) {
    sql::RowReader r(row);
    Article a;
    a.Id = r.integer();
    a.Path = std::string(base) + "/" + std::to_string(a.Id);
    a.Title = r.text();
    a.Summary = r.text();
    std::string images[4], texts[4];
    for (std::string& image : images) image = std::string(text::trim_space(r.text()));
    // A text of blanks is no text: the page would show it as an empty paragraph.
    for (std::string& words : texts) words = std::string(text::trim_space(r.text()));
    const auto date = r.datetime();
    const auto time = r.datetime();
    a.Type = r.text();
    const std::string edit_date = r.text();
    const std::string edit_time = r.text();
    if (!r.ok()) return std::nullopt;
    a.Date = rendering::thai_long_date(date);
    a.Time = rendering::plain_clock_time(time);
    a.Published = iso(date, time);
    a.Modified = iso_of_texts(edit_date, edit_time);
    if (a.Modified.empty() || a.Modified < a.Published) a.Modified = a.Published;
    for (int i = 0; i < 4; ++i) {
        if (!images[i].empty()) a.Images.push_back(images[i]);
        if (!images[i].empty() || !texts[i].empty()) a.Parts.push_back({images[i], texts[i]});
    }
    a.Image = a.Images.empty() ? std::string() : a.Images.front();
    return a;
}

sql::Result<std::vector<Article>> entries(sql::Pool& pool, const sql::Statement& statement, std::string_view base,
                                          const sql::Params& params = {}) {
    auto rows = pool.query(statement, params);
    if (!rows.ok()) return rows.error();
    std::vector<Article> list;
    for (const sql::Row& row : rows.value()) {
        if (auto entry = read_entry(row, base)) list.push_back(std::move(*entry));
    }
    return list;
}

std::optional<VideoReview> read_review(const sql::Row& row) {
    sql::RowReader r(row);
    VideoReview v;
    v.Id = r.integer();
    v.Title = r.text();
    v.Detail = r.text();
    v.Url = r.text();
    const auto date = r.datetime();
    const auto time = r.datetime();
    v.Type = r.text();
    if (!r.ok()) return std::nullopt;
    v.VideoId = extract_youtube_id(v.Url);
    v.Picture = review_picture(v.VideoId);
    v.Date = rendering::thai_long_date(date);
    v.Uploaded = iso(date, time);
    return v;
}

// The id of "/news/<id>": digits only, as the site writes it (no sign, no leading 0).
std::optional<std::int64_t> entry_id(std::string_view rest) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    if (rest.empty() || rest[0] == '0' || rest[0] == '-' || ec != std::errc{} || end != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return id;
}

template <class T>
rendering::PageData paged(const std::vector<T>& all, const http::Request& request) {
    const Paging paging = page_of(request.query_value("page").value_or(""), all.size());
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

rendering::MemberPage entry_page(const web::App& app, std::string_view rest, const sql::Statement& statement,
                                 std::string_view base) {
    const auto id = entry_id(rest);
    if (!id) return rendering::MemberPage::not_found();
    auto found = entries(*app.db, statement, base, {*id});
    if (!found.ok()) {
        logging::out("❌ Error querying {}{}: {}", base, rest, found.error().message);
        return rendering::MemberPage::cannot_read();
    }
    if (found.value().empty()) return rendering::MemberPage::not_found();
    return rendering::MemberPage::found({{"Article", tmpl::to_value(found.value().front())}});
}

sql::Result<std::vector<VideoReview>> all_reviews(const web::App& app) {
    auto rows = app.db->query(sql_text::kAllReviews);
    if (!rows.ok()) return rows.error();
    std::vector<VideoReview> list;
    for (const sql::Row& row : rows.value()) {
        if (auto review = read_review(row)) {
            if (app.video_thumbnail) app.video_thumbnail(review->VideoId);
            list.push_back(std::move(*review));
        }
    }
    return list;
}

}  // namespace

Paging page_of(std::string_view asked, std::size_t total) {
    Paging p;
    p.Total = static_cast<std::int64_t>(total);
    p.Pages = std::max<std::int64_t>(1, static_cast<std::int64_t>((total + kEntriesPerPage - 1) / kEntriesPerPage));
    std::int64_t page = 1;
    auto [end, ec] = std::from_chars(asked.data(), asked.data() + asked.size(), page);
    if (ec == std::errc::result_out_of_range && end == asked.data() + asked.size() && asked.front() != '-') {
        page = p.Pages;  // a number too large for any list: the last page, as for 99
    } else if (ec != std::errc{} || end != asked.data() + asked.size() || page < 1) {
        page = 1;
    }
    p.Page = std::min(page, p.Pages);
    p.Previous = p.Page > 1 ? p.Page - 1 : 0;
    p.Next = p.Page < p.Pages ? p.Page + 1 : 0;
    return p;
}

sql::Result<std::vector<Article>> all_news(sql::Pool& pool) { return entries(pool, sql_text::kAllNews, "/news"); }

sql::Result<std::vector<Article>> all_promotions(sql::Pool& pool) {
    return entries(pool, sql_text::kAllPromotions, "/promotions");
}

void add_content_pages(rendering::Providers& providers) {
    providers.add_family({"news", "news_item.html", [](const web::App& app, std::string_view rest) {
                              return entry_page(app, rest, sql_text::kNewsItem, "/news");
                          }});
    providers.add_family({"promotions", "promotion.html", [](const web::App& app, std::string_view rest) {
                              return entry_page(app, rest, sql_text::kPromotion, "/promotions");
                          }});
    providers.add_for_request("news", [](const web::App& app, const http::Request& request) {
        return list_page(all_news(*app.db), request, "news");
    });
    providers.add_for_request("promotions", [](const web::App& app, const http::Request& request) {
        return list_page(all_promotions(*app.db), request, "promotions");
    });
    providers.add_for_request("reviews", [](const web::App& app, const http::Request& request) {
        return list_page(all_reviews(app), request, "video reviews");
    });
}

}  // namespace public_site
