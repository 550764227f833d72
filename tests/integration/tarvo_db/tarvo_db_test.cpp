// The tarvo-db program: init makes a usable, empty database pair from anywhere and never
// overwrites one; demo's command line is checked.
#include "sql/pool.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Each test declares its TempFolder first, so it is destroyed last, after any pool that still has
// files open beneath it. A failed ASSERT only returns from the test function, so the folder is
// removed then too.
struct TempFolder {
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-db-XXXXXX").string();
        // mkdtemp overwrites the six X's in place and creates the folder, which is why the pattern
        // is a std::string with a writable buffer and not a literal.
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Runs tarvo-db from another working folder; returns its exit status.
int tarvo_db(const std::string& args, const std::filesystem::path& cwd) {
    // The cd makes relative paths in args resolve against cwd, and && keeps the program from
    // running at all if the cd fails. args stays outside the quotes so that the shell splits it
    // into separate words, whereas both paths are quoted against spaces.
    std::string command = "cd '" + cwd.string() + "' && '" TARVO_DB_PROGRAM "' " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so the code has to be taken out of it.
    // An exit code lies in 0 to 255, so -1 can match no status that a test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TarvoDb, InitMakesAnEmptyDatabasePairThePoolCanUse) {
    TempFolder temp;
    // Neither var nor var/db exists yet, so init has to make the parent folder as well.
    ASSERT_EQ(tarvo_db("init var/db", temp.path), 0);
    std::filesystem::path dir = temp.path / "var" / "db";
    EXPECT_TRUE(std::filesystem::exists(dir / "TARVODB.db"));
    EXPECT_TRUE(std::filesystem::exists(dir / "CONFIG.db"));

    sql::Config config;
    config.driver = "sqlite";
    // With the sqlite driver the server setting is the folder that holds both database files;
    // their tables are then addressed as TARVODB.x and CONFIG.x over one connection.
    config.server = dir.string();
    auto pool = sql::Pool::open(config);
    ASSERT_TRUE(pool.ok());
    // Three scalar subqueries give one row with three counts. The NEWPXR prefix keeps SQLite's own
    // tables out of the second count, such as the sqlite_sequence that an AUTOINCREMENT column
    // brings.
    const char* tables = "SELECT (SELECT COUNT(*) FROM TARVODB.sqlite_schema WHERE type = 'table'), "
                         "(SELECT COUNT(*) FROM CONFIG.sqlite_schema WHERE type = 'table' AND name LIKE 'NEWPXR%'), "
                         "(SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS)";
    auto rows = pool.value()->query(tables, tables);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    EXPECT_EQ(rows.value()[0].integer(0), 7);
    EXPECT_EQ(rows.value()[0].integer(1), 11);  // CONFIG.sql's seven, CONFIG_V2.sql's four
    EXPECT_EQ(rows.value()[0].integer(2), 0);
    // WAL lets readers carry on while another connection writes to the same file.
    const char* mode = "PRAGMA CONFIG.journal_mode";
    EXPECT_EQ(pool.value()->query(mode, mode).value()[0].text(0), "wal");
}

TEST(TarvoDb, InitRefusesToOverwrite) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init db", temp.path), 0);
    auto before = std::filesystem::last_write_time(temp.path / "db" / "CONFIG.db");
    // Status 1 means that the command was understood but refused; a malformed command line gives
    // 64, as RejectsBadCommandLines expects.
    EXPECT_EQ(tarvo_db("init db", temp.path), 1);
    // An equal write time shows that the second run left the file alone, which the exit status by
    // itself would not prove.
    EXPECT_EQ(std::filesystem::last_write_time(temp.path / "db" / "CONFIG.db"), before);
}

