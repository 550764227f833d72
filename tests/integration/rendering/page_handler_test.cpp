// The page handler on the fixture site through real HTTP: which paths are pages, the gate,
// the data every page gets, providers, template failures and the file fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "log/log.hpp"
#include "rendering/renderer.hpp"
#include "site_fixture.hpp"
#include "templates/to_value.hpp"

using namespace testing_support;

namespace {

// What templates/footer.html's "common" prints on 5 January 2024 for a user.
std::string common(const std::string& page, const std::string& user = "||") {
    // The date carries the Buddhist year, 2024 + 543 = 2567, while the year key stays Gregorian.
    // The user is id, user name and full name joined by bars, so nobody logged in prints as "||".
    return "page=" + page + "\ndate=5 มกราคม 2567\nyear=2024\nuser=" + user;
}

// The whole body expected of the home page, compared byte for byte. The menus come in as the
// template prints them, one "[Name|Logo]" after another, and own is the text of the page's own
// provider key, Greeting.
std::string home_page(const std::string& user = "||", const std::string& brands = "", const std::string& ev = "",
                      const std::string& own = "") {
    return "<head>\n" + common("index", user) + "\nbrands=" + brands + "\nev=" + ev + "\nown=" + own +
           "\n<footer>\n";
}

// Each test calls start() itself, after any change to files, database or providers that has to be
// in place beforehand. The last test never starts the server and calls the handler directly.
class PageHandlerTest : public ::testing::Test {
protected:
    // Sets the clock to the day that common() has written out, then mounts the handler under "/"
    // so that pages, files and unknown addresses all reach it. A test that needs another day sets
    // the clock again afterwards.
    void start() {
        site_.set_clock(TestSite::local_time(2024, 1, 5, 9, 30));
        site_.router().prefix("/", rendering::page_handler(site_.app(), site_.files(), providers_));
        site_.start();
    }
    Reply get(const std::string& target, const HeaderList& headers = {}) { return site_.client().get(target, headers); }

    // Replaces the file or makes a new one; its folder must exist already, since a stream creates
    // none. Binary mode keeps the bytes as given, and the temporary stream closes at the end of
    // the statement, so the next request reads the complete file.
    void write_file(const std::string& relative, const std::string& content) {
        std::ofstream(site_.site() / relative, std::ios::binary) << content;
    }

