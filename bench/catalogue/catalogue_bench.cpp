// Time per call of the fuel catalogue on an embedded database of a dealer's size: the
// model query alone, the catalogue operation (model, brand and type queries, reading and
// grouping) and the whole page data of product_motorcycle. This is the floor that a
// rendered catalogue page is compared with.
//
//   ./build/bin/catalogue_bench                 # the timings
//   ./build/bin/catalogue_bench --plan          # also EXPLAIN QUERY PLAN of the model queries
//   ./build/bin/catalogue_bench --scale=2       # twice the rows
//   ./build/bin/catalogue_bench --keep=DIR      # build the database in DIR and leave it there
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "web/app.hpp"
#include "catalogue/catalogue.hpp"
#include "public_site/catalogue_pages.hpp"
#include "catalogue/catalogue_sql.hpp"
#include "site_schema.hpp"
#include "sql/pool.hpp"
#include "sql/sqlite_files.hpp"

namespace {

// Rows per unit of scale: about what a dealer's ERP holds for motorcycles.
constexpr int kFuelFamilies = 60;
// The counts from here to kUsedElectricModels apply to each round of fill_script, so at --scale=2
// there are 1200 new fuel models. The model counts also weight the stock rows, which pick among
// all these models with equal chance.
constexpr int kNewFuelModels = 600;
constexpr int kUsedFuelModels = 150;
constexpr int kElectricFamilies = 10;
constexpr int kNewElectricModels = 80;
constexpr int kUsedElectricModels = 20;
constexpr int kSerialUnits = 5000;
// Other ERP products: series 002 rows of brands outside the catalogue, and spare parts and
// accessories of other series, which make up most of a dealer's product table.
constexpr int kOtherProducts = 400;
constexpr int kSpareParts = 8000;

// Code first, name second. fill_script puts both into SQL literals without escaping, so an entry
// with an apostrophe would break the script.
const char* const kFuelBrands[][2] = {
    {"BAJ", "BAJAJ"}, {"CYC", "CYCLONE"}, {"GPX", "GPX"},       {"HON", "HONDA"},   {"KTM", "KTM"},
    {"KWS", "KAWASAKI"}, {"MTP", "MOTO PARILLA"}, {"RYE", "ROYAL ENFIELD"}, {"RYU", "RYUKA"},
    {"SCO", "SCOMADI"}, {"STL", "STALLIONS"}, {"SZK", "SUZUKI"}, {"VSP", "VESPA"}, {"YMH", "YAMAHA"},
};
const char* const kElectricBrands[][2] = {
    {"AIM", "AIMA"}, {"EMB", "EM"}, {"MOD", "MODERN"}, {"SUR", "SURE"}, {"TAD", "TAILG"}, {"YAD", "YADEA"},
};
const char* const kTypeCodes[] = {"A", "F", "S", "MN-S", "SM-S"};

// A fixed pseudo-random sequence, so every run measures the same database.
class Sequence {
public:
    // Returns a value from 0 to bound - 1; bound must not be 0, because it is the divisor. The
    // upper 31 bits of the state are used since the low bits of such a generator repeat after
    // short periods. Every call advances the state, so adding or removing one draw in fill_script
    // changes all the data generated after it.
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }

private:
    std::uint64_t state_ = 20240105;
};

// What a stock row repeats from its product row. fill_script keeps the generated models in memory
// so that stock refers only to products it has inserted.
struct Model {
    std::string brand;
    std::string family;
    std::string tech;
    std::string name;
    int price = 0;
};

