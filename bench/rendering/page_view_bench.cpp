// What one page view costs, piece by piece: parsing the ten template files (or reusing a
// kept set), executing the parsed set, the two navbar queries, and the whole handler
// in-process.
//
//   TARVO_BENCH_SITE=/path/to/site ./build/bin/rendering_bench
//
// The site folder defaults to site/ of the repository (the deployment's own templates),
// or tests/fixtures/page_site when that is missing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "web/app.hpp"
#include "staff/session.hpp"
#include "http/static_files.hpp"
#include "log/log.hpp"
#include "rendering/navbar.hpp"
#include "rendering/renderer.hpp"
#include "rendering/template_sets.hpp"
#include "support/sql_fixture.hpp"
#include "templates/set.hpp"

namespace {

// A folder named in the environment wins and is not checked. The other two paths are relative, so
// they depend on the directory the program is started from.
std::filesystem::path bench_site() {
    if (const char* site = std::getenv("TARVO_BENCH_SITE")) return site;
    if (std::filesystem::exists("site/templates/navbar.html")) return "site";
    return "tests/fixtures/page_site";
}

// A menu-sized catalogue: 20 fuel brands and 6 electric brands with 30 models each.
void fill_brands(const sql::testing::Databases& db) {
    std::string brands = "INSERT INTO TARVODB.product_basebrand (BRAND_NO, BRAND_NAME, SERIE_NO) VALUES ";
    std::string products = "INSERT INTO TARVODB.PRODUCT_PRODUCTDATA (BRAND_NO, SERIE_NO, STD_SALEPRICE) VALUES ";
    // Brands 0 to 19 get series 002 and 20 to 25 get 039. Rows are collected into two multi-row
    // INSERTs, 26 brands and 26 * 30 = 780 products, so filling takes two statements.
    for (int b = 0; b < 26; ++b) {
        bool ev = b >= 20;
        if (b) brands += ",";
        brands += fmt::format("('B{:02}', 'BRAND {:02}  ', '{}')", b, b, ev ? "039" : "002");
        for (int m = 0; m < 30; ++m) {
            // Only the very first product goes without a comma. Testing m alone would drop the one
            // between the last model of a brand and the first of the next.
            if (b || m) products += ",";
            // No two prices are equal, because b stays below the step of 1000: brand 3, model 2
            // costs 20000 + 2000 + 3 = 22003.
            products += fmt::format("('B{:02}', '{}', {})", b, ev ? "039" : "002", 20000 + 1000 * m + b);
        }
    }
    db.run(brands);
    db.run(products);
}

// The app holds a plain pointer to the sessions member beside it, so a copied or moved Fixture
// would point into the old one. Members are destroyed in reverse order, so app goes before the
// sessions and databases it uses.
struct Fixture {
    Fixture() : sessions("bench-session-key-0123456") {
        fill_brands(db);
        app.site = bench_site();
        app.db = db.pool();
        app.sessions = &sessions;
    }
    sql::testing::Databases db;
    staff::SessionStore sessions;
    web::App app;
};

Fixture& fixture() {
    // Built on the first call and then shared. Benchmarks call it ahead of their timed loop, so
    // the filling is not measured, and a run filtered to template parsing creates no database.
    static Fixture f;
    return f;
}

// The file server whose fingerprints the "asset" function gives.
const http::StaticFiles& bench_files() {
    static http::StaticFiles files;
    return files;
}

// The log goes to standard error; a capture keeps it out of the measurement's output.
struct QuietLog {
    // Captures for as long as the object lives, so a benchmark needs a named local; a temporary
    // would end the capture at once.
    logging::Capture capture;
};

// The file list and the functions are prepared outside the loop, leaving the reading and parsing
// of the files to be timed.
void BM_ParseTemplateSet(benchmark::State& state) {
    auto files = rendering::template_files("index.html");
    auto functions = rendering::page_functions(bench_files(), bench_site());
    for (auto _ : state) {
        auto parsed = tmpl::Set::parse_files(bench_site(), files, functions);
        if (!parsed.ok()) state.SkipWithError(parsed.error.c_str());
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseTemplateSet)->Unit(benchmark::kMicrosecond);

// A view of unchanged templates: the files are read and compared, not parsed.
void BM_KeptTemplateSet(benchmark::State& state) {
    auto files = rendering::template_files("index.html");
    // Has to outlive the iterations, since it holds the kept set. The first get has nothing to
    // reuse and parses, a cost that is spread over the iterations.
    rendering::TemplateSets sets(rendering::page_functions(bench_files(), bench_site()));
    for (auto _ : state) {
        auto parsed = sets.get(bench_site(), files);
        if (!parsed.ok()) state.SkipWithError(parsed.error.c_str());
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_KeptTemplateSet)->Unit(benchmark::kMicrosecond);

// The reading alone, to set against the two benchmarks above: what they take beyond this is
// parsing in one and comparing in the other.
void BM_ReadTemplateFiles(benchmark::State& state) {
    auto files = rendering::template_files("index.html");
    for (auto _ : state) benchmark::DoNotOptimize(tmpl::load_files(bench_site(), files));
}
BENCHMARK(BM_ReadTemplateFiles)->Unit(benchmark::kMicrosecond);

void BM_NavbarQueries(benchmark::State& state) {
    Fixture& f = fixture();
    QuietLog quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rendering::get_navbar_brands(*f.app.db));
        benchmark::DoNotOptimize(rendering::get_navbar_ev_brands(*f.app.db));
    }
}
BENCHMARK(BM_NavbarQueries)->Unit(benchmark::kMicrosecond);

void BM_ExecuteParsedSet(benchmark::State& state) {
    Fixture& f = fixture();
    QuietLog quiet;
    auto parsed = tmpl::Set::parse_files(bench_site(), rendering::template_files("index.html"),
                                         rendering::page_functions(bench_files(), bench_site()));
    // Returns before the loop starts, as there is no set to execute.
    if (!parsed.ok()) return state.SkipWithError(parsed.error.c_str());
    rendering::PageData data{
        {"NavbarBrands", tmpl::to_value(rendering::get_navbar_brands(*f.app.db).value())},
        {"NavbarEVBrands", tmpl::to_value(rendering::get_navbar_ev_brands(*f.app.db).value())},
        {"CurrentDate", tmpl::to_value("5 มกราคม 2567")},
        {"User", tmpl::to_value(rendering::UserInfo{})},
        {"CurrentYear", tmpl::to_value(2024)},
        {"CurrentPage", tmpl::to_value("index")},
    };
    tmpl::Value value = tmpl::Value::map(std::move(data));
    for (auto _ : state) {
        // A new string for each iteration keeps pages from piling up in one buffer, and includes
        // the growth of the buffer in the time, as for a real page.
        std::string page;
        auto status = parsed.set->execute(page, value);
        if (!status.ok()) state.SkipWithError(status.error.c_str());
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ExecuteParsedSet)->Unit(benchmark::kMicrosecond);

void BM_PageView(benchmark::State& state) {
    Fixture& f = fixture();
    QuietLog quiet;
    http::StaticFiles files;
    rendering::Providers providers;
    auto handler = rendering::page_handler(f.app, files, providers);
    http::Request home_request;
    home_request.method = "GET";
    // No request line is parsed here, so the three forms of the path are filled in by hand.
    home_request.target = home_request.path = home_request.raw_path = std::string(1, '/');
    for (auto _ : state) {
        // The handler takes the request by non-const reference, so each view starts from an
        // untouched copy; the copying is part of the measured time.
        http::Request request = home_request;
        http::Response response;
        handler(request, response);
        // An error page would otherwise be timed as if it were the home page. Its body becomes the
        // error message.
        if (response.status != 200) state.SkipWithError(response.body.c_str());
        benchmark::DoNotOptimize(response.body);
    }
}
BENCHMARK(BM_PageView)->Unit(benchmark::kMicrosecond);

}  // namespace

// The library's own main knows only its own flags, which is why the site folder comes from an
// environment variable.
BENCHMARK_MAIN();
