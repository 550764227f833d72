// The demo command: checks the folders, makes the databases (or reaches the SQL Server),
// builds the data set, writes rows and pictures, and reports the login.
#include "demo.hpp"
#include "demo/dealer_settings.hpp"
#include "demo/enquiries.hpp"

#include "demo/catalogue.hpp"
#include "demo/content.hpp"
#include "demo/places_people.hpp"
#include "demo/writer.hpp"
#include "sql/pool.hpp"
#include "site_schema.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

namespace tarvo_db {
namespace {

// Demo data only: the printed login of a throw-away demo database.
constexpr const char* kDemoPassword = "tarvo2568";

// struct tm counts years from 1900 and months from 0, so a tm_year of 125 with a tm_mon of 0
// becomes year 2025, month 1. localtime_r fills the caller's own struct instead of the static one
// that plain localtime shares between threads.
demo::Moment local_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Two database names with four suffixes each give eight paths. The suffixed ones are SQLite's side
// files; one left behind could be taken for the journal of a new database made under the same
// name, so they are removed together with it.
std::vector<std::filesystem::path> database_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const char* name : {site_schema::kTarvodbFile, site_schema::kConfigFile})
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) files.push_back(dir / (std::string(name) + suffix));
    return files;
}

// Decides first and removes afterwards: without `force` a single existing database is enough to
// refuse, and nothing has been touched by then. Presence is judged by the two main files, not by
// their side files.
sql::Result<void> clear_databases(const DemoOptions& options) {
    bool present = false;
    std::error_code ec;
    for (const char* name : {site_schema::kTarvodbFile, site_schema::kConfigFile})
        present = present || std::filesystem::exists(options.dir / name, ec);
    if (!present) return {};
    if (!options.force)
        return sql::Error{fmt::format("{} already holds the databases; use --force to replace them", options.dir.string()), ""};
    for (const auto& file : database_files(options.dir)) {
        // remove() does not count a missing file as an error, so side files that do not exist pass
        // through here and `ec` is set just for a real failure.
        std::filesystem::remove(file, ec);
        if (ec) return sql::Error{fmt::format("cannot remove {}: {}", file.string(), ec.message()), ""};
    }
    return {};
}

std::size_t rows_of(const demo::DataSet& data, std::string_view table) { return data.count(table); }

}  // namespace

// The catalogue depends on the year alone, while content and enquiries get the whole moment. The
// review picture's closing `true` is the same mark the brand logos carry: a picture the site
// already has is kept.
demo::DataSet build_demo_data(int scale, const demo::Moment& today) {
    demo::DataSet data;
    demo::add_catalogue(data, scale, today.year);
    demo::add_brand_logos(data);
    demo::add_branches(data);
    demo::add_employees(data, kDemoPassword);
    demo::add_content(data, today);
    demo::add_enquiries(data, today);
    demo::add_dealer_settings(data);
    data.pictures.push_back(demo::PictureOrder{"images/page4.jpg", demo_pictures::ReviewStandIn{}, true});
    return data;
}

