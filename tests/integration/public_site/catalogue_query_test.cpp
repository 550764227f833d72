// The catalogue query against a real embedded database, on every backend: which products
// each listing lists, how the fields are read, the brand and type lists, the brand/family
// groups, what a reader gathers, and what a failing query leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "catalogue_fixture.hpp"
#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_sql.hpp"
#include "support/sql_fixture.hpp"
#include "text/text.hpp"

namespace {

using catalogue::CatalogueResult;
using catalogue::MotorcycleFuel;
using sql::testing::Backend;

using catalogue::Listing;

// A multiset drops the row order but keeps repeats, so a model listed on two rows must be expected
// twice, as WAVE110 is for new fuel.
std::multiset<std::string> techs(const CatalogueResult& r) {
    std::multiset<std::string> out;
    for (const auto& m : r.Motorcycles) out.insert(m.ProductTechName);
    return out;
}

// Copies the matching rows in row order. A name that is not listed gives an empty vector, so
// callers check the size or emptiness before they rely on the rows.
std::vector<MotorcycleFuel> rows_of(const CatalogueResult& r, const std::string& tech) {
    std::vector<MotorcycleFuel> out;
    for (const auto& m : r.Motorcycles) {
        if (m.ProductTechName == tech) out.push_back(m);
    }
    return out;
}

// Gives one stock count per row of the model: {2, 1} means two rows with 2 and 1 units, while {0}
// means a single row without stock. An empty set means the model is not listed at all.
std::multiset<std::int64_t> counts_of(const CatalogueResult& r, const std::string& tech) {
    std::multiset<std::int64_t> out;
    for (const auto& m : rows_of(r, tech)) out.insert(m.Count);
    return out;
}

// The test parameter is the backend, so each TEST_P body runs once per available backend.
// GoogleTest builds a new fixture object for each run, which lets the tests drop and rename tables
// in db_. ModelQueryDialectsTest derives from this class to reuse the same rows and pool.
class CatalogueQueryTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_.run(catalogue_fixture::kRows);
        pool_ = db_.pool(GetParam());
    }

    // A failed read is recorded with ADD_FAILURE and an empty result is returned, because the
    // ASSERT macros cannot be used in a function that returns a value. The calling test goes on,
    // so its later expectations may fail as well; the first message holds the cause.
    CatalogueResult fetch(Listing listing, catalogue::Gather gather = catalogue::Gather::everything) {
        auto result = catalogue::fetch(*pool_, listing, gather);
        if (!result.ok()) {
            ADD_FAILURE() << result.error().message;
            return {};
        }
        return std::move(result).value();
    }

    // Declared before pool_, so it is destroyed after it: the pool gives up its hold while the
    // databases still exist.
    sql::testing::Databases db_;
    std::shared_ptr<sql::Pool> pool_;
};

