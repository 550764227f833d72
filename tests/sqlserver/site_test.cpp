// The whole site on SQL Server beside the whole site on the embedded database: the same
// demo data in both, the same requests to both, the same answers (status, headers that
// matter, bodies byte for byte) and the same rows and files afterwards. Then the faults a
// visitor or a staff member would meet: a deadlock inside a bulk update, a connection lost
// while a catalogue page is read, a server that stops answering under load.
#include "demo.hpp"
#include "demo/writer.hpp"
#include "engine_test.hpp"
#include "http_client.hpp"
#include "operations/probes.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"
#include "sql/limits.hpp"
#include "sqlserver_columns.hpp"
#include "sql/value.hpp"
#include "tcp_proxy.hpp"
#include "temp_dir.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <thread>

namespace sqlserver_suites {
namespace {

using namespace testing_support;

// The moment both sites live in: their clocks, the demo data's "today".
constexpr int kYear = 2026, kMonth = 12, kDay = 15, kHour = 10;

// Without the variable, paths are taken from the working directory, so the tests must then be
// started in the source root for the fixture picture to be found.
std::filesystem::path source_dir() {
    const char* root = std::getenv("TARVO_SOURCE_DIR");
    return root ? root : ".";
}

// The site folder without its front-end packages and pictures, made once.
const std::filesystem::path& site_template() {
    // The TempDir is declared before the path that uses it, so it is built first. Both are
    // function statics: the copy is made on the first call and the folder stays until the process
    // ends.
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        copy_site_folder(dir.path() / "site");
        return dir.path() / "site";
    }();
    return folder;
}

const demo::DataSet& demo_data() {
    // The data is built for the same moment the site clocks are set to, and only once. Both sites
    // write this one object, so any later difference between their tables comes from the requests
    // or the databases.
    static const demo::DataSet data = tarvo_db::build_demo_data(1, {kYear, kMonth, kDay, kHour, 0, 0});
    return data;
}

// One site: its folder, database, routes and server.
struct Site {
    // A null pool leaves the embedded database that TestSite starts with. Another pool takes its
    // place before the tables are written and the server starts, so demo rows and requests reach
    // the same database.
    explicit Site(std::shared_ptr<sql::Pool> pool) : test(site_template()) {
        if (pool) test.app().db = std::move(pool);
        // Both sites write their absolute addresses with one origin, not their own ports.
        test.app().origins = {"https://tarvo.test"};
        test.set_clock(TestSite::local_time(kYear, kMonth, kDay, kHour));
        site::add_page_providers(providers);
        site::add_routes(test.router(), test.app(), test.files(), providers);
        auto written = demo::write_tables(*test.app().db, demo_data().tables, false);
        // A constructor cannot use gtest's fatal assertions, so a failed load throws; gtest
        // reports an exception from SetUp as a failure of the test.
        if (!written.ok()) throw std::runtime_error("demo data: " + written.error().message);
        test.start();
    }
    sql::Pool& db() { return *test.app().db; }
    Client client() { return test.client(); }

    // Members are destroyed in reverse order: the test site with its router goes first, and the
    // providers its routes were given go after it.
    rendering::Providers providers;
    TestSite test;
};

// A request as a test sends it.
struct Request {
    std::string name;
    std::string method = "GET";
    std::string target;
    std::string content_type;
    std::string body;
    // Decides whether expect_same sends the staff cookie. The form, json and multipart helpers set
    // it, so a visitor's request has to clear it again.
    bool signed_in = false;
    // The database refuses it: both answer alike, but each with its database's own words.
    bool database_refuses = false;
    // A text the answer holds (so that two answers that are alike are also right).
    std::string answer;

    // Callable on temporaries only, so that a request can be built and given its expected text in
    // one expression inside a list. An empty text matches every answer, because find returns 0 for
    // it.
    Request expecting(std::string text) && {
        answer = std::move(text);
        return std::move(*this);
    }
};

// The target doubles as the name shown in failures. The default expectation is an HTML page, so a
// GET for JSON, XML or a redirect needs its own expecting().
Request get(std::string target, bool signed_in = false) {
    return {target, "GET", target, "", "", signed_in, false, "<!DOCTYPE html>"};
}

Request form(std::string name, std::string target, const HeaderList& fields) {
    return {std::move(name), "POST", std::move(target), "application/x-www-form-urlencoded", form_encode(fields), true};
}

// With refused set, expect_same demands success false from both sites and leaves the message out
// of the comparison.
Request json(std::string name, std::string target, const nlohmann::json& body, bool refused = false) {
    return {std::move(name), "POST", std::move(target), "application/json", body.dump(), true, refused};
}

// Header and body come from the same builder because the boundary named in the content type must
// be the one that separates the parts.
Request multipart(std::string name, std::string target, const MultipartBuilder& body) {
    return {std::move(name), "POST", std::move(target), body.content_type(), body.body(), true};
}

// The first line where two texts part, with a little around it.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // Starts up to 120 bytes before the difference and shows 240: a difference at byte 500 shows
    // bytes 380 to 619, one at byte 50 starts at 0. The start never lies beyond either text, so
    // substr cannot throw, even when one text is the beginning of the other.
    const std::size_t from = at > 120 ? at - 120 : 0;
    return fmt::format("at byte {}:\n  sqlite:    …{}…\n  sqlserver: …{}…", at, a.substr(from, 240),
                       b.substr(from, 240));
}

// The body with the enquiry form's stamps blanked: each is random, on either database.
std::string without_stamps(std::string body) {
    // The stamp appears in two spellings, as a form field in HTML and as a member in JSON. Only
    // the value up to the closing quote is replaced, so a stamp that one site leaves out still
    // shows up as a difference.
    for (const std::string_view start : {std::string_view("name=\"form_stamp\" value=\""), std::string_view("\"stamp\":\"")}) {
        for (std::size_t at = body.find(start); at != std::string::npos; at = body.find(start, at + 1)) {
            const std::size_t from = at + start.size();
            const std::size_t end = body.find('"', from);
            if (end == std::string::npos) break;
            body.replace(from, end - from, "STAMP");
        }
    }
    return body;
}

// Every row of a table, cells as text (dates and times in one form), in a fixed order.
std::multiset<std::vector<std::string>> table_rows(sql::Pool& db, const std::string& table) {
    // The cells are compared by position, so SELECT * asks for the same column order in both
    // databases as well as the same values.
    const std::string sqlserver = "SELECT * FROM CONFIG.dbo." + table, sqlite = "SELECT * FROM CONFIG." + table;
    auto rows = db.query(sqlserver, sqlite);
    if (!rows.ok()) throw std::runtime_error(table + ": " + rows.error().message);
    // Neither query has an ORDER BY. The multiset sorts the rows itself and, unlike a set, keeps
    // duplicates, so a row written twice on one side is noticed.
    std::multiset<std::vector<std::string>> out;
    for (const sql::Row& row : rows.value()) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // A null gets a text of its own, so that it does not compare equal to an empty string.
            if (row.is_null(i)) {
                cells.push_back("NULL");
            } else if (auto when = sql::parse_datetime(row.text(i)); when && row.text(i).size() >= 8) {
                // Both databases may spell one moment differently, so a text that parses as a date
                // or time is written again in a single form. Texts under 8 bytes skip this and are
                // compared as they are, even if they would parse.
                cells.push_back(sql::to_string(*when));
            } else {
                cells.push_back(row.text(i));
            }
        }
        out.insert(std::move(cells));
    }
    return out;
}

