// The data of the pages that show the enquiry form, and of the back-office list.
#include <algorithm>

#include "core/dealer_settings.hpp"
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
std::optional<std::vector<std::string>> read_branch_names(const core::App& app) {
    auto names = branchChoices(*app.db);
    if (!names.ok()) {
        logging::out("❌ Error querying branches for the enquiry form: {}", names.error().message);
        return std::nullopt;
    }
    return std::move(names.value());
}

// The branch choices; none (any branch) when they cannot be read.
std::vector<std::string> branch_names(const core::App& app) { return read_branch_names(app).value_or(std::vector<std::string>{}); }

// "EnquiryStamp", "EnquiryBranches" (names) and "ContactTimes" (key, label).
rendering::PageData form_keys(const core::App& app, std::vector<std::string> branches) {
    std::vector<Choice> times;
    for (const ContactTime& t : contactTimes()) times.push_back({std::string(t.key), std::string(t.label)});
    return rendering::PageData{
        {"EnquiryStamp", tmpl::to_value(formStamp(app))},
        {"EnquiryBranches", tmpl::to_value(branches)},
        {"ContactTimes", tmpl::to_value(times)},
    };
}

// The form below a model: without its branch choices it still takes an enquiry.
rendering::PageResult model_form_data(const core::App& app, const http::Request&) {
    return form_keys(app, branch_names(app));
}

// The enquiry page, which is its form: it waits for the database like the pages it stands beside.
rendering::PageResult enquiry_page(const core::App& app, std::string_view) {
    auto branches = read_branch_names(app);
    if (!branches) return rendering::PageResult::cannot_read();
    return form_keys(app, std::move(*branches));
}

rendering::PageResult list_page(const core::App& app, std::string_view) {
    if (auto purged = purgeExpired(app); !purged.ok()) {
        logging::out("❌ Error deleting old enquiries: {}", purged.error().message);
    }
    auto list = allEnquiries(*app.db);
    if (!list.ok()) {
        logging::out("❌ Error querying enquiries: {}", list.error().message);
        return rendering::PageResult::cannot_read();
    }
    // The branch filter offers the branches of today and those older enquiries name.
    std::vector<std::string> branches = branch_names(app);
    for (const Enquiry& e : list.value()) {
        if (!e.EQ_BRANCH.empty() && std::find(branches.begin(), branches.end(), e.EQ_BRANCH) == branches.end()) {
            branches.push_back(e.EQ_BRANCH);
        }
    }
    std::int64_t months = 0;
    if (auto settings = core::read_dealer_settings(*app.db); settings.ok()) {
        months = retentionMonths(settings.value()).value_or(0);
    }
    std::vector<EnquiryStatus> statuses(enquiryStatuses().begin(), enquiryStatuses().end());
    const auto fresh = std::count_if(list.value().begin(), list.value().end(),
                                     [](const Enquiry& e) { return e.EQ_STATUS == "N"; });
    return rendering::PageData{
        {"Enquiries", tmpl::to_value(list.value())},
        {"NewEnquiries", tmpl::to_value(static_cast<std::int64_t>(fresh))},
        {"EnquiryStatuses", tmpl::to_value(statuses)},
        {"EnquiryBranches", tmpl::to_value(branches)},
        {"RetentionMonths", tmpl::to_value(months)},
        {"MailConfigured", tmpl::to_value(static_cast<bool>(app.enquiry_mail))},
    };
}

}  // namespace

void add_page_providers(rendering::Providers& providers) {
    providers.add_to_page_file("model.html", model_form_data);
    providers.add("enquiry", enquiry_page);
    providers.add("backend_setting/main_enquiry", list_page);
}

}  // namespace enquiries
