// A test site for the public content pages: the whole route table over a copy of the
// real site folder, one public origin, the clock at 15 December 2026 10:05:09, and the
// news types EV (รถไฟฟ้า) and VR (วิดีโอรีวิว); with rows added as the back office keeps
// them and helpers to read what a page says.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "rendering/providers.hpp"
#include "site_fixture.hpp"

namespace content_testing {

using testing_support::Reply;

inline const std::string kOrigin = "https://www.tarvo.example";

// A row of the news-and-promotions table. An empty text is stored as NULL.
//
//   site.add_entry(news(12, "ข่าว").in("S", "P").on("2026-12-01", "09:30:00").edited("2026-12-10", "16:45:00"));
struct Entry {
    int id = 0;
    std::string title;
    std::string group = "PN";  // PN_STATUS: PN, S, ON news; P promotions
    std::string state = "O";   // PN_STATUSCLOSE: O open, P pinned, C closed
    std::string date = "2026-12-01";
    std::string time = "09:30:00";
    std::string edit_date;
    std::string edit_time;
    std::string summary;
    std::string type;
    std::array<std::string, 4> images;
    std::array<std::string, 4> texts;

    Entry& in(std::string group_, std::string state_ = "O") {
        group = std::move(group_);
        state = std::move(state_);
        return *this;
    }
    Entry& on(std::string date_, std::string time_) {
        date = std::move(date_);
        time = std::move(time_);
        return *this;
    }
    Entry& edited(std::string date_, std::string time_) {
        edit_date = std::move(date_);
        edit_time = std::move(time_);
        return *this;
    }
    Entry& picture(std::string image) {
        images[0] = std::move(image);
        return *this;
    }
};

// An open news item of the group PN, and an open promotion.
inline Entry news(int id, std::string title) {
    Entry e;
    e.id = id;
    e.title = std::move(title);
    return e;
}
inline Entry promotion(int id, std::string title) { return news(id, std::move(title)).in("P"); }

// A row of the video-review table (shown), NULL for an empty text.
struct Review {
    int id = 0;
    std::string title;
    std::string url;
    std::string status = "O";
    std::string date = "2026-11-20";
    std::string time = "18:00:00";
    std::string detail;
    std::string type;

    Review& hidden() {
        status = "C";
        return *this;
    }
    Review& on(std::string date_, std::string time_) {
        date = std::move(date_);
        time = std::move(time_);
        return *this;
    }
};

inline Review review(int id, std::string title, std::string url) {
    Review r;
    r.id = id;
    r.title = std::move(title);
    r.url = std::move(url);
    return r;
}

class ContentSite {
public:
    ContentSite();

    void add_entry(const Entry& entry);
    void add_review(const Review& review);
    Reply get(const std::string& target) const { return site.client().get(target); }

    rendering::Providers providers;
    mutable testing_support::TestSite site;
};

// A page that names nothing: status 404 with the site's Thai 404 page.
::testing::AssertionResult IsNotFoundPage(const Reply& reply);

// Every JSON-LD block of a page, parsed; one that is no JSON fails the test and is left out.
std::vector<nlohmann::json> structured_data(const std::string& html);
// The objects of the blocks (and of their "@graph" lists) of one schema.org type.
std::vector<nlohmann::json> of_type(const std::vector<nlohmann::json>& blocks, const std::string& type);

// The first group of every match of a pattern, in order.
std::vector<std::string> captures(const std::string& text, const std::string& pattern);
// Every piece of text between an opening and the next closing mark, in order.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close);
std::size_t occurrences(const std::string& text, const std::string& part);

}  // namespace content_testing