    TestSite site_{"tests/fixtures/page_site"};
    rendering::Providers providers_;
};

TEST_F(PageHandlerTest, HomePageUnderEveryNameWithCommonKeys) {
    start();
    logging::Capture log;
    for (const char* path : {"/", "/index", "/index.html"}) {
        Reply r = get(path);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8") << path;
        EXPECT_EQ(r.body, home_page()) << path;
    }
    // No brand rows were inserted, so both menus are empty. That is an ordinary result and must
    // not be logged as an error.
    EXPECT_TRUE(log.contains("📂 Delivering 0 brands and 0 EV brands to page: index"));
    EXPECT_FALSE(log.contains("❌"));
}

TEST_F(PageHandlerTest, HeadOfAPageSendsTheLengthWithoutTheBody) {
    start();
    Reply r = site_.client().request("HEAD", "/");
    EXPECT_EQ(r.status, 200);
    // The length counts bytes, not letters: the six Thai letters of the month alone take 18 bytes
    // in UTF-8. std::string::size() counts the same way.
    EXPECT_EQ(r.header("Content-Length"), std::to_string(home_page().size()));
    EXPECT_EQ(r.body, "");
}

TEST_F(PageHandlerTest, HeadAnswersCarryNoBodyWhateverTheOutcome) {
    start();
    // A raw connection shows the bytes as they arrive. The five requests are sent before anything
    // is read, so their answers stand one behind the other in a single text.
    RawConnection connection(site_.port());
    // One connection: a body after any of these heads would be read as the next response.
    for (const char* path : {"/nothing", "/backend_setting/main", "/images", "/index"}) {
        ASSERT_TRUE(connection.send(std::string("HEAD ") + path + " HTTP/1.1\r\nHost: test\r\n\r\n"));
    }
    // The closing request makes the server end the connection, which lets read_all() finish. Being
    // a GET, it is also the one answer here that has a body.
    ASSERT_TRUE(connection.send("GET /new.models/list HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n"));
    std::string all = connection.read_all();
    // Each head must be followed at once by the next response's status line.
    std::vector<std::string> statuses;
    std::size_t at = 0;
    // Walks from head to head: nine characters of protocol, three of status, then on past the
    // blank line. A body after a HEAD answer would leave the position on that body instead of a
    // status line, so the loop would stop and the list come out short.
    for (int i = 0; i < 5 && all.compare(at, 9, "HTTP/1.1 ") == 0; ++i) {
        statuses.push_back(all.substr(at + 9, 3));
        std::size_t end = all.find("\r\n\r\n", at);
        ASSERT_NE(end, std::string::npos) << all;
        at = end + 4;
    }
    // In order: no such page, the gate's redirect, a folder address without its slash, a page, and
    // the final GET.
    EXPECT_EQ(statuses, (std::vector<std::string>{"404", "303", "301", "200", "200"})) << all;
    EXPECT_TRUE(all.ends_with("list of new models\n" + common("list") + "\n")) << all;
}

TEST_F(PageHandlerTest, UserOfTheSessionOnPublicAndBackOfficePages) {
    start();
    struct Case {
        HeaderList cookie;
        std::string user;
    } cases[] = {
        {site_.logged_in("E001", "somchai", "สมชาย ใจดี"), "E001|somchai|สมชาย ใจดี"},
        {site_.with_session({{{"user_id", "E002"}}}), "E002||"},
        {site_.with_session({{{"user_name", "somchai"}, {"full_name", "x"}}}), "||"},  // no user_id: nobody
        {{{"Cookie", "tarvo-session=forged.value"}}, "||"},
        {{}, "||"},
    };
    // The login page must open without a session, because the gate sends visitors there. Both
    // pages print the same user, so the session is read in the same way on either side of the
    // gate.
    for (const auto& c : cases) {
        EXPECT_EQ(get("/", c.cookie).body, home_page(c.user)) << c.user;
        Reply login = get("/backend_setting/index.html", c.cookie);
        EXPECT_EQ(login.status, 200);
        EXPECT_EQ(login.body, "<backend_head>login\n" + common("index", c.user) + "\n<backend_js>\n") << c.user;
    }
}

TEST_F(PageHandlerTest, GateRedirectsBeforeThePageFileIsLookedFor) {
    start();
    logging::Capture log;
    // main_news.html is not in the fixture: without a session the gate answers anyway.
    Reply r = get("/backend_setting/main_news");
    // A lookup of the missing file would have given 404; 303 proves that the gate came first.
    EXPECT_EQ(r.status, 303);
    // The address asked for travels in next with its slashes escaped as %2F, so it stays a single
    // query value.
    EXPECT_EQ(r.header("Location"), "/backend_setting/index.html?next=%2Fbackend_setting%2Fmain_news");
    EXPECT_TRUE(log.contains(
        "🔒 Unauthorized access: No session found for path: /backend_setting/main_news (Session Values: map[])"));
    // The line about delivered brands belongs to rendering a page, and a visitor turned away at
    // the gate must not get that far.
    EXPECT_FALSE(log.contains("📂"));

    Reply in = get("/backend_setting/main_news", site_.logged_in());
    EXPECT_EQ(in.status, 404);
    EXPECT_EQ(in.body, "404 page not found\n");
    EXPECT_TRUE(log.contains("🔓 Authorized access: User E001 for path: /backend_setting/main_news"));
}

TEST_F(PageHandlerTest, FolderAddressRendersItsIndexPageBehindTheGate) {
    start();
    Reply out = get("/backend_setting/");
    EXPECT_EQ(out.status, 303);
    // No next here, unlike the other redirects: the folder's own page is the login page, so there
    // is nothing else to return to. The folder address is gated although index.html, which renders
    // the same page, is open.
    EXPECT_EQ(out.header("Location"), "/backend_setting/index.html");

    Reply in = get("/backend_setting/", site_.logged_in());
    EXPECT_EQ(in.status, 200);
    EXPECT_EQ(in.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(in.body, "<backend_head>login\n" + common("index", "E001|somchai|สมชาย ใจดี") + "\n<backend_js>\n");
}

TEST_F(PageHandlerTest, BackOfficePageWithoutProviderRendersTheCommonKeys) {
    start();
    EXPECT_EQ(get("/backend_setting/main.html").status, 303);
    // The ending is optional: both addresses give the same page, and CurrentPage is the last part
    // of the path without ".html", here "main" and not "backend_setting/main".
    for (const char* path : {"/backend_setting/main.html", "/backend_setting/main"}) {
        Reply r = get(path, site_.logged_in());
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.body, "<backend_header><backend_menu>\n" + common("main", "E001|somchai|สมชาย ใจดี") +
                              "\n<datatable_code><backend_footer>\n")
            << path;
    }
}

TEST_F(PageHandlerTest, StyleSheetsOfTheBackOfficeAreOpenOtherFilesAreGated) {
    start();
    // Asked without a cookie: a style sheet below the gated folder has to load for visitors who
    // have no session yet.
    Reply css = get("/backend_setting/css/x.css");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.header("Content-Type"), "text/css; charset=utf-8");
    EXPECT_EQ(css.body, "body { color: black; }\n");

