// The floor of a page: exactly the SQL statements that one view of the page runs, through
// the same pool and on the same embedded database as the server, looped on a number of
// threads. What a rendered page costs above this is the server's own work (HTTP, session,
// reading rows into records, template data, rendering, logging).
//
//   page_floor --db DIR --page index --threads 2 --seconds 10
//   page_floor --db DIR --page index --sets 200      # a fixed count on one thread (callgrind)
//
// Prints one line of JSON: page-sets run, wall and CPU seconds, page-sets per second, CPU
// microseconds per page-set, the rows each statement returned and its wall time per set. Pages: index,
// product_motorcycle, backend_setting/main_motorcycle_fuel, api_branches (pr_code 40).
#include <malloc.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "public_site/branches_sql.hpp"
#include "catalogue/catalogue_sql.hpp"
#include "public_site/home_page_sql.hpp"
#include "rendering/navbar_sql.hpp"
#include "sql/pool.hpp"

namespace {

struct Query {
    const sql::Statement* statement;
    sql::Params params;
};

// The statements of one view, in the order the page runs them: the page's own data, then
// the two brand menus that the dispatcher adds to every rendered page.
std::vector<Query> page_queries(std::string_view page) {
    namespace cat = catalogue::sql_text;
    namespace home = public_site::sql_text;
    namespace nav = rendering::sql_text;
    const std::vector<Query> menus = {{&nav::kNavbarBrands, {}}, {&nav::kNavbarEVBrands, {}}};
    std::vector<Query> own;
    if (page == "index") {
        own = {{&home::kLatestNews, {}}, {&home::kLatestVideoReviews, {}}, {&home::kLatestPromotions, {}}};
    } else if (page == "product_motorcycle") {
        // The public page reads the models alone: it shows neither the brand list nor the types.
        own = {{&cat::kFuelNewModels, {}}};
    } else if (page == "backend_setting/main_motorcycle_fuel") {
        // The back office's catalogue: the model query, the brand list, the product types.
        own = {{&cat::kFuelNewModels, {}}, {&cat::kFuelBrands, {}}, {&cat::kProductTypes, {}}};
    } else if (page == "api_branches") {
        return {{&public_site::sql_text::kBranchesOfProvince, {std::string("40")}}};  // no menus: JSON
    } else {
        return {};
    }
    own.insert(own.end(), menus.begin(), menus.end());
    return own;
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

[[noreturn]] void usage(const char* self) {
    std::fprintf(stderr, "usage: %s --db DIR --page PAGE [--threads N] [--seconds S | --sets N]\n", self);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string db, page;
    int threads = 2;
    double seconds = 5;
    long fixed_sets = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view arg = argv[i];
        if (arg == "--db") db = argv[i + 1];
        else if (arg == "--page") page = argv[i + 1];
        else if (arg == "--threads") threads = std::atoi(argv[i + 1]);
        else if (arg == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (arg == "--sets") fixed_sets = std::atol(argv[i + 1]);
        else usage(argv[0]);
    }
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);  // as the server does at start-up
    std::vector<Query> queries = page_queries(page);
    if (db.empty() || queries.empty() || threads < 1 || seconds <= 0 || fixed_sets < 0) usage(argv[0]);
    if (fixed_sets > 0) threads = 1;

    sql::Config config;
    config.driver = sql::kDriverSqlite;
    config.server = db;
    auto opened = sql::Pool::open(config);
    if (!opened.ok()) {
        std::fprintf(stderr, "page_floor: %s\n", opened.error().message.c_str());
        return 1;
    }
    std::shared_ptr<sql::Pool> pool = opened.value();

    // One set per thread first: connections opened and statements prepared, as in a
    // server that has served a few pages.
    std::vector<std::atomic<std::size_t>> rows(queries.size());
    std::vector<std::atomic<std::uint64_t>> nanoseconds(queries.size());
    auto run_set = [&]() -> bool {
        for (std::size_t i = 0; i < queries.size(); ++i) {
            auto began = std::chrono::steady_clock::now();
            auto result = pool->query(*queries[i].statement, queries[i].params);
            nanoseconds[i].fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now() - began).count(),
                                     std::memory_order_relaxed);
            if (!result.ok()) {
                std::fprintf(stderr, "page_floor: %s: %s\n", queries[i].statement->name.c_str(),
                             result.error().message.c_str());
                return false;
            }
            rows[i].store(result.value().size(), std::memory_order_relaxed);
        }
        return true;
    };
    {
        std::vector<std::thread> warm;
        std::atomic<bool> ok{true};
        for (int t = 0; t < threads; ++t) warm.emplace_back([&] { if (!run_set()) ok = false; });
        for (auto& t : warm) t.join();
        if (!ok) return 1;
    }
    std::string rows_json;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        rows_json += fmt::format("{}\"{}\": {}", i ? ", " : "", queries[i].statement->name, rows[i].load());
        nanoseconds[i] = 0;
    }

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> sets{0};
    std::atomic<bool> failed{false};
    double cpu_before = process_cpu_seconds();
    auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                if (!run_set()) {
                    failed = true;
                    return;
                }
                if (sets.fetch_add(1, std::memory_order_relaxed) + 1 == static_cast<std::uint64_t>(fixed_sets)) return;
            }
        });
    }
    if (fixed_sets == 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        stop = true;
    }
    for (auto& t : workers) t.join();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double cpu = process_cpu_seconds() - cpu_before;
    if (failed) return 1;

    std::uint64_t n = sets.load();
    std::string wall_json;
    for (std::size_t i = 0; i < queries.size(); ++i)
        wall_json += fmt::format("{}\"{}\": {:.1f}", i ? ", " : "", queries[i].statement->name,
                                 n ? static_cast<double>(nanoseconds[i].load()) / 1e3 / static_cast<double>(n) : 0.0);
    std::printf("%s\n", fmt::format("{{\"page\": \"{}\", \"threads\": {}, \"sets\": {}, \"wall_seconds\": {:.3f}, "
                                    "\"cpu_seconds\": {:.3f}, \"sets_per_second\": {:.1f}, \"cpu_us_per_set\": {:.1f}, "
                                    "\"rows\": {{{}}}, \"wall_us_per_statement\": {{{}}}}}",
                                    page, threads, n, wall, cpu, static_cast<double>(n) / wall,
                                    n ? cpu * 1e6 / static_cast<double>(n) : 0.0, rows_json, wall_json)
                            .c_str());
    return 0;
}