// A backup taken while a writer keeps writing is a consistent, usable database pair.
TEST(TarvoDb, BackupCopiesBothDatabasesWhileTheyAreWritten) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init db", temp.path), 0);
    sql::Config config;
    config.driver = "sqlite";
    config.server = (temp.path / "db").string();
    auto pool = sql::Pool::open(config).value();
    const char* insert = "INSERT INTO CONFIG.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES ('T', 'ข่าว')";
    // These 50 rows are written before the backup starts, so a consistent copy must hold at least
    // them. The same values go in each time, so the table must accept repeated types.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(pool->exec(insert, insert).ok());
    std::atomic<bool> writing{true};
    // The thread uses pool and writing by reference, so it must be joined before either goes out
    // of scope. The results of its inserts are dropped because only the state of the copy matters
    // here.
    std::thread writer([&] {
        while (writing) (void)pool->exec(insert, insert);
    });
    // The status is only stored here. An ASSERT that failed before the join would return from the
    // test and destroy a running std::thread, which calls std::terminate.
    const int status = tarvo_db("backup db copy", temp.path);
    // The flag must be cleared before the join, or the writer would loop on and the join would
    // never return.
    writing = false;
    writer.join();
    ASSERT_EQ(status, 0);

    config.server = (temp.path / "copy").string();
    auto copy = sql::Pool::open(config).value();
    const char* count = "SELECT COUNT(*), (SELECT COUNT(*) FROM TARVODB.sqlite_schema) FROM CONFIG.NEWPXR_PN_TYPE";
    auto rows = copy->query(count, count);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    // How many of the writer's rows get into the copy depends on timing, so only a lower bound
    // holds: with 12 of them caught, the count would be 62.
    EXPECT_GE(rows.value()[0].integer(0), 50);
    EXPECT_GT(rows.value()[0].integer(1), 0);
    EXPECT_EQ(tarvo_db("backup db copy", temp.path), 1) << "a backup must not overwrite another";
    EXPECT_EQ(tarvo_db("backup missing other", temp.path), 1);
}

// A deployment made before the enquiries: upgrade adds their tables, keeps every row, and
// may run again.
TEST(TarvoDb, UpgradeAddsTheNewTablesAndKeepsTheRows) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init db", temp.path), 0);
    sql::Config config;
    config.driver = "sqlite";
    config.server = (temp.path / "db").string();
    // A pool is opened for each statement and released on return, so the test holds no connection
    // of its own while tarvo-db upgrades the same files from another process.
    auto run = [&](const char* text) {
        auto pool = sql::Pool::open(config).value();
        auto done = pool->exec(text, text);
        EXPECT_TRUE(done.ok()) << text << ": " << done.error().message;
    };
    // Dropping these four tables takes the fresh database from 11 NEWPXR tables back to 7, the
    // state that the upgrade is meant to start from.
    run("DROP TABLE CONFIG.NEWPXR_ENQUIRY");
    run("DROP TABLE CONFIG.NEWPXR_SETTING");
    run("DROP TABLE CONFIG.NEWPXR_STAFF_SESSION");
    run("DROP TABLE CONFIG.NEWPXR_FORM_STAMP");
    run("INSERT INTO CONFIG.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES ('T', 'ข่าว')");
    // The NEWPXR tables, and which of them are the new ones.
    auto tables = [&] {
        const char* text = "SELECT name FROM CONFIG.sqlite_schema WHERE type = 'table' AND name LIKE 'NEWPXR%'";
        auto rows = sql::Pool::open(config).value()->query(text, text);
        // ASSERT_TRUE can't be used in a lambda that returns a value, because it expands to a
        // plain return. The check therefore records the failure and the loop below falls back to
        // an empty row set.
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        std::pair<int, std::vector<std::string>> out{0, {}};
        for (const auto& row : rows.ok() ? rows.value() : sql::Rows{}) {
            ++out.first;
            if (row.text(0) == "NEWPXR_ENQUIRY" || row.text(0) == "NEWPXR_SETTING" ||
                row.text(0) == "NEWPXR_STAFF_SESSION" || row.text(0) == "NEWPXR_FORM_STAMP") {
                out.second.push_back(row.text(0));
            }
        }
        // The query has no ORDER BY, so the names are sorted to compare equal to the alphabetical
        // list in upgraded.
        std::sort(out.second.begin(), out.second.end());
        return out;
    };
    using Tables = std::pair<int, std::vector<std::string>>;
    const Tables upgraded{11, {"NEWPXR_ENQUIRY", "NEWPXR_FORM_STAMP", "NEWPXR_SETTING", "NEWPXR_STAFF_SESSION"}};
    // This guards the setup: if the drops had not worked, the upgrade would have nothing to add
    // and the later checks would pass without testing it.
    ASSERT_EQ(tables(), (Tables{7, {}}));

    ASSERT_EQ(tarvo_db("upgrade db", temp.path), 0);
    EXPECT_EQ(tables(), upgraded);
    // Inserting into the new tables shows that they are usable, and gives the second upgrade rows
    // that it could lose.
    run("INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_STATUS) VALUES ('สมชาย', 'N')");
    run("INSERT INTO CONFIG.NEWPXR_SETTING (ST_NAME, ST_VALUE) VALUES ('enquiry_retention_months', '24')");
    run("INSERT INTO CONFIG.NEWPXR_STAFF_SESSION (EMP_ID, SS_GENERATION) VALUES ('E001', 3)");

    ASSERT_EQ(tarvo_db("upgrade db", temp.path), 0) << "a second upgrade";
    EXPECT_EQ(tables(), upgraded);
    auto pool = sql::Pool::open(config).value();
    // group_concat joins the values of all rows with commas, so one comparison checks both content
    // and number: a setting row stored twice would read "24,24", and a lost one would not read
    // "24".
    const char* kept = "SELECT (SELECT group_concat(PNT_TYPENAME) FROM CONFIG.NEWPXR_PN_TYPE), "
                       "(SELECT group_concat(EQ_NAME) FROM CONFIG.NEWPXR_ENQUIRY), "
                       "(SELECT group_concat(ST_VALUE) FROM CONFIG.NEWPXR_SETTING), "
                       "(SELECT group_concat(SS_GENERATION) FROM CONFIG.NEWPXR_STAFF_SESSION)";
    auto rows = pool->query(kept, kept);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    EXPECT_EQ(rows.value()[0].text(0), "ข่าว");
    EXPECT_EQ(rows.value()[0].text(1), "สมชาย");
    EXPECT_EQ(rows.value()[0].text(2), "24");
    EXPECT_EQ(rows.value()[0].text(3), "3");

    EXPECT_EQ(tarvo_db("upgrade missing", temp.path), 1);
    // SQLite by default creates a database file that it is asked to open and does not find, so a
    // failed upgrade could leave an empty CONFIG.db behind. None may appear.
    EXPECT_FALSE(std::filesystem::exists(temp.path / "missing" / "CONFIG.db"));
}