    Reply pdf = get("/backend_setting/report.pdf");
    EXPECT_EQ(pdf.status, 303);
    EXPECT_EQ(pdf.header("Location"), "/backend_setting/index.html?next=%2Fbackend_setting%2Freport.pdf");
    Reply pdf_in = get("/backend_setting/report.pdf", site_.logged_in());
    EXPECT_EQ(pdf_in.status, 200);
    EXPECT_EQ(pdf_in.header("Content-Type"), "application/pdf");
    EXPECT_EQ(pdf_in.body, "%PDF-1.4 test report\n");

    // The back office's own templates are files like any other, behind the gate.
    EXPECT_EQ(get("/backend_setting/templates/backend_js.html").status, 303);
}

TEST_F(PageHandlerTest, MissingSharedTemplateFailsEveryPageButNotFiles) {
    // The page templates use pieces from this file, so without it no page can be put together, on
    // either side of the gate.
    std::filesystem::remove(site_.site() / "templates/footer.html");
    start();
    logging::Capture log;
    for (const char* path : {"/", "/backend_setting/index.html", "/new.models/list"}) {
        Reply r = get(path);
        EXPECT_EQ(r.status, 500) << path;
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8") << path;
        EXPECT_NE(r.body.find("templates/footer.html"), std::string::npos) << r.body;
        // The body is the error message plus a newline, and the log has the message without it, so
        // the last character is cut off before the search.
        EXPECT_TRUE(log.contains("Error parsing templates: " + r.body.substr(0, r.body.size() - 1))) << r.body;
    }
    Reply main = get("/backend_setting/main", site_.logged_in());
    EXPECT_EQ(main.status, 500);
    EXPECT_NE(main.body.find("templates/footer.html"), std::string::npos);

    // Plain files go out without the template set, so a broken template must not take style sheets
    // and images down with it.
    EXPECT_EQ(get("/backend_setting/css/x.css").status, 200);
    Reply png = get("/images/pixel.png");
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.header("Content-Type"), "image/png");
    EXPECT_EQ(png.body.size(), std::filesystem::file_size(site_.site() / "images/pixel.png"));
}

// Parsed templates may be kept between views, but never past a change of their files.
TEST_F(PageHandlerTest, EditedOrRemovedTemplateTakesEffectOnTheNextView) {
    start();
    EXPECT_EQ(get("/").body, home_page());
    // Same size, so only the content tells the difference.
    write_file("templates/head_links.html", "{{define \"head_links\"}}<HEAD>{{end}}");
    // Seven characters are the six of "<HEAD>" and the newline after it. A cache that compared
    // sizes alone would still show the old "<head>" here.
    EXPECT_EQ(get("/").body.substr(0, 7), "<HEAD>\n");
    write_file("index.html", "index was rewritten {{.CurrentPage}}");
    EXPECT_EQ(get("/").body, "index was rewritten index");

    // The home page, as just rewritten, uses no shared template at all, yet it fails when this
    // back office one is gone: the shared set is loaded as a whole for whichever page is asked.
    std::filesystem::remove(site_.site() / "backend_setting/templates/backend_js.html");
    Reply r = get("/");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "open backend_setting/templates/backend_js.html: no such file or directory\n");
    // An empty file is enough to recover. The file has to exist and parse, and the home page never
    // calls what it used to define.
    write_file("backend_setting/templates/backend_js.html", "");
    EXPECT_EQ(get("/").status, 200);
}

TEST_F(PageHandlerTest, TemplateSyntaxErrorNamesFileAndLine) {
    write_file("templates/head_links.html", "{{define \"head_links\"}}\n{{if}}{{end}}");
    start();
    Reply r = get("/");
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.body.find("head_links.html:2"), std::string::npos) << r.body;
}

TEST_F(PageHandlerTest, ExecutionFailureKeepsThePartialPage) {
    start();
    logging::Capture log;
    Reply r = get("/broken");
    // Unlike a parse error, which answers 500, a failure during execution keeps the output written
    // so far and its status 200. The log is where the failure can be seen.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(r.body, "before ");
    EXPECT_TRUE(log.contains("Error executing template: broken.html:1:")) << log.joined();
}