// The site folder is tested before anything else, so a mistyped path is refused before `force` can
// remove a database.
sql::Result<DemoResult> create_demo(const DemoOptions& options, const std::function<void(std::string_view)>& progress) {
    const auto started = std::chrono::steady_clock::now();
    // `progress` may be an empty std::function, as it is by default, and calling an empty one
    // throws; hence the test before the call.
    auto say = [&](std::string_view line) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (progress) progress(fmt::format("{:6.2f} s  {}", seconds, line));
    };
    std::error_code ec;
    if (!std::filesystem::is_directory(options.site, ec))
        return sql::Error{fmt::format("the site folder {} does not exist", options.site.string()), ""};

    std::shared_ptr<sql::Pool> pool;
    if (options.sqlserver) {
        auto opened = sql::Pool::open(*options.sqlserver);
        if (!opened.ok()) return opened.error();
        pool = opened.value();
        // Asks the server for an answer now, before the data set is built and any table is
        // written.
        if (auto ping = pool->ping(); !ping.ok()) return ping.error();
        say(fmt::format("connected to {}", pool->description()));
    } else {
        // Clearing must come before creating: it is the step that refuses a folder in use or, with
        // `force`, empties it for the new files.
        if (auto cleared = clear_databases(options); !cleared.ok()) return cleared.error();
        if (auto made = site_schema::create_databases(options.dir); !made.ok()) return made.error();
        say(fmt::format("created {} and {} in {}", site_schema::kTarvodbFile, site_schema::kConfigFile,
                        options.dir.string()));
        sql::Config config;
        config.driver = sql::kDriverSqlite;
        config.server = options.dir.string();
        config.query_timeout = site_schema::kToolQueryTimeout;
        auto opened = sql::Pool::open(config);
        if (!opened.ok()) return opened.error();
        pool = opened.value();
    }

    demo::DataSet data;
    // Building the data reports failure by throwing, while callers of create_demo expect a Result,
    // so the exception is turned into an Error here.
    try {
        data = build_demo_data(options.scale, local_now());
    } catch (const std::exception& e) {
        return sql::Error{fmt::format("cannot build the demo data: {}", e.what()), ""};
    }

    if (auto written = demo::write_tables(*pool, data.tables, options.force); !written.ok()) {
        // Lets go of the pool before its database files are deleted. Files are removed for the
        // folder case alone; with a SQL Server there are none in `dir` to undo. The result in `ec`
        // is not looked at, so the caller gets the write error that started this.
        pool.reset();
        if (!options.sqlserver) {
            for (const auto& file : database_files(options.dir)) std::filesystem::remove(file, ec);
        }
        return written.error();
    }
    say(fmt::format("catalogue: {} brand rows, {} families, {} models, {} serial-numbered units",
                    rows_of(data, "TARVODB.product_basebrand"), rows_of(data, "TARVODB.PRODUCT_FAMILY"),
                    rows_of(data, "TARVODB.PRODUCT_PRODUCTDATA"), rows_of(data, "TARVODB.PRODUCT_VPRODUCTSERIAL")));
    say(fmt::format("settings: {} model rows, {} family rows", rows_of(data, "CONFIG.NEWPXR_PRODUCTDATAUPDATE"),
                    rows_of(data, "CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML")));
    say(fmt::format("{} provinces, {} branches, {} employees", rows_of(data, "TARVODB.PROV"),
                    rows_of(data, "TARVODB.BRANCH"), rows_of(data, "TARVODB.EMPLOYEE")));
    say(fmt::format("{} promotions and news items, {} product reviews", rows_of(data, "CONFIG.NEWPXR_PROMOTION_NEWS"),
                    rows_of(data, "CONFIG.NEWPXR_PRODUCT_REVIEW")));

    // Pictures come after the rows, so a failed table write leaves the site folder as it was.
    auto pictures = demo::write_pictures(options.site, data.pictures);
    if (!pictures.ok()) return pictures.error();
    say(fmt::format("pictures: {} files written in {} ({} drawn), {} already there and kept", pictures.value().written,
                    (options.site / "images").string(), pictures.value().drawn, pictures.value().kept));

    say("done");
    DemoResult result;
    result.user = data.login.user;
    result.password = data.login.password;
    // Counts come from the data set that was written, not from a query to the database.
    for (const demo::Table& t : data.tables) result.rows[t.name] = t.rows.size();
    result.pictures_written = pictures.value().written;
    result.pictures_kept = pictures.value().kept;
    return result;
}

int run_demo(const DemoOptions& options) {
    auto result = create_demo(options, [](std::string_view line) { fmt::print(stderr, "tarvo-db demo: {}\n", line); });
    if (!result.ok()) {
        fmt::print(stderr, "tarvo-db demo: {}\n", result.error().message);
        return 1;
    }
    fmt::print("demo login: user={} password={}\n", result.value().user, result.value().password);
    // Standard output is usually block buffered when it is a pipe or a file; flushing hands the
    // login line to a waiting reader at once.
    std::fflush(stdout);
    return 0;
}

}  // namespace tarvo_db