// Returns the INSERT statements as one text, without a transaction of its own: make_fixture puts
// BEGIN and COMMIT around it, which spares SQLite a commit for each of the thousands of rows.
// Brands and types are written once, products once per round, and stock last because it picks from
// the models of all rounds.
std::string fill_script(int scale) {
    Sequence seq;
    std::string s;
    // The tables arrive as pointers to their first pair, which drops their length, so n has to be
    // passed beside them.
    auto brand_rows = [&](const char* const (*brands)[2], std::size_t n, const char* serie) {
        for (std::size_t i = 0; i < n; ++i) {
            s += fmt::format("INSERT INTO TARVODB.product_basebrand VALUES ('{}', '{}', '{}');\n", brands[i][0],
                             brands[i][1], serie);
        }
    };
    brand_rows(kFuelBrands, std::size(kFuelBrands), "002");
    brand_rows(kElectricBrands, std::size(kElectricBrands), "039");
    // These brands share series 002 with the fuel brands, but no family or generated model uses
    // them. Only SYM gets products, further down, so a query that selected by series alone would
    // return those rows too.
    for (const char* code : {"SYM", "TGR", "HAR", "ZON", "BEN"}) {
        s += fmt::format("INSERT INTO TARVODB.product_basebrand VALUES ('{0}', '{0} BRAND', '002');\n", code);
    }
    for (const char* code : kTypeCodes) {
        s += fmt::format("INSERT INTO CONFIG.NEWPXR_PRODUCT_TYPE VALUES ('{0}', 'Type {0}');\n", code);
    }

    std::vector<Model> serial_models;
    // Inserts the families of one series and returns their brand and code pairs, from which
    // models() picks, so a generated model has the brand its family was stored with. The prefix
    // carries the round: "F0-" with i = 7 gives F0-007, and round 1 gives F1-007, so codes stay
    // distinct at any scale.
    auto families = [&](const char* const (*brands)[2], std::size_t n, const char* serie, int count,
                        const char* prefix) {
        std::vector<std::pair<std::string, std::string>> made;  // brand, family code
        for (int i = 0; i < count; ++i) {
            std::string brand = brands[seq.next(static_cast<std::uint32_t>(n))][0];
            std::string code = fmt::format("{}{:03}", prefix, i);
            // The number in the name wraps at 40 while the code does not: F0-005 and F0-045 are
            // both FAMILY 5, and carry the same full name if they drew the same brand.
            s += fmt::format("INSERT INTO TARVODB.PRODUCT_FAMILY VALUES ('{}', '{}', '{}', '{} FAMILY {}');\n", serie,
                             brand, code, brand, i % 40);
            // About one family in ten gets no row here, and about one in eight of the others has
            // "C" instead of "O", so the queries meet missing rows as well as both values.
            if (seq.next(10) != 0) {
                s += fmt::format("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML VALUES ('{}', '{}', '{}', '{}');\n",
                                 brand, code, serie, seq.next(8) == 0 ? "C" : "O");
            }
            made.emplace_back(brand, code);
        }
        return made;
    };
    // Adds count products of one kind, "N" for the new models and "R" for the used ones, spread at
    // random over fams. The list must not be empty, as its size is the bound of the draw.
    auto models = [&](const std::vector<std::pair<std::string, std::string>>& fams, const char* serie, int count,
                      const char* kind, const char* prefix) {
        for (int i = 0; i < count; ++i) {
            const auto& [brand, family] = fams[seq.next(static_cast<std::uint32_t>(fams.size()))];
            // Prices run from 15000 to 414000 in steps of 1000: a draw of 0 gives 15000 and the
            // highest draw, 399, gives 15000 + 399000.
            Model m{brand, family, fmt::format("{}{:05}", prefix, i), fmt::format("Model {} {}", prefix, i),
                    15000 + static_cast<int>(seq.next(400)) * 1000};
            s += fmt::format("INSERT INTO TARVODB.PRODUCT_PRODUCTDATA VALUES ('{}', '{}', '{}', '{}', '{}', {}, 1, '{}');\n",
                             m.brand, serie, m.family, m.tech, m.name, m.price, kind);
            // As with the families, about one model in ten has no row in this table. Of those that
            // have one, about one in six is marked "C".
            if (seq.next(10) != 0) {
                s += fmt::format(
                    "INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ('{}', '{}', '{}', '{}', '{}', '{}.jpg');\n", m.tech,
                    m.brand, serie, kTypeCodes[seq.next(std::size(kTypeCodes))], seq.next(6) == 0 ? "C" : "O", m.tech);
            }
            // This has to stay the last use of m, because the move takes its strings.
            serial_models.push_back(std::move(m));
        }
    };

    // Each round adds a complete set of families and products. Its number goes into every family
    // prefix and product code, so rounds do not repeat each other's codes.
    for (int round = 0; round < scale; ++round) {
        std::string r = std::to_string(round);
        auto fuel = families(kFuelBrands, std::size(kFuelBrands), "002", kFuelFamilies, ("F" + r + "-").c_str());
        auto ev = families(kElectricBrands, std::size(kElectricBrands), "039", kElectricFamilies, ("E" + r + "-").c_str());
        models(fuel, "002", kNewFuelModels, "N", ("FN" + r + "-").c_str());
        models(fuel, "002", kUsedFuelModels, "R", ("FR" + r + "-").c_str());
        models(ev, "039", kNewElectricModels, "N", ("EN" + r + "-").c_str());
        models(ev, "039", kUsedElectricModels, "R", ("ER" + r + "-").c_str());
        // These rows draw nothing from the sequence, so changing their number leaves the other
        // data as it was. Their family X has no row in PRODUCT_FAMILY.
        for (int i = 0; i < kOtherProducts; ++i) {
            s += fmt::format("INSERT INTO TARVODB.PRODUCT_PRODUCTDATA VALUES ('SYM', '002', 'X', 'OTHER{}-{}', 'Other {}', 50000, 1, 'N');\n",
                             r, i, i);
        }
        // The parts borrow the fuel brands' codes but belong to series 010, so a brand alone does
        // not tell them from motorcycles. They share 50 family codes, 160 parts to each, and cost
        // from 100 to 5099.
        for (int i = 0; i < kSpareParts; ++i) {
            s += fmt::format("INSERT INTO TARVODB.PRODUCT_PRODUCTDATA VALUES ('{}', '010', 'P{}', 'PART{}-{}', 'Part {}', {}, 1, 'N');\n",
                             kFuelBrands[seq.next(std::size(kFuelBrands))][0], i % 50, r, i, i, 100 + seq.next(5000));
        }
    }
    // At scale 1 there are 600 + 150 + 80 + 20 = 850 models for 5000 units, nearly six each on
    // average. The draw is random, so the stock count differs from model to model.
    for (int i = 0; i < kSerialUnits * scale; ++i) {
        const Model& m = serial_models[seq.next(static_cast<std::uint32_t>(serial_models.size()))];
        s += fmt::format("INSERT INTO TARVODB.PRODUCT_VPRODUCTSERIAL VALUES ('{}', '{}', '{}', {}, '{}');\n", m.brand,
                         m.tech, m.name, m.price, m.family);
    }
    return s;
}