TEST_F(PageHandlerTest, ProviderKeysReachTheTemplate) {
    std::vector<std::string> asked;
    // The provider is registered under the page's name and is handed that name, so a request for
    // "/" arrives here as "index".
    providers_.add("index", [&asked](const web::App&, std::string_view page) -> rendering::PageResult {
        asked.emplace_back(page);
        // A provider key named like a common key does not replace the common value.
        return rendering::PageData{{"Greeting", tmpl::to_value("สวัสดี <b>")}, {"CurrentPage", tmpl::to_value("x")}};
    });
    providers_.add("new.models/list", [](const web::App&, std::string_view) -> rendering::PageResult { return {}; });
    start();
    // The provider's text is escaped like other values, so "<b>" arrives as "&lt;b&gt;". The page
    // line still says "index" although the provider offered "x" for CurrentPage.
    EXPECT_EQ(get("/").body, home_page("||", "", "", "สวัสดี &lt;b&gt;"));
    EXPECT_EQ(asked, std::vector<std::string>{"index"});
    // A provider with nothing to give: the common keys only.
    Reply list = get("/new.models/list");
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, "list of new models\n" + common("list") + "\n");
    // Another page does not run the home page's provider.
    get("/backend_setting/index.html");
    // The login page also prints "index" as its CurrentPage, but providers are looked up by the
    // whole path, so the count stays at one.
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(PageHandlerTest, NavbarMenusOnEveryPage) {
    // Series 002 fills the fuel menu and 039 the electric one. HONDA's trailing blank is trimmed,
    // SYM is an excluded code and the nameless row is left out, so four fuel rows give two brands.
    site_.db().run(
        "INSERT INTO TARVODB.product_basebrand (BRAND_NO, BRAND_NAME, SERIE_NO) VALUES "
        "('YAM', 'YAMAHA', '002'), ('HON', 'HONDA ', '002'), ('SYM', 'SYM', '002'), ('NUL', NULL, '002'),"
        "('YAD', 'YADEA', '039'), ('TLG', 'TAILG', '039')");
    site_.db().run(
        "INSERT INTO TARVODB.PRODUCT_PRODUCTDATA (BRAND_NO, SERIE_NO, STD_SALEPRICE) VALUES "
        "('TLG', '039', 30000), ('YAD', '039', 45000)");
    start();
    logging::Capture log;
    Reply r = get("/");
    // The fuel menu is alphabetical, so HONDA comes first though it was inserted second. The
    // electric menu goes by the lowest price: TAILG at 30000 before YADEA at 45000.
    EXPECT_EQ(r.body, home_page("||",
                                "[HONDA|images/logo_brand/Logo Honda.png][YAMAHA|images/logo_brand/LOGO YAMAHA.png]",
                                "[TAILG|images/logo_brand/tailg_logo-removebg-preview.webp]"
                                "[YADEA|images/logo_brand/Yadea_Logo.svg.png]"));
    EXPECT_TRUE(log.contains("📂 Delivering 2 brands and 2 EV brands to page: index"));
}

TEST_F(PageHandlerTest, NavbarFailureStillRendersWithEmptyMenus) {
    // There is no column list, so the values must match the table's columns in number and order.
    site_.db().run("INSERT INTO TARVODB.product_basebrand VALUES ('YAM', 'YAMAHA', '002')");
    // The fuel menu reads the brand table alone, so losing the product table breaks just the
    // electric menu. The two queries fail independently and the page still renders.
    site_.db().run("DROP TABLE TARVODB.PRODUCT_PRODUCTDATA");
    start();
    logging::Capture log;
    Reply r = get("/");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, home_page("||", "[YAMAHA|images/logo_brand/LOGO YAMAHA.png]", ""));
    EXPECT_TRUE(log.contains("❌ Error fetching navbar EV brands: ")) << log.joined();
    EXPECT_FALSE(log.contains("❌ Error fetching navbar brands: "));
    EXPECT_TRUE(log.contains("📂 Delivering 1 brands and 0 EV brands to page: index"));

    site_.db().run("DROP TABLE TARVODB.product_basebrand");
    // Without this, the electric menu's error from the first request would satisfy the check for
    // the second.
    log.clear();
    r = get("/backend_setting/main", site_.logged_in());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(log.contains("❌ Error fetching navbar brands: ")) << log.joined();
    EXPECT_TRUE(log.contains("❌ Error fetching navbar EV brands: "));
    // The log names the page by its whole path, whereas the template's CurrentPage would be
    // "main".
    EXPECT_TRUE(log.contains("📂 Delivering 0 brands and 0 EV brands to page: backend_setting/main"));
}

