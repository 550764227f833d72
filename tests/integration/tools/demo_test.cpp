// tarvo-db demo, run into temporary folders: what it prints, how much it makes, that every
// rule of the catalogue has a case in it, that its login works, that the pictures its rows
// name are there, and that --scale multiplies the catalogue but not the pictures.
#include <gtest/gtest.h>

#include "catalogue_admin/picture_name.hpp"
#include "web/app.hpp"
#include "staff/auth_sql.hpp"
#include "demo.hpp"
#include "pictures/picture_index.hpp"
#include "pictures/variants.hpp"
#include "catalogue/catalogue.hpp"
#include "catalogue/rules.hpp"
#include "public_site/branches.hpp"
#include "public_site/home_page.hpp"
#include "public_site/youtube.hpp"
#include "sql/pool.hpp"
#include "temp_dir.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>

using testing_support::TempDir;

namespace {

// The helpers here throw on failure because ASSERT macros can't be used in functions that return a
// value; GoogleTest reports an exception that escapes a test as a failure of that test.
std::shared_ptr<sql::Pool> open_pool(const std::filesystem::path& dir) {
    sql::Config config;
    config.driver = sql::kDriverSqlite;
    config.server = dir.string();
    auto pool = sql::Pool::open(config);
    if (!pool.ok()) throw std::runtime_error(pool.error().message);
    return pool.value();
}

// The first text is left empty because these tests open only SQLite databases, which run the
// second one. The params are bound to @p1, @p2 and so on.
sql::Rows query(sql::Pool& pool, const std::string& sqlite, const sql::Params& params = {}) {
    auto rows = pool.query("", sqlite, params);
    if (!rows.ok()) throw std::runtime_error(rows.error().message + " in " + sqlite);
    return rows.value();
}

// The statement must return at least one row, since row 0 is read unchecked. A COUNT(*) without
// GROUP BY does so even over an empty table.
std::int64_t count(sql::Pool& pool, const std::string& sqlite) { return query(pool, sqlite)[0].integer(0); }

// Subfolders are not entered, and the empty default prefix matches every name. A folder that does
// not exist makes directory_iterator throw.
std::size_t files_in(const std::filesystem::path& folder, std::string_view prefix = "") {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix)) ++n;
    return n;
}

