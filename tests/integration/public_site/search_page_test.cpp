// The search page's data from the real catalogue query: what a query finds, the results'
// addresses, the words it needs, and an index that follows a change of the catalogue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/changes.hpp"
#include "page_data_fixture.hpp"
#include "page_data_view.hpp"
#include "public_site/search_page.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

class SearchPageTest : public PageDataTest {
public:
    rendering::PageData search(const std::string& raw_query) {
        auto result = shown(search_page_, raw_query);
        EXPECT_FALSE(result.unavailable());
        return result.data();
    }

protected:
    rendering::PageProvider search_page_ = public_site::search_page();
};

TEST_F(SearchPageTest, FindsListedModelsByEveryWordWithTheirPagesBestFirst) {
    rendering::PageData data = search("q=%20street%20%20HONDA%20");
    EXPECT_EQ(keys(data), (Lines{"Query", "Results", "Total"}));
    EXPECT_EQ(tmpl::text_of(at(data, "Query")), "street  HONDA");
    // STREET is a family of HONDA (CB300, CB150) and of YAMAHA (YM-STREET: another brand);
    // matches of one rank keep the catalogue's order.
    EXPECT_EQ(column(at(data, "Results"), "ProductTechName"), (Lines{"CB150", "CB300"}));
    EXPECT_EQ(column(at(data, "Results"), "ModelPage"),
              (Lines{"/product_motorcycle/HON/CB150", "/product_motorcycle/HON/CB300"}));
    EXPECT_EQ(tmpl::text_of(at(data, "Total")), "2");

    // A name that begins with the query comes before names that only hold it, across pages:
    // the used Wave is a model of its own page.
    EXPECT_EQ(column(at(search("q=wave%20110"), "Results"), "ProductTechName"),
              (Lines{"WAVE110", "WAVE110-U"}));
    // The Thai brand name in the catalogue is found by its Latin name.
    EXPECT_EQ(column(at(search("q=gpx"), "Results"), "ProductTechName"), Lines{"DEMON150"});
}

TEST_F(SearchPageTest, HiddenModelsAndEmptyQueriesFindNothing) {
    for (const char* query : {"q=scoopy", "q=pcx", "q=", "q=%20%20", "other=cb300", ""}) {
        rendering::PageData data = search(query);
        EXPECT_EQ(at(data, "Results").size(), 0u) << query;
        EXPECT_EQ(tmpl::text_of(at(data, "Total")), "0") << query;
    }
}

TEST_F(SearchPageTest, AQueryIsNeverEchoedWithBytesThatAreNoUtf8) {
    struct Case {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"q=cb150%FF%FE", "cb150\uFFFD\uFFFD"},
        {"q=%C0%AF", "\uFFFD\uFFFD"},                       // an overlong "/"
        {"q=wave%ED%A0%80", "wave\uFFFD\uFFFD\uFFFD"},       // a lone surrogate (CESU)
        {"q=%E0%B8%AE%E0%B8", "\u0E2E\uFFFD\uFFFD"},         // a Thai letter cut short
        {"q=%E0%B8%AE%E0%B8%AD%E0%B8%99", "\u0E2E\u0E2D\u0E19"},  // whole Thai letters stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tmpl::text_of(at(search(c.raw), "Query")), c.shown) << c.raw;
    }
}

// Searches until the query finds `count` models; false when that took longer than a
// generous bound (the next index is made in the background).
bool finds_within_bound(SearchPageTest& test, const std::string& query, std::size_t count);

TEST_F(SearchPageTest, TheIndexFollowsAChangeOfTheCatalogue) {
    EXPECT_EQ(column(at(search("q=cb150"), "Results"), "ProductTechName"), Lines{"CB150"});
    db_.run("UPDATE CONFIG.NEWPXR_PRODUCTDATAUPDATE SET PD_STATUS = 'C' WHERE PRODUCT_TECHNAME = 'CB150'");
    // Until it is told, the index keeps what it read (for a minute at most).
    EXPECT_EQ(at(search("q=cb150"), "Results").size(), 1u);
    catalogue::note_change();
    EXPECT_TRUE(finds_within_bound(*this, "q=cb150", 0));
}

bool finds_within_bound(SearchPageTest& test, const std::string& query, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (at(test.search(query), "Results").size() == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The search with probes on its index: every making after the first waits for `release`.
class SearchRebuildTest : public SearchPageTest {
protected:
    SearchRebuildTest() {
        search_page_ = public_site::search_page({.asked = [this] { ++asked_; },
                                                 .making = [this] {
                                                     if (++makings_ > 1) held_.wait();
                                                 }});
    }
    ~SearchRebuildTest() override { release(); }
    void release() {
        if (!released_) release_.set_value();
        released_ = true;
    }

    std::atomic<int> asked_{0};
    std::atomic<int> makings_{0};
    std::promise<void> release_;
    std::shared_future<void> held_ = release_.get_future().share();
    bool released_ = false;
};

TEST_F(SearchRebuildTest, SearchesDuringARebuildAnswerFromTheOldIndexAndOneRebuildServesThemAll) {
    ASSERT_EQ(at(search("q=cb150"), "Results").size(), 1u);  // the first search waits for the first index
    EXPECT_EQ(makings_.load(), 1);
    db_.run("UPDATE CONFIG.NEWPXR_PRODUCTDATAUPDATE SET PD_STATUS = 'C' WHERE PRODUCT_TECHNAME = 'CB150'");
    catalogue::note_change();

    // The next index is held half made: searches still answer, from the old one, and ask
    // for no second rebuild.
    for (int i = 0; i < 5; ++i) {
        auto answer = std::async(std::launch::async, [this] { return search("q=cb150"); });
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "a search waited for the rebuild";
        EXPECT_EQ(column(at(answer.get(), "Results"), "ProductTechName"), Lines{"CB150"});
    }
    EXPECT_EQ(asked_.load(), 2);  // the first index and the one held
    release();
    EXPECT_TRUE(finds_within_bound(*this, "q=cb150", 0));
    EXPECT_EQ(makings_.load(), 2);
    EXPECT_EQ(asked_.load(), 2);
}

TEST_F(SearchRebuildTest, ARebuildThatFailsKeepsTheOldIndex) {
    ASSERT_EQ(at(search("q=cb150"), "Results").size(), 1u);
    release();
    db_.run("DROP TABLE CONFIG.NEWPXR_PRODUCTDATAUPDATE");
    catalogue::note_change();
    // The rebuild fails in the background; the index in use answers meanwhile and after
    // (once it failed, the next search asks again: a third time).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (asked_.load() < 3 && std::chrono::steady_clock::now() < deadline) {
        const rendering::PageData data = search("q=cb150");
        ASSERT_EQ(at(data, "Results").size(), 1u);
    }
    EXPECT_GE(asked_.load(), 3);
}

}  // namespace
