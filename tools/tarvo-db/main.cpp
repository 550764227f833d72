// tarvo-db: creates the embedded database (init) or a demo deployment of it (demo); with
// --sqlserver, the same for the SQL Server that the DB_* settings of the environment name.
// Also copies the embedded databases (backup), makes missing picture variants (variants)
// and finds, and on request removes, the pictures no row refers to (prune-pictures).
#include "deployment/settings.hpp"
#include "demo.hpp"
#include "operations/unused_pictures.hpp"
#include "pictures/variants.hpp"
#include "site_schema.hpp"
#include "sql/sqlite_files.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <variant>
#include <string_view>
#include <vector>

namespace {

// Exit status for a command line that makes no sense. Work that was understood but failed gives 1
// in the commands below, so a calling script can tell the two apart.
constexpr int kUsageError = 64;  // EX_USAGE
// The bound is inclusive: --scale 1000 is taken, 1001 is refused.
constexpr int kMaxScale = 1000;

// Prints to stderr, which keeps stdout for results, and hands back the exit status so that a
// command can end with "return usage()".
int usage() {
    fmt::print(stderr,
               "usage: tarvo-db init DIR\n"
               "       tarvo-db demo DIR --site SITE [--scale N] [--force]\n"
               "       tarvo-db upgrade DIR\n"
               "       tarvo-db backup DIR OUT\n"
               "       tarvo-db variants SITE\n"
               "       tarvo-db prune-pictures SITE [--delete]\n"
               "       tarvo-db init --sqlserver\n"
               "       tarvo-db demo --sqlserver --site SITE [--scale N] [--force]\n"
               "       tarvo-db upgrade --sqlserver\n"
               "\n"
               "init  creates DIR/TARVODB.db and DIR/CONFIG.db with empty tables\n"
               "demo  creates them filled with demo data and puts the demo pictures into SITE;\n"
               "      --scale N multiplies the catalogue, --force replaces databases DIR holds\n"
               "upgrade  adds the tables, columns and indexes of this version that DIR/CONFIG.db (or,\n"
               "      with --sqlserver, CONFIG) lacks; safe to run again, changes no row\n"
               "backup  copies DIR/TARVODB.db and DIR/CONFIG.db into the new folder OUT while the\n"
               "      server runs (SQLite's online backup)\n"
               "variants  makes the WebP variants that pictures below SITE/images lack (pictures\n"
               "      stored by an earlier version, or copied in by hand); pages offer them at once\n"
               "prune-pictures  lists the pictures below SITE/images that no row of the database of\n"
               "      the DB_* settings refers to (model pictures pd_*, promotion and news pictures,\n"
               "      and variants of those); --delete removes them. Logos, placeholders and other\n"
               "      files of the deployment are never listed\n"
               "--sqlserver  works on the SQL Server of the settings DB_SERVER, DB_PORT, DB_USER,\n"
               "      DB_PASSWORD, DB_ENCRYPT, DB_CA_FILE, DB_LOGIN_TIMEOUT, DB_ODBC_DRIVER (as the\n"
               "      server reads them): init runs schema/sqlserver there (TARVODB, CONFIG and\n"
               "      their tables), demo fills those tables; --force empties them first.\n"
               "      For a test server only: never point it at the dealer's ERP.\n");
    return kUsageError;
}

// The database of the environment's DB_* settings, as the server reads them; nullopt after
// printing why not.
std::optional<sql::Config> database_settings(std::string_view command) {
    // The result holds either a problem text or the settings. The text is tested first, so the
    // std::get below is reached only when there is none.
    auto loaded = deployment::load_database_settings();
    if (auto* problem = std::get_if<std::string>(&loaded)) {
        fmt::print(stderr, "tarvo-db {}: {}\n", command, *problem);
        return std::nullopt;
    }
    sql::Config config = std::get<sql::Config>(loaded);
    // Replaces whatever timeout the environment gave. This reaches prune-pictures directly, and
    // init, upgrade and demo through sqlserver_settings.
    config.query_timeout = site_schema::kToolQueryTimeout;
    return config;
}

// The SQL Server of the environment's DB_* settings; nullopt after printing why not.
std::optional<sql::Config> sqlserver_settings(std::string_view command) {
    auto config = database_settings(command);
    // The reason has already been printed by database_settings; a second message here would repeat
    // it.
    if (!config) return std::nullopt;
    // The settings may name another driver, which prune-pictures accepts. The --sqlserver commands
    // stop here instead, before a connection is opened.
    if (config->driver != sql::kDriverSqlServer) {
        fmt::print(stderr, "tarvo-db {}: --sqlserver needs DB_DRIVER=sqlserver (or unset)\n", command);
        return std::nullopt;
    }
    return config;
}

int init_command(const std::vector<std::string_view>& args) {
    if (args.size() == 1 && args[0] == "--sqlserver") {
        auto config = sqlserver_settings("init");
        if (!config) return 1;
        if (auto made = site_schema::create_sqlserver_tables(*config); !made.ok()) {
            fmt::print(stderr, "tarvo-db init: {}\n", made.error().message);
            return 1;
        }
        fmt::print("Created the tables of TARVODB and CONFIG on {}\n", config->server);
        return 0;
    }
    // Anything but one argument is refused before a file or folder is made.
    if (args.size() != 1) return usage();
    auto made = site_schema::create_databases(std::filesystem::path(args[0]));
    if (!made.ok()) {
        fmt::print(stderr, "tarvo-db init: {}\n", made.error().message);
        return 1;
    }
    fmt::print("Created {}/{} and {}/{}\n", args[0], site_schema::kTarvodbFile, args[0], site_schema::kConfigFile);
    return 0;
}

// Both targets yield the same result type, so the choice is made once and one failure report and
// one success message serve both. `where` holds the server or the folder for that message.
int upgrade_command(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return usage();
    sql::Result<void> done;
    std::string where;
    if (args[0] == "--sqlserver") {
        auto config = sqlserver_settings("upgrade");
        if (!config) return 1;
        done = site_schema::upgrade_sqlserver_tables(*config);
        where = config->server;
    } else {
        done = site_schema::upgrade_databases(std::filesystem::path(args[0]));
        where = std::string(args[0]);
    }
    if (!done.ok()) {
        fmt::print(stderr, "tarvo-db upgrade: {}\n", done.error().message);
        return 1;
    }
    fmt::print("CONFIG on {} has every table of this version\n", where);
    return 0;
}

// Reads the arguments in any order and starts the work only after all of them have been accepted,
// so a mistake at the end of the line leaves no half-written demo data.
int demo_command(const std::vector<std::string_view>& args) {
    tarvo_db::DemoOptions options;
    bool have_dir = false, have_site = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that stands last has no value and fails the bounds test. It then matches no
        // later branch, since it starts with "--" and cannot be the folder, and ends in usage().
        if (args[i] == "--site" && i + 1 < args.size()) {
            // Advancing i here consumes the value, so the loop does not read it again as DIR.
            options.site = std::filesystem::path(args[++i]);
            have_site = true;
        } else if (args[i] == "--scale" && i + 1 < args.size()) {
            std::string_view n = args[++i];
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), options.scale);
            // from_chars stops at the first character that is no digit, so comparing `end` refuses
            // "12x", which would otherwise count as 12. "0" parses but is out of range, and a
            // number too large for the type sets ec.
            if (ec != std::errc{} || end != n.data() + n.size() || options.scale < 1 || options.scale > kMaxScale) {
                fmt::print(stderr, "tarvo-db demo: --scale takes a whole number from 1 to {}\n", kMaxScale);
                return kUsageError;
            }
        } else if (args[i] == "--force") {
            options.force = true;
        } else if (args[i] == "--sqlserver") {
            // The settings are loaded while the arguments are still being read, so a problem in
            // the environment is reported before one in a later argument.
            options.sqlserver = sqlserver_settings("demo");
            if (!options.sqlserver) return 1;
        } else if (!have_dir && !args[i].starts_with("--")) {
            // Only the first plain word becomes the folder. A second one falls through to usage(),
            // as an unknown option does.
            options.dir = std::filesystem::path(args[i]);
            have_dir = true;
        } else {
            return usage();
        }
    }
    // Exactly one target must be given. The two flags are equal when both a folder and --sqlserver
    // are present, or neither, and both cases are refused.
    if (have_dir == options.sqlserver.has_value() || !have_site) return usage();
    return tarvo_db::run_demo(options);
}

