// Promotions, news items and reviews as the back office would have stored them over the
// last months: picture names as the upload endpoints build them, entries numbered in the
// order they were written, some edited later, some closed or hidden.
#include "content.hpp"

#include "content_texts.hpp"
#include "places_people.hpp"
#include "promotions/picture_names.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace demo {
namespace {

using demo_pictures::Color;

constexpr const char* kOpen = "O";
constexpr const char* kClosed = "C";
constexpr const char* kPublished = "P";  // the news list of the home page accepts it too
constexpr const char* kPromotion = "P";
constexpr int kPromotionDays = 150;      // the oldest promotion is this many days old
constexpr int kNewsDays = 160;
constexpr int kReviewDays = 180;
constexpr std::int64_t kNanosPerDay = 86'400'000'000'000LL;

struct TypeSpec {
    const char* code;
    const char* name;
    const char* label;  // the news pictures' big letters
    Color from, to;
};

constexpr TypeSpec kTypes[] = {
    {"NEWMODEL", "รถรุ่นใหม่", "NEW MODEL", {214, 40, 56}, {110, 14, 40}},
    {"EVENT", "กิจกรรมและงานแสดงรถ", "EVENT", {32, 98, 196}, {14, 34, 92}},
    {"SERVICE", "บริการหลังการขาย", "SERVICE", {18, 146, 128}, {8, 68, 78}},
    {"TIPS", "เคล็ดลับการดูแลรถ", "TIPS", {236, 142, 32}, {168, 62, 20}},
    {"REVIEW", "รีวิวรถ", "REVIEW", {120, 60, 180}, {48, 22, 94}},
    {"CSR", "กิจกรรมเพื่อสังคม", "CSR", {52, 150, 76}, {16, 74, 50}},
};

const TypeSpec& type(std::string_view code) {
    for (const TypeSpec& t : kTypes)
        if (code == t.code) return t;
    return kTypes[0];
}

// Upload time stamps in nanoseconds, as the picture names carry them.
std::int64_t nanos(const Moment& m, Random& rng) {
    return m.epoch_seconds() * 1'000'000'000LL + rng.below(1'000'000'000);
}

std::string slug(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

std::string youtube_id(Random& rng) {
    static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string id;
    for (int i = 0; i < 11; ++i) id += kChars[static_cast<std::size_t>(rng.below(static_cast<int>(kChars.size())))];
    return id;
}

// The forms in which staff paste YouTube links: watch pages with more parameters, short
// links with a share code, embed links.
std::string review_link(int i, Random& rng) {
    std::string id = youtube_id(rng);
    switch (i % 7) {
        case 0: return fmt::format("https://www.youtube.com/watch?v={}", id);
        case 1: return fmt::format("https://www.youtube.com/watch?v={}&t={}s", id, rng.between(10, 600));
        case 2: return fmt::format("https://youtu.be/{}?si={}", id, youtube_id(rng) + youtube_id(rng).substr(0, 5));
        case 3: return fmt::format("https://www.youtube.com/embed/{}", id);
        case 4: return fmt::format("https://youtu.be/{}", id);
        case 5: return fmt::format("https://m.youtube.com/watch?v={}&feature=youtu.be", id);
        default: return fmt::format("https://www.youtube.com/watch?v={}&list=PL{}&index={}", id, youtube_id(rng), rng.between(1, 20));
    }
}

// A moment `days_ago` days before today, during opening hours.
Moment office_time(const Moment& today, int days_ago, Random& rng) {
    Moment day = before(today, days_ago);
    day.hour = rng.between(8, 18);
    day.minute = rng.below(60);
    day.second = rng.below(60);
    return day;
}

// The entry's last edit, a few days after it was written but not after today.
Moment later_edit(int days_ago, const Moment& today, Random& rng) {
    int later = std::min(days_ago, rng.between(1, 6));
    return office_time(today, days_ago - later, rng);
}

// One row of the promotion and news table; columns an endpoint does not write stay NULL.
struct Entry {
    explicit Entry(const Moment& when) : written(when) {}

    Moment written;
    sql::Value name, detail, img[4], all_detail[4], status, type, state, author, editor, edit_date, edit_time;

    static std::vector<std::string> columns() {
        return {"PN_NAME", "PN_DETAIL", "PN_IMG_1", "PN_IMG_2", "PN_IMG_3", "PN_IMG_4", "PN_ALLDETAIL_1",
                "PN_ALLDETAIL_2", "PN_ALLDETAIL_3", "PN_ALLDETAIL_4", "PN_DATE", "PN_TIME", "PN_STATUS", "PN_TYPE",
                "PN_STATUSCLOSE", "US_NAME", "US_NAMEEDIT", "PN_DATEEDIT", "PN_TIMEEDIT"};
    }
    sql::Params row() const {
        return {name, detail, img[0], img[1], img[2], img[3], all_detail[0], all_detail[1], all_detail[2],
                all_detail[3], written.date(), written.time(), status, type, state, author, editor, edit_date, edit_time};
    }
    void edit(const std::string& by, const Moment& when) {
        editor = by;
        edit_date = when.date();
        edit_time = when.time();
    }
};

}  // namespace

