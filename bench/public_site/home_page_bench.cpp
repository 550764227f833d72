// What the data of the home page (three queries on every view of the most visited page)
// and of the back-office review list (every review) cost on the embedded database, with
// a content table that has grown for years.
#include "public_site/home_page.hpp"
#include "reviews/routes.hpp"
#include "support/sql_fixture.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

// Entries and reviews of a site after some years of use.
constexpr int kEntries = 5000;
constexpr int kReviews = 1000;

void fill(const sql::testing::Databases& db) {
    std::string sql = "INSERT INTO CONFIG.NEWPXR_PN_TYPE VALUES ('VR', 'วิดีโอรีวิว'), ('EV', 'รถไฟฟ้า');";
    sql += "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, "
           "PN_TYPE, PN_STATUSCLOSE, PN_DATEEDIT, PN_TIMEEDIT) VALUES ";
    static const char* kKinds[] = {"P", "PN", "S", "ON"};
    for (int i = 0; i < kEntries; ++i) {
        sql += fmt::format("{}('ข่าวและโปรโมชั่น {}', 'รายละเอียดของรายการ', 'img{}.jpg', '2024-{:02}-{:02}', "
                           "'{:02}:{:02}:00', '{}', 'EV', '{}', '2024-{:02}-{:02}', '{:02}:{:02}')",
                           i ? "," : "", i, i, 1 + i % 12, 1 + i % 28, i % 24, i % 60, kKinds[i % 4],
                           i % 3 ? "O" : "C", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    }
    sql += ";INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW (PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAME, "
           "PR_DATE, PR_TIME) VALUES ";
    for (int i = 0; i < kReviews; ++i) {
        sql += fmt::format("{}('รีวิว {}', 'รายละเอียด', 'https://www.youtube.com/watch?v=vid{}&t=1s', '{}', 'VR', "
                           "'somchai', '2024-01-{:02}', '10:{:02}:00')",
                           i ? "," : "", i, i, i % 2 ? "O" : "C", 1 + i % 28, i % 60);
    }
    db.run(sql);
}

void HomePageData(benchmark::State& state) {
    sql::testing::Databases db;
    fill(db);
    web::App app;
    app.db = db.pool();
    const http::Request request;
    for (auto _ : state) {
        auto data = public_site::home_page({app, request, {}});
        benchmark::DoNotOptimize(data);
    }
}

void ReviewListData(benchmark::State& state) {
    sql::testing::Databases db;
    fill(db);
    web::App app;
    app.db = db.pool();
    const http::Request request;
    for (auto _ : state) {
        auto data = reviews::review_list({app, request, {}});
        benchmark::DoNotOptimize(data);
    }
    state.counters["reviews"] = kReviews;
}

BENCHMARK(HomePageData)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReviewListData)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
