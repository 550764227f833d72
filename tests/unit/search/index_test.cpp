// The catalogue search index on hand-made models: which models a query finds (every word,
// any field, either script, without tone marks), in which order, and how many.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "search/index.hpp"

namespace search {
// Failures show a hit as {document, rank}.
void PrintTo(const Hit& h, std::ostream* os) { *os << "{" << h.document << ", " << h.rank << "}"; }
}  // namespace search

namespace {

using search::Document;
using search::Hit;
using search::Index;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Positions of the documents found, in the order found.
std::vector<std::size_t> found(const Index& index, std::string_view query, std::size_t limit = 100) {
    std::vector<std::size_t> out;
    for (const Hit& h : index.find(query, limit)) out.push_back(h.document);
    return out;
}

// A small catalogue: Honda stored in Latin and in Thai, Yamaha stored in Thai, a brand
// that is in no table.
const std::vector<Document>& catalogue() {
    static const std::vector<Document> documents = {
        {"Wave 110i 2026 สีแดง", "HON", "HONDA", "WAVE", "เกียร์ธรรมดา"},           // 0
        {"Click 125i สีขาว", "HON", "ฮอนด้า", "CLICK", "ออโตเมติก"},                 // 1
        {"Fino 125 สีฟ้า", "YMH", "ยามาฮ่า", "FINO", "ออโตเมติก"},                   // 2
        {"Grand Filano Hybrid", "YMH", "YAMAHA", "FILANO", "ออโตเมติก"},             // 3
        {"Demon 150GR", "GPX", "จีพีเอ็กซ์", "DEMON", ""},                           // 4
        {"ZT 310-R", "ZON", "ZONTES", "ZT", "สปอร์ต"},                               // 5
        {"เวฟ 125 ไอ สีดำ", "HON", "HONDA", "เวฟ", "เกียร์ธรรมดา"},                   // 6
    };
    return documents;
}

TEST(IndexMatching, EveryWordMustBeFoundInSomeField) {
    const Index index(catalogue());
    struct Case {
        const char* query;
        std::vector<std::size_t> documents;
    } cases[] = {
        {"wave", {0}},
        {"WAVE 110I", {0}},
        {"110i wave", {0}},                       // word order does not matter
        {"wave 125", {}},                         // each word alone matches, never both in one model
        {"ออโตเมติก", {1, 2, 3}},                 // product type
        {"filano", {3}},                          // family
        {"สีฟ้า fino", {2}},
        {"125", {1, 2, 6}},
        {"zontes zt", {5}},                       // a brand only known by its stored name
        {"ZT310R", {5}},                          // punctuation does not matter
        {"๑๒๕ เวฟ", {6}},                         // Thai digits
        {"honda\u00a0wave", {0}},                 // no-break space separates words
        {"honda\u3000ออโต", {1}},                 // so does the ideographic space
        {"kawasaki", {}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(found(index, c.query), ::testing::UnorderedElementsAreArray(c.documents)) << c.query;
    }
}

TEST(IndexMatching, NoWordIsFoundAcrossTwoFieldsOrTwoModels) {
    const Index index(catalogue());
    const char* const across[] = {
        "สีแดงwave",         // name then family
        "wavehonda",         // family then brand
        "ฮอนด้าออโต",        // brand then type
        "ธรรมดาclick",       // type of one model, name of the next
        "เกียร์ธรรมดาclick",
    };
    for (const char* q : across) EXPECT_THAT(found(index, q), IsEmpty()) << q;
}

TEST(IndexMatching, BrandsAreFoundInEitherScriptWithoutToneMarks) {
    const Index index(catalogue());
    struct Case {
        const char* query;
        std::vector<std::size_t> documents;
    } cases[] = {
        {"ฮอนดา", {0, 1, 6}},       // Thai without its tone mark: stored in Latin and in Thai
        {"ฮอนด้า", {0, 1, 6}},
        {"honda", {0, 1, 6}},
        {"yamaha", {2, 3}},         // one stored as "ยามาฮ่า"
        {"ยามาฮา", {2, 3}},
        {"gpx", {4}},               // stored only as "จีพีเอ็กซ์"
        {"ฮอนดา wave", {0}},
        {"ยามาฮา ออโต", {2, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(found(index, c.query), ::testing::UnorderedElementsAreArray(c.documents)) << c.query;
    }
}

TEST(IndexMatching, QueriesWithoutWordsFindNothing) {
    const Index index(catalogue());
    for (const char* q : {"", "   ", "\t\n", " - ", "( )", "\u0e48", "\xff\xfe"}) {
        EXPECT_THAT(found(index, q), IsEmpty()) << q;
    }
    EXPECT_THAT(found(Index({}), "honda"), IsEmpty());
}

// The same query against models that match it in each way, given worst first.
std::vector<Document> one_model_per_rank() {
    return {
        {"Dream Super Cub", "HON", "HONDA", "DREAM", "wave series"},  // 4: the type only
        {"Dream 110i", "HON", "HONDA", "WAVE DREAM", ""},             // 3: the family starts with it
        {"Super Wave 125", "HON", "HONDA", "WAVE", ""},               // 2: the name contains it
        {"Wave 110i", "HON", "HONDA", "WAVE", ""},                    // 1: the name starts with it
        {"WAVE", "HON", "HONDA", "WAVE", ""},                         // 0: the name is it
    };
}

TEST(IndexRanking, ExactThenPrefixThenContainsThenFamilyOrBrandThenTheRest) {
    const Index index(one_model_per_rank());
    EXPECT_THAT(index.find("wave", 10),
                ElementsAre(Hit{4, 0}, Hit{3, 1}, Hit{2, 2}, Hit{1, 3}, Hit{0, 4}));
}

TEST(IndexRanking, TheWholeQueryFoldedIsComparedWithTheName) {
    const Index index(one_model_per_rank());
    // "Wave 110 i" folds to the name "Wave 110i" entirely; "Dream 110i" of the WAVE DREAM
    // family has its words apart only.
    EXPECT_THAT(index.find("Wave 110 i", 10), ElementsAre(Hit{3, 0}, Hit{1, 4}));
    EXPECT_THAT(index.find("110i", 10), ElementsAre(Hit{1, 2}, Hit{3, 2}));
    // A brand name, in either script, starts a brand field: rank 3 for every model.
    for (const char* q : {"honda", "ฮอนดา", "hon"}) {
        EXPECT_THAT(index.find(q, 10), ElementsAre(Hit{0, 3}, Hit{1, 3}, Hit{2, 3}, Hit{3, 3}, Hit{4, 3})) << q;
    }
    // Words found apart, never as one text in one field: the rest.
    EXPECT_THAT(index.find("cub dream", 10), ElementsAre(Hit{0, 4}));
}

TEST(IndexRanking, ModelsOfOneRankKeepTheirOrder) {
    std::vector<Document> documents;
    for (const char* name : {"PCX 160", "ADV 160", "Forza 350", "Click 160", "Scoopy"}) {
        documents.push_back({name, "HON", "HONDA", "SCOOTER", "ออโตเมติก"});
    }
    documents.push_back({"160", "HON", "HONDA", "X", ""});
    const Index index(documents);
    EXPECT_THAT(index.find("ออโตเมติก", 10),
                ElementsAre(Hit{0, 4}, Hit{1, 4}, Hit{2, 4}, Hit{3, 4}, Hit{4, 4}));
    EXPECT_THAT(index.find("160", 10), ElementsAre(Hit{5, 0}, Hit{0, 2}, Hit{1, 2}, Hit{3, 2}));
}

TEST(IndexLimit, KeepsTheBestHitsUpToTheLimit) {
    const Index index(one_model_per_rank());
    ASSERT_EQ(index.size(), 5u);
    const std::vector<std::size_t> all = found(index, "wave", 100);
    ASSERT_EQ(all.size(), 5u);
    for (std::size_t limit = 0; limit <= all.size() + 1; ++limit) {
        const std::size_t kept = std::min(limit, all.size());
        EXPECT_THAT(found(index, "wave", limit),
                    ElementsAreArray(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept)))
            << limit;
    }
}

TEST(IndexDocuments, KeepsTheModelsItWasGiven) {
    const Index index(catalogue());
    ASSERT_EQ(index.size(), catalogue().size());
    for (std::size_t i = 0; i < index.size(); ++i) EXPECT_EQ(index.document(i).name, catalogue()[i].name);
}

}  // namespace