// Owns the database folder and the connections to it. The pool is held twice, by pool for the
// benchmarks that query directly and by app.db for the page code, and both refer to the same
// object.
struct Fixture {
    std::filesystem::path dir;
    bool keep = false;
    std::shared_ptr<sql::Pool> pool;
    web::App app;

    // Members are destroyed only after this body has run, so both references to the pool are
    // dropped by hand first; otherwise the files would be deleted while the pool still had them
    // open. The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Fixture() {
        pool.reset();
        app.db.reset();
        std::error_code ec;
        if (!keep) std::filesystem::remove_all(dir, ec);
    }
};

// Creates the databases, fills them and opens the pool, in that order. An empty keep_in selects a
// temporary folder that the fixture deletes; any other path is used as it is and left in place.
std::unique_ptr<Fixture> make_fixture(int scale, const std::filesystem::path& keep_in) {
    auto f = std::make_unique<Fixture>();
    f->keep = !keep_in.empty();
    f->dir = f->keep ? keep_in
                     : std::filesystem::temp_directory_path() / fmt::format("tarvo-catalogue-bench-{}", ::getpid());
    // A process id can come round again, so a folder left by an earlier run is removed first. A
    // folder named by the caller is not cleared.
    if (!f->keep) std::filesystem::remove_all(f->dir);
    // Ends the process, so the code after each check can use the value without a further test.
    auto fail = [](const sql::Error& e) {
        std::cerr << "setting up the database failed: " << e.message << "\n";
        std::exit(1);
    };
    if (auto made = site_schema::create_databases(f->dir); !made.ok()) fail(made.error());
    // No ANALYZE: the site's databases are not analysed either, so the planner works as there.
    if (auto filled = sql::run_sqlite_script(f->dir, "BEGIN;\n" + fill_script(scale) + "COMMIT;");
        !filled.ok()) {
        fail(filled.error());
    }
    sql::Config config;
    config.driver = sql::kDriverSqlite;
    config.server = f->dir.string();
    auto opened = sql::Pool::open(config);
    if (!opened.ok()) fail(opened.error());
    f->pool = opened.value();
    f->app.db = f->pool;
    return f;
}

// Benchmark functions receive only their State, so they reach the database through this pointer.
// It does not own the fixture, and main sets it before the benchmarks run.
Fixture* g_fixture = nullptr;

void print_plan(sql::Pool& pool, const sql::Statement& statement) {
    auto rows = pool.query("", "EXPLAIN QUERY PLAN " + statement.sqlite);
    std::cout << statement.name << ":\n";
    if (!rows.ok()) {
        std::cout << "  " << rows.error().message << "\n";
        return;
    }
    // Column 3 of SQLite's EXPLAIN QUERY PLAN is the readable detail; the ids before it, which
    // give the nesting of the steps, are not printed.
    for (const sql::Row& row : rows.value()) std::cout << "  " << row.text(3) << "\n";
}