int backup_command(const std::vector<std::string_view>& args) {
    if (args.size() != 2) return usage();
    const std::filesystem::path dir(args[0]), out(args[1]);
    std::error_code ec;
    // An existing OUT is refused so that a backup cannot overwrite or mix with an earlier one. If
    // the check itself fails, exists() gives false and creating the folder is left to report the
    // problem.
    if (std::filesystem::exists(out, ec)) {
        fmt::print(stderr, "tarvo-db backup: {} already exists; name a new folder\n", out.string());
        return 1;
    }
    std::filesystem::create_directories(out, ec);
    if (ec) {
        fmt::print(stderr, "tarvo-db backup: cannot create {}: {}\n", out.string(), ec.message());
        return 1;
    }
    // Copies one database after the other and stops at the first failure. A copy already finished
    // stays in OUT, so the next attempt needs another name or OUT removed.
    for (const char* name : {site_schema::kTarvodbFile, site_schema::kConfigFile}) {
        if (auto done = sql::backup_sqlite_database(dir / name, out / name); !done.ok()) {
            fmt::print(stderr, "tarvo-db backup: {}\n", done.error().message);
            return 1;
        }
    }
    fmt::print("Backed up {}/{} and {}/{} into {}\n", dir.string(), site_schema::kTarvodbFile, dir.string(),
               site_schema::kConfigFile, out.string());
    return 0;
}