// The result is cut to what was really read, so a short file gives a shorter string and a file
// that can't be opened gives an empty one.
std::string head(const std::filesystem::path& file, std::size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

// One catalogue model with what the public pages decide on.
struct Model {
    // serie is "002" for fuel and "039" for electric models, and kind is "N" for new and "R" for
    // used. units counts the serial-numbered units, so 0 means none in stock.
    std::string serie, kind, brand, fml, tech, name, family_name;
    bool has_family = false;
    double price = 0;
    std::int64_t units = 0;
    std::string pd_status, pt_no, pd_img, fml_status;
    // These tell a joined row that is missing from one that exists but has NULL in its status.
    bool has_setting = false, has_family_setting = false;
};

// The demo's brand table has more codes in series 002 than these, SYM and ZON. A model of such a
// brand is the case for the rule on brands that the site does not sell.
const std::set<std::string> kFuelBrandCodes = {"BAJ", "CYC", "GPX", "HON", "KTM", "KWS", "MTP",
                                                "RYE", "RYU", "SCO", "STL", "SZK", "VSP", "YMH"};

// Reads the tables directly instead of through catalogue::fetch, so it also returns the models
// that the page rules leave out. The LEFT JOINs keep a model that lacks a family or a settings
// row, and counting units in a subquery keeps a model with five serial numbers from appearing five
// times.
std::vector<Model> models(sql::Pool& pool) {
    auto rows = query(pool,
                      "SELECT a.SERIE_NO, a.PTYPE_NO, a.BRAND_NO, a.FML_NO, a.PRODUCT_TECHNAME, a.PRODUCT_NAME1, "
                      "c.FML_NAME, a.STD_SALEPRICE, "
                      "(SELECT COUNT(*) FROM TARVODB.PRODUCT_VPRODUCTSERIAL d "
                      " WHERE d.BRAND_NO = a.BRAND_NO AND d.PRODUCT_TECHNAME = a.PRODUCT_TECHNAME), "
                      "f.PD_STATUS, f.PT_NO, f.PD_IMG, g.FML_STATUS, f.BRAND_NO IS NOT NULL, g.BRAND_NO IS NOT NULL, "
                      "c.BRAND_NO IS NOT NULL "
                      "FROM TARVODB.PRODUCT_PRODUCTDATA a "
                      "LEFT JOIN TARVODB.PRODUCT_FAMILY c ON c.BRAND_NO = a.BRAND_NO AND c.FML_NO = a.FML_NO "
                      " AND c.SERIE_NO = a.SERIE_NO "
                      "LEFT JOIN CONFIG.NEWPXR_PRODUCTDATAUPDATE f ON f.PRODUCT_TECHNAME = a.PRODUCT_TECHNAME "
                      " AND f.BRAND_NO = a.BRAND_NO AND f.SERIE_NO = a.SERIE_NO "
                      "LEFT JOIN CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML g ON g.BRAND_NO = a.BRAND_NO "
                      " AND g.FML_NO = a.FML_NO AND g.SERIE_NO = a.SERIE_NO");
    std::vector<Model> out;
    for (const sql::Row& r : rows) {
        Model m;
        // The indexes follow the order of the SELECT list above, so a column added there must go
        // at the end or shift the numbers here. Columns 13 to 15 are IS NOT NULL results, which
        // SQLite returns as 0 or 1.
        m.serie = r.text(0), m.kind = r.text(1), m.brand = r.text(2), m.fml = r.text(3), m.tech = r.text(4);
        m.name = r.text(5), m.family_name = r.text(6), m.price = r.number(7), m.units = r.integer(8);
        m.pd_status = r.text(9), m.pt_no = r.text(10), m.pd_img = r.text(11), m.fml_status = r.text(12);
        m.has_setting = r.integer(13) != 0, m.has_family_setting = r.integer(14) != 0, m.has_family = r.integer(15) != 0;
        out.push_back(std::move(m));
    }
    return out;
}

bool contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

// The function can share its name with the namespace because a name in front of :: is looked up
// only among namespaces and types, so catalogue::fetch still finds the namespace.
std::vector<catalogue::MotorcycleFuel> catalogue(sql::Result<catalogue::CatalogueResult> result) {
    if (!result.ok()) throw std::runtime_error(result.error().message);
    return result.value().Motorcycles;
}

// Only the technical name is compared; brand and series are not, so the caller has to pass the
// list that fits the model's series.
bool on_list(const std::vector<catalogue::MotorcycleFuel>& list, const std::string& tech) {
    return std::any_of(list.begin(), list.end(), [&](const auto& m) { return m.ProductTechName == tech; });
}

// The demo is built once and shared by all tests of the suite, so a test may read the database and
// the site folder but must not change them, or the result of others would depend on the order of
// running.
class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        std::filesystem::create_directories(site() / "images");
        // The fields are the database folder, the site folder, the scale and the force flag.
        tarvo_db::DemoOptions options{db(), site(), 1, false};
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // The outcome is stored here and judged in SetUp, so that each test of the suite fails
        // with the captured error text. Both captures have to be fetched after the run, since they
        // hold back its output until then.
        status_ = tarvo_db::run_demo(options);
        out_ = new std::string(::testing::internal::GetCapturedStdout());
        err_ = new std::string(::testing::internal::GetCapturedStderr());
        // pool_ stays null when the demo failed. pool() dereferences it, and the ASSERT in SetUp
        // keeps a test body from getting that far.
        if (status_ == 0) pool_ = new std::shared_ptr<sql::Pool>(open_pool(db()));
    }
    static void TearDownTestSuite() {
        // The pool goes first and the folder last, so the database files are closed before they
        // are removed. Deleting a pool_ that is still null does nothing.
        delete pool_;
        delete out_;
        delete err_;
        delete dir_;
    }
    void SetUp() override { ASSERT_EQ(status_, 0) << *err_; }

    static std::filesystem::path db() { return dir_->path() / "db"; }
    static std::filesystem::path site() { return dir_->path() / "site"; }
    static sql::Pool& pool() { return **pool_; }

    // Plain pointers let TearDownTestSuite decide when each object dies; static objects would live
    // until the program exits.
    static inline TempDir* dir_ = nullptr;
    static inline int status_ = -1;
    static inline std::string* out_ = nullptr;
    static inline std::string* err_ = nullptr;
    static inline std::shared_ptr<sql::Pool>* pool_ = nullptr;
};

TEST_F(DemoTest, PrintsOnlyTheLoginLineOnStandardOutputAndProgressOnStandardError) {
    // regex_match has to cover the whole output, so a single extra line or a missing newline
    // fails. The progress messages must therefore go to standard error.
    EXPECT_TRUE(std::regex_match(*out_, std::regex("demo login: user=\\S+ password=\\S+\n"))) << *out_;
    EXPECT_NE(err_->find("catalogue:"), std::string::npos) << *err_;
    EXPECT_NE(err_->find("pictures:"), std::string::npos) << *err_;
}

TEST_F(DemoTest, ThePrintedLoginIsAnActiveEmployeeAndTheInactiveOneCannotLogIn) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*out_, m, std::regex("user=(\\S+) password=(\\S+)")));
    const std::string user = m[1], password = m[2];
    auto login = [&](const std::string& u, const std::string& p) {
        // This is the statement of the site's own login. The user name is bound to its first two
        // parameters and the password to the third.
        auto rows = pool().query(staff::sql_text::kEmployeeLogin, {u, u, p});
        if (!rows.ok()) throw std::runtime_error(rows.error().message);
        return rows.value();
    };
    auto found = login(user, password);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text(1), user);
    // Without this check, a statement that ignored the password would pass the test above.
    EXPECT_EQ(login(user, password + "x").size(), 0u);

    // Each inactive employee is tried with the password stored for him, so the refusal can only be
    // due to the status and not to a wrong password.
    auto inactive = query(pool(), "SELECT US_NAME, US_PASSWD FROM TARVODB.EMPLOYEE WHERE EM_STATUS <> 'NM'");
    ASSERT_GE(inactive.size(), 1u);
    for (const sql::Row& r : inactive) EXPECT_EQ(login(r.text(0), r.text(1)).size(), 0u) << r.text(0);
}