void BM_FuelModelQuery(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = g_fixture->pool->query(catalogue::sql_text::kFuelNewModels);
        // SkipWithError does not leave the function, so the next line tests the result again
        // before reading its value.
        if (!result.ok()) state.SkipWithError(result.error().message.c_str());
        rows = result.ok() ? result.value().size() : 0;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The SQL Server text translated word for word, for comparison: SQLite scans the grouped
// stock count once per product row.
void BM_FuelModelQueryWordForWord(benchmark::State& state) {
    const sql::Statement& s = catalogue::sql_text::kFuelNewModels;
    std::string text = s.sqlserver;
    // SQLite addresses a table as database.table and has no N'...' literals. TARVODB.dbo.X thus
    // becomes TARVODB.X, and N'%abc' becomes '%abc'; an N literal that does not begin with a
    // percent sign stays unchanged.
    for (auto [from, to] : {std::pair<std::string_view, std::string_view>{".dbo.", "."}, {"N'%", "'%"}}) {
        // The search resumes behind the inserted text, so a replacement is not examined again.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = g_fixture->pool->query(text, text);
        if (!result.ok()) state.SkipWithError(result.error().message.c_str());
        rows = result.ok() ? result.value().size() : 0;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_GetMotorcycleFuelData(benchmark::State& state) {
    std::size_t models = 0;
    for (auto _ : state) {
        auto result = catalogue::fetch(*g_fixture->pool, catalogue::kNewFuel);
        if (!result.ok()) state.SkipWithError(result.error().message.c_str());
        models = result.ok() ? result.value().Motorcycles.size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["models"] = static_cast<double>(models);
}

void BM_ProductMotorcyclePageData(benchmark::State& state) {
    http::Request request;
    request.method = "GET";
    request.path = "/product_motorcycle";
    for (auto _ : state) {
        // Goes through app.db, the same pool as the other benchmarks, and stops at the page data:
        // no template is rendered and no socket is involved.
        auto data = public_site::new_fuel_catalogue(rendering::PageCall{g_fixture->app, request, {}});
        if (data.unavailable()) state.SkipWithError("no page data");
        benchmark::DoNotOptimize(data);
    }
}

void BM_GetUsedMotorcycleFuelData(benchmark::State& state) {
    for (auto _ : state) {
        auto result = catalogue::fetch(*g_fixture->pool, catalogue::kUsedFuel);
        if (!result.ok()) state.SkipWithError(result.error().message.c_str());
        benchmark::DoNotOptimize(result);
    }
}

void BM_GetMotorcycleEVData(benchmark::State& state) {
    for (auto _ : state) {
        auto result = catalogue::fetch(*g_fixture->pool, catalogue::kNewElectric);
        if (!result.ok()) state.SkipWithError(result.error().message.c_str());
        benchmark::DoNotOptimize(result);
    }
}

// These lines only register the functions during static initialisation. Nothing is measured until
// main calls RunSpecifiedBenchmarks, by which time g_fixture is set.
BENCHMARK(BM_FuelModelQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuelModelQueryWordForWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMotorcycleFuelData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductMotorcyclePageData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetUsedMotorcycleFuelData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMotorcycleEVData)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bool plan = false;
    int scale = 1;
    std::filesystem::path keep_in;
    std::vector<char*> rest;
    // Starts at 0 so that the program name is passed on too: Initialize expects it as the first
    // element. Arguments that are not this program's own go to the library in their original
    // order.
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--plan") {
            plan = true;
        } else if (arg.starts_with("--scale=")) {
            // The 8 skips "--scale=". atoi gives 0 for text that is no number, and max raises
            // that, like a zero or negative scale, to 1.
            scale = std::max(1, std::atoi(argv[i] + 8));
        } else if (arg.starts_with("--keep=")) {
            keep_in = std::string(arg.substr(7));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());

    auto fixture = make_fixture(scale, keep_in);
    g_fixture = fixture.get();
    if (plan) {
        namespace q = catalogue::sql_text;
        for (const sql::Statement* s : {&q::kFuelNewModels, &q::kFuelUsedModels, &q::kElectricNewModels,
                                        &q::kElectricUsedModels, &q::kFuelBrands, &q::kProductTypes}) {
            print_plan(*fixture->pool, *s);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixture is destroyed when main returns, which also deletes a temporary folder, so the
    // pointer is cleared before it can dangle.
    g_fixture = nullptr;
    return 0;
}
