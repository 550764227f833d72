/*
 * Builds a running site for the enquiry tests: the constructor prepares a database, registers
 * pages and routes and starts the server, and the other methods send requests to it or look into
 * its tables. The time is held twice, in now_ and in the site; set_clock changes both, while stamp
 * moves the site's copy back for a moment and restores it from now_. Back-office requests carry
 * the session from site.logged_in(), the visitor's form goes without one. Setup failures throw,
 * since gtest's ASSERT macros cannot be used in a constructor.
 */
#include "enquiry_site.hpp"

#include "demo.hpp"
#include "demo/writer.hpp"
#include "enquiries/enquiry_list.hpp"
#include "enquiries/spam_guard.hpp"
#include "routes.hpp"

namespace enquiries_testing {

namespace {

using testing_support::TestSite;

// The day of both the clock and the demo data. add_enquiries writes the same day as text for
// enquiry 3, so the two must change together.
constexpr int kYear = 2026, kMonth = 12, kDay = 15;

}  // namespace

EnquirySite::EnquirySite(SiteOptions options)
    : site(testing_support::real_site_folder()), now_(TestSite::local_time(kYear, kMonth, kDay, 10, 5, 9)) {
    site.set_clock(now_);
    if (options.same_database) {
        // Comes before demo_data: with both set, the shared database is used as it is and nothing
        // is written.
        site.app().db = options.same_database->site.db().pool();
    } else if (options.demo_data) {
        const demo::DataSet data = tarvo_db::build_demo_data(1, {kYear, kMonth, kDay, 10, 0, 0});
        auto written = demo::write_tables(*site.app().db, data.tables, false);
        if (!written.ok()) throw std::runtime_error("demo data: " + written.error().message);
    } else {
        // The names equal kBangna and kRangsit, which valid_form and add_enquiries rely on.
        site.db().run(
            "INSERT INTO TARVODB.BRANCH (PR_CODE, BR_NAME, ADDRESS, MOBILE, gps_n, gps_e) VALUES "
            "('13', 'สาขาบางนา', 'บางนา กรุงเทพฯ', '021111111', '13.66', '100.60'),"
            "('13', 'สาขารังสิต', 'รังสิต ปทุมธานี', '022222222', '13.98', '100.61')");
    }
    // The callback keeps this. mail_wakes and providers are declared before site, so on
    // destruction they outlive it; keep that order.
    if (options.mail) site.app().enquiry_mail = [this] { ++mail_wakes; };
    site::add_page_providers(providers);
    site::add_routes(site.router(), site.app(), site.files(), providers);
    // options is held by reference and ends with the constructor, so the callback may run only
    // while start does.
    site.start([&options](http::Server& server) {
        if (const std::string error = server.trust_proxies(options.trusted_proxies); !error.empty()) {
            throw std::runtime_error("trusted proxies: " + error);
        }
    });
}

void EnquirySite::set_clock(std::chrono::system_clock::time_point t) {
    now_ = t;
    site.set_clock(t);
}

// With the default age and the clock at 10:05:09, the stamp is made as of 10:04:59. now_ stays put
// throughout, which is what lets the last step restore the site's clock.
std::string EnquirySite::stamp(std::chrono::seconds age) {
    site.set_clock(now_ - age);
    std::string made = enquiries::form_stamp(site.app());
    site.set_clock(now_);
    return made;
}

// The stamp is made anew on each call, so after advance a new form is again 10 s old, while one
// built earlier has aged.
HeaderList EnquirySite::valid_form() {
    return {{"name", "สมชาย ใจดี"},
            {"phone", "081-234-5678"},
            {"line_id", ""},
            {"branch", kRangsit},
            {"contact_time", "evening"},
            {"message", "สนใจผ่อน ดาวน์เท่าไร"},
            {"consent", "on"},
            {"brand", "HO"},
            {"tech", "PCX160"},
            {"model_name", "Honda PCX 160"},
            {"page", "/product_motorcycle/HO/PCX160"},
            {"website", ""},
            {"form_stamp", stamp()}};
}

Reply EnquirySite::submit(const HeaderList& fields, const HeaderList& headers) const {
    return site.client().post(kSubmit, "application/x-www-form-urlencoded", testing_support::form_encode(fields),
                              headers);
}

Reply EnquirySite::post_json(const std::string& path, const std::string& body) const {
    return site.client().post(path, "application/json", body, site.logged_in());
}

Reply EnquirySite::get(const std::string& target) const { return site.client().get(target, site.logged_in()); }

// The rows go in by plain SQL, without a search text, so that is made afterwards. The doubled
// apostrophes in name 2 store single ones: =cmd|' /C calc'!A0.
void EnquirySite::add_enquiries() {
    site.db().run(
        "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_ID, EQ_NAME, EQ_PHONE, EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, "
        "EQ_MESSAGE, EQ_CONSENT, BRAND_NO, PRODUCT_TECHNAME, EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, EQ_STATUS, "
        "EQ_NOTE, US_NAMEEDIT, EQ_MAIL, EQ_MAIL_TRIES) VALUES "
        "(1, 'มานี มีนา', '0812345678', NULL, 'สาขาบางนา', 'any', '', 'Y', '', '', '', '/enquiry.html', "
        "'2026-10-01', '09:00:00', 'W', 'ซื้อแล้ว', 'malee', NULL, 0),"
        "(2, '=cmd|'' /C calc''!A0', '0899999999', 'evil.one', '', 'morning', 'ผ่อนได้ไหม', 'Y', '', '', '', "
        "'/enquiry.html', '2026-11-20', '14:30:00', 'C', '', 'malee', 'S', 1),"
        "(3, 'สมชาย ใจดี', '0612345678', 'somchai', 'สาขารังสิต', 'evening', 'สนใจ PCX สีดำ', 'Y', 'HO', 'PCX160', "
        "'Honda PCX 160', '/product_motorcycle/HO/PCX160', '2026-12-15', '10:00:00', 'N', NULL, NULL, 'P', 0)");
    // Their search texts, as the site keeps them for what it stores.
    auto made = enquiries::fill_search_texts(*site.app().db);
    if (!made.ok() || made.value() != 3) throw std::runtime_error("search texts not made");
}

std::size_t EnquirySite::enquiry_count() const { return rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY").size(); }

nlohmann::json json_of(const Reply& reply) {
    return nlohmann::json::parse(reply.body, nullptr, false);
}

// Removes all fields of that name and appends the new one at the end, so its position changes. An
// empty string keeps the field with an empty value; nullptr leaves it out.
HeaderList with(HeaderList fields, const std::string& name, const char* value) {
    std::erase_if(fields, [&](const auto& field) { return field.first == name; });
    if (value) fields.emplace_back(name, value);
    return fields;
}

}  // namespace enquiries_testing