// The enquiry table as the first version with enquiries made it: upgrade adds the columns
// added since (the outbox's claim, the flagged flag, the search text), NULL in the rows
// it had, and the index on them; a second upgrade changes nothing.
TEST(TarvoDb, UpgradeAddsTheNewColumnsToATableMadeEarlier) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init db", temp.path), 0);
    sql::Config config;
    config.driver = "sqlite";
    config.server = (temp.path / "db").string();
    auto run = [&](const std::string& text) {
        auto pool = sql::Pool::open(config).value();
        auto done = pool->exec(text, text);
        EXPECT_TRUE(done.ok()) << text << ": " << done.error().message;
    };
    auto rows = [&](const std::string& text) {
        auto result = sql::Pool::open(config).value()->query(text, text);
        EXPECT_TRUE(result.ok()) << text << ": " << result.error().message;
        std::vector<std::string> out;
        for (const auto& row : result.ok() ? result.value() : sql::Rows{}) {
            std::string line;
            // Cells are joined with "|" and a NULL is spelled out, so that it can be told from an
            // empty text. A row with a name, P and three NULLs becomes "name|P|NULL|NULL|NULL".
            for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + (row.is_null(i) ? "NULL" : row.text(i));
            out.push_back(line);
        }
        return out;
    };
    // SQLite drops a table's indexes along with it, so IX_NEWPXR_ENQUIRY_RECEIVED goes too and the
    // upgrade has to make it again.
    run("DROP TABLE CONFIG.NEWPXR_ENQUIRY");
    run("CREATE TABLE CONFIG.NEWPXR_ENQUIRY (EQ_ID INTEGER PRIMARY KEY AUTOINCREMENT, EQ_NAME NVARCHAR(100), "
        "EQ_PHONE NVARCHAR(20), EQ_LINE NVARCHAR(50), EQ_BRANCH NVARCHAR(150) COLLATE RTRIM, EQ_CONTACT_TIME "
        "NVARCHAR(20), EQ_MESSAGE NVARCHAR(1000), EQ_CONSENT NVARCHAR(10), BRAND_NO NVARCHAR(10) COLLATE RTRIM, "
        "PRODUCT_TECHNAME NVARCHAR(50) COLLATE RTRIM, EQ_MODEL_NAME NVARCHAR(255), EQ_PAGE NVARCHAR(500), EQ_DATE "
        "DATE, EQ_TIME TIME, EQ_STATUS NVARCHAR(10) COLLATE RTRIM, EQ_NOTE NVARCHAR(1000), US_NAMEEDIT NVARCHAR(50) "
        "COLLATE RTRIM, EQ_DATEEDIT NVARCHAR(30), EQ_TIMEEDIT NVARCHAR(30), EQ_MAIL NVARCHAR(10) COLLATE RTRIM, "
        "EQ_MAIL_TRIES INT)");
    // This row exists before the new columns do. It also gives the UPDATE at the end of the test
    // something to change.
    run("INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES) "
        "VALUES ('สมชาย', '0812345678', '2026-12-15', '10:00:00', 'N', 'P', 0)");
    const std::string added = "SELECT name FROM pragma_table_info('NEWPXR_ENQUIRY', 'CONFIG') WHERE name IN "
                              "('EQ_MAIL_LEASE', 'EQ_MAIL_BY', 'EQ_SPAM', 'EQ_SEARCH') ORDER BY cid";
    const std::string index = "SELECT name FROM CONFIG.sqlite_schema WHERE name = 'IX_NEWPXR_ENQUIRY_RECEIVED'";
    ASSERT_EQ(rows(added), std::vector<std::string>{});

    // The first round has to do the work and the second has to find it done; the same expectations
    // hold after both, and SCOPED_TRACE names the round in a failure.
    for (int run_number = 1; run_number <= 2; ++run_number) {
        SCOPED_TRACE(run_number);
        ASSERT_EQ(tarvo_db("upgrade db", temp.path), 0);
        EXPECT_EQ(rows(added), (std::vector<std::string>{"EQ_MAIL_LEASE", "EQ_MAIL_BY", "EQ_SPAM", "EQ_SEARCH"}));
        EXPECT_EQ(rows(index), std::vector<std::string>{"IX_NEWPXR_ENQUIRY_RECEIVED"});
        EXPECT_EQ(rows("SELECT EQ_NAME, EQ_MAIL, EQ_MAIL_LEASE, EQ_SPAM, EQ_SEARCH FROM CONFIG.NEWPXR_ENQUIRY"),
                  std::vector<std::string>{"สมชาย|P|NULL|NULL|NULL"});
    }
    // The added columns check what they hold, as those of a new table do.
    auto pool = sql::Pool::open(config).value();
    // SQLite does not enforce the length in a declared type, so the refusal must come from a
    // constraint on the added column. Such a constraint is tested only for rows that the UPDATE
    // reaches; on an empty table the statement would succeed.
    const char* too_long = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_SPAM = 'YYYYYYYYYYY'";
    EXPECT_FALSE(pool->exec(too_long, too_long).ok());
}