// Paths are taken relative to the folder, so trees under different roots can be compared. Only
// names are collected, not contents, and a folder that does not exist throws.
std::set<std::string> files_below(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) names.insert(std::filesystem::relative(entry.path(), folder).string());
    }
    return names;
}

// Holds two complete sites and sends each request to both through expect_same. The embedded one
// also serves as the source of keys and ids: first_row reads them there, and they are then used on
// both.
class SiteOnBothDatabases : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        // The engine's tables outlive a single test, and the second Site below writes the whole
        // demo data into them, so they have to be emptied first.
        engine().clear_tables();
        sqlite_ = std::make_unique<Site>(nullptr);
        sqlserver_ = std::make_unique<Site>(engine().pool());
    }

    // Sends the request to both sites and expects the same answer.
    void expect_same(const Request& r) {
        // The Content-Type is added to a copy of the cookie headers, so the stored cookies stay as
        // they are for the next request.
        auto send = [&](Site& site, const HeaderList& cookie) {
            return site.client().request(r.method, r.target,
                                         r.content_type.empty() ? cookie : [&] {
                                             HeaderList h = cookie;
                                             h.push_back({"Content-Type", r.content_type});
                                             return h;
                                         }(),
                                         r.body);
        };
        // Each site gets the cookie from its own login. The embedded site is always asked first,
        // so `a` is its reply and `b` the one from SQL Server throughout this method.
        const Reply a = send(*sqlite_, r.signed_in ? sqlite_cookie_ : HeaderList{});
        const Reply b = send(*sqlserver_, r.signed_in ? sqlserver_cookie_ : HeaderList{});
        // A fatal assertion leaves only this method. The calling test goes on with its next
        // request, so one lost connection can cause several later failures.
        ASSERT_TRUE(a.error.empty() && b.error.empty()) << r.name << ": " << a.error << b.error;
        EXPECT_EQ(a.status, b.status) << r.name;
        // The Location header is put before the body so that one expected text works for redirects
        // as well as pages. Checking SQL Server's answer is enough for ordinary requests, since
        // the comparison below then ties the other body to it.
        EXPECT_NE((b.header("Location") + b.body).find(r.answer), std::string::npos)
            << r.name << ": the answer lacks \"" << r.answer << "\": " << b.status << " " << b.body.substr(0, 300);
        for (const char* header : {"Content-Type", "Location", "Set-Cookie"}) {
            // Set-Cookie is compared whole, so a login passes only if both sites make the same
            // cookie. That depends on their clocks standing at the same moment.
            EXPECT_EQ(a.header(header), b.header(header)) << r.name << ": " << header;
        }
        if (!r.database_refuses) {
            // The bodies are compared as a bool, because EXPECT_EQ would print two whole pages on
            // failure; first_difference prints the spot where they part.
            const std::string a_body = without_stamps(a.body), b_body = without_stamps(b.body);
            EXPECT_TRUE(a_body == b_body) << r.name << ": the answers differ " << first_difference(a_body, b_body);
            return;
        }
        // Each database words its refusal its own way; the rest of the answer is the same.
        auto refusal = [&](const std::string& body) {
            // With exceptions turned off, text that is not JSON gives a value that is no object
            // and fails the next line. An object without "success" fails too, because its default
            // there is true. What is left after removing the message must match on both sites.
            auto reply = nlohmann::json::parse(body, nullptr, false);
            EXPECT_TRUE(reply.is_object() && reply.value("success", true) == false) << r.name << ": " << body;
            if (reply.is_object()) reply.erase("message");
            return reply.dump();
        };
        EXPECT_EQ(refusal(a.body), refusal(b.body)) << r.name;
    }

    // Logs in on both sites with the demo login and keeps their cookies.
    void sign_in() {
        // The request built here serves twice: expect_same compares the two login answers, then
        // cookie_of logs in again on each site, because expect_same does not hand its replies
        // back.
        const Request login =
            form("login", "/login", {{"USER", demo_data().login.user}, {"PASS", demo_data().login.password}});
        // The request is built again from its parts because form() marks it as signed in, and a
        // login has to be sent without a cookie.
        expect_same({login.name, login.method, login.target, login.content_type, login.body, false, false,
                     "/backend_setting/main.html"});
        auto cookie_of = [&](Site& site) {
            Reply r = site.client().post("/login", login.content_type, login.body);
            const std::string set = r.header("Set-Cookie");
            return HeaderList{{"Cookie", set.substr(0, set.find(';'))}};
        };
        sqlite_cookie_ = cookie_of(*sqlite_);
        sqlserver_cookie_ = cookie_of(*sqlserver_);
        ASSERT_FALSE(sqlite_cookie_[0].second.empty());
    }

    // The first row of a query on the embedded site's database, as texts.
    std::vector<std::string> first_row(const std::string& sqlite) {
        // The T-SQL text is left empty because this pool is the embedded database. Having no row
        // throws, so callers can index the result without a check of their own.
        auto rows = sqlite_->db().query("", sqlite);
        if (!rows.ok() || rows.value().empty()) throw std::runtime_error("no row for " + sqlite);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < rows.value()[0].size(); ++i) out.push_back(rows.value()[0].text(i));
        return out;
    }

    std::unique_ptr<Site> sqlite_, sqlserver_;
    HeaderList sqlite_cookie_, sqlserver_cookie_;
};

const std::vector<std::string> kPublicPages = {
    "/",        "/product_motorcycle", "/product_used_motorcycle", "/product_ev", "/product_used_ev",
    "/branches", "/enquiry",           "/news",                    "/news?page=2", "/promotions",
    "/reviews"};
const std::vector<std::string> kBackOfficePages = {"/backend_setting/main.html",
                                                   "/backend_setting/main_motorcycle_fuel",
                                                   "/backend_setting/main_used_motorcycle_fuel",
                                                   "/backend_setting/main_motorcycle_ev",
                                                   "/backend_setting/main_used_motorcycle_ev",
                                                   "/backend_setting/main_news",
                                                   "/backend_setting/main_promotion",
                                                   "/backend_setting/main_product_review",
                                                   "/backend_setting/main_enquiry",
                                                   "/backend_setting/main_settings"};
const std::vector<std::string> kConfigTables = {"NEWPXR_PRODUCTDATAUPDATE", "NEWPXR_PRODUCTDATAUPDATE_FML",
                                                "NEWPXR_PRODUCT_TYPE",      "NEWPXR_PROMOTION_NEWS",
                                                "NEWPXR_PN_STATUS",         "NEWPXR_PN_TYPE",
                                                "NEWPXR_PRODUCT_REVIEW",    "NEWPXR_ENQUIRY",
                                                "NEWPXR_SETTING"};

// The same small picture is uploaded in every multipart request, so what differs from one to the
// next is the route and the file name.
std::string picture() {
    return read_file(source_dir() / "tests/fixtures/page_site/images/pixel.png");
}