int variants_command(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return usage();
    const std::filesystem::path images = std::filesystem::path(args[0]) / "images";
    std::error_code ec;
    // The overload with an error code does not throw; a missing path gives false just as a plain
    // file does.
    if (!std::filesystem::is_directory(images, ec)) {
        fmt::print(stderr, "tarvo-db variants: {} is not a folder\n", images.string());
        return 1;
    }
    const pictures::FolderReport report = pictures::make_missing_variants(images);
    // Failures go to stderr one per line, and the counts are still printed after them. A single
    // failure is enough to make the exit status 1.
    for (const std::string& failure : report.failures) fmt::print(stderr, "tarvo-db variants: {}\n", failure);
    fmt::print("Variants made for {} pictures; {} already had theirs; {} files are no pictures\n", report.made,
               report.current, report.not_pictures);
    return report.failures.empty() ? 0 : 1;
}

// Without --delete this is a dry run that lists files and changes nothing. Both modes walk the
// same list, so the listing shows what --delete would remove as long as rows and files stay the
// same.
int prune_pictures_command(const std::vector<std::string_view>& args) {
    // --delete counts only as the second argument; "prune-pictures --delete SITE" is refused
    // because its second argument is SITE.
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--delete")) return usage();
    const std::filesystem::path site(args[0]);
    const bool remove = args.size() == 2;
    std::error_code ec;
    if (!std::filesystem::is_directory(site / "images", ec)) {
        fmt::print(stderr, "tarvo-db prune-pictures: {} is not a folder\n", (site / "images").string());
        return 1;
    }
    auto config = database_settings("prune-pictures");
    if (!config) return 1;
    auto pool = sql::Pool::open(*config);
    if (!pool.ok()) {
        fmt::print(stderr, "tarvo-db prune-pictures: {}\n", pool.error().message);
        return 1;
    }
    // The references must be read successfully before any file is judged. Going on after a failure
    // would make pictures that rows still use look unused, and --delete would remove them.
    auto used = operations::picture_references(*pool.value());
    if (!used.ok()) {
        fmt::print(stderr, "tarvo-db prune-pictures: {}\n", used.error().message);
        return 1;
    }
    int failures = 0;
    std::uintmax_t bytes = 0;
    const auto unused = operations::unused_pictures(site, used.value());
    for (const std::filesystem::path& file : unused) {
        std::error_code size_error;
        // The size is taken before the removal, as it cannot be read afterwards. On failure
        // file_size returns the largest value of its type, which would ruin the total, so such a
        // file adds nothing.
        const std::uintmax_t size = std::filesystem::file_size(file, size_error);
        if (!size_error) bytes += size;
        if (!remove) {
            fmt::print("{}\n", file.string());
        } else if (std::filesystem::remove(file, ec); ec) {
            // A file that cannot be removed is reported and counted, and the loop goes on with the
            // next. One that has vanished meanwhile sets no error and passes as removed.
            fmt::print(stderr, "tarvo-db prune-pictures: cannot remove {}: {}\n", file.string(), ec.message());
            ++failures;
        } else {
            fmt::print("removed {}\n", file.string());
        }
    }
    // The summary goes to stderr so that stdout holds only the file lines and can be piped.
    // Megabytes are decimal: 2,500,000 bytes print as 2.5 MB. Count and size cover the whole list,
    // including files that could not be removed.
    fmt::print(stderr, "{} files no row refers to ({:.1f} MB){}\n", unused.size(), bytes / 1e6,
               remove ? (failures ? fmt::format(", {} not removed", failures) : std::string(", removed"))
                      : std::string("; run again with --delete to remove them"));
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the vector below: with no command, argv + 2 would lie past argv + argc.
    // With a command alone the range is empty and the command receives no arguments.
    if (argc < 2) return usage();
    std::string_view command = argv[1];
    std::vector<std::string_view> args(argv + 2, argv + argc);
    if (command == "init") return init_command(args);
    if (command == "demo") return demo_command(args);
    if (command == "upgrade") return upgrade_command(args);
    if (command == "backup") return backup_command(args);
    if (command == "variants") return variants_command(args);
    if (command == "prune-pictures") return prune_pictures_command(args);
    return usage();
}