TEST(TarvoDb, RejectsBadCommandLines) {
    TempFolder temp;
    // The cases cover missing, surplus and unknown arguments, an option without its value, and a
    // scale that is zero or no number. The folders they name don't exist, yet the status must be
    // 64 and not the 1 of a run that fails on its folders.
    for (const char* args : {"", "init", "init a b", "frobnicate x", "demo db", "demo db --site", "demo db --site s --scale 0",
                             "demo db --site s --scale x", "backup", "backup db", "upgrade", "upgrade a b", "prune-pictures",
                             "prune-pictures site --remove", "prune-pictures site --delete x"}) {
        EXPECT_EQ(tarvo_db(args, temp.path), 64) << args;
    }
}

// Runs tarvo-db with the embedded database in db as its DB_* settings; returns its
// standard output, or "exit N" when it fails.
std::string tarvo_db_output(const std::string& args, const std::filesystem::path& cwd, const std::filesystem::path& db) {
    // Assignments in front of a command set its environment for that one run, so the test's own
    // environment stays as it is. Standard error is discarded, which leaves only the listing to
    // compare.
    std::string command = "cd '" + cwd.string() + "' && DB_DRIVER=sqlite DB_SERVER='" + db.string() + "' '" TARVO_DB_PROGRAM
                          "' " + args + " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "exit -1";
    // The pipe is read to its end before pclose, so output longer than the pipe's own buffer can't
    // stall the program. fread returns 0 at the end, which stops the loop.
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
    return out;
}