// The steps build on one another: visitors' pages first, then logins, curation, new content, edits
// of that content, enquiries and their follow-up, and at the end every page and table again. Later
// steps use ids read after earlier ones, so moving a block changes which rows it works on.
TEST_F(SiteOnBothDatabases, EveryPageAndEndpointAnswersAsOnTheEmbeddedDatabase) {
    // What a visitor sees.
    for (const std::string& page : kPublicPages) expect_same(get(page));
    // A model's page, a search, and what search engines read, from the same catalogue rows.
    expect_same(get("/product_motorcycle/GPX/DR150-26RB").expecting("model-detail__price"));
    // The families a long catalogue page leaves for later, fetched by its script.
    expect_same(get("/product_motorcycle?part=rest").expecting("<hr data-into="));
    // The query is percent-encoded UTF-8, so the search term reaches both databases as non-ASCII
    // text.
    expect_same(get("/search?q=%E0%B8%AE%E0%B8%AD%E0%B8%99%E0%B8%94%E0%B8%B2").expecting("search-page__count"));
    expect_same(get("/sitemap.xml").expecting("<lastmod>"));
    // A news item and a promotion on their own pages.
    expect_same(get("/news/" + first_row("SELECT MAX(PN_ID) FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS = 'PN' "
                                         "AND PN_STATUSCLOSE = 'O'")[0])
                    .expecting("NewsArticle"));
    expect_same(get("/promotions/" + first_row("SELECT MAX(PN_ID) FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS = 'P' "
                                               "AND PN_STATUSCLOSE = 'O'")[0])
                    .expecting("article__figure"));
    expect_same(get("/robots.txt").expecting("Sitemap: https://tarvo.test/sitemap.xml"));
    for (const char* province : {"13", "30", "31", "32", "36", "39", "40", "41", "42", "44", "46", "99"}) {
        // An empty expectation always matches, so these calls check only that both sites agree,
        // whether or not a province has branches.
        expect_same(get(std::string("/api/branches?pr_code=") + province).expecting(""));
    }

    // The login: the password must match letter for letter on both.
    const std::string user = demo_data().login.user, password = demo_data().login.password;
    // SQL Server's usual collations ignore letter case, while SQLite's = compares bytes. A
    // password in capitals is therefore where the two could part, and both must refuse it. The
    // assertion below makes sure that the capitals really changed something.
    std::string shouted = password;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast
    // through unsigned char.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(shouted, password) << "the demo password has no letters to change";
    for (const Request& r :
         {form("wrong letter case", "/login", {{"USER", user}, {"PASS", shouted}}).expecting("error=invalid"),
          form("wrong password", "/login", {{"USER", user}, {"PASS", "nope"}}).expecting("error=invalid"),
          get("/logout").expecting("/backend_setting/index.html")}) {
        // form() marks requests as signed in; building them again here sends these tries without a
        // cookie, as a visitor would.
        expect_same({r.name, r.method, r.target, r.content_type, r.body, false, false, r.answer});
    }
    sign_in();
    for (const std::string& page : kBackOfficePages) expect_same(get(page, true));

    // Keys of the demo catalogue to work on.
    const auto family = first_row(
        "SELECT BRAND_NO, FML_NO FROM TARVODB.PRODUCT_FAMILY WHERE SERIE_NO = '002' "
        "AND FML_NO IN (SELECT FML_NO FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML) ORDER BY 1, 2");
    // A family with no row of its own in the settings table: changing its status has to create the
    // row, while the family above already has one to update. ORDER BY keeps the choice the same
    // from run to run.
    const auto fresh_family = first_row(
        "SELECT f.BRAND_NO, f.FML_NO FROM TARVODB.PRODUCT_FAMILY f WHERE f.SERIE_NO = '002' "
        "AND NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML g "
        "WHERE g.BRAND_NO = f.BRAND_NO AND g.FML_NO = f.FML_NO) ORDER BY 1, 2");
    const auto model = first_row(
        "SELECT PRODUCT_TECHNAME, BRAND_NO, FML_NO FROM TARVODB.PRODUCT_PRODUCTDATA "
        "WHERE SERIE_NO = '002' AND PTYPE_NO = 'N' ORDER BY 1, 2");
    // The same idea for models: without a row for this name and brand, setting the type is the
    // first write for the model.
    const auto fresh_model = first_row(
        "SELECT a.PRODUCT_TECHNAME, a.BRAND_NO, a.FML_NO FROM TARVODB.PRODUCT_PRODUCTDATA a "
        "WHERE a.SERIE_NO = '002' AND NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE f "
        "WHERE f.PRODUCT_TECHNAME = a.PRODUCT_TECHNAME AND f.BRAND_NO = a.BRAND_NO) ORDER BY 1, 2");
    // The requests below use models[0] to models[2], so the demo data must hold at least three
    // products of this series.
    const auto models = [&] {
        std::vector<std::vector<std::string>> out;
        auto rows = sqlite_->db().query("",
                                        "SELECT PRODUCT_TECHNAME, BRAND_NO FROM TARVODB.PRODUCT_PRODUCTDATA "
                                        "WHERE SERIE_NO = '039' ORDER BY 1, 2 LIMIT 3");
        for (const auto& row : rows.value()) out.push_back({row.text(0), row.text(1)});
        return out;
    }();
    const std::string type = first_row("SELECT PT_NO FROM CONFIG.NEWPXR_PRODUCT_TYPE ORDER BY PT_NO")[0];
    const std::string news_type = first_row("SELECT PNT_TYPE FROM CONFIG.NEWPXR_PN_TYPE ORDER BY PNT_TYPE")[0];
    auto product = [](const std::vector<std::string>& m, const char* serie) {
        return nlohmann::json{{"tech", m[0]}, {"brand", m[1]}, {"serie", serie}};
    };
    // As the third product of the refused bulk, this name makes the write fail only after two good
    // products have come before it, which is what puts the rollback to the test.
    const std::string too_long(60, 'X');  // longer than any key column

    // The order counts. Both families are hidden one by one before the bulk shows them again, so
    // that bulk has something to change. The refused bulk uses the type number with a "2" added, a
    // value no other request here writes, so a trace of it can be looked for at the end.
    const std::vector<Request> curation = {
        form("hide a family", "/api/update_family_status",
             {{"BRAND_NO", family[0]}, {"FML_NO", family[1]}, {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}})
            .expecting("\"success\":true"),
        form("first status of a family, key sent with trailing blanks", "/api/update_family_status",
             {{"BRAND_NO", fresh_family[0] + "  "},
              {"FML_NO", fresh_family[1]},
              {"SERIE_NO", "002"},
              {"NEW_STATUS", "C"}})
            .expecting("\"success\":true"),
        form("hide a model", "/api/update_model_status",
             {{"BRAND_NO", model[1]},
              {"FML_NO", model[2]},
              {"PRODUCT_TECHNAME", model[0]},
              {"SERIE_NO", "002"},
              {"NEW_STATUS", "C"}})
            .expecting("\"success\":true"),
        form("first type of a model", "/api/update_product_type",
             {{"tech", fresh_model[0]},
              {"brand", fresh_model[1]},
              {"serie", "002"},
              {"fml", fresh_model[2]},
              {"pt_no", type}})
            .expecting("\"success\":true"),
        json("show families in bulk", "/api/bulk_update_family_status",
             {{"status", "O"},
              {"products",
               {{{"brand", family[0]}, {"fml", family[1]}, {"serie", "002"}},
                {{"brand", fresh_family[0]}, {"fml", fresh_family[1]}, {"serie", "002"}}}}})
            .expecting("\"success\":true"),
        json("hide models in bulk", "/api/bulk_update_model_status",
             {{"status", "C"}, {"products", {product(models[0], "039"), product(models[1], "039")}}})
            .expecting("\"success\":true"),
        json("types in bulk", "/api/bulk_update_product_type",
             {{"pt_no", type}, {"products", {product(models[0], "039"), product(models[2], "039")}}})
            .expecting("\"success\":true"),
        json("a bulk whose third model cannot be written keeps nothing", "/api/bulk_update_product_type",
             {{"pt_no", type + "2"},
              {"products",
               {product(models[1], "039"), product(models[2], "039"), product({too_long, models[0][1]}, "039")}}},
             true)
            .expecting("\"success\":false"),
        multipart("a model's picture", "/api/upload_product_image",
                  MultipartBuilder()
                      .field("tech", model[0])
                      .field("brand", model[1])
                      .field("serie", "002")
                      .field("fml", model[2])
                      .field("model", "รุ่นทดลอง")
                      .file("image", "รูป.png", picture(), "image/png"))
            .expecting("\"status\":\"success\""),
    };
    for (const Request& r : curation) expect_same(r);

    // The news text is 3,000 Latin letters with a Thai ending, so a text cut short or stored in
    // the wrong encoding would show on the pages and in the table comparison. The entry dated 30
    // February must be turned away by both sites.
    const std::vector<Request> content = {
        multipart("a promotion", "/api/promotion/save",
                  MultipartBuilder()
                      .field("PN_NAME", "โปรโมชันปีใหม่ ดาวน์ 0%")
                      .field("PN_DATE", "2026-12-20")
                      .field("PN_TIME", "09:30")
                      .field("PN_STATUS", "P")
                      .field("PN_STATUSCLOSE", "O")
                      .file("PN_IMAGES", "promo.png", picture(), "image/png"))
            .expecting("\"success\":true"),
        multipart("a news item", "/api/news/save",
                  MultipartBuilder()
                      .field("PN_NAME", "เปิดสาขาใหม่")
                      .field("PN_DETAIL", std::string(3000, 'n') + "ข่าว")
                      .field("PN_DATE", "2026-12-14")
                      .field("PN_TIME", "14:05")
                      .field("PN_ALLDETAIL_1", "ย่อหน้าแรก")
                      .field("PN_STATUS", "PN")
                      .field("PN_TYPE", news_type)
                      .field("PN_STATUSCLOSE", "O")
                      .file("PN_IMAGES", "news.png", picture(), "image/png"))
            .expecting("\"success\":true"),
        multipart("a news item with a date that is none", "/api/news/save",
                  MultipartBuilder()
                      .field("PN_NAME", "ข่าวผิดวัน")
                      .field("PN_DATE", "2026-02-30")
                      .field("PN_TIME", "14:05")
                      .field("PN_STATUS", "PN")
                      .field("PN_TYPE", news_type)
                      .field("PN_STATUSCLOSE", "O"))
            .expecting("\"success\":false"),
        form("a review", "/api/product_review/save",
             {{"PR_NAME", "รีวิว Wave 110i"},
              {"PR_DETAIL", "ขับขี่ง่าย"},
              {"PR_URL", "https://www.youtube.com/watch?v=abcdefghijk"},
              {"PR_STATUS", "O"},
              {"PR_TYPE", news_type}})
            .expecting("\"success\":true"),
    };
    for (const Request& r : content) expect_same(r);

    // The new entries got the same ids on both.
    const std::string promotion =
        first_row("SELECT MAX(PN_ID) FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS = 'P'")[0];
    // Read from the embedded site only and then used on both. If SQL Server had numbered its rows
    // differently, the edits would hit other rows there and the comparisons would fail.
    const std::string news = first_row("SELECT MAX(PN_ID) FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS = 'PN'")[0];
    const std::string review = first_row("SELECT MAX(PR_ID) FROM CONFIG.NEWPXR_PRODUCT_REVIEW")[0];
    // Form fields carry the ids as text while the JSON bodies need numbers, hence stoll. The
    // promotion is closed by the correction and again by the toggle, so the toggle meets a row
    // that already has the status it sets.
    const std::vector<Request> edits = {
        multipart("a news item changed", "/api/news/update",
                  MultipartBuilder()
                      .field("PN_ID", news)
                      .field("PN_NAME", "เปิดสาขาใหม่ (แก้ไข)")
                      .field("PN_DETAIL", "รายละเอียด")
                      .field("PN_STATUS", "PN")
                      .field("PN_TYPE", news_type)
                      .field("PN_DATEEDIT", "2026-12-15")
                      .field("PN_TIMEEDIT", "10:00:00")
                      .file("PN_IMG_2", "second.png", picture(), "image/png"))
            .expecting("\"success\":true"),
        multipart("a promotion corrected", "/api/promotion/update",
                  MultipartBuilder()
                      .field("PN_ID", promotion)
                      .field("PN_NAME", "ลดราคาปลายปี (แก้ไข)")
                      .field("PN_DATE", "2026-12-20")
                      .field("PN_TIME", "18:30")
                      .field("PN_STATUSCLOSE", "C")
                      .field("PN_DATEEDIT", "2026-12-15")
                      .field("PN_TIMEEDIT", "10:05:00"))
            .expecting("\"success\":true"),
        multipart("a promotion's picture", "/api/promotion/upload-image",
                  MultipartBuilder().field("id", promotion).file("image", "new.png", picture(), "image/png"))
            .expecting("\"status\":\"success\""),
        multipart("a picture for an id that is no number", "/api/promotion/upload-image",
                  MultipartBuilder().field("id", "12abc").file("image", "new.png", picture(), "image/png"))
            .expecting("\"status\":\"error\""),
        json("a promotion closed", "/api/promotion/toggle-status", {{"id", std::stoll(promotion)}, {"status", "C"}})
            .expecting("\"success\":true"),
        form("a review changed", "/api/product_review/update",
             {{"PR_ID", review},
              {"PR_NAME", "รีวิวใหม่"},
              {"PR_DETAIL", "ละเอียดขึ้น"},
              {"PR_URL", "https://youtu.be/abcdefghijk"},
              {"PR_STATUS", "O"},
              {"PR_TYPE", news_type}})
            .expecting("\"success\":true"),
        json("a review hidden", "/api/product_review/toggle-status", {{"id", std::stoll(review)}, {"status", "C"}})
            .expecting("\"success\":true"),
        json("the first review removed", "/api/product_review/delete", {{"id", 1}}).expecting("\"success\":true"),
        json("two promotions removed", "/api/promotion/delete", {{"ids", {1, 2}}}).expecting("\"success\":true"),
    };
    for (const Request& r : edits) expect_same(r);

    // Visitors' enquiries, from a form opened a minute ago (both sites sign with one key on
    // one clock), and the staff's follow-up.
    std::uint64_t stamps = 0;
    // The sealed text holds the time in seconds and a counter as 32 hex digits; the first one ends
    // in 31 zeros and a 1. The counter keeps the stamps apart although the clock stands still,
    // since a form with a used stamp is answered as already sent.
    auto stamp = [&] {
        const auto made = std::chrono::duration_cast<std::chrono::seconds>(
                              sqlite_->test.app().now().time_since_epoch() - std::chrono::minutes(1))
                              .count();
        return sqlite_->test.sessions().seal(fmt::format("enquiry:{}:{:032x}", made, ++stamps));
    };
    // Kept aside because two requests share it: the general enquiry is accepted with it, and the
    // same form sent again must be recognised.
    const std::string replayed = stamp();
    const std::string branch = first_row("SELECT BR_NAME FROM TARVODB.BRANCH WHERE PR_CODE = '13' ORDER BY BR_NAME")[0];
    // Without a stamp of its own, an enquiry gets a fresh one. Consent is added to each, and
    // signed_in is cleared because visitors send these.
    auto enquiry = [&](std::string name, HeaderList fields, std::string form_stamp = "") {
        fields.push_back({"form_stamp", form_stamp.empty() ? stamp() : form_stamp});
        fields.push_back({"consent", "Y"});
        Request r = form(std::move(name), "/api/enquiry", fields);
        r.signed_in = false;
        return r;
    };
    // The first message has 900 Latin letters and a Thai ending, and the number is given with a
    // country code and blanks. The follow-up searches for that number in its local form with
    // dashes and must still find the enquiry.
    const std::vector<Request> enquiries = {
        enquiry("an enquiry about a model", {{"name", "สมศรี มีสุข"},
                                             {"phone", "+66 81 234 5678"},
                                             {"line_id", "somsri.m"},
                                             {"branch", branch},
                                             {"contact_time", "evening"},
                                             {"message", std::string(900, 'm') + "ผ่อนได้ไหม"},
                                             {"brand", "GPX"},
                                             {"tech", "DR150-26RB"},
                                             {"model_name", "DRONE 150"},
                                             {"page", "/product_motorcycle/GPX/DR150-26RB"}})
            .expecting("\"success\":true"),
        enquiry("a general enquiry", {{"name", "John"}, {"phone", "0912345678"}, {"page", "/enquiry"}}, replayed)
            .expecting("\"success\":true"),
        enquiry("its form sent again", {{"name", "John"}, {"phone", "0912345678"}, {"page", "/enquiry"}}, replayed)
            .expecting("ส่งถึงเราแล้ว"),
        enquiry("an enquiry with a landline", {{"name", "ก"}, {"phone", "021234567"}}).expecting("\"errors\""),
    };
    for (const Request& r : enquiries) expect_same(r);
    // The newest stored enquiry. The landline one was refused with errors, so it is not the one
    // meant here.
    const std::string asked = first_row("SELECT MAX(EQ_ID) FROM CONFIG.NEWPXR_ENQUIRY")[0];
    // The contact note comes first because the export by status and the search for part of the
    // note look for it. In the search for 100%_!x[ the signs %, _ and [ would be LIKE wildcards if
    // passed on unescaped, and [ is one on SQL Server but not on SQLite; both must take them
    // literally and find nothing. The instalment terms are changed before the model's page is
    // asked for again, so that page is compared with the new terms.
    const std::vector<Request> follow_up = {
        json("an enquiry contacted", "/api/enquiry/follow-up",
             {{"id", std::stoll(asked)},
              {"status", "C"},
              {"note", "โทรแล้ว นัดวันเสาร์"},
              {"dateEdit", "2026-12-15"},
              {"timeEdit", "10:10:00"}})
            .expecting("\"success\":true"),
        json("a follow-up of an enquiry no row has", "/api/enquiry/follow-up", {{"id", 999999}, {"status", "W"}})
            .expecting("\"success\":false"),
        get("/api/enquiry/export?status=C", true).expecting("โทรแล้ว นัดวันเสาร์"),
        // The list's pages, found, sorted and cut by each database.
        get("/api/enquiry/list?draw=3&length=5", true).expecting("\"recordsFiltered\""),
        get("/api/enquiry/list?order=name&dir=asc&length=100", true).expecting("\"recordsFiltered\""),
        get("/api/enquiry/list?order=model&dir=desc&start=2&length=3", true).expecting("\"data\""),
        get("/api/enquiry/list?order=branch&dir=asc&length=100", true).expecting("\"data\""),
        get("/api/enquiry/list?order=status&dir=desc&length=100&spam=N", true).expecting("\"data\""),
        get("/api/enquiry/list?q=%E0%B8%99%E0%B8%B1%E0%B8%94%E0%B8%A7%E0%B8%B1%E0%B8%99", true)  // "นัดวัน", a note
            .expecting("โทรแล้ว นัดวันเสาร์"),
        get("/api/enquiry/list?q=drone+150&status=N", true).expecting("DRONE 150"),
        get("/api/enquiry/list?q=081-234-5678&from=2026-12-01&to=2026-12-31", true).expecting("สมศรี"),
        get("/api/enquiry/list?q=100%25_!x[", true).expecting("\"recordsFiltered\":0"),
        get("/api/enquiry/export?q=%E0%B8%AA%E0%B8%A1%E0%B8%A8%E0%B8%A3%E0%B8%B5", true).expecting("สมศรี"),
        json("enquiries kept 12 months", "/api/enquiry/settings", {{"retentionMonths", 12}})
            .expecting("\"success\":true"),
        json("enquiries kept 24 months", "/api/enquiry/settings", {{"retentionMonths", 24}})
            .expecting("\"success\":true"),
        json("the first enquiry deleted on request", "/api/enquiry/delete", {{"id", 1}}).expecting("\"success\":true"),
        json("other instalment terms", "/api/instalment/settings",
             {{"rate", "2.99"}, {"downPercents", "10, 25"}, {"months", "24, 60"}})
            .expecting("\"success\":true"),
        json("a rate that is none", "/api/instalment/settings", {{"rate", "x"}, {"downPercents", "10"}, {"months", "24"}})
            .expecting("\"success\":false"),
        get("/product_motorcycle/GPX/DR150-26RB").expecting("ผ่อนเริ่มต้น"),
    };
    for (const Request& r : follow_up) expect_same(r);

    // Everything written shows alike, and the databases and picture folders hold the same.
    for (const std::string& page : kPublicPages) expect_same(get(page));
    // The same lists as at the start, now over changed data: a row stored or sorted differently by
    // one database shows up here even if the request that wrote it was answered alike.
    for (const std::string& page : kBackOfficePages) expect_same(get(page, true));
    for (const std::string& table : kConfigTables) {
        EXPECT_EQ(table_rows(sqlite_->db(), table), table_rows(sqlserver_->db(), table)) << table;
    }
    // Compares the names of the stored pictures, so uploads must be named alike on both sites, and
    // a file kept or removed on one side only is noticed.
    EXPECT_EQ(files_below(sqlite_->test.site() / "images"), files_below(sqlserver_->test.site() / "images"));
    // Only the refused bulk used this type number, so a row with it would be one of its first two
    // products. The count is taken on the embedded site; the table comparison above extends it to
    // SQL Server.
    EXPECT_EQ(first_row("SELECT COUNT(*) FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE WHERE PT_NO = '" + type + "2'")[0], "0")
        << "the refused bulk kept a change";
}

