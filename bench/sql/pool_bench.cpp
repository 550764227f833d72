// What one pooled query and one settings upsert cost on each backend (the ODBC figures
// show the ODBC code's own overhead over the SQLite driver, on the same files).
#include "catalogue_admin/settings_upsert.hpp"
#include "support/sql_fixture.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using sql::testing::Backend;

const sql::Statement kBranches{
    "bench.branches", "",
    "SELECT PR_CODE, BR_NAME, ADDRESS, MOBILE, gps_n, gps_e FROM TARVODB.BRANCH WHERE PR_CODE = @p1"};

// Codes run from 10 to 29 and repeat every 20 rows, so each has ten of the 200 rows. Code 13, for
// instance, falls on i = 3, 23, up to 183.
void fill(const sql::testing::Databases& db) {
    std::string sql = "INSERT INTO TARVODB.BRANCH VALUES ";
    for (int i = 0; i < 200; ++i) {
        // Only the first tuple goes without a leading comma, which makes the whole text one
        // INSERT.
        sql += fmt::format("{}('{}', 'สาขา ทดสอบ', '99/9 ถนนพหลโยธิน ตำบลคลองหนึ่ง', '02-000-0000', '14.07', '100.61')",
                           i ? "," : "", 10 + i % 20);
    }
    db.run(sql);
}

void PooledQuery(benchmark::State& state) {
    auto backend = static_cast<Backend>(state.range(0));
    if (backend == Backend::OdbcSqlite && !sql::testing::odbc_sqlite_available()) {
        state.SkipWithError("no SQLite ODBC driver");
        return;
    }
    // Declared before the pool, so it is destroyed after it. Setup stays outside the loop and is
    // not timed.
    sql::testing::Databases db;
    fill(db);
    auto pool = db.pool(backend);
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = pool->query(kBranches, {"13"});
        // A failed query counts as zero rows, so the counter reads 10 only when every query
        // succeeded.
        rows += result.ok() ? result.value().size() : 0;
    }
    state.counters["rows/query"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void SettingsUpsert(benchmark::State& state) {
    auto backend = static_cast<Backend>(state.range(0));
    if (backend == Backend::OdbcSqlite && !sql::testing::odbc_sqlite_available()) {
        state.SkipWithError("no SQLite ODBC driver");
        return;
    }
    sql::testing::Databases db;
    auto pool = db.pool(backend);
    int i = 0;
    for (auto _ : state) {
        // Names cycle through M0 to M99: the first hundred iterations each use a new key, and
        // iteration 101 returns to M0, so longer runs mostly repeat keys.
        auto done = catalogue_admin::upsert_model_setting(
            *pool, catalogue_admin::ModelSetting::PdStatus,
            {.PRODUCT_TECHNAME = fmt::format("M{}", i++ % 100), .BRAND_NO = "HON", .SERIE_NO = "002", .PD_STATUS = "O"});
        benchmark::DoNotOptimize(done);
    }
}

// Each Arg registers a separate run, whose number the benchmark reads back through state.range(0).
BENCHMARK(PooledQuery)->Arg(static_cast<int>(Backend::Sqlite))->Arg(static_cast<int>(Backend::OdbcSqlite));
BENCHMARK(SettingsUpsert)->Arg(static_cast<int>(Backend::Sqlite))->Arg(static_cast<int>(Backend::OdbcSqlite));

}  // namespace

BENCHMARK_MAIN();