TEST_F(PageHandlerTest, DateIsThaiAndYearGregorian) {
    start();
    // The clock is moved while the server runs, so the date must be worked out for each view. One
    // second separates the two moments, and both years have to change together: 2567 to 2568 and
    // 2024 to 2025.
    site_.set_clock(TestSite::local_time(2024, 12, 31, 23, 59, 59));
    EXPECT_NE(get("/").body.find("date=31 ธันวาคม 2567\nyear=2024\n"), std::string::npos);
    site_.set_clock(TestSite::local_time(2025, 1, 1, 0, 0, 0));
    EXPECT_NE(get("/").body.find("date=1 มกราคม 2568\nyear=2025\n"), std::string::npos);
}

TEST_F(PageHandlerTest, FileFallback) {
    start();
    struct Case {
        const char* path;
        int status;
        const char* content_type;
        const char* body;  // nullptr: not compared
    } cases[] = {
        {"/nothing", 404, "text/plain; charset=utf-8", "404 page not found\n"},
        {"/api/no_such_endpoint", 404, "text/plain; charset=utf-8", "404 page not found\n"},
        {"/page.htm", 200, "text/html; charset=utf-8", "raw {{.CurrentPage}}\n"},  // served, not rendered
        {"/index.HTML", 404, "text/plain; charset=utf-8", "404 page not found\n"},
        // The shared templates are pieces of pages, neither pages nor files to fetch.
        {"/templates/navbar.html", 404, "text/plain; charset=utf-8", "404 page not found\n"},
        {"/README.md", 200, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Reply r = get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.content_type) {
            EXPECT_EQ(r.header("Content-Type"), c.content_type) << c.path;
        }
        // The null has to be kept away from the comparison, since comparing a std::string with a
        // null pointer is undefined.
        if (c.body) {
            EXPECT_EQ(r.body, c.body) << c.path;
        }
    }

    // The folder has no index.html, so its address with the slash lists the files.
    Reply listing = get("/images/");
    EXPECT_EQ(listing.status, 200);
    EXPECT_EQ(listing.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(listing.body.find("pixel.png"), std::string::npos) << listing.body;

    Reply folder = get("/images");
    EXPECT_EQ(folder.status, 301);
    // The address is relative: seen from "/images" it leads to "/images/". Likewise "./" seen from
    // "/images/index.html" leads to the folder, and that redirect comes although no such file
    // exists there.
    EXPECT_EQ(folder.header("Location"), "images/");
    Reply index = get("/images/index.html");
    EXPECT_EQ(index.status, 301);
    EXPECT_EQ(index.header("Location"), "./");

    // The dot in the folder's name must not be taken for a file ending; the last part, "list", has
    // none, so this is a page.
    Reply page = get("/new.models/list");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "list of new models\n" + common("list") + "\n");
}

TEST_F(PageHandlerTest, SiteNotFoundPageAnswersPublicPageAddressesOnly) {
    start();
    // Written after the start, so the handler has to look for the file when an address is not
    // found. Without it the same addresses get the plain text, as the file fallback test shows.
    write_file("404.html", "not found on {{.CurrentPage}}, year {{.CurrentYear}}\n");
    struct Case {
        const char* path;
        HeaderList cookie;
        bool site_page;  // the site's page rather than the plain answer
    } cases[] = {
        {"/nothing", {}, true},
        {"/no/such/page.html", {}, true},
        {"/404", {}, true},
        {"/images/none.png", {}, false},
        {"/api/no_such_endpoint", {}, false},
        {"/backend_setting/no_such_page", site_.logged_in(), false},
    };
    for (const auto& c : cases) {
        Reply r = get(c.path, c.cookie);
        EXPECT_EQ(r.status, 404) << c.path;
        if (c.site_page) {
            EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8") << c.path;
            // CurrentPage is "404" whatever address was asked. The page's own address, "/404",
            // answers with status 404 too, although its file exists.
            EXPECT_EQ(r.body, "not found on 404, year 2024\n") << c.path;
        } else {
            EXPECT_EQ(r.body, "404 page not found\n") << c.path;
        }
    }
    // Found pages and files are untouched.
    EXPECT_EQ(get("/").status, 200);
    EXPECT_EQ(get("/page.htm").status, 200);
}