// Repeats a whole UTF-8 sequence rather than one byte, which std::string(n, c) could not do for a
// Thai letter or an emoji.
std::string repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// An NVARCHAR(n) column holds n UTF-16 code units, an emoji two: a text that one database
// stores and the other refuses would be a visitor's enquiry lost on one of them.
TEST_F(SiteOnBothDatabases, LengthsAreCountedInUtf16UnitsAlikeOnBothDatabases) {
    // U+1F44D lies outside the basic plane, so it is one character, two UTF-16 units and four
    // bytes in UTF-8. A Thai letter is one character, one unit and three bytes.
    const std::string emoji = "\U0001F44D";
    namespace enquiry = sqlserver_columns::CONFIG::NEWPXR_ENQUIRY;
    // A statement for running against the pools directly, past the site's own length checks. It
    // has one text for each database, and the columns are listed in the order of @p1 and @p2.
    const sql::Statement insert{"test.enquiry_message",
                                "INSERT INTO CONFIG.dbo.NEWPXR_ENQUIRY (EQ_NAME, EQ_MESSAGE) VALUES (@p1, @p2)",
                                "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_MESSAGE) VALUES (@p1, @p2)",
                                {enquiry::EQ_NAME, enquiry::EQ_MESSAGE}};
    sign_in();
    // One stamp serves both forms below: the first is refused for its length, and the second must
    // still be accepted with the same stamp.
    const std::string stamp = sqlite_->test.sessions().seal(
        "enquiry:" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                        sqlite_->test.app().now().time_since_epoch() - std::chrono::minutes(1))
                                        .count()));
    auto enquiry_form = [&](std::string name, std::string message) {
        Request r = form(std::move(name), "/api/enquiry",
                         {{"name", "สมศรี"}, {"phone", "0812345678"}, {"message", message}, {"consent", "Y"},
                          {"form_stamp", stamp}});
        r.signed_in = false;
        return r;
    };
    // 990 letters and 10 emoji are 1,000 characters but 990 + 20 = 1,010 units, so the first is
    // too long. With 980 letters it is 980 + 20 = 1,000 units, exactly at the limit.
    for (const Request& r : {
             enquiry_form("1,000 characters with 10 emoji", repeat("ข", 990) + repeat(emoji, 10))
                 .expecting("ข้อความยาวเกินไป (ไม่เกิน 1,000 ตัวอักษร)"),
             enquiry_form("1,000 units with 10 emoji", repeat("ข", 980) + repeat(emoji, 10)).expecting("\"success\":true"),
         }) {
        expect_same(r);
    }
    // The accepted enquiry is the newest row, so the notes below go to it on both sites.
    const std::string asked = first_row("SELECT MAX(EQ_ID) FROM CONFIG.NEWPXR_ENQUIRY")[0];
    const std::string type = first_row("SELECT PNT_TYPE FROM CONFIG.NEWPXR_PN_TYPE ORDER BY PNT_TYPE")[0];
    auto note = [&](std::string name, std::string text) {
        return json(std::move(name), "/api/enquiry/follow-up",
                    {{"id", std::stoll(asked)}, {"status", "C"}, {"note", text}});
    };
    auto review = [&](std::string name, std::string title) {
        return form(std::move(name), "/api/product_review/save",
                    {{"PR_NAME", title}, {"PR_URL", "https://youtu.be/abcdefghijk"}, {"PR_STATUS", "O"},
                     {"PR_TYPE", type}});
    };
    // The limits are met to the unit: 999 + 2 = 1,001 is refused and 998 + 2 = 1,000 stored for
    // the note; 254 + 2 = 256 is refused and 253 + 2 = 255 stored for the review name.
    for (const Request& r : {
             note("a note of 999 characters and an emoji", repeat("น", 999) + emoji)
                 .expecting("บันทึกยาวเกินไป (ไม่เกิน 1,000 ตัวอักษร)"),
             note("a note at its limit with an emoji", repeat("น", 998) + emoji).expecting("\"success\":true"),
             review("a review name of 255 characters, one an emoji", repeat("ร", 254) + emoji)
                 .expecting("ชื่อรีวิวยาวเกินไป (ไม่เกิน 255 ตัวอักษร)"),
             review("a review name of 255 units, one an emoji", repeat("ร", 253) + emoji).expecting("\"success\":true"),
         }) {
        expect_same(r);
    }
    // Equal rows here also mean equal ids, so the texts the site turned away have left no gap in
    // the numbering of one database.
    for (const char* table : {"NEWPXR_ENQUIRY", "NEWPXR_PRODUCT_REVIEW"}) {
        EXPECT_EQ(table_rows(sqlite_->db(), table), table_rows(sqlserver_->db(), table)) << table;
    }
    // Both review names end in the emoji, so a count of 1 means the accepted one is stored with
    // its last character whole and the refused one is not there.
    EXPECT_EQ(first_row("SELECT COUNT(*) FROM CONFIG.NEWPXR_PRODUCT_REVIEW WHERE PR_NAME LIKE '%" + emoji + "'")[0], "1");

    // The databases themselves, below the site's checks: 1,000 characters with 10 emoji
    // (1,010 units) refused by both, 1,000 units with emoji stored by both. (Last: a refused
    // insert may use up an identity value on SQL Server, not on SQLite.)
    for (sql::Pool* db : {&sqlite_->db(), &sqlserver_->db()}) {
        const char* which = db == &sqlite_->db() ? "sqlite" : "sqlserver";
        // The two texts tell the possible measures apart. This one has 1,000 characters, so a
        // limit in characters would let it in. The one below has 1,000 units but 980 + 40 = 1,020
        // bytes, so a limit in bytes would refuse it. Only counting units gives both results.
        auto refused = db->exec(insert, {std::string("ก"), repeat("m", 990) + repeat(emoji, 10)});
        EXPECT_FALSE(refused.ok()) << which;
        auto stored = db->exec(insert, {std::string("ก"), repeat("m", 980) + repeat(emoji, 10)});
        EXPECT_TRUE(stored.ok()) << which << ": " << (stored.ok() ? "" : stored.error().message);
    }
}

