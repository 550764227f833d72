// A test site with the whole route table (the enquiry endpoints and the pages), a copy of
// the real site folder, two branches, and the clock fixed at 15 December 2026 10:05:09
// local time; with helpers to send the visitor's form and to look at the enquiries.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "rendering/providers.hpp"
#include "site_fixture.hpp"
#include "support/sql_table.hpp"

namespace enquiries_testing {

using testing_support::HeaderList;
using testing_support::Reply;
using sql::testing::Table;

inline const std::string kSubmit = "/api/enquiry";
inline const std::string kFollowUp = "/api/enquiry/follow-up";
inline const std::string kDelete = "/api/enquiry/delete";
inline const std::string kExport = "/api/enquiry/export";
inline const std::string kSettings = "/api/enquiry/settings";

inline const std::string kBangna = "สาขาบางนา";
inline const std::string kRangsit = "สาขารังสิต";

class EnquirySite;

struct SiteOptions {
    bool mail = false;       // app.enquiry_mail set (it counts its calls)
    bool demo_data = false;  // the demo data set of the clock's day instead of two branches
    // Another instance of that site: its database (through a pool of its own), no data added.
    EnquirySite* same_database = nullptr;
    // Peers whose X-Forwarded-For names the client, as TRUSTED_PROXIES gives them.
    std::vector<std::string> trusted_proxies;
};

class EnquirySite {
public:
    explicit EnquirySite(SiteOptions options = {});

    // The clock's time now; set_clock moves it.
    std::chrono::system_clock::time_point now() const { return now_; }
    void set_clock(std::chrono::system_clock::time_point t);
    void advance(std::chrono::seconds by) { set_clock(now_ + by); }

    // A form stamp made `age` before the clock's time.
    std::string stamp(std::chrono::seconds age = std::chrono::seconds(10));
    // A form that is stored as it is: a model page's, with a stamp 10 s old.
    HeaderList valid_form();
    // Sends the visitor's form (url-encoded, no session).
    Reply submit(const HeaderList& fields, const HeaderList& headers = {}) const;
    // A back-office request with a staff session.
    Reply post_json(const std::string& path, const std::string& body) const;
    Reply get(const std::string& target) const;

    // Enquiries 1 (won, Bang Na, October), 2 (contacted, any branch, a name that starts a
    // formula, November) and 3 (new, Rangsit, a model, today), with their search texts.
    void add_enquiries();
    // Rows of a SQLite query; NULL as "<NULL>".
    Table rows(const std::string& sqlite) const { return sql::testing::table(*site.app().db, sqlite); }
    std::size_t enquiry_count() const;

    std::atomic<int> mail_wakes{0};
    rendering::Providers providers;
    mutable testing_support::TestSite site;

private:
    std::chrono::system_clock::time_point now_;
};

// The JSON of a reply; a discarded value (is_discarded()) when it is none.
nlohmann::json json_of(const Reply& reply);

// The fields with one changed, added or (value nullptr) removed.
HeaderList with(HeaderList fields, const std::string& name, const char* value);

}  // namespace enquiries_testing