TEST_F(PageHandlerTest, PagesBelowAPageComeFromOneFileWithTheirProvidersData) {
    std::vector<std::string> asked;
    // A family joins a parent page name, the one file that renders its members, and a provider
    // that gets the rest of the path. Its three outcomes become the statuses 404, 503 and 200.
    providers_.add_family({"cars", "car.html", [&](const web::App&, std::string_view rest) {
                               // The rest is a view, so it is copied into a string that outlives
                               // the call.
                               asked.emplace_back(rest);
                               if (rest == "none") return rendering::MemberPage::not_found();
                               if (rest == "unreadable") return rendering::MemberPage::cannot_read();
                               return rendering::MemberPage::found({{"Name", tmpl::to_value(std::string(rest))}});
                           }});
    start();
    write_file("car.html", "car {{.Name}} below {{.CurrentPage}}\n");
    write_file("404.html", "not found on {{.CurrentPage}}\n");

    // The rest is decoded before the provider sees it: "HON/AB%20CD%2F2" becomes "HON/AB CD/2",
    // where an escaped slash looks like any other. CurrentPage is the parent, "cars", and not the
    // member.
    Reply car = get("/cars/HON/AB%20CD%2F2");
    EXPECT_EQ(car.status, 200);
    EXPECT_EQ(car.body, "car HON/AB CD/2 below cars\n");
    Reply none = get("/cars/none");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.body, "not found on 404\n");
    // Data that cannot be read now is no "not found": the visitor (or search engine) is
    // told to come back.
    Reply unreadable = get("/cars/unreadable");
    EXPECT_EQ(unreadable.status, 503);
    EXPECT_EQ(unreadable.header("Retry-After"), "60");
    EXPECT_NE(unreadable.body.find("กรุณาลองใหม่"), std::string::npos);
    // The parent itself, and its folder address, are not members.
    EXPECT_EQ(get("/cars/").status, 404);
    EXPECT_EQ(get("/carsHON").status, 404);
    // Neither "/cars/", whose rest is empty, nor "/carsHON", which merely begins with the same
    // letters, may reach the provider.
    EXPECT_EQ(asked, (std::vector<std::string>{"HON/AB CD/2", "none", "unreadable"}));

    // Without the page file, the addresses are plain paths again (here: no such file).
    std::filesystem::remove(site_.site() / "car.html");
    EXPECT_EQ(get("/cars/HON/X").status, 404);
    // Still three: with the page file gone, the provider is not even asked.
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(PageHandlerTest, FileFallbackAnswersHeadRangesAndConditions) {
    start();
    Reply head = site_.client().request("HEAD", "/page.htm");
    EXPECT_EQ(head.status, 200);
    // The 21 bytes are the raw file, "raw ", the 16 characters of the unrendered action and a
    // newline. Rendering it would give another length.
    EXPECT_EQ(head.header("Content-Length"), "21");
    EXPECT_EQ(head.body, "");

    Reply full = get("/page.htm");
    std::string etag = full.header("ETag");
    // Stops here on an empty tag, because the conditional request below would then test nothing.
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(get("/page.htm", {{"If-None-Match", etag}}).status, 304);
    EXPECT_EQ(get("/page.htm", {{"If-Modified-Since", full.header("Last-Modified")}}).status, 304);

    // Both ends of a range are included, so 0-2 is three bytes.
    Reply part = get("/page.htm", {{"Range", "bytes=0-2"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, "raw");
}

// The router never passes such paths on; called directly, the handler still refuses them.
TEST_F(PageHandlerTest, PathsLeavingTheSiteFolderAreRefused) {
    auto handler = rendering::page_handler(site_.app(), site_.files(), providers_);
    // A path is refused for its form, not for where it ends: "/a/../index.html" would stay inside
    // the site and still gets 400. The last case holds a single backslash, which has to count as a
    // separator for its ".." to be noticed.
    for (const char* path : {"/a/../index.html", "/../outside", "//etc/passwd", "/x/..\\index"}) {
        http::Request request;
        request.method = "GET";
        // All three forms of the address are filled in alike, so the result does not depend on
        // which of them the handler reads.
        request.path = path;
        request.raw_path = path;
        request.target = path;
        http::Response response;
        handler(request, response);
        EXPECT_EQ(response.status, 400) << path;
        EXPECT_EQ(response.body, "invalid URL path\n") << path;
    }
}

}  // namespace