// The site on SQL Server alone, for the faults the embedded database cannot have.
class SiteFaults : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        engine().clear_tables();
        // The relay stands between the site's pool and the engine. The engine's own pool goes past
        // it, so a test can still read and write directly while the site's connections are cut or
        // frozen.
        proxy_ = std::make_unique<TcpProxy>(engine().port());
        sql::Config config = engine().config();
        config.port = proxy_->port();
        // The time limit is fixed when the pool is opened, so a derived fixture has to set
        // query_timeout_ before SetUp runs.
        config.query_timeout = query_timeout_;
        auto pool = sql::Pool::open(config);
        ASSERT_TRUE(pool.ok()) << pool.error().message;
        site_ = std::make_unique<Site>(pool.value());
        cookie_ = site_->test.logged_in("E0001", demo_data().login.user, "สมชาย ใจดี");
    }

    // Asks over the engine's own pool, so the value is what the server holds, whatever the relay
    // is doing. The query must give at least one row.
    std::string scalar(const std::string& tsql) {
        auto rows = engine().pool()->query(tsql, "");
        if (!rows.ok()) throw std::runtime_error(rows.error().message);
        return rows.value()[0].text(0);
    }

    // Starts at the library's default and is protected so that a derived fixture can change it.
    std::chrono::seconds query_timeout_ = sql::Config().query_timeout;
    // Declared before the site, so it is destroyed after it: the site's pool closes its
    // connections while the relay still exists.
    std::unique_ptr<TcpProxy> proxy_;
    std::unique_ptr<Site> site_;
    HeaderList cookie_;
};

