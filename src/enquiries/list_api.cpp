// "/api/enquiry/list": one page of the back-office list, found, sorted and cut by the
// database, so the page stays small at any number of enquiries (the table's script asks
// for each page as DataTables' server-side processing does). The query holds the list's
// filters (status, branch, from, to, q, spam; as the export takes them) and
//   draw    echoed, so the script drops answers that came late
//   start   rows to skip; length  rows wanted (1 to 100)
//   order   date, name, model, branch or status; dir  asc or desc (date newest first)
// Answer: {"draw":…,"recordsTotal":…,"recordsFiltered":…,"data":[{row},…]}; 500 with an
// outcome object when the database cannot be read.
#include <nlohmann/json.hpp>

#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "json/writer.hpp"
#include "web/reply.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/enquiry_list.hpp"
#include "enquiries/routes.hpp"
#include "log/log.hpp"

#include <charconv>

namespace enquiries {

namespace {

std::int64_t number(const http::Request& request, std::string_view name, std::int64_t otherwise) {
    const std::string text = request.query_value(name).value_or("");
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size() ? value : otherwise;
}

// One row as the table's script draws it: the texts as stored (the script escapes them),
// and the labels the page shows.
nlohmann::json row_json(const Enquiry& e) {
    return {
        {"id", e.EQ_ID},
        {"date", e.EQ_DATE},
        {"dateText", e.DateText},
        {"time", e.EQ_TIME},
        {"name", e.EQ_NAME},
        {"phone", e.EQ_PHONE},
        {"line", e.EQ_LINE},
        {"model", e.EQ_MODEL_NAME},
        {"page", site_path(e.EQ_PAGE)},
        {"message", e.EQ_MESSAGE},
        {"branch", e.EQ_BRANCH},
        {"contactTime", e.ContactTime},
        {"status", e.EQ_STATUS},
        {"statusName", e.StatusName},
        {"note", e.EQ_NOTE},
        {"editor", e.US_NAMEEDIT},
        {"mail", e.EQ_MAIL},
        {"spam", e.EQ_SPAM == "Y"},
    };
}

}  // namespace

http::Handler enquiry_list(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        ListRequest asked;
        asked.filter = filter_of(request);
        asked.order = request.query_value("order").value_or("date");
        asked.ascending = request.query_value("dir").value_or("") == "asc";
        asked.start = number(request, "start", 0);
        asked.length = number(request, "length", 25);
        auto page = list_page(*app.db, asked);
        if (!page.ok()) {
            logging::out("❌ Error querying enquiries: {}", page.error().message);
            return web::outcome(response, false, "อ่านรายการไม่สำเร็จ กรุณาลองใหม่", 500);
        }
        nlohmann::json rows = nlohmann::json::array();
        for (const Enquiry& e : page.value().rows) rows.push_back(row_json(e));
        const nlohmann::json reply = {
            {"draw", number(request, "draw", 0)},
            {"recordsTotal", page.value().total},
            {"recordsFiltered", page.value().filtered},
            {"data", std::move(rows)},
        };
        web::set_json_content_type(response);
        response.status = 200;
        response.body = json::to_json(reply);
    };
}

}  // namespace enquiries