TEST(TarvoDb, PrunePicturesListsAndRemovesOnlyWhatNoRowRefersTo) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init db", temp.path), 0);
    sql::Config config;
    config.driver = "sqlite";
    config.server = (temp.path / "db").string();
    {
        // The inner block closes this pool before tarvo-db opens the same database.
        auto pool = sql::Pool::open(config);
        ASSERT_TRUE(pool.ok());
        // The rows hold bare file names: PD_IMG belongs directly under images, and the PN_IMG
        // columns under promotions or news. The NULLs check that a row without a picture does no
        // harm.
        for (const char* insert : {
                 "INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS, PD_IMG) "
                 "VALUES ('T1', 'HON', '002', 'O', 'pd_used.png'), ('T2', 'HON', '002', 'O', NULL)",
                 "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_NAME, PN_IMG_1, PN_IMG_2) "
                 "VALUES ('promotion', '1_0_used.png', NULL), ('news', 'n1.jpg', 'n2.jpg')",
             }) {
            ASSERT_TRUE(pool.value()->exec(insert, insert).ok()) << insert;
        }
    }
    const std::filesystem::path images = temp.path / "site" / "images";
    // Pruning spares recent files, so the test's files are dated an hour back unless they are
    // meant to count as new.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    auto file = [&](const std::string& relative, bool recent = false) {
        std::filesystem::create_directories((images / relative).parent_path());
        // The stream is a temporary that closes at the end of this statement. That has to happen
        // before the time is set, since a later flush would bring the write time back to now.
        std::ofstream(images / relative) << relative;
        if (!recent) std::filesystem::last_write_time(images / relative, old);
    };
    // The names are in sorted order because the expected output below is built from them in this
    // order and compared as one string.
    const std::vector<std::string> unused = {
        "news/n3.jpg", "news/n3.jpg.480w.webp",              // a deleted news item's picture
        "pd_gone.png.960w.webp",                              // a variant whose picture is gone
        "pd_old.jpg", "pd_old.jpg.480w.webp",                 // a model's older picture
        "promotions/2_0_replaced.png",                        // a replaced promotion picture
    };
    for (const std::string& f : unused) file(f);
    // Some of these are named by a row or are variants of such a picture. The others, such as the
    // placeholder, the logo, page4.jpg and .gitkeep, are named by no row and must stay all the
    // same.
    for (const char* kept : {"pd_used.png", "pd_used.png.480w.webp", "promotions/1_0_used.png", "news/n1.jpg",
                             "news/n2.jpg", "news/n2.jpg.480w.webp", "model-placeholder.png",
                             "model-placeholder.png.480w.webp", "logo_brand/Logo Honda.png", "page4.jpg",
                             "promotions/.gitkeep"}) {
        file(kept);
    }
    file("pd_just_uploaded.png", true);  // its row may not be written yet

    std::string listed;
    for (const std::string& f : unused) listed += "site/images/" + f + "\n";
    EXPECT_EQ(tarvo_db_output("prune-pictures site", temp.path, temp.path / "db"), listed);
    for (const std::string& f : unused) EXPECT_TRUE(std::filesystem::exists(images / f)) << "listing removed " << f;

    std::string removed;
    for (const std::string& f : unused) removed += "removed site/images/" + f + "\n";
    EXPECT_EQ(tarvo_db_output("prune-pictures site --delete", temp.path, temp.path / "db"), removed);
    // Comparing the whole remaining tree catches a file wrongly deleted as well as one wrongly
    // left. Directory order is unspecified, hence the sort.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(images)) {
        if (entry.is_regular_file()) left.push_back(std::filesystem::relative(entry.path(), images).string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"logo_brand/Logo Honda.png", "model-placeholder.png",
                                              "model-placeholder.png.480w.webp", "news/n1.jpg", "news/n2.jpg",
                                              "news/n2.jpg.480w.webp", "page4.jpg", "pd_just_uploaded.png",
                                              "pd_used.png", "pd_used.png.480w.webp", "promotions/.gitkeep",
                                              "promotions/1_0_used.png"}));
    // An empty listing shows that the delete was complete, and that the fresh upload is still
    // passed over although no row names it.
    EXPECT_EQ(tarvo_db_output("prune-pictures site", temp.path, temp.path / "db"), "");
    EXPECT_EQ(tarvo_db_output("prune-pictures nowhere", temp.path, temp.path / "db"), "exit 1");
}

}  // namespace