// The site with a short time limit, for a server that stops answering.
class FrozenServer : public SiteFaults {
protected:
    // The constructor body runs after the base members have their defaults and before gtest calls
    // SetUp, which is the moment a new limit still reaches the pool.
    FrozenServer() { query_timeout_ = std::chrono::seconds(2); }
};

// Thaws a frozen relay after `after`, or when it goes: without time limits the requests
// would wait for that, and the test fails on the time they took instead of hanging.
class ThawLater {
public:
    ThawLater(TcpProxy& proxy, std::chrono::seconds after)
        : thread_([this, &proxy, after] {
              std::unique_lock lock(mutex_);
              // The predicate covers an early finish, a spurious wake-up and a notification sent
              // before the wait began. Whether the time ran out or the test ended, the next line
              // thaws the relay.
              done_.wait_for(lock, after, [this] { return finished_; });
              proxy.set_frozen(false);
          }) {}
    // The flag changes under the mutex, so the thread cannot miss it between testing the predicate
    // and going to sleep. The join means the proxy is no longer used once this returns, so the
    // proxy only has to outlive this object.
    ~ThawLater() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // The last member, because the thread starts while the object is being built and uses the
    // mutex, the condition and the flag at once; they must exist by then.
    std::thread thread_;
};

// Counts occurrences that do not overlap. The part must not be empty, since the search would then
// never move on.
std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Two transactions take the same two rows in opposite order. Whichever the server ends as the
// deadlock's victim must lose all its writes; the test expects that to be the bulk and then sends
// it again.
TEST_F(SiteFaults, ADeadlockInsideABulkUpdateKeepsNothingAndSaysSo) {
    // Sorted the way the products are listed in the bulk, so `first` is the row the bulk writes
    // first. The old statuses are kept to compare with afterwards.
    auto rows = engine().pool()->query(
        "SELECT BRAND_NO, FML_NO, FML_STATUS FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE_FML WHERE SERIE_NO = '002' "
        "ORDER BY BRAND_NO, FML_NO",
        "");
    ASSERT_TRUE(rows.ok() && rows.value().size() >= 2);
    struct Family {
        std::string brand, fml, status;
    };
    const Family first{rows.value()[0].text(0), rows.value()[0].text(1), rows.value()[0].text(2)};
    const Family second{rows.value()[1].text(0), rows.value()[1].text(1), rows.value()[1].text(2)};
    // Each write has its own letter: X and Y come from the other writer and Z from the bulk, so a
    // wrong status at the end tells who left it.
    auto update = [](const Family& f, const char* status) {
        const std::string text = fmt::format(
            "UPDATE CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE_FML SET FML_STATUS = N'{}' WHERE BRAND_NO = N'{}' AND FML_NO = "
            "N'{}' AND SERIE_NO = N'002'",
            status, f.brand, f.fml);
        return sql::Statement{"test.family_status", text, ""};
    };
    auto status_of = [&](const Family& f) {
        return scalar(
            fmt::format("SELECT FML_STATUS FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE_FML WHERE BRAND_NO = N'{}' "
                        "AND FML_NO = N'{}' AND SERIE_NO = N'002'",
                        f.brand, f.fml));
    };

    // Another writer holds the second family; the bulk writes the first, then waits for
    // the second; the other writer then wants the first: each waits for the other.
    auto other = engine().pool();
    // Until its rollback this transaction holds the lock on the second family, and that is what
    // the bulk runs into.
    auto tx = other->begin();
    ASSERT_TRUE(tx.ok()) << tx.error().message;
    ASSERT_TRUE(tx.value().exec(update(second, "X")).ok());
    const nlohmann::json bulk = {{"status", "Z"},
                                 {"products",
                                  {{{"brand", first.brand}, {"fml", first.fml}, {"serie", "002"}},
                                   {{"brand", second.brand}, {"fml", second.fml}, {"serie", "002"}}}}};
    // Sent from another thread because the answer comes only after the deadlock is resolved, and
    // this thread has to cause it first.
    auto reply = std::async(std::launch::async, [&] {
        HeaderList headers = cookie_;
        headers.push_back({"Content-Type", "application/json"});
        return site_->client().request("POST", "/api/bulk_update_family_status", headers, bulk.dump());
    });
    // The bulk has written the first family once it waits for the second one's lock.
    for (int i = 0; i < 300 && engine().lock_waits() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Closes the circle. The bulk holds the first row and waits for the second, so this update can
    // go on only when the server ends one of the two transactions.
    auto blocked = tx.value().exec(update(first, "Y"));
    const Reply answer = reply.get();
    // A database failure in the bulk is reported in the JSON body and not by the status, so the
    // body is what has to say that nothing was saved and why.
    EXPECT_EQ(answer.status, 200);
    auto body = nlohmann::json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << answer.body;
    EXPECT_EQ(body.value("success", true), false) << answer.body;
    EXPECT_NE(body.value("message", "").find("deadlock"), std::string::npos) << answer.body;
    EXPECT_TRUE(blocked.ok()) << "the engine chose the other writer: " << blocked.error().message;
    // Undoes X and Y and releases the locks, so the reads below neither wait nor see a change that
    // was never committed.
    ASSERT_TRUE(tx.value().rollback().ok());

    EXPECT_EQ(status_of(first), first.status) << "the bulk's first write was kept";
    EXPECT_EQ(status_of(second), second.status);
    // The site goes on working.
    const Reply again = site_->client().request(
        "POST", "/api/bulk_update_family_status",
        [&] {
            HeaderList h = cookie_;
            h.push_back({"Content-Type", "application/json"});
            return h;
        }(),
        bulk.dump());
    // The very same body now succeeds, so the failed attempt left no lock or open transaction
    // behind that would stop it.
    EXPECT_EQ(again.body, "{\"success\":true}");
    EXPECT_EQ(status_of(first), "Z");
}

// An engine that drops every connection (stopped, restarting): every page with data of its
// own, and the sitemap, answer 503 with Retry-After until it is back.
TEST_F(SiteFaults, WhileTheEngineDropsEveryConnectionThePagesAreUnavailable) {
    // A few of each kind (the embedded database's suite asks every address).
    const std::vector<std::string> pages = {"/", "/product_motorcycle?part=rest", "/news", "/search?q=honda",
                                            "/sitemap.xml", "/backend_setting/main_motorcycle_fuel",
                                            "/backend_setting/main_news"};
    auto get = [&](const std::string& page) {
        return site_->client().get(page, page.starts_with("/backend_setting/") ? cookie_ : HeaderList{});
    };
    // The limit is set before the open connections are cut, so that those the pool makes in their
    // place break as well, after one byte from the server.
    proxy_->cut_after_server_bytes(1);
    proxy_->cut_all();
    for (const std::string& page : pages) {
        const Reply r = get(page);
        EXPECT_EQ(r.status, 503) << page;
        EXPECT_EQ(r.header("Retry-After"), "60") << page;
    }
    // Zero lifts the limit. Each page must then work at its first request, so the pool has to
    // replace its broken connections without help from the visitor.
    proxy_->cut_after_server_bytes(0);
    for (const std::string& page : pages) EXPECT_EQ(get(page).status, 200) << page;
}

TEST_F(SiteFaults, AnAnswerCutOffMidwayIsNeverShownInPart) {
    constexpr std::string_view kModelCard = "class=\"model-card__name\"";
    // The page with every family: the query's whole answer shown.
    constexpr std::string_view kWholeList = "/product_motorcycle?part=all";
    // Taken over an undisturbed connection, to have the full number of cards to compare with.
    const Reply whole = site_->client().get(kWholeList);
    const std::size_t cards = count_of(whole.body, kModelCard);
    // With more than 100 cards, the limit below is meant to fall inside the rows; with a tiny
    // catalogue the whole answer might pass before the cut.
    ASSERT_GT(cards, 100u);

    // Lets 32,768 bytes from the server through and then cuts, so some rows have arrived when the
    // connection breaks.
    proxy_->cut_after_server_bytes(32 * 1024);
    const Reply cut = site_->client().get(kWholeList);
    // Neither part of the catalogue nor an empty one: the page is to be asked again.
    EXPECT_EQ(cut.status, 503);
    EXPECT_EQ(cut.header("Retry-After"), "60");
    EXPECT_EQ(count_of(cut.body, kModelCard), 0u) << "a page showed part of the catalogue";

    proxy_->cut_after_server_bytes(0);
    // The same number as before the cut, so the broken answer was not kept and shown again from
    // memory.
    EXPECT_EQ(count_of(site_->client().get(kWholeList).body, kModelCard), cards);
    EXPECT_EQ(site_->client().get("/api/branches?pr_code=13").status, 200);
}

TEST_F(FrozenServer, ReadyzAsksBothDatabasesAndAnswersAtOnceWhileRequestsFailWithinTheTimeLimit) {
    using Clock = std::chrono::steady_clock;
    const std::vector<std::string> targets = {"/", "/product_motorcycle", "/news", "/api/branches?pr_code=13"};
    // All targets must work before the freeze, or a failure later on could have another cause.
    for (const std::string& target : targets) ASSERT_EQ(site_->client().get(target).status, 200) << target;

    // /readyz reads a table of each database the pages read, and one answer serves every
    // probe for about a second: a burst of probes costs a question or two, not one each.
    Client client = site_->client();
    ASSERT_EQ(client.get("/readyz").status, 200);
    // Forgets what the site has sent so far, so only questions from the burst onwards are counted.
    proxy_->clear_client_bytes();
    const auto burst = Clock::now();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(client.get("/readyz").body, "ready\n");
    // A quick burst could be served entirely by the answer from before it. The pause lasts longer
    // than that answer holds, so a fresh question has time to go out before the bytes are read.
    std::this_thread::sleep_for(operations::kReadyRefresh + std::chrono::milliseconds(200));
    // Cut to whole seconds, which the upper bound allows for: a burst with its pause of 1.7 s
    // counts as 1 and permits 3 questions per table, far from the 300 probes sent.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - burst).count();
    const std::string sent = proxy_->client_bytes();
    for (const char* probe : {"SELECT TOP 1 BRAND_NO FROM TARVODB.dbo.PRODUCT_PRODUCTDATA",
                              "SELECT TOP 1 PRODUCT_TECHNAME FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE"}) {
        // SQL Server's protocol carries statement text as UTF-16LE, so searching the bytes for the
        // plain text would find nothing.
        const std::size_t asked = count_of(sent, utf16le(probe));
        EXPECT_GE(asked, 1u) << "the probe does not read " << probe;
        EXPECT_LE(asked, static_cast<std::size_t>(seconds) + 2) << "300 probes in " << seconds << " s";
    }

    proxy_->set_frozen(true);  // the server takes the bytes and answers nothing, as under SIGSTOP
    // Declared before the futures and so destroyed after them. Futures from std::async wait for
    // their tasks when they are destroyed, and the timer sees to it that this wait ends.
    ThawLater thaw(*proxy_, std::chrono::seconds(25));
    // More requests than workers, all at once: every worker waits on the database.
    struct Answer {
        Reply reply;
        Clock::duration took;
    };
    std::vector<std::future<Answer>> answers;
    // With four targets, 40 requests make ten of each. The index gives the target here and again
    // when the answers are read.
    for (int i = 0; i < 40; ++i) {
        const std::string target = targets[i % targets.size()];
        answers.push_back(std::async(std::launch::async, [this, target] {
            // Measured inside the task, so the time an answer lies ready before the loop below
            // collects it does not count.
            const auto started = Clock::now();
            Reply reply = site_->client().get(target);
            return Answer{std::move(reply), Clock::now() - started};
        }));
    }
    // While they wait, /readyz answers at once, and says "not ready" once its own question
    // has been out for longer than its deadline.
    const auto frozen = Clock::now();
    int ready_status = 0;
    // Asks about five times a second for at most 6 s. Each probe is timed by itself, since it must
    // come back promptly whether it still says ready or already 503.
    while (ready_status != 503 && Clock::now() - frozen < std::chrono::seconds(6)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto asked = Clock::now();
        ready_status = site_->client().get("/readyz").status;
        EXPECT_LT(Clock::now() - asked, operations::kReadyDeadline) << "/readyz waited";
    }
    EXPECT_EQ(ready_status, 503);
    // The last good answer may hold for one refresh period, and the question after it has to
    // outlast its deadline before the status turns; a second is allowed for the polling.
    EXPECT_LT(Clock::now() - frozen, operations::kReadyRefresh + operations::kReadyDeadline + std::chrono::seconds(1));

    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Answer answer = answers[i].get();
        const std::string& target = targets[i % targets.size()];
        // An empty error means an HTTP answer arrived at all, so the server kept its connections
        // and did not just drop the callers it could not serve.
        EXPECT_TRUE(answer.reply.error.empty()) << target << ": " << answer.reply.error;
        // A statement gets 2 s; a caller that came later waits its turn for a worker, and
        // one of them tries to connect again (another 2 s at most). Without time limits
        // every one of them waits for the relay to thaw (25 s).
        EXPECT_LT(answer.took, std::chrono::seconds(8)) << target;
        // Only the branch list has its status checked here; for the other pages the time and the
        // arrival of an answer are what count.
        if (target.starts_with("/api/branches")) {
            EXPECT_EQ(answer.reply.status, 500) << "the branch list's answer to a database failure";
        }
    }

    // Thaws well before the timer does. When ThawLater does the same at the end of the test, the
    // relay is already running.
    proxy_->set_frozen(false);
    int status = 0;
    // Readiness may lag behind the thaw, since an answer is held for a while, so up to 40 tries
    // with 100 ms between them are allowed, about 4 s.
    for (int i = 0; i < 40 && status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = site_->client().get("/readyz").status;
    }
    EXPECT_EQ(status, 200) << "not ready again once the server answers";
    // Waits out the pool's pause between attempts to connect, so the last request is not turned
    // away merely because the pool is still holding off.
    std::this_thread::sleep_for(sql::limits::kReconnectPause);
    EXPECT_NE(site_->client().get("/api/branches?pr_code=13").body, "Database error\n");
}

}  // namespace
}  // namespace sqlserver_suites