// Each case gives an inclusive range, so the demo's exact numbers may change without breaking the
// test. A range of 0 to 0 turns the query into a search for offending rows, none of which may
// exist.
TEST_F(DemoTest, CountsAreThoseOfAMidSizedDealer) {
    struct Case {
        const char* what;
        const char* sql;
        std::int64_t low, high;
    } cases[] = {
        {"fuel families", "SELECT COUNT(*) FROM TARVODB.PRODUCT_FAMILY WHERE SERIE_NO = '002'", 50, 80},
        {"new fuel models", "SELECT COUNT(*) FROM TARVODB.PRODUCT_PRODUCTDATA WHERE SERIE_NO = '002' AND PTYPE_NO = 'N'", 500, 700},
        {"used fuel models", "SELECT COUNT(*) FROM TARVODB.PRODUCT_PRODUCTDATA WHERE SERIE_NO = '002' AND PTYPE_NO = 'R'", 120, 180},
        {"electric models", "SELECT COUNT(*) FROM TARVODB.PRODUCT_PRODUCTDATA WHERE SERIE_NO = '039'", 60, 100},
        {"used electric models", "SELECT COUNT(*) FROM TARVODB.PRODUCT_PRODUCTDATA WHERE SERIE_NO = '039' AND PTYPE_NO = 'R'", 5, 30},
        {"serial-numbered units", "SELECT COUNT(*) FROM TARVODB.PRODUCT_VPRODUCTSERIAL", 2000, 10000},
        {"branches", "SELECT COUNT(*) FROM TARVODB.BRANCH", 35, 50},
        {"promotions", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS = 'P'", 25, 40},
        {"news items", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS IN ('PN', 'S', 'ON')", 25, 40},
        {"product reviews", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PRODUCT_REVIEW", 25, 40},
        {"news types", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PN_TYPE", 3, 10},
        {"fuel prices out of 25,000-900,000 (the price-0 row aside)",
         "SELECT COUNT(*) FROM TARVODB.PRODUCT_PRODUCTDATA WHERE SERIE_NO = '002' AND STD_SALEPRICE <> 0 "
         "AND (STD_SALEPRICE < 25000 OR STD_SALEPRICE > 900000)", 0, 0},
        {"electric prices out of 15,000-90,000 (the price-0 row aside)",
         "SELECT COUNT(*) FROM TARVODB.PRODUCT_PRODUCTDATA WHERE SERIE_NO = '039' AND STD_SALEPRICE <> 0 "
         "AND (STD_SALEPRICE < 15000 OR STD_SALEPRICE > 90000)", 0, 0},
        {"model keys used twice",
         "SELECT COUNT(*) FROM (SELECT 1 FROM TARVODB.PRODUCT_PRODUCTDATA "
         "GROUP BY PRODUCT_TECHNAME, BRAND_NO, SERIE_NO HAVING COUNT(*) > 1)", 0, 0},
    };
    // With the range 35 to 50, for instance, both 35 and 50 branches pass, while 34 fails the
    // first check and 51 the second. Both are EXPECTs, so one run reports every count that is off.
    for (const Case& c : cases) {
        std::int64_t n = count(pool(), c.sql);
        EXPECT_GE(n, c.low) << c.what;
        EXPECT_LE(n, c.high) << c.what;
    }
}

TEST_F(DemoTest, BrandsProvincesAndLookupsCarryTheirNames) {
    struct Case {
        const char* table;
        const char* key_column;
        const char* name_column;
        // where is always joined on with AND, so a table that needs no narrowing passes "1 = 1" to
        // keep the statement valid. The brand cases use it to pick one series.
        const char* where;
        std::vector<std::pair<const char*, const char*>> rows;
    } cases[] = {
        {"TARVODB.product_basebrand", "BRAND_NO", "BRAND_NAME", "SERIE_NO = '002'",
         {{"BAJ", "BAJAJ"}, {"CYC", "CYCLONE"}, {"GPX", "GPX"}, {"HON", "HONDA"}, {"KTM", "KTM"}, {"KWS", "KAWASAKI"},
          {"MTP", "MOTO PARILLA"}, {"RYE", "ROYAL ENFIELD"}, {"RYU", "RYUKA"}, {"SCO", "SCOMADI"}, {"STL", "STALLIONS"},
          {"SZK", "SUZUKI"}, {"VSP", "VESPA"}, {"YMH", "YAMAHA"}, {"SYM", "SYM"}, {"ZON", "ZONTES"}}},
        {"TARVODB.product_basebrand", "BRAND_NO", "BRAND_NAME", "SERIE_NO = '039'",
         {{"YAD", "YADEA"}, {"AIM", "AIMA"}, {"EMB", "EM"}, {"MOD", "MODA"}, {"SUR", "SUR-RON"}, {"TAD", "TADA"},
          {"TLG", "TAILG"}}},
        {"TARVODB.PROV", "PR_CODE", "PR_NAME", "1 = 1",
         {{"13", "ปทุมธานี"}, {"30", "นครราชสีมา"}, {"31", "บุรีรัมย์"}, {"32", "สุรินทร์"}, {"36", "ชัยภูมิ"},
          {"39", "หนองบัวลำภู"}, {"40", "ขอนแก่น"}, {"41", "อุดรธานี"}, {"42", "เลย"}, {"44", "มหาสารคาม"},
          {"46", "กาฬสินธุ์"}}},
        {"CONFIG.NEWPXR_PRODUCT_TYPE", "PT_NO", "PT_NAME", "1 = 1",
         {{"A", "ออโตเมติก"}, {"F", "ครอบครัว"}, {"S", "สปอร์ต"}, {"MN-S", "มินิสปอร์ต"}, {"SM-S", "เซมิสปอร์ต"}}},
        {"CONFIG.NEWPXR_PN_STATUS", "PNS_STATUS", "PNS_STATUSNAME", "1 = 1",
         {{"P", "โปรโมชั่น"}, {"PN", "ข่าวประชาสัมพันธ์"}}},
    };
    for (const Case& c : cases)
        for (auto [key, name] : c.rows) {
            // Table and column names can't be bound as parameters, so they are formatted into the
            // text; the key is a value and is bound as @p1.
            auto rows = query(pool(), fmt::format("SELECT {} FROM {} WHERE {} = @p1 AND {}", c.name_column, c.table,
                                                  c.key_column, c.where), {key});
            // Exactly one row is required, so a key entered twice fails as well as a missing one.
            ASSERT_EQ(rows.size(), 1u) << c.table << " " << key;
            EXPECT_EQ(rows[0].text(0), name) << c.table << " " << key;
        }
    // Every branch of the province set has its place; some rows lack a telephone or position.
    EXPECT_GE(count(pool(), "SELECT COUNT(DISTINCT PR_CODE) FROM TARVODB.BRANCH "
                            "WHERE PR_CODE IN ('13','30','31','32','36','39','40','41','42','44','46')"), 11);
    // The demo has to include branches without a telephone or a position, so that the pages meet
    // such gaps too.
    EXPECT_GE(count(pool(), "SELECT COUNT(*) FROM TARVODB.BRANCH WHERE MOBILE IS NULL"), 1);
    EXPECT_GE(count(pool(), "SELECT COUNT(*) FROM TARVODB.BRANCH WHERE gps_n IS NULL OR gps_e IS NULL"), 1);
}

TEST_F(DemoTest, BranchPositionsLieInTheirProvinces) {
    // Rough boxes around the provinces of the branches: a position in the wrong province
    // would put the branch far off on the map.
    struct Box {
        const char* code;
        // The limits are exclusive, and neighbouring boxes overlap: 39 and 40 share latitudes 16.7
        // to 17.0. The test therefore catches gross errors, not a branch just over a border.
        double lat_low, lat_high, lon_low, lon_high;
    } boxes[] = {
        {"13", 13.9, 14.3, 100.3, 100.95}, {"30", 14.1, 15.8, 101.2, 102.9}, {"31", 14.1, 15.5, 102.4, 103.6},
        {"32", 14.3, 15.5, 103.0, 104.1},  {"36", 15.3, 16.6, 101.3, 102.6}, {"39", 16.7, 17.6, 101.9, 102.8},
        {"40", 15.6, 17.0, 101.7, 103.1},  {"41", 16.9, 18.2, 102.0, 103.6}, {"42", 16.8, 18.2, 100.8, 102.2},
        {"44", 15.4, 16.5, 102.8, 103.6},  {"46", 16.1, 17.0, 103.0, 104.2},
    };
    for (const Box& b : boxes) {
        auto rows = query(pool(), "SELECT BR_NAME, ADDRESS, gps_n, gps_e FROM TARVODB.BRANCH "
                                  "WHERE PR_CODE = @p1 AND gps_n IS NOT NULL", {b.code});
        ASSERT_GE(rows.size(), 1u) << b.code;
        for (const sql::Row& r : rows) {
            // gps_n is the latitude and gps_e the longitude. If they were swapped, the latitude
            // would be about 100 and lie outside every box. std::stod throws on text that does not
            // begin with a number, which fails the test.
            double lat = std::stod(r.text(2)), lon = std::stod(r.text(3));
            EXPECT_TRUE(lat > b.lat_low && lat < b.lat_high && lon > b.lon_low && lon < b.lon_high)
                << r.text(0) << " " << lat << "," << lon;
            EXPECT_FALSE(r.text(1).empty());
        }
    }
}

TEST_F(DemoTest, EveryRuleOfTheCataloguePagesHasACase) {
    using catalogue::is_shown;
    using Models = std::vector<catalogue::MotorcycleFuel>;
    // fetch also returns models that their settings hide, which is why the checks below apply
    // is_shown themselves and can count the hidden ones as well.
    const Models fuel = catalogue(catalogue::fetch(pool(), catalogue::kNewFuel));
    const Models used_fuel = catalogue(catalogue::fetch(pool(), catalogue::kUsedFuel));
    const Models ev = catalogue(catalogue::fetch(pool(), catalogue::kNewElectric));
    const Models used_ev = catalogue(catalogue::fetch(pool(), catalogue::kUsedElectric));
    // Despite its name it returns how many models match, so that the checks can ask for a minimum
    // number.
    auto any = [](const Models& list, auto predicate) { return std::count_if(list.begin(), list.end(), predicate); };

    // Every category of the fuel pages and every price band of the electric pages has
    // shown models, new and used.
    for (const char* key : {"GroupAutomatic", "GroupFamily", "GroupSport", "GroupMiniSport", "GroupSemiSport", "GroupOthers"})
        EXPECT_GE(any(fuel, [&](const auto& m) { return is_shown(m) && catalogue::fuel_category_key(m.PtNo) == key; }), 2)
            << key;
    for (const char* key : {"GroupOne", "GroupTwo", "GroupThree", "GroupFour"})
        EXPECT_GE(any(ev, [&](const auto& m) { return is_shown(m) && catalogue::ev_price_band_key(m.Price) == key; }), 2)
            << key;
    // These models are priced exactly on a band's limit, where a mix-up of < and <= would put them
    // in the wrong band. Comparing doubles with == is exact here, since whole numbers of this size
    // have no rounding.
    for (double edge : {20000.0, 40000.0})
        EXPECT_GE(any(ev, [&](const auto& m) { return is_shown(m) && m.Price == edge; }), 1) << edge;
    EXPECT_GE(any(used_fuel, is_shown), 50);
    EXPECT_GE(any(used_ev, is_shown), 3);

    // New models in stock and on order; hidden by the model's row, by the family's row,
    // for lack of either row; shown with and without a picture.
    EXPECT_GE(any(fuel, [](const auto& m) { return is_shown(m) && m.Count == 0; }), 10);
    EXPECT_GE(any(fuel, [](const auto& m) { return is_shown(m) && m.Count > 0; }), 100);
    // In this line and the next two, one of the two statuses is O and the other C, so each case
    // shows one setting hiding the model by itself.
    EXPECT_GE(any(fuel, [](const auto& m) { return m.PdStatus == "C" && m.FmlStatus == "O"; }), 10);
    EXPECT_GE(any(fuel, [](const auto& m) { return m.PdStatus == "O" && m.FmlStatus == "C"; }), 2);
    EXPECT_GE(any(ev, [](const auto& m) { return m.PdStatus == "O" && m.FmlStatus == "C"; }), 1);
    // An empty status stands for a settings row that is missing, which hides the model just as C
    // does.
    EXPECT_GE(any(fuel, [](const auto& m) { return m.PdStatus.empty(); }), 10);
    EXPECT_GE(any(fuel, [](const auto& m) { return m.PdStatus == "O" && m.FmlStatus.empty(); }), 1);
    EXPECT_GE(any(fuel, [](const auto& m) { return is_shown(m) && !m.PdImg.empty(); }), 200);
    EXPECT_GE(any(fuel, [](const auto& m) { return is_shown(m) && m.PdImg.empty(); }), 20);
    // Most of the catalogue is on the pages.
    EXPECT_GT(any(fuel, is_shown) * 10, static_cast<std::int64_t>(fuel.size()) * 6);

    // The brand lists: the fuel brands the site sells, the electric brands of its list.
    auto brands = [](sql::Result<catalogue::CatalogueResult> r) { return r.value().Brands; };
    EXPECT_EQ(brands(catalogue::fetch(pool(), catalogue::kNewFuel)),
              (std::vector<std::string>{"BAJAJ", "CYCLONE", "GPX", "HONDA", "KAWASAKI", "KTM", "MOTO PARILLA",
                                        "ROYAL ENFIELD", "RYUKA", "SCOMADI", "STALLIONS", "SUZUKI", "VESPA", "YAMAHA"}));
    // TAILG has a brand row in series 039 and a logo, yet it is not in this list; in the same way
    // SYM and ZONTES are missing from the fuel list above.
    EXPECT_EQ(brands(catalogue::fetch(pool(), catalogue::kNewElectric)),
              (std::vector<std::string>{"AIMA", "EM", "MODA", "SUR-RON", "TADA", "YADEA"}));
}

// Unlike models hidden by their settings, which fetch returns and is_shown rejects, the models
// here must not be in the fetched list at all.
TEST_F(DemoTest, RowsThatTheRulesLeaveOutWouldOtherwiseBeShown) {
    const auto fuel = catalogue(catalogue::fetch(pool(), catalogue::kNewFuel));
    const auto ev = catalogue(catalogue::fetch(pool(), catalogue::kNewElectric));
    const auto used_fuel = catalogue(catalogue::fetch(pool(), catalogue::kUsedFuel));
    struct Case {
        const char* rule;
        const char* serie;
        // std::function lets lambdas of different types stand in one table.
        std::function<bool(const Model&)> match;
    } cases[] = {
        {"test model", "002", [](const Model& m) { return contains(m.name, "ทดสอบ"); }},
        {"test model", "039", [](const Model& m) { return contains(m.name, "ทดสอบ"); }},
        {"three-wheeler family", "002", [](const Model& m) { return contains(m.family_name, "สามล้อ"); }},
        {"three-wheeler family", "039", [](const Model& m) { return contains(m.family_name, "สามล้อ"); }},
        {"price 0", "002", [](const Model& m) { return m.price == 0; }},
        {"price 0", "039", [](const Model& m) { return m.price == 0; }},
        {"electric word in the fuel series", "002", [](const Model& m) { return contains(m.name, "ไฟฟ้า"); }},
        {"brand the site does not sell", "002", [](const Model& m) { return !kFuelBrandCodes.count(m.brand); }},
        {"no family code", "002", [](const Model& m) { return m.fml.empty(); }},
    };
    const auto all = models(pool());
    for (const Case& c : cases) {
        // In the ERP, shown by its settings (its family's too, where it has a family code),
        // in stock, new: only its rule keeps it off.
        auto it = std::find_if(all.begin(), all.end(), [&](const Model& m) {
            // Every other condition for being shown is met, so the model's absence from the list
            // can be put down to the rule alone. A model without a family code can have no family
            // row to match, so its family status is not asked for.
            return m.serie == c.serie && c.match(m) && m.pd_status == "O" && (m.fml_status == "O" || m.fml.empty()) &&
                   m.units > 0 && m.kind == "N";
        });
        // Reaching the end means that the demo no longer contains a case for this rule. It must
        // stop the test, because the next line dereferences the iterator.
        ASSERT_NE(it, all.end()) << c.rule << " " << c.serie;
        EXPECT_FALSE(on_list(std::string_view(c.serie) == "002" ? fuel : ev, it->tech)) << c.rule << " " << it->tech;
    }
    // Used models already sold are in the ERP and on no used page.
    std::size_t sold = 0;
    for (const Model& m : all)
        if (m.kind == "R" && m.units == 0 && m.serie == "002" && m.pd_status == "O") {
            ++sold;
            EXPECT_FALSE(on_list(used_fuel, m.tech)) << m.tech;
        }
    // If no sold model were found, the loop above would check nothing and still pass; this minimum
    // rules that out. The counters in the picture tests below serve the same end.
    EXPECT_GE(sold, 5u);
}

TEST_F(DemoTest, EveryPictureThatARowNamesIsInTheSiteFolder) {
    std::size_t named = 0;
    // All models are walked, including the hidden ones, since a picture name in their row has to
    // be valid too.
    for (const Model& m : models(pool())) {
        if (m.pd_img.empty()) continue;
        ++named;
        EXPECT_TRUE(std::filesystem::is_regular_file(site() / "images" / m.pd_img)) << m.pd_img;
        // Named as the back office's upload would name a PNG for this model.
        EXPECT_EQ(m.pd_img, catalogue_admin::product_picture_name({m.brand, m.serie, m.fml, m.tech, m.name, "a.png"}));
    }
    EXPECT_GT(named, 300u);

    auto entries = query(pool(), "SELECT PN_STATUS, PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4 FROM CONFIG.NEWPXR_PROMOTION_NEWS");
    std::size_t pictures = 0;
    for (const sql::Row& r : entries) {
        // The status decides the folder: P is a promotion, and any other status is kept under
        // news. The row itself stores only the file name.
        const char* folder = r.text(0) == "P" ? "promotions" : "news";
        EXPECT_FALSE(r.text(1).empty() && r.text(0) == "P") << "a promotion without its picture";
        // Column 0 is the status, so k runs over the four picture columns 1 to 4. Empty ones are
        // skipped, because an entry need not fill them all.
        for (std::size_t k = 1; k <= 4; ++k) {
            if (r.text(k).empty()) continue;
            ++pictures;
            EXPECT_TRUE(std::filesystem::is_regular_file(site() / "images" / folder / r.text(k))) << r.text(k);
        }
    }
    EXPECT_GT(pictures, 60u);
    EXPECT_TRUE(std::filesystem::is_regular_file(site() / "images/page4.jpg"));
}

TEST_F(DemoTest, EveryLogoOfTheLogoTableIsAPictureOfItsKind) {
    // Spaces, capitals and extensions must match exactly, since the names are looked up as files
    // and many file systems tell Honda from honda.
    const char* logos[] = {"Logo Bajaj.png",   "Logo Gpx.png",     "Logo Honda.png",    "Logo kawa.png",
                           "Logo KTM.png",     "Logo Royal.png",   "Logo Ryuka.png",    "Logo Scomadi.png",
                           "Logo Suzuki.png",  "Logo Vespa.png",   "LOGO YAMAHA.png",   "CYCLONE.png",
                           "STALLIONS.png",    "Moto Parilla.png", "Yadea_Logo.svg.png", "tailg_logo-removebg-preview.webp"};
    for (const char* logo : logos) {
        auto file = site() / "images/logo_brand" / logo;
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << logo;
        // Sixteen bytes are enough for both kinds. A WebP file has RIFF, four bytes of size, WEBP
        // and then the name of its first chunk, so bytes 8 to 15 read WEBPVP8L for a lossless one.
        // A PNG starts with a fixed eight-byte signature.
        std::string start = head(file, 16);
        if (std::string_view(logo).ends_with(".webp"))
            EXPECT_TRUE(start.starts_with("RIFF") && start.substr(8, 8) == "WEBPVP8L") << logo;
        else
            EXPECT_TRUE(start.starts_with("\x89PNG\r\n\x1a\n")) << logo;
    }
}

TEST_F(DemoTest, EveryPictureHasTheVariantsThePagesOffer) {
    // As a page asks: a variant older than its picture would be taken for a stale one.
    pictures::PictureIndex index(site());
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(site() / "images")) {
        const std::string name = entry.path().filename().string();
        // Variants lie beside their pictures and have to be skipped, or each would be expected to
        // have variants of its own.
        if (!entry.is_regular_file() || name.starts_with('.') || pictures::is_variant_name(name)) continue;
        // The path is taken relative to the site folder, not to images, so the name looked up
        // starts with "images/".
        const std::string relative = std::filesystem::relative(entry.path(), site()).string();
        EXPECT_FALSE(index.find(relative).variants.empty()) << relative;
        ++checked;
    }
    EXPECT_GT(checked, 300u);
}

TEST_F(DemoTest, ContentIsMixedInStateAndReviewLinksComeInEveryFormTheHomePageReads) {
    // The results are compared as whole sets, so a state that is missing and one that is not
    // expected both fail.
    auto states = [&](const std::string& sql) {
        std::set<std::string> out;
        for (const sql::Row& r : query(pool(), sql)) out.insert(r.text(0));
        return out;
    };
    EXPECT_EQ(states("SELECT DISTINCT PN_STATUSCLOSE FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS = 'P'"),
              (std::set<std::string>{"C", "O"}));
    EXPECT_EQ(states("SELECT DISTINCT PN_STATUSCLOSE FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_STATUS <> 'P'"),
              (std::set<std::string>{"C", "O", "P"}));
    EXPECT_EQ(states("SELECT DISTINCT PN_STATUS FROM CONFIG.NEWPXR_PROMOTION_NEWS"),
              (std::set<std::string>{"ON", "P", "PN", "S"}));
    EXPECT_EQ(states("SELECT DISTINCT PR_STATUS FROM CONFIG.NEWPXR_PRODUCT_REVIEW"), (std::set<std::string>{"C", "O"}));
    // The home page shows the four last-edited open promotions: there are edited ones.
    EXPECT_GE(count(pool(), "SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS "
                            "WHERE PN_STATUS = 'P' AND PN_STATUSCLOSE = 'O' AND PN_DATEEDIT IS NOT NULL"), 4);
    // Dated in the past year, never in the future.
    EXPECT_EQ(count(pool(), "SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_DATE > date('now', 'localtime') "
                            "OR PN_DATE < date('now', 'localtime', '-1 year') OR PN_TIME IS NULL"), 0);
    // Dates written as YYYY-MM-DD sort as text in calendar order, so plain < and > work. localtime
    // matters because the UTC date can differ from the local one for part of the day.
    EXPECT_EQ(count(pool(), "SELECT COUNT(*) FROM CONFIG.NEWPXR_PRODUCT_REVIEW WHERE PR_DATE > date('now', 'localtime') "
                            "OR PR_DATE < date('now', 'localtime', '-1 year') OR PR_TIME IS NULL"), 0);

    std::set<std::string> forms;
    std::size_t without_video = 0;
    for (const sql::Row& r : query(pool(), "SELECT PR_URL FROM CONFIG.NEWPXR_PRODUCT_REVIEW")) {
        const std::string url = r.text(0);
        std::string id = public_site::extract_youtube_id(url);
        // One review on purpose has a link from which no video id can be read, and the count below
        // requires exactly one. All others must give an id of eleven characters.
        if (id.empty()) {
            ++without_video;
            continue;
        }
        EXPECT_TRUE(std::regex_match(id, std::regex("[A-Za-z0-9_-]{11}"))) << url;
        // Each link form is noted under its own label, so three entries in the set mean that every
        // form came up at least once, however often it was used.
        if (contains(url, "watch?v=") && contains(url, "&")) forms.insert("watch with parameters");
        if (contains(url, "youtu.be/") && contains(url, "?si=")) forms.insert("short with share code");
        if (contains(url, "youtube.com/embed/")) forms.insert("embed");
    }
    EXPECT_EQ(forms.size(), 3u);
    EXPECT_EQ(without_video, 1u);
    // The three newest shown reviews have videos, so the home page shows their pictures.
    for (const sql::Row& r : query(pool(), "SELECT PR_URL FROM CONFIG.NEWPXR_PRODUCT_REVIEW WHERE PR_STATUS = 'O' "
                                           "ORDER BY PR_ID DESC LIMIT 3"))
        EXPECT_FALSE(public_site::extract_youtube_id(r.text(0)).empty()) << r.text(0);
}

TEST_F(DemoTest, TheHomePageAndTheBranchLocatorAreFull) {
    // The page functions are called directly, without a server; they get just the site folder and
    // the shared pool.
    web::App app;
    app.site = site();
    app.db = *pool_;
    // The returned span owns nothing, so the page that holds the data must outlive it. A missing
    // key is reported with ADD_FAILURE, because the lambda returns a value and can't use ASSERT;
    // the empty span then fails the size checks too.
    auto list = [](const rendering::PageData& data, std::string_view key) -> std::span<const tmpl::Value> {
        for (const auto& [k, v] : data)
            if (k == key) return v.as_list();
        ADD_FAILURE() << "no " << key;
        return {};
    };
    const http::Request request;
    auto home = public_site::home_page({app, request, {}});
    ASSERT_FALSE(home.unavailable());
    EXPECT_EQ(list(home.data(), "NewsList").size(), 3u);
    EXPECT_EQ(list(home.data(), "PromoList").size(), 4u);
    auto reviews = list(home.data(), "VideoReviews");
    EXPECT_EQ(reviews.size(), 3u);
    // A YouTube video id has eleven characters, so a review whose link gave no id would fail here.
    for (const tmpl::Value& r : reviews) EXPECT_EQ(r.find("PR_YT_ID")->size(), 11u);
    for (const tmpl::Value& p : list(home.data(), "PromoList"))
        EXPECT_TRUE(std::filesystem::is_regular_file(site() / "images/promotions" / std::string(p.find("PN_IMG_1")->as_text())));

    auto branches = public_site::branches_page({app, request, {}});
    ASSERT_FALSE(branches.unavailable());
    // Eleven is the number of provinces that the branch tests above look for, so each of them must
    // reach the page.
    EXPECT_EQ(list(branches.data(), "Provinces").size(), 11u);
}

TEST_F(DemoTest, RefusesADatabaseFolderInUseUnlessForced) {
    const auto before = std::filesystem::last_write_time(db() / "TARVODB.db");
    // The last field is the force flag. The demo built for the suite already fills this folder, so
    // the call must fail, and its message has to tell the user about --force.
    auto refused = tarvo_db::create_demo({db(), site(), 1, false});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("--force"), std::string::npos) << refused.error().message;
    // The refusal has to come before any write; the other tests of the suite still use this
    // database.
    EXPECT_EQ(std::filesystem::last_write_time(db() / "TARVODB.db"), before);

    // A missing site folder is refused before anything is made.
    TempDir other;
    auto no_site = tarvo_db::create_demo({other.path() / "db", other.path() / "no-such-site", 1, false});
    ASSERT_FALSE(no_site.ok());
    EXPECT_FALSE(std::filesystem::exists(other.path() / "db"));
}

TEST(DemoForceAndScaleTest, ForceRebuildsAndScaleMultipliesTheCatalogueButNotThePictures) {
    TempDir dir;
    // Only the site folder is made here, not images beneath it, so create_demo has to make that
    // itself.
    std::filesystem::create_directories(dir.path() / "site");
    auto first = tarvo_db::create_demo({dir.path() / "db", dir.path() / "site", 1, false});
    ASSERT_TRUE(first.ok()) << first.error().message;
    // Variants keep the name of their picture at the front, so this counts the model pictures
    // together with their variants.
    const std::size_t model_pictures = files_in(dir.path() / "site/images", "pd_");

    // --force over the same folder gives a fresh database of the same size, not twice the rows.
    auto again = tarvo_db::create_demo({dir.path() / "db", dir.path() / "site", 1, true});
    ASSERT_TRUE(again.ok()) << again.error().message;
    // rows maps each table to its number of rows, so one comparison covers them all. Had the
    // rebuild added to the old data, the numbers would have doubled.
    EXPECT_EQ(again.value().rows, first.value().rows);
    // The reported number is checked against the table itself, since the result could otherwise
    // agree with itself and still be wrong.
    EXPECT_EQ(count(*open_pool(dir.path() / "db"), "SELECT COUNT(*) FROM TARVODB.PRODUCT_PRODUCTDATA"),
              static_cast<std::int64_t>(first.value().rows.at("TARVODB.PRODUCT_PRODUCTDATA")));
    // The logos and the review picture were there now, and kept.
    EXPECT_EQ(again.value().pictures_kept, 17u);

    TempDir scaled;
    std::filesystem::create_directories(scaled.path() / "site");
    // The scaled demo gets folders of its own, so nothing from the first run can be counted or
    // kept here.
    auto doubled = tarvo_db::create_demo({scaled.path() / "db", scaled.path() / "site", 2, false});
    ASSERT_TRUE(doubled.ok()) << doubled.error().message;
    for (const char* table : {"TARVODB.PRODUCT_PRODUCTDATA", "TARVODB.PRODUCT_FAMILY", "TARVODB.PRODUCT_VPRODUCTSERIAL",
                              "CONFIG.NEWPXR_PRODUCTDATAUPDATE", "CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML"})
        EXPECT_EQ(doubled.value().rows.at(table), 2 * first.value().rows.at(table)) << table;
    for (const char* table : {"TARVODB.product_basebrand", "TARVODB.BRANCH", "CONFIG.NEWPXR_PROMOTION_NEWS"})
        EXPECT_EQ(doubled.value().rows.at(table), first.value().rows.at(table)) << table;
    // The models that the scale adds share the existing pictures, so the number of files stays the
    // same while the settings rows double.
    EXPECT_EQ(files_in(scaled.path() / "site/images", "pd_"), model_pictures);

    auto pool = open_pool(scaled.path() / "db");
    // Every picture name in the larger catalogue must still lead to a file, including those in the
    // added rows.
    for (const sql::Row& r : query(*pool, "SELECT DISTINCT PD_IMG FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE WHERE PD_IMG IS NOT NULL"))
        EXPECT_TRUE(std::filesystem::is_regular_file(scaled.path() / "site/images" / r.text(0))) << r.text(0);
    // The added models need technical names of their own; plain copies would repeat the key of
    // name, brand and series, and each repeated key would be counted here.
    EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM (SELECT 1 FROM TARVODB.PRODUCT_PRODUCTDATA "
                           "GROUP BY PRODUCT_TECHNAME, BRAND_NO, SERIE_NO HAVING COUNT(*) > 1)"), 0);
}

}  // namespace
