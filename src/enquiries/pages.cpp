// The data of the pages that show the enquiry form, and of the back-office list.
#include <algorithm>

#include "dealer/dealer_settings.hpp"
#include "enquiries/enquiries_sql.hpp"
#include "enquiries/enquiry.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/enquiry_list.hpp"
#include "enquiries/retention.hpp"
#include "enquiries/routes.hpp"
#include "enquiries/spam_guard.hpp"
#include "log/log.hpp"
#include "templates/to_value.hpp"

namespace enquiries {

namespace {

struct Choice {
    std::string key;
    std::string label;
};
TARVO_RECORD(Choice, key, label)

// The branch choices; nothing, after logging why, when they cannot be read.
std::optional<std::vector<std::string>> read_branch_names(const web::App& app) {
    auto names = branch_choices(*app.db);
    if (!names.ok()) {
        logging::out("❌ Error querying branches for the enquiry form: {}", names.error().message);
        return std::nullopt;
    }
    return std::move(names.value());
}

// The branch choices; none (any branch) when they cannot be read.
std::vector<std::string> branch_names(const web::App& app) { return read_branch_names(app).value_or(std::vector<std::string>{}); }

// "EnquiryStamp", "EnquiryBranches" (names) and "ContactTimes" (key, label).
rendering::PageData form_keys(const web::App& app, std::vector<std::string> branches) {
    std::vector<Choice> times;
    for (const ContactTime& t : contact_times()) times.push_back({std::string(t.key), std::string(t.label)});
    return rendering::PageData{
        {"EnquiryStamp", tmpl::to_value(form_stamp(app))},
        {"EnquiryBranches", tmpl::to_value(branches)},
        {"ContactTimes", tmpl::to_value(times)},
    };
}

// The form below a model: without its branch choices it still takes an enquiry.
rendering::PageResult model_form_data(const web::App& app, const http::Request&) {
    return form_keys(app, branch_names(app));
}

// The enquiry page, which is its form: it waits for the database like the pages it stands beside.
rendering::PageResult enquiry_page(const web::App& app, std::string_view) {
    auto branches = read_branch_names(app);
    if (!branches) return rendering::PageResult::cannot_read();
    return form_keys(app, std::move(*branches));
}

// The list's frame: its rows come a page at a time from "/api/enquiry/list".
rendering::PageResult list_page_data(const web::App& app, std::string_view) {
    if (auto purged = purge_expired(app); !purged.ok()) {
        logging::out("❌ Error deleting old enquiries: {}", purged.error().message);
    }
    // Rows an older instance stored are searchable as soon as staff look.
    if (auto made = fill_search_texts(*app.db); !made.ok()) {
        logging::out("❌ Error making the search text of older enquiries: {}", made.error().message);
    }
    auto counts = app.db->query(sql_text::kCountAll);
    auto fresh = app.db->query(sql_text::kCountNew);
    auto named = app.db->query(sql_text::kNamedBranches);
    for (const auto* read : {&counts, &fresh, &named}) {
        if (!read->ok()) {
            logging::out("❌ Error querying enquiries: {}", read->error().message);
            return rendering::PageResult::cannot_read();
        }
    }
    auto count = [](const sql::Rows& rows, std::size_t column) {
        return rows.empty() ? std::int64_t{0} : rows[0].integer(column);
    };
    // The branch filter offers the branches of today and those older enquiries name.
    std::vector<std::string> branches = branch_names(app);
    for (const sql::Row& row : named.value()) {
        const std::string branch = row.text(0);
        if (std::find(branches.begin(), branches.end(), branch) == branches.end()) branches.push_back(branch);
    }
    std::int64_t months = 0;
    if (auto settings = dealer::read_dealer_settings(*app.db); settings.ok()) {
        months = retention_months(settings.value()).value_or(0);
    }
    std::vector<EnquiryStatus> statuses(enquiry_statuses().begin(), enquiry_statuses().end());
    return rendering::PageData{
        {"EnquiryCount", tmpl::to_value(count(counts.value(), 0))},
        {"FlaggedEnquiries", tmpl::to_value(count(counts.value(), 1))},
        {"NewEnquiries", tmpl::to_value(count(fresh.value(), 0))},
        {"EnquiryStatuses", tmpl::to_value(statuses)},
        {"EnquiryBranches", tmpl::to_value(branches)},
        {"RetentionMonths", tmpl::to_value(months)},
        {"MailConfigured", tmpl::to_value(static_cast<bool>(app.enquiry_mail))},
        {"EnquiriesPerHour", tmpl::to_value(app.enquiry_max_per_hour)},
    };
}

}  // namespace

void add_page_providers(rendering::Providers& providers) {
    providers.add_to_page_file("model.html", model_form_data);
    providers.add("enquiry", enquiry_page);
    providers.add("backend_setting/main_enquiry", list_page_data);
}

}  // namespace enquiries