void add_content(DataSet& data, const Moment& today) {
    Random rng(7300);
    const auto& authors = content_authors();

    Table& groups = data.table("CONFIG.NEWPXR_PN_STATUS", {"PNS_STATUS", "PNS_STATUSNAME"});
    for (auto [code, name] : {std::pair{kPromotion, "โปรโมชั่น"}, {"PN", "ข่าวประชาสัมพันธ์"}, {"S", "ข่าวกิจกรรมเพื่อสังคม"},
                              {"ON", "ข่าวสารออนไลน์"}})
        groups.rows.push_back({code, name});
    Table& types = data.table("CONFIG.NEWPXR_PN_TYPE", {"PNT_TYPE", "PNT_TYPENAME"});
    for (const TypeSpec& t : kTypes) types.rows.push_back({t.code, t.name});

    // Promotions and news share one table, numbered in the order they were written.
    std::vector<Entry> entries;

    const auto& promotion_list = promotion_texts();
    for (std::size_t i = 0; i < promotion_list.size(); ++i) {
        const PromotionText& p = promotion_list[i];
        int days_ago = kPromotionDays - static_cast<int>(i) * kPromotionDays / static_cast<int>(promotion_list.size());
        Moment written = office_time(today, days_ago, rng);
        // The older promotions have ended; one recent one was closed early.
        bool closed = (i < 12 && i % 4 != 0) || i == promotion_list.size() - 4;
        // One promotion came with two pictures in one upload, which makes two entries.
        int pictures = i == 20 ? 2 : 1;
        std::int64_t stamp = nanos(written, rng);
        for (int pos = 0; pos < pictures; ++pos) {
            std::string upload = pos == 0 ? p.upload : fmt::format("{}-{}.png", slug(p.headline), pos + 1);
            std::string file = promotions::promotion_save_picture_name(stamp, static_cast<std::size_t>(pos), upload);
            data.pictures.push_back(PictureOrder{std::filesystem::path("images/promotions") / file,
                                                 demo_pictures::PromotionBanner{p.headline, p.subline, p.from, p.to, p.look},
                                                 false});
            Entry e{written};
            e.name = p.name;
            e.img[0] = file;
            e.status = kPromotion;
            e.state = closed ? kClosed : kOpen;
            e.author = authors[i % authors.size()];
            if (i % 3 == 1) e.edit(authors[(i + 1) % authors.size()], later_edit(days_ago, today, rng));
            entries.push_back(std::move(e));
        }
    }

    const auto& news = news_texts();
    for (std::size_t i = 0; i < news.size(); ++i) {
        const NewsText& n = news[i];
        const TypeSpec& t = type(n.type);
        int days_ago = kNewsDays - static_cast<int>(i) * kNewsDays / static_cast<int>(news.size());
        Moment written = office_time(today, days_ago, rng);
        const char* state = i % 7 == 3 ? kClosed : i % 11 == 5 ? kPublished : kOpen;
        const bool edited = i % 4 == 2;
        std::int64_t stamp = nanos(written, rng);
        std::vector<std::string> files(4);
        for (int k = 0; k < n.pictures; ++k) {
            std::string upload = fmt::format("{}-{}-{}.png", slug(t.label), i + 1, k + 1);
            // An edited item got a new first picture through the news update.
            bool replaced = edited && k == 0;
            files[static_cast<std::size_t>(k)] =
                replaced ? promotions::news_update_picture_name(stamp + kNanosPerDay, k + 1, upload)
                         : promotions::news_save_picture_name(stamp, static_cast<std::size_t>(k), upload);
            data.pictures.push_back(PictureOrder{std::filesystem::path("images/news") / files[static_cast<std::size_t>(k)],
                                                 demo_pictures::NewsPicture{t.label, t.from, t.to, k + (replaced ? 2 : 0)},
                                                 false});
        }
        // The news save writes every text and picture column, empty where nothing came.
        Entry e{written};
        e.name = n.name;
        e.detail = n.summary;
        for (std::size_t k = 0; k < 4; ++k) {
            e.img[k] = files[k];
            e.all_detail[k] = k < n.details.size() ? n.details[k] : "";
        }
        e.status = n.group;
        e.type = n.type;
        e.state = state;
        e.author = authors[(i + 2) % authors.size()];
        if (edited) e.edit(authors[i % authors.size()], later_edit(days_ago, today, rng));
        entries.push_back(std::move(e));
    }

    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.written.epoch_seconds() < b.written.epoch_seconds();
    });
    Table& entry_rows = data.table("CONFIG.NEWPXR_PROMOTION_NEWS", Entry::columns());
    for (const Entry& e : entries) entry_rows.rows.push_back(e.row());

    const auto& reviews = review_texts();
    Table& review_rows = data.table("CONFIG.NEWPXR_PRODUCT_REVIEW", {"PR_NAME", "PR_DETAIL", "PR_URL", "PR_STATUS", "PR_TYPE",
                                                                    "US_NAME", "US_NAMEEDIT", "PR_DATE", "PR_TIME"});
    for (std::size_t i = 0; i < reviews.size(); ++i) {
        const ReviewText& r = reviews[i];
        int days_ago = kReviewDays - static_cast<int>(i) * kReviewDays / static_cast<int>(reviews.size());
        Moment written = office_time(today, days_ago, rng);
        // One early review links to a video on another site, which has no YouTube picture.
        std::string link = i == 4 ? "https://www.facebook.com/tarvomotor/videos/1784512093365810/"
                                  : review_link(static_cast<int>(i), rng);
        review_rows.rows.push_back({r.name, r.detail, link, i % 5 == 2 ? kClosed : kOpen, r.type,
                                    authors[i % authors.size()],
                                    i % 4 == 1 ? sql::Value{authors[(i + 3) % authors.size()]} : sql::Value{},
                                    written.date(), written.time()});
    }
}

}  // namespace demo
