/*
 * Starts a complete site for a test, fills its news and review tables, and takes the returned
 * pages apart. The constructor sets the clock, the origin and the news types before it starts the
 * server, and the add functions then insert rows directly into the database the pages read. For
 * structured data, between cuts the script blocks out of the HTML, structured_data parses them,
 * and of_type picks the objects of one type from the result.
 */
#include "content_site.hpp"

#include <regex>

#include "routes.hpp"

namespace content_testing {

namespace {

using testing_support::TestSite;

// A SQL text literal, or NULL for an empty text.
std::string literal(const std::string& text) {
    // NULL goes out without quotes; an empty pair of quotes would be an empty text instead.
    if (text.empty()) return "NULL";
    std::string out = "'";
    // A quote inside the text is doubled, so it's becomes 'it''s' and does not end the literal
    // early.
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

}  // namespace

ContentSite::ContentSite() : site(testing_support::real_site_folder()) {
    site.set_clock(TestSite::local_time(2026, 12, 15, 10, 5, 9));
    site.app().origins = {kOrigin};
    site.db().run("INSERT INTO CONFIG.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES "
                  "('EV', 'รถไฟฟ้า'), ('VR', 'วิดีโอรีวิว')");
    site::add_page_providers(providers);
    // The providers are filled before the routes receive them, and both steps come before start().
    site::add_routes(site.router(), site.app(), site.files(), providers);
    site.start();
}

void ContentSite::add_entry(const Entry& e) {
    std::string values = std::to_string(e.id);
    // The values are matched to columns by position alone: the id and these 17 texts must follow
    // the order of the 18 names below. Note that group goes to PN_STATUS and state to
    // PN_STATUSCLOSE.
    for (const std::string* v : {&e.title, &e.summary, &e.images[0], &e.images[1], &e.images[2], &e.images[3],
                                 &e.texts[0], &e.texts[1], &e.texts[2], &e.texts[3], &e.date, &e.time, &e.group,
                                 &e.type, &e.state, &e.edit_date, &e.edit_time}) {
        values += ", " + literal(*v);
    }
    site.db().run(
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4, "
        "PN_ALLDETAIL_1, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_DATE, PN_TIME, PN_STATUS, PN_TYPE, "
        "PN_STATUSCLOSE, PN_DATEEDIT, PN_TIMEEDIT) VALUES (" +
        values + ")");
}

void ContentSite::add_review(const Review& r) {
    std::string values = std::to_string(r.id);
    // Follows the column list below by position, with status and type before the date.
    for (const std::string* v : {&r.title, &r.detail, &r.url, &r.status, &r.type, &r.date, &r.time}) {
        values += ", " + literal(*v);
    }
    site.db().run(
        "INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW (PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, PR_DATE, "
        "PR_TIME) VALUES (" +
        values + ")");
}

::testing::AssertionResult IsNotFoundPage(const Reply& reply) {
    if (reply.status != 404) return ::testing::AssertionFailure() << "status " << reply.status;
    if (reply.body.find("<title>ไม่พบหน้าที่คุณต้องการ | TARVO มอเตอร์</title>") == std::string::npos) {
        return ::testing::AssertionFailure() << "not the 404 page: " << reply.body.substr(0, 300);
    }
    return ::testing::AssertionSuccess();
}

std::vector<nlohmann::json> structured_data(const std::string& html) {
    std::vector<nlohmann::json> blocks;
    for (const std::string& text : between(html, "<script type=\"application/ld+json\">", "</script>")) {
        // With exceptions turned off, bad JSON comes back as a discarded value, so the test can
        // report the text and go on to the next block.
        nlohmann::json block = nlohmann::json::parse(text, nullptr, false);
        if (block.is_discarded()) {
            ADD_FAILURE() << "structured data that is no JSON:\n" << text;
            continue;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<nlohmann::json> of_type(const std::vector<nlohmann::json>& blocks, const std::string& type) {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& block : blocks) {
        // A block without "@graph" is wrapped in a list of one, so the loop treats both forms
        // alike. The expression yields a temporary, which the const reference keeps alive.
        const nlohmann::json& items = block.contains("@graph") ? block["@graph"] : nlohmann::json::array({block});
        for (const nlohmann::json& item : items) {
            if (item.value("@type", "") == type) found.push_back(item);
        }
    }
    return found;
}

std::vector<std::string> captures(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        out.push_back((*it)[1].str());
    }
    return out;
}

std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close) {
    std::vector<std::string> out;
    // The search resumes after each closing mark. With "[" and "]" as marks, "[x][y" gives only
    // "x", because the last piece is never closed.
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        const std::size_t end = text.find(close, at);
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + close.size();
    }
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Matches do not overlap: "aa" is counted twice in "aaaa" and once in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace content_testing
