// The instalment settings: the back-office page's data and the endpoint that saves them.
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "instalments/routes.hpp"
#include "log/log.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace instalments {

namespace {

// The price of the example the settings page shows.
constexpr double kExamplePrice = 50'000;

// The field names are the keys the JSON body is read by, so renaming one changes what the endpoint
// accepts. The values stay text until check_plan_texts has judged them.
struct SettingsRequest {
    std::string rate;
    std::string downPercents;
    std::string months;
};
TARVO_RECORD(SettingsRequest, rate, downPercents, months)

rendering::PageResult settings_page(const web::App& app, std::string_view) {
    auto settings = dealer::read_dealer_settings(*app.db);
    if (!settings.ok()) {
        logging::out("❌ Error reading the dealer settings: {}", settings.error().message);
        return rendering::PageResult::cannot_read();
    }
    // A setting that was never stored becomes an empty text, so its field on the page is blank.
    auto stored = [&](std::string_view name) {
        auto found = settings.value().find(name);
        return found == settings.value().end() ? std::string() : found->second;
    };
    // Built from the same read as the texts below, so the example and the fields cannot disagree.
    const auto plan = plan_from(settings.value());
    rendering::PageData data{
        {"InstalmentRate", tmpl::to_value(stored(kRateSetting))},
        {"InstalmentDown", tmpl::to_value(stored(kDownSetting))},
        {"InstalmentMonths", tmpl::to_value(stored(kMonthsSetting))},
        {"ExamplePrice", tmpl::to_value(kExamplePrice)},
    };
    // Without a valid plan the Example key is absent altogether. At a rate of 2.99 with 10% down
    // over 12 months, 45,000 baht is financed, the interest is 1,345.50 and the payment is
    // 46,345.50 / 12 = 3,862.125, shown as 3,863.
    if (plan) data.emplace_back("Example", tmpl::to_value(plan_table(kExamplePrice, *plan)));
    return data;
}

}  // namespace

// A failed read and a missing plan look the same to the caller; only the log tells them apart.
std::optional<Plan> current_plan(const web::App& app) {
    auto settings = dealer::read_dealer_settings(*app.db);
    if (!settings.ok()) {
        logging::out("❌ Error reading the instalment settings: {}", settings.error().message);
        return std::nullopt;
    }
    return plan_from(settings.value());
}

http::Handler instalment_settings(const web::App& app) {
    // The handler keeps a reference to app, which must outlive it.
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post_json_first(request, response)) return;
        auto read = json::read<SettingsRequest>(*request.body);
        if (!read.ok()) return web::outcome(response, false, "Invalid request", 400);
        // The trimmed texts are both checked and stored, so " 2.99 " is saved as "2.99", and three
        // blank fields count as all empty, which turns the estimates off.
        const PlanTexts texts{std::string(text::trim_space(read.value.rate)),
                              std::string(text::trim_space(read.value.downPercents)),
                              std::string(text::trim_space(read.value.months))};
        if (std::string problem = check_plan_texts(texts); !problem.empty()) {
            return web::outcome(response, false, problem);
        }
        const std::string user = staff::session_user_name(app, request);
        auto written = dealer::write_dealer_settings(
            *app.db, {{kRateSetting, texts.rate}, {kDownSetting, texts.down_percents}, {kMonthsSetting, texts.months}},
            user);
        if (!written.ok()) {
            logging::out("❌ Error saving the instalment settings: {}", written.error().message);
            return web::outcome(response, false, "บันทึกไม่สำเร็จ กรุณาลองใหม่");
        }
        // Past the check, an empty rate means that all three are empty, so the rate alone picks
        // the message.
        web::outcome(response, true,
                      texts.rate.empty() ? "บันทึกแล้ว: ไม่แสดงค่างวดบนหน้าเว็บ" : "บันทึกแล้ว: หน้าเว็บแสดงค่างวดตามนี้");
    };
}

void add_page_providers(rendering::Providers& providers) {
    providers.add("backend_setting/main_settings", settings_page);
}

}  // namespace instalments