// Compares the full set of names per listing, so an extra row fails as much as a missing one.
// Models the pages hide, such as SCOOPY and Y-HIDDEN, are listed here: this query does not filter
// by status.
TEST_P(CatalogueQueryTest, EachVariantListsExactlyItsProducts) {
    struct Case {
        const char* entry_name;
        Listing entry;
        std::multiset<std::string> listed;
    } cases[] = {
        {"new fuel", catalogue::kNewFuel,
         {"WAVE110", "WAVE110", "WAVE125", "SCOOPY", "PCX160", "ADV160", "NOSET", "CB300", "CB150", "YM-STREET",
          "BLANKFAM", "DEMON150", "NOPTYPE"}},
        {"used fuel", catalogue::kUsedFuel, {"WAVE110-U"}},
        {"new electric", catalogue::kNewElectric,
         {"Y-10000", "Y-18000-STOCK", "Y-18000-STOCK", "Y-20000", "Y-20000.01", "Y-30000", "A-40000", "A-40000.01",
          "H-EV", "Y-NEG", "Y-HIDDEN"}},
        {"used electric", catalogue::kUsedElectric, {"Y-USED"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(techs(fetch(c.entry)), c.listed) << c.entry_name;
    }
}

// Checks one complete row first, then single fields of the rows with unusual stored values: blanks
// around a code, NULLs, lower case and absent settings rows.
TEST_P(CatalogueQueryTest, CodesAndNamesAreTrimmedSettingsAndNamesAsStored) {
    CatalogueResult fuel = fetch(catalogue::kNewFuel);

    auto yamaha = rows_of(fuel, "YM-STREET");
    ASSERT_EQ(yamaha.size(), 1u);
    // Refers into the local vector yamaha, which must outlive it. The size assertion above ends
    // the test before an empty vector could be indexed.
    const MotorcycleFuel& y = yamaha[0];
    EXPECT_EQ(y.BrandNo, "YMH");
    EXPECT_EQ(y.FmlNo, "STR");
    EXPECT_EQ(y.SerieNo, "002");
    EXPECT_EQ(y.ModelName, "XSR 155");
    EXPECT_EQ(y.ModelFName, "STREET");
    EXPECT_EQ(y.BrandName, "YAMAHA");
    EXPECT_EQ(y.BrandLogo, "images/logo_brand/LOGO YAMAHA.png");
    EXPECT_EQ(y.PtNo, "S");
    EXPECT_EQ(y.PtName, "Sport");
    EXPECT_EQ(y.PdStatus, "O");
    EXPECT_EQ(y.FmlStatus, "O");
    EXPECT_EQ(y.PdImg, "xsr.jpg");
    EXPECT_EQ(y.Count, 1);
    EXPECT_DOUBLE_EQ(y.Price, 80000);

    struct Case {
        const char* tech;
        // A pointer to member lets each table row name the field it checks; it is applied below as
        // row.*(c.field). It fits the std::string fields alone, so Count and Price are checked
        // above instead.
        std::string MotorcycleFuel::*field;
        const char* expected;
        const char* why;
    } cases[] = {
        {"WAVE110", &MotorcycleFuel::ModelName, "Wave 110i", "model name trimmed"},
        {"WAVE110", &MotorcycleFuel::PtNo, " A ", "type code as stored"},
        {"WAVE110", &MotorcycleFuel::PtName, "", "no type has the code with blanks"},
        {"SCOOPY", &MotorcycleFuel::ModelFName, "SCOOPY ", "family name as stored"},
        {"SCOOPY", &MotorcycleFuel::PdStatus, "C", "status as stored"},
        {"NOSET", &MotorcycleFuel::PtNo, "", "no settings row"},
        {"NOSET", &MotorcycleFuel::PtName, "", "no settings row"},
        {"NOSET", &MotorcycleFuel::PdImg, "", "no settings row"},
        {"NOSET", &MotorcycleFuel::PdStatus, "", "no settings row"},
        {"NOSET", &MotorcycleFuel::FmlStatus, "O", "its family has a row"},
        {"PCX160", &MotorcycleFuel::FmlStatus, "", "no family settings row"},
        {"ADV160", &MotorcycleFuel::FmlStatus, "C", "family status as stored"},
        {"NOPTYPE", &MotorcycleFuel::PtNo, "", "NULL type"},
        {"WAVE125", &MotorcycleFuel::PdImg, "", "NULL picture"},
        {"WAVE125", &MotorcycleFuel::PtNo, "a", "lower-case code as stored"},
        {"DEMON150", &MotorcycleFuel::BrandName, "จีพีเอ็กซ์", "Thai brand name"},
        {"DEMON150", &MotorcycleFuel::BrandLogo, "", "brand without a logo"},
        {"BLANKFAM", &MotorcycleFuel::ModelFName, "   ", "blank family name as stored"},
    };
    // A model may have several rows, as WAVE110 does, and the expected value must hold on all of
    // them. The emptiness assertion is needed because the inner loop would pass without checking
    // anything if the model were not listed.
    for (const Case& c : cases) {
        auto rows = rows_of(fuel, c.tech);
        ASSERT_FALSE(rows.empty()) << c.tech;
        for (const auto& row : rows) EXPECT_EQ(row.*(c.field), c.expected) << c.tech << ": " << c.why;
    }
}

TEST_P(CatalogueQueryTest, StockIsCountedPerNameAndPriceAndForElectricAlsoPerFamilyCode) {
    CatalogueResult fuel = fetch(catalogue::kNewFuel);
    EXPECT_EQ(counts_of(fuel, "WAVE110"), (std::multiset<std::int64_t>{2, 1}));  // two unit names: two rows
    EXPECT_EQ(counts_of(fuel, "CB300"), (std::multiset<std::int64_t>{2}));       // family codes do not split fuel
    EXPECT_EQ(counts_of(fuel, "WAVE125"), (std::multiset<std::int64_t>{0}));     // no unit: listed with 0
    EXPECT_EQ(counts_of(fuel, "YM-STREET"), (std::multiset<std::int64_t>{1}));   // codes with trailing blanks

    // Electric units are also split by family code, so a model whose units carry different codes
    // gets a row for each. Y-18000-STOCK comes back as two rows counting 2 and 1, whereas CB300
    // above stays one row with 2.
    CatalogueResult ev = fetch(catalogue::kNewElectric);
    EXPECT_EQ(counts_of(ev, "Y-18000-STOCK"), (std::multiset<std::int64_t>{2, 1}));
    EXPECT_EQ(counts_of(ev, "Y-10000"), (std::multiset<std::int64_t>{0}));
}

// Both lists are compared as vectors, so their order is part of what is checked, unlike the
// multisets used for the models.
TEST_P(CatalogueQueryTest, BrandListsAndProductTypes) {
    CatalogueResult fuel = fetch(catalogue::kNewFuel);
    // SYM (also stored with a trailing blank) is excluded; ZETA and KAWASAKI stay though
    // ZZZ is no fuel brand of the model query and KAWASAKI has no model. Thai names come
    // first, as a Thai collation sorts them.
    EXPECT_EQ(fuel.Brands, (std::vector<std::string>{"จีพีเอ็กซ์", "HONDA", "KAWASAKI", "YAMAHA", "ZETA"}));
    // The types are expected in the order of PT_NAME, not PT_NO: the entry with the empty name
    // leads although its code is Z, and MN-S precedes S because "Mini Sport" sorts before "Sport".
    const std::vector<catalogue::ProductTypeEntry> types = {
        {{"PT_NO", "Z"}, {"PT_NAME", ""}},          {{"PT_NO", "A"}, {"PT_NAME", "Automatic"}},
        {{"PT_NO", "F"}, {"PT_NAME", "Family"}},    {{"PT_NO", "MN-S"}, {"PT_NAME", "Mini Sport"}},
        {{"PT_NO", "SM-S"}, {"PT_NAME", "Semi Sport"}}, {{"PT_NO", "S"}, {"PT_NAME", "Sport"}},
    };
    EXPECT_EQ(fuel.ProductTypes, types);

    // The brand list does not depend on the listed models: used electric holds just Y-USED of
    // YADEA, yet AIMA and TAILG are there too. The product types are the same for fuel and
    // electric.
    CatalogueResult ev = fetch(catalogue::kUsedElectric);
    EXPECT_EQ(ev.Brands, (std::vector<std::string>{"AIMA", "TAILG", "YADEA"}));
    EXPECT_EQ(ev.ProductTypes, types);
}

// A brand gets a group when it is in Brands and has a model, so KAWASAKI and ZETA have none. The
// groups keep the order of Brands, which puts the Thai name first.
TEST_P(CatalogueQueryTest, BrandGroupsFollowTheBrandListAndTheFirstModelOfEachFamily) {
    CatalogueResult fuel = fetch(catalogue::kNewFuel);
    std::vector<std::string> brands;
    for (const auto& g : fuel.BrandGroups) brands.push_back(g.BrandName);
    EXPECT_EQ(brands, (std::vector<std::string>{"จีพีเอ็กซ์", "HONDA", "YAMAHA"}));

    // Families of one brand with one name (WAVE under two codes) form one group; the same
    // name under two brands (STREET) forms one group per brand.
    std::map<std::string, std::map<std::string, std::multiset<std::string>>> families;
    for (const auto& g : fuel.BrandGroups) {
        for (const auto& f : g.Families) {
            // The outer operator[] creates the brand's entry on first use, and count then asks
            // whether an earlier group already brought this family. Without the check, two groups
            // with one name would merge in the multiset and still match the expected models below.
            EXPECT_TRUE(families[g.BrandName].count(f.FamilyName) == 0) << "family listed twice: " << f.FamilyName;
            for (const auto& m : f.Motorcycles) families[g.BrandName][f.FamilyName].insert(m.ProductTechName);
            // In this result the brand name stands on the enclosing group; the family's own
            // BrandName stays empty and its TotalCount zero.
            EXPECT_EQ(f.BrandName, "");
            EXPECT_EQ(f.TotalCount, 0);
        }
    }
    using Families = std::map<std::string, std::multiset<std::string>>;
    // Family names are keys exactly as stored, so "SCOOPY " keeps its trailing blank and the
    // family named by three blanks has a group of its own.
    EXPECT_EQ(families["HONDA"], (Families{{"WAVE", {"WAVE110", "WAVE110", "WAVE125", "NOSET", "NOPTYPE"}},
                                           {"SCOOPY ", {"SCOOPY"}},
                                           {"PCX", {"PCX160"}},
                                           {"ADV", {"ADV160"}},
                                           {"STREET", {"CB300", "CB150"}},
                                           {"   ", {"BLANKFAM"}}}));
    EXPECT_EQ(families["YAMAHA"], (Families{{"STREET", {"YM-STREET"}}}));

    // Families in the order of their first model, models in row order.
    const auto& honda = fuel.BrandGroups[1].Families;
    // Index 1 is HONDA because the Thai brand sorts ahead of it. The expected orders below are
    // built from HONDA rows, so a different brand here would make those comparisons meaningless.
    ASSERT_EQ(fuel.BrandGroups[1].BrandName, "HONDA");
    std::vector<std::string> first_seen;
    std::vector<std::string> wave_rows;
    // The expected orders are computed from the flat model rows instead of being written out. The
    // test thus requires the groups to agree with the rows, without fixing the order of models
    // inside a brand.
    for (const auto& m : fuel.Motorcycles) {
        if (m.BrandName != "HONDA") continue;
        if (std::find(first_seen.begin(), first_seen.end(), m.ModelFName) == first_seen.end()) {
            first_seen.push_back(m.ModelFName);
        }
        if (m.ModelFName == "WAVE") wave_rows.push_back(m.ProductTechName);
    }
    std::vector<std::string> family_order;
    for (const auto& f : honda) family_order.push_back(f.FamilyName);
    EXPECT_EQ(family_order, first_seen);
    std::vector<std::string> wave_group;
    // WAVE covers two family codes, so this also checks that the models of both codes stay in row
    // order after they are joined into one group.
    for (const auto& f : honda) {
        if (f.FamilyName == "WAVE") {
            for (const auto& m : f.Motorcycles) wave_group.push_back(m.ProductTechName);
        }
    }
    EXPECT_EQ(wave_group, wave_rows);

    // An electric model of a brand outside the electric brand list is in no group.
    CatalogueResult ev = fetch(catalogue::kNewElectric);
    // The vector still holds the fuel brands from the start of the test and has to be emptied
    // before it is reused.
    brands.clear();
    for (const auto& g : ev.BrandGroups) {
        brands.push_back(g.BrandName);
        for (const auto& f : g.Families) {
            for (const auto& m : f.Motorcycles) EXPECT_NE(m.ProductTechName, "H-EV");
        }
    }
    EXPECT_EQ(brands, (std::vector<std::string>{"AIMA", "YADEA"}));
    // Being in no group does not remove the model from the result: H-EV is still one of the flat
    // rows, so a reader of BrandGroups alone would miss it.
    EXPECT_EQ(rows_of(ev, "H-EV").size(), 1u);
}

TEST_P(CatalogueQueryTest, ModelsComeOrderedByBrandCode) {
    CatalogueResult ev = fetch(catalogue::kNewElectric);
    std::vector<std::string> codes;
    for (const auto& m : ev.Motorcycles) codes.push_back(m.BrandNo);
    // Compares the codes byte by byte, and equal neighbours are allowed since a brand has several
    // models. The two checks after it show that more than one brand is present; a list with a
    // single code would count as sorted too.
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(codes.front(), "AIM");
    EXPECT_EQ(codes.back(), "YAD");
}

TEST_P(CatalogueQueryTest, NoMatchingModelStillGivesBrandsAndTypes) {
    db_.run("DELETE FROM TARVODB.PRODUCT_PRODUCTDATA");
    CatalogueResult fuel = fetch(catalogue::kNewFuel);
    // The groups are built from models and vanish with them, while the brand and type lists have
    // queries of their own and keep the 5 and 6 entries expected in BrandListsAndProductTypes.
    EXPECT_TRUE(fuel.Motorcycles.empty());
    EXPECT_TRUE(fuel.BrandGroups.empty());
    EXPECT_EQ(fuel.Brands.size(), 5u);
    EXPECT_EQ(fuel.ProductTypes.size(), 6u);
}

TEST_P(CatalogueQueryTest, AFailingModelQueryIsTheResult) {
    db_.run("DROP TABLE TARVODB.PRODUCT_VPRODUCTSERIAL");
    // A new pool: through the ODBC driver a connection that knew the table only finds it
    // gone while stepping, which counts as an interrupted list, not a failed query.
    auto pool = db_.pool(GetParam());
    for (Listing entry : {catalogue::kNewFuel, catalogue::kUsedFuel, catalogue::kNewElectric, catalogue::kUsedElectric}) {
        auto result = catalogue::fetch(*pool, entry);
        ASSERT_FALSE(result.ok());
        // The message must name the dropped table, which ties the error to this cause and not to
        // some other failure, such as a connection that could not be opened.
        EXPECT_NE(result.error().message.find("PRODUCT_VPRODUCTSERIAL"), std::string::npos) << result.error().message;
    }
}

// A brand or type row whose name cannot be read makes that list's query fail, while the
// model query, which never reads that row, succeeds.
TEST_P(CatalogueQueryTest, AFailingBrandOrTypeQueryLeavesOnlyItsListEmpty) {
    // Each table is renamed and a view takes its name, so the queries run unchanged but read
    // through the view. The CASE calls to_int just for the name 'not a number', which leaves the
    // other rows readable. The bad brands are stored under the series 002 and 039, one for each of
    // the two listings read below.
    db_.run(
        "ALTER TABLE TARVODB.product_basebrand RENAME TO brand_rows;"
        "CREATE VIEW TARVODB.product_basebrand AS SELECT BRAND_NO, "
        "  CASE WHEN BRAND_NAME = 'not a number' THEN to_int(BRAND_NAME) ELSE BRAND_NAME END AS BRAND_NAME, SERIE_NO "
        "  FROM brand_rows;"
        "INSERT INTO TARVODB.brand_rows VALUES ('BAD', 'not a number', '002'), ('EMB', 'not a number', '039');"
        "ALTER TABLE CONFIG.NEWPXR_PRODUCT_TYPE RENAME TO type_rows;"
        "CREATE VIEW CONFIG.NEWPXR_PRODUCT_TYPE AS SELECT PT_NO, "
        "  CASE WHEN PT_NAME = 'not a number' THEN to_int(PT_NAME) ELSE PT_NAME END AS PT_NAME FROM type_rows;"
        "INSERT INTO CONFIG.type_rows VALUES ('BAD', 'not a number');");

    for (Listing entry : {catalogue::kNewFuel, catalogue::kNewElectric}) {
        auto result = catalogue::fetch(*pool_, entry);
        // The fetch as a whole still succeeds. A caller cannot tell from ok() that a brand or type
        // list failed; it sees empty lists beside a filled Motorcycles.
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_FALSE(result.value().Motorcycles.empty());
        EXPECT_TRUE(result.value().Brands.empty());
        // The groups follow the brand list, so they are empty as well although models were read.
        EXPECT_TRUE(result.value().BrandGroups.empty());
        EXPECT_TRUE(result.value().ProductTypes.empty());
    }
}

// A reader gathers what it shows: the models alone, or with the brand list (and its
// groups), or everything; what it does not gather stays empty, the models the same.
TEST_P(CatalogueQueryTest, AReadGathersOnlyWhatItIsAskedFor) {
    for (Listing listing : {catalogue::kNewFuel, catalogue::kUsedFuel, catalogue::kNewElectric, catalogue::kUsedElectric}) {
        const CatalogueResult everything = fetch(listing);
        // These checks give the later ones their meaning: a list that is empty even when
        // everything is gathered would pass the emptiness checks below for the wrong reason.
        EXPECT_FALSE(everything.Brands.empty());
        EXPECT_FALSE(everything.BrandGroups.empty());
        EXPECT_FALSE(everything.ProductTypes.empty());

        const CatalogueResult brands = fetch(listing, catalogue::Gather::models_and_brands);
        EXPECT_EQ(techs(brands), techs(everything));
        EXPECT_EQ(brands.Brands, everything.Brands);
        // Compares just the number of groups; their contents are covered by
        // BrandGroupsFollowTheBrandListAndTheFirstModelOfEachFamily.
        EXPECT_EQ(brands.BrandGroups.size(), everything.BrandGroups.size());
        EXPECT_TRUE(brands.ProductTypes.empty());

        const CatalogueResult models = fetch(listing, catalogue::Gather::models);
        EXPECT_EQ(techs(models), techs(everything));
        EXPECT_TRUE(models.Brands.empty());
        EXPECT_TRUE(models.BrandGroups.empty());
        EXPECT_TRUE(models.ProductTypes.empty());
    }
}

// The lookup of one product asks the listing's series and product kind.
TEST_P(CatalogueQueryTest, HasProductFindsTheListingsProductsOnly) {
    // The cases cross the listings: WAVE110-U is found as used fuel but not as new, CB300 the
    // other way round, and CB300 is not found among the electric products although its brand code
    // HON is a valid one.
    struct Case {
        Listing listing;
        const char* brand;
        const char* tech;
        bool found;
    } cases[] = {
        {catalogue::kNewFuel, "HON", "CB300", true},         {catalogue::kNewFuel, "HON", "WAVE110-U", false},
        {catalogue::kUsedFuel, "HON", "WAVE110-U", true},    {catalogue::kUsedFuel, "HON", "CB300", false},
        {catalogue::kNewElectric, "YAD", "Y-10000", true},   {catalogue::kNewElectric, "HON", "CB300", false},
        {catalogue::kUsedElectric, "YAD", "Y-USED", true},   {catalogue::kNewFuel, "YMH", "YM-STREET", true},
    };
    for (const Case& c : cases) {
        auto found = catalogue::has_product(*pool_, c.listing, c.brand, c.tech);
        // A product that is not listed is a successful lookup with the value false, so the success
        // of the query is asserted apart from its answer.
        ASSERT_TRUE(found.ok()) << found.error().message;
        EXPECT_EQ(found.value(), c.found) << c.brand << "/" << c.tech;
    }
}

// The SQLite texts of the model query are shaped for SQLite's planner. The SQL Server text,
// translated word for word (two-part names, IFNULL, no N prefix), must give the same rows
// on the same database: on the fixture and on a larger table of random products, units
// and settings with trailing blanks in codes, excluded words, zero and NULL prices. (Names
// that differ only in trailing blanks are left out: there the SQLite texts group them as
// SQL Server does, and the word-for-word text does not.)
class ModelQueryDialectsTest : public CatalogueQueryTest {
protected:
    // Replaces the parts of the SQL Server text that SQLite does not accept. The schema part goes
    // first, turning a name of the form A.dbo.B into A.B.
    static std::string word_for_word(const std::string& sqlserver) {
        std::string t = text::replace_all(sqlserver, ".dbo.", ".");
        // Limited to literals that begin with a percent sign. Replacing every N' would also hit
        // the end of the literal 'N' and break it.
        t = text::replace_all(t, "N'%", "'%");
        t = text::replace_all(t, " COLLATE DATABASE_DEFAULT", "");
        return text::replace_all(t, "ISNULL(", "IFNULL(");
    }

    // Reads the rows as text cells into a multiset, so the two query texts may return them in
    // different orders but must agree on how often each row occurs. A failed query is recorded as
    // a test failure and gives an empty set.
    std::multiset<std::vector<std::string>> rows(const std::string& text) {
        std::multiset<std::vector<std::string>> out;
        // The same text is passed for both dialects, so exactly this text is run whichever one the
        // pool selects.
        auto result = pool_->query(text, text);
        if (!result.ok()) {
            ADD_FAILURE() << result.error().message;
            return out;
        }
        for (const sql::Row& row : result.value()) {
            std::vector<std::string> cells;
            // A null is written as NULL so that it differs from an empty string; otherwise a text
            // that returns '' where the other returns null would go unnoticed.
            for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(row.is_null(i) ? "NULL" : row.text(i));
            out.insert(std::move(cells));
        }
        return out;
    }

    void expect_same_rows() {
        namespace q = catalogue::sql_text;
        for (const sql::Statement* s : {&q::kFuelNewModels, &q::kFuelUsedModels, &q::kElectricNewModels,
                                        &q::kElectricUsedModels}) {
            auto ours = rows(s->sqlite);
            // Two empty results would compare as equal, so the set must hold rows before the
            // comparison says anything.
            EXPECT_FALSE(ours.empty()) << s->name;
            EXPECT_EQ(ours, rows(word_for_word(s->sqlserver))) << s->name;
        }
    }

    void add_random_rows() {
        // The seed is fixed, so a build makes the same rows on every run and a failure can be
        // repeated. Adding, removing or reordering a draw changes all rows after it.
        std::mt19937 random(7);
        // Picks one option with roughly equal chance; repeating an option raises its share, as
        // with 'Model' below, which is two of six.
        auto pick = [&](std::initializer_list<const char*> options) {
            return std::string(*(options.begin() + random() % options.size()));
        };
        // About one code in four gets two trailing blanks. Each use draws anew, so the same code
        // may be stored with blanks in one table and without them in another, which is what the
        // joins have to cope with.
        auto blanks = [&](std::string code) { return random() % 4 == 0 ? code + "  " : code; };
        std::string sql;
        for (const char* brand : {"HON", "YMH", "SZK", "YAD", "AIM"}) {
            // Makes 5 x 4 x 2 = 40 families with the codes R0 to R3. Products below draw from R0
            // to R4 and also from the brand SYM, so some of them have no family here.
            for (int f = 0; f < 4; ++f) {
                for (const char* serie : {"002", "039"}) {
                    // The name goes into an unquoted placeholder because its options bring their
                    // own quotes; that is how NULL can be among them. Options without quotes, such
                    // as the statuses, go into quoted placeholders.
                    sql += fmt::format("INSERT INTO TARVODB.PRODUCT_FAMILY VALUES ('{}', '{}', 'R{}', {});", serie,
                                       blanks(brand), f,
                                       pick({"'FAM A'", "'FAM B'", "'FAM C'", "'รถสามล้อ X'", "'ไฟฟ้า Y'", "NULL"}));
                    // About one family in three gets no settings row, which exercises the
                    // unmatched side of that join.
                    if (random() % 3) {
                        sql += fmt::format("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML VALUES ('{}', 'R{}', '{}', '{}');",
                                           blanks(brand), f, blanks(serie), pick({"O", "C", "O "}));
                    }
                }
            }
        }
        for (int i = 0; i < 600; ++i) {
            std::string brand = pick({"HON", "YMH", "SZK", "YAD", "AIM", "SYM"});
            std::string serie = pick({"002", "039"});
            // RT0 to RT149 occur twice, for i below 150 and again from 450 on: i = 460 gives RT10
            // once more, with a freshly drawn brand, series and price.
            std::string tech = fmt::format("RT{}", i % 450);  // some models twice
            std::string name = pick({"'Model'", "'Model'", "'Model B'", "'Model ทดสอบ'", "NULL", "'รุ่น ไฟฟ้า'"});
            std::string price = pick({"0", "NULL", "19999.5", "25000", "25000", "41000", "52000"});
            sql += fmt::format("INSERT INTO TARVODB.PRODUCT_PRODUCTDATA VALUES ('{}', '{}', '{}', '{}', {}, {}, {}, '{}');",
                               blanks(brand), serie, blanks(fmt::format("R{}", random() % 5)), blanks(tech), name,
                               price, random() % 3, pick({"N", "N", "R", "R", "N ", "n"}));
            if (random() % 2) {
                sql += fmt::format("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ('{}', '{}', '{}', {}, '{}', NULL);",
                                   blanks(tech), blanks(brand), blanks(serie), pick({"'A'", "'S'", "NULL", "'A '"}),
                                   pick({"O", "C"}));
            }
            // Adds zero to four units for the product. Their prices are 25000 or 26000, so a
            // product priced 25000 may or may not have a unit at its own price, and those with no
            // units should come out without stock.
            for (int u = static_cast<int>(random() % 5); u > 0; --u) {
                sql += fmt::format("INSERT INTO TARVODB.PRODUCT_VPRODUCTSERIAL VALUES ('{}', '{}', {}, {}, '{}');",
                                   blanks(brand), blanks(tech), pick({"'Unit'", "'Unit 2'", "NULL"}),
                                   pick({"25000", "26000"}), pick({"R0", "R1", "R1 "}));
            }
        }
        db_.run(sql);
    }
};

TEST_P(ModelQueryDialectsTest, OnTheFixture) { expect_same_rows(); }

TEST_P(ModelQueryDialectsTest, OnRandomRows) {
    // Clears the fixture's products, units and settings, so the compared rows stem from the random
    // products. This has to happen before add_random_rows, which fills the same tables.
    db_.run("DELETE FROM TARVODB.PRODUCT_PRODUCTDATA; DELETE FROM TARVODB.PRODUCT_VPRODUCTSERIAL;"
            "DELETE FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE; DELETE FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML;");
    add_random_rows();
    expect_same_rows();
}

// A derived fixture is a separate parameterised suite and does not take over the instantiation of
// its base, so both suites are instantiated, each with the available backends. backend_name
// supplies the last part of each test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ModelQueryDialectsTest, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

INSTANTIATE_TEST_SUITE_P(Backends, CatalogueQueryTest, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
